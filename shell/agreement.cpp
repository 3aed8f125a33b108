/*
 * Holds the app at its consent dialogs until consent is stored. Start either goes straight on or
 * attaches the button listeners and shows the first dialog; from then on the buttons drive
 * everything. Stored and fresh consent share one way out, GoOn, which saves the answer before the
 * next scene loads. Page links use the in-app view when there is one and the system browser
 * otherwise.
 */
#include "shell/agreement.h"

#include <array>
#include <utility>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "platform/log.h"
#include "platform/os_services.h"
#include "platform/prefs.h"
#include "shell/public.h"

namespace {

constexpr std::array<std::pair<const char*, const char*>, 4> kLinks = {{
    {"BtnUserAgreement", "ua-sz.html"},
    {"BtnPrivacy", "privacy.html"},
    {"BtnThirdParty", "third-party.html"},
    {"BtnChildrensPrivacy", "ChildrensPrivacy.html"},
}};

// A missing dialog, node or button gives null, so callers skip what the scene lacks.
engine::Button* ButtonOf(engine::Node* dialog, const char* name) {
  engine::Node* node = dialog ? dialog->FindDeep(QString::fromLatin1(name)) : nullptr;
  return node ? node->GetComponent<engine::Button>() : nullptr;
}

}  // namespace

void Agreement::Start() {
  engine::Node* first = node()->Find(u"Dialog1");
  engine::Node* second = node()->Find(u"Dialog2");
  // Both are hidden before consent is read, so a dialog left active in the scene does not stay up
  // for someone who has already agreed.
  if (first) first->SetActive(false);
  if (second) second->SetActive(false);
  if (platform::Prefs::Instance().GetInt(QLatin1String(kConsentKey), 0) == 1) {
    GoOn();
    return;
  }
  if (!first) {
    // Without a dialog no one could ever consent; say so instead of hanging on an empty screen.
    platform::Log::Error(QStringLiteral("consent scene has no Dialog1"));
    return;
  }
  Wire(first, false);
  Wire(second, true);
  first->SetActive(true);
}

void Agreement::Wire(engine::Node* dialog, bool second) {
  if (!dialog) return;
  // The init capture copies the pointer into the listener, which outlives the loop; the literal it
  // points to lives as long as the program.
  for (const auto& [button, page] : kLinks)
    if (engine::Button* b = ButtonOf(dialog, button)) b->onClick.AddListener([this, dialog, page = page] { OpenPage(dialog, page); });
  if (engine::Button* agree = ButtonOf(dialog, "BtnAgree")) agree->onClick.AddListener([this] { GoOn(); });
  if (engine::Button* cancel = ButtonOf(dialog, "BtnCancel")) {
    if (second) {
      cancel->onClick.AddListener([] { engine::Application::Quit(); });
    } else {
      cancel->onClick.AddListener([this, dialog] {
        dialog->SetActive(false);
        if (engine::Node* next = node()->Find(u"Dialog2")) next->SetActive(true);
      });
    }
  }
}

void Agreement::OpenPage(engine::Node* dialog, const char* page) const {
  // The component's own siteHead comes first, then the app's hook, then the default. The page name
  // is appended with nothing between, hence the head's closing slash.
  const QString head = !siteHead_.isEmpty() ? siteHead_ : SiteHead.IsSet() ? SiteHead() : QString::fromLatin1(kDefaultSiteHead);
  const QString address = head + QLatin1String(page);
  if (com::vantrel::pelmora::Public::OpenWebPage.IsSet()) {
    com::vantrel::pelmora::Public::OpenWebPage(address);
    return;
  }
  const QString error = platform::OsServices::OpenInBrowser(address);
  if (!error.isEmpty()) platform::Log::Warning(QStringLiteral("consent page %1: %2").arg(QLatin1String(page), error));
  engine::Node* tip = dialog->FindDeep(QStringLiteral("LinkTip"));
  engine::Text* text = tip ? tip->GetComponent<engine::Text>() : nullptr;
  if (!text) return;
  if (!error.isEmpty()) text->setText(QString::fromUtf8(kBrowserFailedText) + QLatin1Char('\n') + address);
  // Also hides the tip of an earlier failure once a page opens.
  tip->SetActive(!error.isEmpty());
}

void Agreement::GoOn() {
  // A second tap must not load the scene twice.
  if (goingOn_) return;
  goingOn_ = true;
  platform::Prefs& prefs = platform::Prefs::Instance();
  prefs.SetInt(QLatin1String(kConsentKey), 1);
  prefs.Save();
  for (const char16_t* name : {u"Dialog1", u"Dialog2"})
    if (engine::Node* dialog = node()->Find(QStringView(name))) dialog->SetActive(false);
  if (engine::Engine* e = engine::Engine::Instance()) {
    const QString error = e->scenes().LoadScene(QLatin1String(kNextScene));
    if (!error.isEmpty()) platform::Log::Error(QStringLiteral("cannot load %1: %2").arg(QLatin1String(kNextScene), error));
  }
}

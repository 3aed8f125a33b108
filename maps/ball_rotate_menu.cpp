// The main menu's buttons: the four launchers of the menu group and the edu islands.
#include <functional>

#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/selectable.h"
#include "maps/ball_rotate.h"
#include "maps/parental_gate.h"
#include "net/global_info.h"
#include "platform/analytics.h"
#include "platform/prefs.h"
#include "shell/loading_controller.h"
#include "shell/public.h"
#include "shell/sound_manager.h"

namespace maps {

using com::vantrel::pelmora::LoadingController;
using com::vantrel::pelmora::Public;
using com::vantrel::pelmora::SoundManager;

namespace {

void Click() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayButton();
}

// Finds inactive nodes as well. Null means no engine or no such node, and the wiring code skips
// it.
engine::Node* MenuNode(const char* name) {
  engine::Engine* e = engine::Engine::Instance();
  return e ? e->scenes().FindIncludingInactive(QStringLiteral("Canvas/MenuGroup/") + QLatin1String(name)) : nullptr;
}

// What depends on passing the gate belongs inside the step; code before this call runs on the tap
// itself.
void AfterGate(std::function<void()> step) { ParentalGate::Then(MenuNode("ParentWindow"), std::move(step)); }

}  // namespace

// Binds each menu button to its launcher through a table of method pointers. A new button needs a
// row here and a node of that name under the menu group; a row whose node or button is absent is
// skipped.
void BallRotateC::WireMenu() {
  QPointer<BallRotateC> self(this);
  const std::pair<const char*, void (BallRotateC::*)()> buttons[] = {
      {"ActivityButton", &BallRotateC::LauncherActivity},
      {"SettingsButton", &BallRotateC::LauncherSettings},
      {"Customer", &BallRotateC::LauncherCustomer},
      {"JuBao", &BallRotateC::LauncherJuBao},
  };
  for (const auto& [name, handler] : buttons) {
    engine::Node* n = MenuNode(name);
    auto* button = n ? n->GetComponent<engine::Button>() : nullptr;
    if (!button) continue;
    // The weak pointer turns a tap after the wheel's destruction into a no-op.
    button->onClick.AddListener([self, handler] {
      if (self) (self->*handler)();
    });
  }
  if (net::GlobalInfo::IsAppVerify())
    if (engine::Node* customer = MenuNode("Customer")) customer->SetActive(false);
}

void BallRotateC::WireEduButtons() {
  QPointer<BallRotateC> self(this);
  const std::pair<engine::Button*, const char*> buttons[] = {{buttonSx, "Sx"}, {buttonSw, "Sw"}, {buttonEn, "En"}};
  for (const auto& [button, lesson] : buttons) {
    // The edu buttons are optional properties, so an unset one is passed over.
    if (!button) continue;
    const QString name = QLatin1String(lesson);
    button->onClick.AddListener([self, name] {
      if (self) self->EnterEduSubject(name);
    });
  }
}

void BallRotateC::LauncherActivity() {
  Click();
  // Reported before the gate, so taps that go no further are counted too.
  platform::Analytics::Session().Event(QStringLiteral("activity_click"));
  platform::Analytics::Events().Event(QStringLiteral("activity_click"), QStringLiteral("点击活动按钮"));
  AfterGate([] { Public::OpenWebPage(QStringLiteral("sales/index.html")); });
}

void BallRotateC::LauncherSettings() {
  Click();
  AfterGate([] {
    // Recorded before the load replaces the active scene, and inside the step, so a gate that is
    // not passed leaves the old value.
    if (engine::Engine* e = engine::Engine::Instance()) Public::LauncherSettingsSceneName = e->scenes().activeSceneName();
    LoadingController::LoadAsync(QStringLiteral("Parent"));
  });
}

void BallRotateC::LauncherJuBao() {
  Click();
  AfterGate([] { Public::OpenWebPage(QStringLiteral("cs/report.html")); });
}

void BallRotateC::LauncherCustomer() {
  Click();
  AfterGate([] { Public::OpenWebPage(QStringLiteral("cs/index.html")); });
}

void BallRotateC::EnterEduSubject(const QString& lesson) {
  auto& prefs = platform::Prefs::Instance();
  prefs.DeleteKey(QStringLiteral("prefs_Lesson"));
  prefs.SetString(QStringLiteral("prefs_Lesson"), lesson);
  if (SoundManager* sound = SoundManager::Instance()) {
    sound->StopBgm(0);
    sound->StopAllSound();
  }
  // Runs last: the chosen lesson is already stored and music and voices have been told to stop
  // when the hook takes over.
  hooks.enterEduApp();
}

}  // namespace maps

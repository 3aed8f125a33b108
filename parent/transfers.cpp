/*
 * Start turns a stored request number into one launcher call, and each launcher plays the click
 * and then goes on directly or waits for a parental gate. Going on means loading the parent scene
 * or opening a web page through the live WebviewController. When a page opens, a stored mark lets
 * its closing end the hand-off; if the gate or the page cannot come up, EndHandOff does so at
 * once.
 */
#include "parent/transfers.h"

#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "maps/parental_gate.h"
#include "parent/parent_window.h"
#include "parent/webview_controller.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "shell/loading_controller.h"
#include "shell/public.h"
#include "shell/sound_manager.h"

namespace com::vantrel::pelmora {

namespace {

void PlayClick() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayButton();
}

}  // namespace

// The request is deleted and saved before it is acted on, so it runs once even if this scene is
// added again. A missing key reads as 0 and, like any other unlisted number, launches nothing.
void Transfers::Start() {
  platform::Prefs& prefs = platform::Prefs::Instance();
  const int request = prefs.GetInt(QLatin1String(kSettingsKey), 0);
  prefs.DeleteKey(QLatin1String(kSettingsKey));
  prefs.Save();
  switch (request) {
    case 1:
      LauncherSettings();
      break;
    case 3:
      LauncherActivity();
      break;
    case 4:
      LauncherCustomer();
      break;
    default:
      break;
  }
}

// The flag is stored even when no engine runs or the scene is not loaded, so the waiting side gets
// its answer either way.
void Transfers::EndHandOff() {
  if (engine::Engine* e = engine::Engine::Instance())
    if (e->scenes().GetSceneByName(QLatin1String(kSceneName))) e->scenes().UnloadSceneAsync(QLatin1String(kSceneName));
  platform::Prefs& prefs = platform::Prefs::Instance();
  prefs.SetInt(QLatin1String(WebviewController::kShoppingKey), 1);
  prefs.Save();
}

void Transfers::ForgetStaleHandOff() {
  platform::Prefs& prefs = platform::Prefs::Instance();
  if (!prefs.HasKey(QLatin1String(WebviewController::kOpenUrlKey))) return;
  prefs.DeleteKey(QLatin1String(WebviewController::kOpenUrlKey));
  prefs.Save();
}

// A gate once found is returned again without another search, whatever the path. The weak pointer
// turns null when the window is destroyed, and the next call then searches the scene afresh.
ParentWindow* Transfers::Gate(const char* path) {
  if (!_parentWindow) {
    engine::Scene* scene = node()->scene();
    engine::Node* panel = scene ? scene->Find(QString::fromLatin1(path)) : nullptr;
    _parentWindow = panel ? panel->GetComponent<ParentWindow>() : nullptr;
    if (!_parentWindow) platform::Log::Warning(QStringLiteral("interim: no parental gate at %1").arg(QLatin1String(path)));
  }
  return _parentWindow;
}

void Transfers::LauncherSettings() {
  PlayClick();
  auto go = [] {
    Public::LauncherSettingsSceneName = QLatin1String(kEduScene);
    LoadingController::LoadAsync(QStringLiteral("Parent"));
  };
  if (!maps::ParentalGate::Asked()) {
    go();
    return;
  }
  ParentWindow* gate = Gate(kMenuGatePath);
  if (!gate) {
    // Without a gate the parent centre stays shut; the edu runtime must not wait for ever.
    EndHandOff();
    return;
  }
  gate->Show();
  // The gate is held weakly: if it is gone by the time the answer comes, that counts as closed and
  // the hand-off ends.
  gate->OnCallbackAction = [go, gate = QPointer(gate)](bool passed) {
    if (passed) {
      go();
      return;
    }
    // A wrong answer keeps the gate open; only a closed gate ends the hand-off.
    if (gate && gate->node()->activeSelf()) return;
    EndHandOff();
  };
}

void Transfers::LauncherActivity() { OpenPage("sales/index.html", kGatePath); }
void Transfers::LauncherCustomer() { OpenPage("cs/index.html", kMenuGatePath); }

void Transfers::OpenPage(const char* path, const char* gatePath) {
  PlayClick();
  const QString page = QString::fromLatin1(path);
  // The page path is captured by value because the gate may run this long after OpenPage has
  // returned.
  auto go = [page] {
    WebviewController* web = WebviewController::Instance();
    if (web && web->Open(page, {}, false)) {
      platform::Prefs& prefs = platform::Prefs::Instance();
      // The mark is set only after Open succeeded; ClosePage looks for it to know that this page
      // belongs to a hand-off.
      prefs.SetInt(QLatin1String(WebviewController::kOpenUrlKey), 1);
      prefs.Save();
      return;
    }
    // No page came up (no network, no browser): nothing will ever close it, so the hand-off ends
    // here.
    EndHandOff();
  };
  if (!maps::ParentalGate::Asked()) {
    go();
    return;
  }
  ParentWindow* gate = Gate(gatePath);
  if (!gate) {
    EndHandOff();
    return;
  }
  gate->Show();
  gate->OnCallbackAction = [go](bool passed) {
    if (passed) go();
  };
}

}  // namespace com::vantrel::pelmora

/*
 * Runs the start-up scene: it sets the frame rate and server mode, opens the study database, plays
 * the video and loads the next scene behind it. The video's end and the delayed preload may come
 * in either order. The first leaves a flag, the second a load handle, and whichever comes later
 * finds the other's result and lets the scene activate.
 */
#include "shell/splash.h"

#include <QPointer>

#include <exception>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/graphic.h"
#include "engine/media/video_player.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "shell/host_callbacks.h"

namespace com::vantrel::pelmora {

namespace {

// Runs one start-up step and turns whatever it throws into a log line, so the steps after it still
// run.
template <class F>
void Guarded(const char* what, F&& step) {
  try {
    step();
  } catch (const std::exception& e) {
    platform::Log::Error(QStringLiteral("%1 failed: %2").arg(QLatin1String(what), QString::fromUtf8(e.what())));
  } catch (...) {
    platform::Log::Error(QStringLiteral("%1 failed").arg(QLatin1String(what)));
  }
}

}  // namespace

void Splash::ApplyServerMode() {
  Guarded("server mode", [] { SetServerMode(); });
}

void Splash::Awake() {
  engine::Application::setTargetFrameRate(kFrameRate);
  ApplyServerMode();
  Guarded("study database", [] { OnWakeStudyDatabase(engine::Application::persistentDataPath()); });
  RegisterHostCallbacks(node()->name(), {QStringLiteral("OnAndroidPresetCopyFinish")}, this);

  engine::VideoPlayer* player = node()->GetComponentInChildren<engine::VideoPlayer>(true);
  if (player) {
    // The listeners hold a weak pointer, so a player event that arrives after this component is
    // gone changes nothing.
    const QPointer<Splash> self(this);
    player->loopPointReached.AddListener([self](engine::VideoPlayer*) {
      if (self) self->VideoFinished();
    });
    player->errorReceived.AddListener([self](engine::VideoPlayer*, const QString& error) {
      // A video that cannot play must not keep the app on its first frame.
      platform::Log::Error(QStringLiteral("splash video: ") + error);
      if (self) self->VideoFinished();
    });
  }
  // Scheduled before the check for a missing player, because that path returns early and still
  // needs the next scene loaded.
  Invoke(QStringLiteral("PreloadLogo"), kPreloadDelay);
  if (!player) {
    platform::Log::Error(QStringLiteral("scene Splash has no video player"));
    VideoFinished();
    return;
  }
  player->setUrl(engine::Application::assetsPath() + u'/' + video);
  player->Play();
}

void Splash::Start() {
  auto store = [] {
    platform::Prefs& prefs = platform::Prefs::Instance();
    prefs.SetString(QLatin1String(kLessonIdKey), QLatin1String(kLessonIdValue));
    prefs.Save();
  };
  // A store's first write in a run waits for the disk to sync its log; the splash does not wait
  // for it. Nobody reads the value before the main menu.
  if (engine::Engine* e = engine::Engine::Instance()) e->AfterFrame(store);
  else store();
}

// If the video ends at 0.05 s, no load exists yet and only the flag is set; PreloadLogo reads it
// at 0.1 s.
void Splash::VideoFinished() {
  _isSplashFinish = true;
  if (held_) held_->setAllowSceneActivation(true);
}

void Splash::PreloadLogo() {
  engine::Engine* e = engine::Engine::Instance();
  if (!e || held_) return;
  held_ = e->scenes().LoadSceneAsync(QLatin1String(kNextScene));
  held_->setAllowSceneActivation(_isSplashFinish);
}

// Qualified, since the bare name would call this method again without end.
void Splash::OnAndroidPresetCopyFinish() { HostCallbacks::OnAndroidPresetCopyFinish(); }

}  // namespace com::vantrel::pelmora

/*
 * Plays the start-up video while the sign-in scene loads behind it, held back from activation. The
 * end of the video or the skip button calls Release, which lets that scene take over. Release and
 * PreloadLogin may run in either order; released_ and held_ carry the decision between them.
 */
#include "shell/app_entry.h"

#include <QPointer>

#include <array>
#include <utility>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/anim/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/media/video_player.h"
#include "platform/log.h"
#include "shell/sound_manager.h"

namespace com::vantrel::pelmora {

namespace {

// The entry for kDefaultIdentifier has to stay in this table, because LoginSceneName falls back on
// it and would otherwise return an empty name.
constexpr std::array<std::pair<const char*, const char*>, 5> kEditions = {{
    {"com.qov.shizi", "Login2"},
    {"com.qov.pinyin", "LoginPy"},
    {"com.qov.ss", "LoginSs"},
    {"com.qov.sw", "LoginSw"},
    {"com.qov.yy", "LoginYy"},
}};

constexpr char kSkipPath[] = "Canvas/Skip";

QString Lookup(const QString& identifier) {
  for (const auto& [id, scene] : kEditions)
    if (identifier == QLatin1String(id)) return QLatin1String(scene);
  return {};
}

}  // namespace

// Matching is exact: "com.qov.pinyin" gives "LoginPy", but "com.qov.pinyin.test" matches nothing,
// logs a warning and gets the default's scene.
QString AppEntry::LoginSceneName(const QString& identifier) {
  const QString scene = Lookup(identifier);
  if (!scene.isEmpty()) return scene;
  platform::Log::Warning(QStringLiteral("application identifier \"%1\" is no edition; using the sign-in scene of %2")
                             .arg(identifier, QLatin1String(kDefaultIdentifier)));
  return Lookup(QLatin1String(kDefaultIdentifier));
}

QStringList AppEntry::EditionIds() {
  QStringList ids;
  for (const auto& edition : kEditions) ids << QLatin1String(edition.first);
  return ids;
}

QString AppEntry::LoginSceneName() { return LoginSceneName(engine::Application::identifier()); }

void AppEntry::Start() {
  if (SoundManager* sound = SoundManager::Instance()) sound->StopBgm(0);
  engine::Application::setSleepTimeout(engine::Application::kNeverSleep);

  // This is a substring match, unlike the table lookup. When both conditions hold, the return
  // leaves video, skip button and preload unstarted.
  if (engine::Application::identifier().contains(QLatin1String(kReviewEdition)) && IsAppVerify()) {
    const QString error = engine::Engine::Instance()->scenes().LoadScene(QLatin1String(kReviewScene));
    if (!error.isEmpty()) platform::Log::Error(QStringLiteral("cannot load %1: %2").arg(QLatin1String(kReviewScene), error));
    return;
  }

  if (engine::Node* skip = SkipButton()) {
    // Invisible and deaf until it has faded in; its label fades with its image.
    for (engine::Graphic* g : skip->GetComponentsInChildren<engine::Graphic>(true)) g->setAlpha(0);
  }
  // Both methods are named by text, so renaming one means changing its string here. They are
  // scheduled before the player check so that skipping still works without a video.
  Invoke(QStringLiteral("ShowSkip"), kSkipDelay);
  Invoke(QStringLiteral("PreloadLogin"), kPreloadDelay);

  engine::VideoPlayer* player = node()->GetComponentInChildren<engine::VideoPlayer>(true);
  if (!player) {
    // Without a video only the skip button goes on.
    platform::Log::Error(QStringLiteral("scene Logo has no video player"));
    return;
  }
  // QPointer turns null when this object is destroyed, so a late callback does nothing.
  const QPointer<AppEntry> self(this);
  player->prepareCompleted.AddListener([](engine::VideoPlayer* p) { p->Play(); });
  player->loopPointReached.AddListener([self](engine::VideoPlayer*) {
    if (self) self->VideoFinished();
  });
  player->errorReceived.AddListener([](engine::VideoPlayer*, const QString& error) {
    platform::Log::Error(QStringLiteral("start-up video: ") + error);
  });
  // The listeners are attached before Prepare, so its completion or error cannot be missed;
  // playback starts only from the completion callback.
  player->setUrl(engine::Application::assetsPath() + u'/' + video);
  player->Prepare();
}

engine::Node* AppEntry::SkipButton() const {
  engine::Scene* scene = node()->scene();
  return scene ? scene->Find(QLatin1String(kSkipPath)) : nullptr;
}

void AppEntry::VideoFinished() {
  _videoFinished = true;
  Release();
}

// If the preload has not begun, only released_ is recorded and PreloadLogin picks it up. Repeated
// calls change nothing.
void AppEntry::Release() {
  released_ = true;
  if (held_ && !held_->allowSceneActivation()) held_->setAllowSceneActivation(true);
}

void AppEntry::PreloadLogin() {
  engine::Engine* e = engine::Engine::Instance();
  if (!e || held_) return;
  held_ = e->scenes().LoadSceneAsync(LoginSceneName());
  // With released_ false the loaded scene waits for Release; with true, after an early end of the
  // video, it may activate as soon as it is ready.
  held_->setAllowSceneActivation(released_);
}

void AppEntry::ShowSkip() {
  engine::Node* skip = SkipButton();
  auto* image = skip ? skip->GetComponent<engine::Graphic>() : nullptr;
  if (!image) return;
  // The button's own image is left out here because its fade, started below, also arms the button.
  for (engine::Graphic* g : skip->GetComponentsInChildren<engine::Graphic>(true))
    if (g != image) engine::DOFade(g, 1.f, kSkipFade);
  const QPointer<AppEntry> self(this);
  // The click listener is added only when the fade completes, so earlier clicks have no effect.
  // The button is looked up again because it may have gone in the meantime.
  engine::DOFade(image, 1.f, kSkipFade)->OnComplete([self] {
    if (!self) return;
    engine::Node* button = self->SkipButton();
    auto* b = button ? button->GetComponent<engine::Button>() : nullptr;
    if (!b) return;
    self->skipReady_ = true;
    b->onClick.AddListener([self] {
      if (self) self->Skip();
    });
  });
}

void AppEntry::Skip() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayButton();
  // Removing the listeners keeps further clicks from repeating the sound. The video is not
  // stopped; its end merely calls Release again.
  if (engine::Node* button = SkipButton())
    if (auto* b = button->GetComponent<engine::Button>()) b->onClick.RemoveAllListeners();
  Release();
}

}  // namespace com::vantrel::pelmora

#include "shell/loading_controller.h"

#include "engine/engine.h"
#include "engine/scene_manager.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "platform/log.h"
#include "shell/sound_manager.h"

namespace com::vantrel::pelmora {

namespace {
constexpr float kHeldProgress = 0.9f;
constexpr int kFull = 100;
}  // namespace

void LoadingController::LoadAsync(const QString& scene) {
  if (SoundManager* sound = SoundManager::Instance()) {
    sound->StopBgm(kMusicFade);
    sound->StopAllSound();
  }
  asyncLoadSceneName_ = scene;
  const QString error = engine::Engine::Instance()->scenes().LoadScene(QString::fromUtf8(kSceneName));
  if (!error.isEmpty()) platform::Log::Error(QStringLiteral("cannot show the loading screen: ") + error);
}

void LoadingController::Start() { StartRoutine(Run()); }

engine::Routine LoadingController::Run() {
  co_await engine::Seconds(kStartDelay);
  load_ = engine::Engine::Instance()->scenes().LoadSceneAsync(asyncLoadSceneName_);
  load_->setAllowSceneActivation(false);
  co_await Follow(load_);
}

engine::Routine LoadingController::Follow(std::shared_ptr<engine::AsyncOperation> load) {
  count_ = 0;
  if (slider) slider->setValue(0);
  for (;;) {
    if (load->isDone() && !load->error().isEmpty()) {
      platform::Log::Error(QStringLiteral("scene \"%1\" cannot be loaded: %2").arg(asyncLoadSceneName_, load->error()));
      co_return;
    }
    const bool held = load->progress() < kHeldProgress;
    const int target = held ? int(load->progress() * kFull) : kFull;
    if (count_ < target) {
      ++count_;
      ShowCount(!held);
      co_await engine::EndOfFrame{};
      if (!held && count_ >= kFull) break;
      co_await engine::NextFrame{};
    } else if (!held) {
      break;
    } else {
      co_await engine::NextFrame{};
    }
  }
  load->setAllowSceneActivation(true);
}

void LoadingController::ShowCount(bool percent) {
  if (slider) slider->setValue(float(count_) / kFull);
  if (progressText) progressText->setText(percent ? QStringLiteral("%1%").arg(count_) : QString::number(count_));
}

}  // namespace com::vantrel::pelmora

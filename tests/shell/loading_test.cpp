/*
 * Drives the loading screen frame by frame and checks its counter, the change of scene, the way
 * back after a failed load, and the sound. LoadAsync notes the target and opens the Loading scene,
 * whose controller follows the load and raises the count by at most one a frame. The target
 * becomes active only after the count has reached 100. If the target cannot be loaded, the
 * controller shows a toast and opens another scene instead. The tests advance time themselves with
 * Frames and Seconds, so they can state exact frame counts.
 */
#include <QStringList>

#include "engine/media/audio_backend.h"
#include "engine/media/audio_clip.h"
#include "engine/media/audio_source.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/slider.h"
#include "shell/loading_controller.h"
#include "shell/sound_manager.h"
#include "tests/platform/log_capture.h"
#include "tests/shell/shell_fixture.h"

namespace com::vantrel::pelmora::test {
namespace {

class LoadingTest : public ShellTest {};

TEST_F(LoadingTest, TheCountRisesOneAFrameAndNeverPassesTheLoadsProgress) {
  engine::Node* root = engine_->CreateNode("Canvas");
  auto* slider = engine_->CreateNode("Slider", root)->AddComponent<engine::Slider>();
  auto* text = engine_->CreateNode("ProgressText", root)->AddComponent<engine::Text>();
  auto* loading = root->AddComponent<LoadingController>();
  loading->setSlider(slider);
  loading->setProgressText(text);
  Frames(1);
  // The first frame lets the controller start its own work, which is then stopped. Otherwise two
  // routines would raise the same count.
  loading->StopAllRoutines();  // this test drives the load itself

  auto load = std::make_shared<engine::AsyncOperation>();
  load->setAllowSceneActivation(false);
  loading->StartRoutine(loading->Follow(load));
  QStringList shown;
  float highest = 0;
  auto frame = [&](float progress) {
    load->SetProgress(progress);
    highest = std::max(highest, progress);
    Frames(1);
    // Below 0.9 the cap is the whole percentage reached so far, so 0.5 allows 50. From 0.9 on the
    // load counts as complete and the cap is 100, since activation is being held back.
    EXPECT_LE(loading->count(), highest < 0.9f ? int(highest * 100) : 100);
    shown << text->text();
  };
  // At 0.03 the cap is 3, so the count climbs 1, 2, 3 and the fourth frame repeats the 3.
  for (int i = 0; i < 4; ++i) frame(0.03f);
  EXPECT_EQ(shown, (QStringList{"1", "2", "3", "3"}));
  EXPECT_FLOAT_EQ(slider->value(), 0.03f);
  shown.clear();
  for (int i = 0; i < 3; ++i) frame(0.5f);
  // 0.055 alone would allow only 5, but the count already shows 6 and has to stay there.
  frame(0.055f);  // a load never goes back, but the count must not follow it down either
  EXPECT_EQ(shown, (QStringList{"4", "5", "6", "6"}));
  shown.clear();
  // From 6 to 100 takes exactly 94 frames. The first of them shows 7, and the percent sign appears
  // once the load counts as complete.
  for (int i = 0; i < 94; ++i) frame(0.9f);
  EXPECT_EQ(shown.front(), "7%");
  EXPECT_EQ(shown.back(), "100%");
  EXPECT_EQ(shown.size(), 94);
  EXPECT_TRUE(load->allowSceneActivation());
  EXPECT_FLOAT_EQ(slider->value(), 1);
}

TEST_F(LoadingTest, ASceneChangeShowsOneToAHundredPercentOverAHundredFrames) {
  WriteScene("Home", R"({"nodes": [{"name": "HomeRoot"}]})");
  engine_->scenes().CreateScene("Lesson");
  LoadingController::LoadAsync("Home");
  EXPECT_EQ(LoadingController::asyncLoadSceneName(), "Home");
  Frames(1);
  ASSERT_EQ(engine_->scenes().activeSceneName(), "Loading");
  auto* text = engine_->scenes().Find("Canvas/ProgressText")->GetComponent<engine::Text>();
  auto* slider = engine_->scenes().Find("Canvas/Slider")->GetComponent<engine::Slider>();
  Seconds(0.15f);
  EXPECT_EQ(slider->value(), 0);  // nothing loads during the first 0.2 s

  ASSERT_TRUE(FramesUntil([&] { return text->text() == "1%"; }));
  // Each step runs a single frame, so a skipped or repeated number fails at once. Loading is still
  // the active scene at 100%, and the change takes one more frame.
  for (int k = 2; k <= 100; ++k) {
    Frames(1);
    ASSERT_EQ(text->text(), QStringLiteral("%1%").arg(k));
    ASSERT_EQ(engine_->scenes().activeSceneName(), "Loading");
  }
  EXPECT_FLOAT_EQ(slider->value(), 1);
  Frames(1);
  EXPECT_EQ(engine_->scenes().activeSceneName(), "Home");
  EXPECT_TRUE(engine_->scenes().Find("HomeRoot"));
}

TEST_F(LoadingTest, ATargetThatCannotBeLoadedIsReportedAndTheSwitchGoesBack) {
  struct Case {
    const char* name;
    const char* target;  // none: "Loading" opened directly, without a switch
    const char* back;
  };
  // Without a switch there is no earlier scene to return to, so the last case ends in Agreement. A
  // target with a path in it is refused like a missing one.
  const Case cases[] = {
      {"missing document", "NoSuchScene", "Home"},
      {"faulty document", "Broken", "Home"},
      {"not a scene name", "../Home", "Home"},
      {"opened without a target", nullptr, "Agreement"},
  };
  WriteScene("Home", R"({"nodes": [{"name": "HomeRoot"}]})");
  WriteScene("Agreement", R"({"nodes": [{"name": "ConsentRoot"}]})");
  WriteScene("Broken", R"({"nodes": [{"name": "Half")");
  ASSERT_TRUE(Boot());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(engine_->scenes().LoadScene("Home").toStdString(), "");
    Frames(1);
    // The toast of the previous case could still be visible and would satisfy the check below
    // without a new one being shown.
    Overlay("Toast")->SetActive(false);
    LogCapture log;
    if (c.target) {
      LoadingController::LoadAsync(QString::fromUtf8(c.target));
    } else {
      ASSERT_EQ(engine_->scenes().LoadScene("Loading").toStdString(), "");
    }
    Frames(1);
    ASSERT_EQ(engine_->scenes().activeSceneName(), "Loading");
    ASSERT_TRUE(FramesUntil([&] { return engine_->scenes().activeSceneName() != "Loading"; }));
    EXPECT_EQ(engine_->scenes().activeSceneName(), QString::fromUtf8(c.back));
    EXPECT_TRUE(Shown("Toast"));
    EXPECT_EQ(OverlayComponent<engine::Text>("Toast/Text")->text(), QString::fromUtf8(LoadingController::kLoadFailedText));
    EXPECT_TRUE(log.Contains(QStringLiteral("going back to \"%1\"").arg(QString::fromUtf8(c.back)))) << log.Lines().join('\n').toStdString();
  }
}

TEST_F(LoadingTest, LeavingASceneFadesTheMusicOutAndStopsTheEffects) {
  engine::AudioBackend::SetInstance(engine::AudioBackend::CreateSilent());
  for (const char* clip : {"Audio/bgm/1bgm.ogg", "Audio/2.wav"}) {
    QFile source(QStringLiteral(PELMORA_ASSETS_DIR "/") + QString::fromUtf8(clip));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << clip;
    WriteDocument(QString::fromUtf8(clip), source.readAll());
  }
  WriteScene("Home", R"({"nodes": [{"name": "HomeRoot"}]})");
  auto* sound = engine_->CreateNode("SoundManager")->AddComponent<SoundManager>();
  sound->PlayBgm(engine::Resources::Load<engine::AudioClip>("Audio/bgm/1bgm"), 1, 0, 0, true);
  engine::AudioSource* effect = sound->PlaySound(engine::Resources::Load<engine::AudioClip>("Audio/2"), 1, true);
  Frames(1);
  engine::AudioSource* music = sound->BgmAudio();
  ASSERT_TRUE(music->isPlaying());
  ASSERT_TRUE(effect->isPlaying());
  // The volume is noted before the switch begins, as the value the fade is measured against.
  const float volume = music->volume();

  engine_->scenes().CreateScene("Lesson");
  LoadingController::LoadAsync("Home");
  // No frame has run since LoadAsync, so the looping effect must be stopped within the call
  // itself. The music is still playing after 0.25 s, only quieter, and is silent by 0.55 s.
  EXPECT_FALSE(effect->isPlaying());
  Seconds(0.25f);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_LT(music->volume(), volume);
  Seconds(0.3f);
  EXPECT_FALSE(music->isPlaying());

  // The order matters: the audio sources go with the engine, the clips can then be unloaded as
  // unused, and the backend is removed last, when nothing needs it any more.
  engine_.reset();
  engine::Resources::UnloadUnused();
  engine::AudioBackend::SetInstance(nullptr);
}

}  // namespace
}  // namespace com::vantrel::pelmora::test

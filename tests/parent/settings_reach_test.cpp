// What the settings screen's choices change elsewhere: the pinyin map's card "o" says "wo" once
// the radio group chose it, and the guide switch writes the key that silences the guide hands.
#include <QThread>

#include "maps/base_lesson_controller.h"
#include "maps/finger_hint.h"
#include "maps/map_components.h"
#include "maps/py_card_manager.h"
#include "tests/parent/settings_fixture.h"

namespace parent::test {
namespace {

// Path of the settings panel. The fixture's lookup finds the first part as a scene root and the
// rest below it, so inactive nodes are reached too.
const QString kSetting = QStringLiteral("Canvas/Setting/");

class SettingsReachTest : public SettingsScreensTest {
 protected:
  void SetUp() override {
    SettingsScreensTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // set-up would go on with missing parts.
    if (HasFatalFailure()) return;
    maps::RegisterMapComponents();
    // The app's wiring of the map to its card panel.
    hooks_ += maps::BaseLessonController::hooks.addCardPanelListener.Set(
        [](engine::Node* panel, std::function<void(bool)> f) {
          if (auto* cards = panel->GetComponent<maps::PyCardManager>()) cards->OnActiveAction.push_back(std::move(f));
        });
    hooks_ += maps::BaseLessonController::hooks.refreshCardPanel.Set([](engine::Node* panel, int unlock) {
      if (auto* cards = panel->GetComponent<maps::PyCardManager>()) cards->Refresh(unlock);
    });
    // The test moves from PeMap to Lesson; without this the scene change would destroy the node
    // and leave sound_ dangling.
    engine_->scenes().DontDestroyOnLoad(sound_->node());
  }
  void TearDown() override {
    // The kept map outlives its scene, so it is destroyed explicitly, with one frame to finish,
    // while the engine still exists.
    maps::BaseLessonController::DestroyKept();
    Frames(1);
    SettingsScreensTest::TearDown();
  }
  void OpenSettings() {
    Open("PeMap");
    Press(QStringLiteral("Canvas/Menu/BtnSetting"));
    // Pressing the button only starts the opening; the controls are used once the wait display has
    // gone.
    ASSERT_TRUE(Pump([&] { return !WaitShown(); }));
  }
  // Polls until a source other than the music one plays the named clip, because the voice need not
  // start in the frame of the press.
  bool Plays(const char* clip) {
    return Pump([&] {
      for (engine::AudioSource* s : sound_->node()->GetComponents<engine::AudioSource>())
        if (s != sound_->BgmAudio() && s->isPlaying() && s->clip() && s->clip()->name() == QLatin1String(clip))
          return true;
      return false;
    });
  }
};

TEST_F(SettingsReachTest, ThePinyinMapsCardOSaysWhatTheRadioGroupChose) {
  struct Case {
    const char* radio;
    const char* voice;
  } cases[] = {{"ReadWo", "svo_wo"}, {"ReadO", "svo_o"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radio);
    OpenSettings();
    Press(kSetting + "Page1/SpRadioGroup/" + c.radio);
    ASSERT_EQ(engine_->scenes().LoadScene(QStringLiteral("Lesson")), QString());
    Frames(2);
    maps::BaseLessonController* map = maps::BaseLessonController::Live();
    ASSERT_NE(map, nullptr);
    auto* panel = map->pyCardTransform()->GetComponent<maps::PyCardManager>();
    ASSERT_NE(panel, nullptr);
    map->pyCardButton()->Press();
    Frames(2);
    panel->Refresh(77);
    panel->cards().value(QStringLiteral("o"))->node()->GetComponent<engine::Button>()->Press();
    EXPECT_TRUE(Plays(c.voice));
    // Silences the voice and drops the map, so that the next case builds its own map and reads the
    // new choice.
    sound_->StopAllSound();
    maps::BaseLessonController::DestroyKept();
  }
}

TEST_F(SettingsReachTest, TheGuideSwitchWritesTheKeyThatSilencesTheGuideHands) {
  OpenSettings();
  Press(kSetting + "Page1/GuideButton");
  // The fallbacks differ on purpose: 0 here and -1 after the second press, so a key that was never
  // written fails both checks.
  EXPECT_NE(platform::Prefs::Instance().GetInt(QLatin1String(Hint::FingerHint::kPromptKey), 0), 0);
  Press(kSetting + "Page1/GuideButton");
  EXPECT_EQ(platform::Prefs::Instance().GetInt(QLatin1String(Hint::FingerHint::kPromptKey), -1), 0);
}

}  // namespace
}  // namespace parent::test

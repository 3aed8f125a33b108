// The pinyin map's card panel on the shipped scene: which cards are lit, what a card says, the
// rest of the panel while a locked card speaks, the tabs, and the map's music while it is open.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include "engine/anim/skeleton_graphic.h"
#include "engine/ui/engine_components.h"
#include "engine/ui/selectable.h"
#include "parent/parent_components.h"
#include "maps/base_lesson_controller.h"
#include "maps/map_components.h"
#include "maps/py_card_manager.h"
#include "net/http_utils.h"
#include "platform/prefs.h"
#include "shell/shell_components.h"
#include "shell/user_prefs.h"
#include "tests/maps/shipped_assets_fixture.h"

namespace maps {
namespace {

using com::vantrel::pelmora::UserPrefs;

// Runs the card panel inside the real "Lesson" scene instead of building it by hand, so the tests
// reach it as the app does, through the map. The helpers read the state from the nodes and audio
// sources, and a test that depends on the unlock position calls Refresh itself after Open.
class PyCardManagerTest : public test::ShippedAssetsTest {
 protected:
  void SetUp() override {
    ShippedAssetsTest::SetUp();
    // The shipped assets, but for one card's voice: the voice of "b" is missing.
    ASSERT_TRUE(assets_.isValid());
    // The base class has just pointed the engine at the shipped folder. This test builds its own
    // folder of links, so one file can be absent without touching the real assets.
    const QDir source(QStringLiteral(PELMORA_ASSETS_DIR));
    for (const QString& folder : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      if (folder == QLatin1String("CardSound")) continue;
      ASSERT_TRUE(QFile::link(source.filePath(folder), assets_.filePath(folder))) << folder.toStdString();
    }
    // CardSound has to be a real directory with its files linked one by one. A link to the whole
    // folder would bring svo_b.wav back.
    QDir().mkpath(assets_.filePath("CardSound"));
    for (const QString& voice : QDir(source.filePath("CardSound")).entryList(QDir::Files)) {
      if (voice == QLatin1String("svo_b.wav")) continue;
      ASSERT_TRUE(QFile::link(source.filePath("CardSound/" + voice), assets_.filePath("CardSound/" + voice)));
    }
    // Has to come after the base SetUp, which sets the shipped path, and before LoadScene, so the
    // scene is read through the links.
    engine::Application::setAssetsPath(assets_.path());
    engine::RegisterEngineComponents();
    com::vantrel::pelmora::RegisterShellComponents();
    RegisterMapComponents();
    parent::RegisterParentComponents();  // the gate and the page view the map holds
    UserPrefs::SetUserId("u1");
    net::HttpUtils::SetHeads("http://127.0.0.1:9/", "http://127.0.0.1:9/");
    // The app's wiring of the map to its panel.
    hooks_ += BaseLessonController::hooks.addCardPanelListener.Set([](engine::Node* panel, std::function<void(bool)> f) {
      if (auto* cards = panel->GetComponent<PyCardManager>()) cards->OnActiveAction.push_back(std::move(f));
    });
    hooks_ += BaseLessonController::hooks.refreshCardPanel.Set([](engine::Node* panel, int unlock) {
      if (auto* cards = panel->GetComponent<PyCardManager>()) cards->Refresh(unlock);
    });
    // The sound service was created before the scene. Without this, loading the scene would
    // destroy its node and leave sound_ dangling.
    engine_->scenes().DontDestroyOnLoad(sound_->node());
    // LoadScene returns an error text, and an empty one means success.
    ASSERT_EQ(engine_->scenes().LoadScene("Lesson"), "");
    Frames(2);
    map_ = BaseLessonController::Live();
    ASSERT_NE(map_, nullptr);
    panel_ = map_->pyCardTransform()->GetComponent<PyCardManager>();
    ASSERT_NE(panel_, nullptr);
  }
  // The hooks go first, so no panel callback is registered while the map is taken down. The kept
  // map is destroyed and given a frame while the engine still exists, since the base TearDown ends
  // it.
  void TearDown() override {
    hooks_.Clear();
    BaseLessonController::DestroyKept();
    Frames(1);
    ShippedAssetsTest::TearDown();
  }
  void Open() {
    map_->pyCardButton()->Press();
    Frames(2);
  }
  // Advances s seconds of engine time in steps of dt, with a millisecond of real time per frame
  // for work done on other threads. The count is rounded because 0.3f / 0.05f need not come out as
  // exactly 6, and plain truncation could lose a frame.
  void Seconds(float s, float dt = 0.05f) {
    for (int i = 0; i < int(std::lround(s / dt)); ++i) {
      Frames(1, dt);
      QThread::msleep(1);
    }
  }
  // The music source sits on the same node and is left out, so an empty list means that no voice
  // or click is sounding even while the map's music plays.
  QStringList PlayingEffects() const {
    QStringList out;
    for (engine::AudioSource* s : sound_->node()->GetComponents<engine::AudioSource>())
      if (s != sound_->BgmAudio() && s->isPlaying() && s->clip()) out << s->clip()->name();
    return out;
  }
  // Polls over frames because a clip need not sound in the frame that asks for it. It suits
  // positive checks; to show that a clip stays away, the tests let time pass and then look at
  // PlayingEffects.
  bool Plays(const char* clip) {
    return FramesUntil([&] { return PlayingEffects().contains(QString::fromLatin1(clip)); });
  }
  int LitCount() const {
    int n = 0;
    for (const QString& name : panel_->cards().keys()) n += panel_->lit(name);
    return n;
  }
  // Covers the cards of the "all" table, their twins in the groups, and the tabs. The Return
  // button is not among them. An entry is null where a node has no Button, and AllButtons counts
  // that as a failure.
  std::vector<engine::Button*> PanelButtons() const {
    std::vector<engine::Button*> out;
    for (const auto* table : {&panel_->cards(), &panel_->otherCards()})
      for (engine::Image* card : *table) out.push_back(card->node()->GetComponent<engine::Button>());
    for (engine::Node* tab : panel_->selectGroup()->children()) out.push_back(tab->GetComponent<engine::Button>());
    return out;
  }
  // True only when every button is in the given state. A half-disabled panel therefore fails both
  // AllButtons(true) and AllButtons(false).
  bool AllButtons(bool interactable) const {
    for (engine::Button* b : PanelButtons())
      if (!b || b->interactable() != interactable) return false;
    return true;
  }
  // The name must be a key of cards(), because an unknown one yields a null card that is
  // dereferenced here.
  void Tap(const char* card) { panel_->cards().value(QString::fromLatin1(card))->node()->GetComponent<engine::Button>()->Press(); }
  // Gives an empty string when the music source is missing, stopped or without a clip, so silence
  // can be compared like a name.
  QString Music() const {
    engine::AudioSource* bgm = sound_->BgmAudio();
    return bgm && bgm->isPlaying() && bgm->clip() ? bgm->clip()->name() : QString();
  }

  // Holds the links to the assets, separate from the base's dir_, which holds the preferences
  // file.
  QTemporaryDir assets_;
  platform::HookTokens hooks_;
  BaseLessonController* map_ = nullptr;
  PyCardManager* panel_ = nullptr;
};

// The lesson list has 77 entries, of which 14 are "ce" and have no card, which leaves 77 - 14 =
// 63. Each of the 63 appears once in each table.
TEST_F(PyCardManagerTest, EverySoundHasOneCardInAllAndOneInItsGroup) {
  Open();
  EXPECT_EQ(panel_->cards().size(), 63);
  EXPECT_EQ(panel_->otherCards().size(), 63);
  int cards = 0;
  for (const QString& name : PyCardManager::LessonNames()) cards += name != QLatin1String("ce");
  EXPECT_EQ(cards, 63);
  EXPECT_EQ(PyCardManager::LessonNames().size(), 77);
}

TEST_F(PyCardManagerTest, CardsAreLitUpToTheUnlockPosition) {
  Open();
  struct Case {
    int unlock;
    int lit;
    std::vector<const char*> litCards;
    std::vector<const char*> dark;
  };
  // Positions 3 and 4 both light three cards because the fourth adds none, and position 5 then
  // adds "i". At 77 every position is open, yet only the 63 with a card count.
  const std::vector<Case> cases = {{0, 0, {}, {"a"}},
                                   {3, 3, {"a", "o", "e"}, {"i"}},
                                   {4, 3, {"a", "o", "e"}, {"i"}},
                                   {5, 4, {"i"}, {"u"}},
                                   {77, 63, {"ying", "yun"}, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unlock);
    panel_->Refresh(c.unlock);
    EXPECT_EQ(LitCount(), c.lit);
    for (const char* name : c.litCards) {
      EXPECT_TRUE(panel_->lit(name)) << name;
      engine::Image* card = panel_->cards().value(name);
      EXPECT_EQ(card->sprite(), "CardImgs/cardback_color");
      // The order of the children matters here: child 0 draws the letters and child 1 is the glow.
      auto* letters = card->node()->child(0)->GetComponent<engine::SkeletonGraphic>();
      EXPECT_EQ(letters->skeletonDataAsset(), "Anim/color_SkeletonData");
      EXPECT_EQ(letters->initialSkinName(), QString::fromLatin1(name));
      EXPECT_TRUE(card->node()->child(1)->activeSelf()) << "its glow";
      EXPECT_EQ(panel_->otherCards().value(name)->sprite(), "CardImgs/cardback_color") << "its twin in its group";
    }
    for (const char* name : c.dark) EXPECT_FALSE(panel_->lit(name)) << name;
  }
}

TEST_F(PyCardManagerTest, ALockedCardSpeaksWhileThePanelRestsThenSaysItIsLocked) {
  Open();
  panel_->Refresh(0);
  Tap("a");
  // No frame has run since the tap, so the buttons must go off within the press itself. Otherwise
  // a second tap could slip in.
  EXPECT_TRUE(AllButtons(false)) << "nothing of the panel reacts while the card speaks";
  ASSERT_TRUE(Plays("svo_a"));
  EXPECT_TRUE(AllButtons(false));
  // Waits with a limit of its own, since the buttons come back only after svo_a has played to its
  // end.
  ASSERT_TRUE(FramesUntil([&] { return AllButtons(true); }, 8000));
  EXPECT_TRUE(Plays("svo_lock"));
}

// A voice that never comes must not leave every button of the panel off.
TEST_F(PyCardManagerTest, ALockedCardWithoutAVoiceGivesThePanelBack) {
  Open();
  panel_->Refresh(0);
  // This is the card whose voice SetUp left out, so the lock routine has no clip to wait for.
  Tap("b");
  EXPECT_TRUE(AllButtons(false));
  ASSERT_TRUE(FramesUntil([&] { return AllButtons(true); }));
  EXPECT_FALSE(panel_->lockRoutineRunning());
  // Hiding the panel while a locked card speaks gives the buttons back too.
  Tap("a");
  ASSERT_TRUE(AllButtons(false));
  // Checked without a frame in between, so the buttons must be restored by the hiding itself; a
  // routine on a hidden panel could not be relied on to do it later.
  map_->pyCardTransform()->SetActive(false);
  EXPECT_TRUE(AllButtons(true));
}

TEST_F(PyCardManagerTest, ALitCardSaysItsSoundAndOMaySayWo) {
  Open();
  panel_->Refresh(77);
  Tap("b");
  Seconds(0.3f);
  EXPECT_TRUE(AllButtons(true)) << "a lit card never rests the panel";
  struct Case {
    int setting;
    const char* voice;
  };
  for (const Case& c : {Case{0, "svo_o"}, Case{1, "svo_wo"}}) {
    SCOPED_TRACE(c.voice);
    // The preference changes while the panel stays open, so it has to be read at each tap and not
    // once at opening.
    platform::Prefs::Instance().SetInt(QStringLiteral("ps_prefs"), c.setting);
    Tap("o");
    EXPECT_TRUE(Plays(c.voice));
  }
}

TEST_F(PyCardManagerTest, TheTabsShowTheirGroupAndSayTheirName) {
  Open();
  struct Case {
    const char* tab;
    const char* voice;  // none for "whole"
  };
  for (const Case& c : {Case{"shengmu", "svo_shengmu"}, Case{"zhengti", "svo_zhengti"}, Case{"whole", nullptr}}) {
    SCOPED_TRACE(c.tab);
    // Silences the previous tab's voice, so it can't be mistaken for this one's or spoil the check
    // that "whole" is silent.
    sound_->StopAllSound();
    panel_->SelectImgClick(QString::fromLatin1(c.tab));
    EXPECT_EQ(panel_->lastSelectName(), c.tab);
    if (c.voice) {
      EXPECT_TRUE(Plays(c.voice));
    } else {
      Seconds(0.3f);
      EXPECT_TRUE(PlayingEffects().isEmpty());
    }
    // Adding the flags checks that exactly one group is active, so the previous group must have
    // been hidden.
    int shown = 0;
    for (engine::Node* group : panel_->cardGroup()->children()) shown += group->activeSelf();
    EXPECT_EQ(shown, 1);
  }
  sound_->StopAllSound();
  // The loop ended on "whole", so this chooses the tab that is already chosen.
  panel_->SelectImgClick(QStringLiteral("whole"));
  Seconds(0.3f);
  EXPECT_TRUE(PlayingEffects().isEmpty()) << "choosing the chosen tab does nothing";
}

TEST_F(PyCardManagerTest, TheMapsMusicRestsWhileThePanelIsOpen) {
  // The music must be heard first, or the silence after Open would prove nothing.
  ASSERT_TRUE(FramesUntil([&] { return Music() == "1bgm"; }));
  Open();
  EXPECT_EQ(Music(), QString());
  EXPECT_FLOAT_EQ(panel_->node()->localScale().x, 0.8f) << "the panel at its size after a moment";
  panel_->node()->Find(u"Return")->GetComponent<engine::Button>()->Press();
  Seconds(0.4f);
  EXPECT_FALSE(panel_->node()->activeSelf());
  EXPECT_TRUE(FramesUntil([&] { return Music() == "1bgm"; }));
}

}  // namespace
}  // namespace maps

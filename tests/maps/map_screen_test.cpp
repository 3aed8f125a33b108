// The pinyin map's screen on the shipped scene: what each stage shows and plays, the arrows'
// pulse, the goats, the lock voice, the card panel's pause of the music, and where the buttons
// lead. Sound plays through the silent backend on the manual clock.
#include <gtest/gtest.h>


#include "engine/anim/skeleton_graphic.h"
#include "engine/anim/tween.h"
#include "engine/media/audio_backend.h"
#include "engine/ui/engine_components.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "maps/base_lesson_controller.h"
#include "parent/parent_components.h"
#include "maps/cloud.h"
#include "maps/l_button.h"
#include "maps/map_components.h"
#include "net/global_info.h"
#include "net/http_utils.h"
#include "net/server_address.h"
#include "platform/analytics.h"
#include "platform/prefs.h"
#include "shell/loading_controller.h"
#include "shell/public.h"
#include "shell/shell_components.h"
#include "shell/sound_manager.h"
#include "shell/user_prefs.h"
#include "maps/parental_gate.h"
#include "tests/maps/shipped_assets_fixture.h"

namespace maps {
namespace {

using com::vantrel::pelmora::LoadingController;
using com::vantrel::pelmora::Public;
using com::vantrel::pelmora::SoundManager;
using com::vantrel::pelmora::UserPrefs;

// Loads the Lesson scene for each test and keeps the live controller and the scroll view's content
// node. Tests press buttons or call the controller, advance frames by hand, then read back node
// state, animation names and music.
class MapScreenTest : public test::MenuButtonsTest {
 protected:
  // Component types, the user id and the server addresses are all set before LoadScene, so
  // whatever the scene's components read as they start is already in place. A failed ASSERT here
  // makes gtest skip the test body, so tests can use live_ and content_ without checking them.
  void SetUp() override {
    MenuButtonsTest::SetUp();
    engine::RegisterEngineComponents();
    com::vantrel::pelmora::RegisterShellComponents();
    RegisterMapComponents();
    parent::RegisterParentComponents();
    UserPrefs::SetUserId("u1");
    // The class-list request goes to a closed loopback port: no traffic leaves the machine.
    net::HttpUtils::SetHeads("http://127.0.0.1:9/", "http://127.0.0.1:9/");
    net::ServerAddress::SetPageHeads("http://127.0.0.1:9/pages/", "http://127.0.0.1:9/pages/");
    // Moves the sound manager's node out of the way of scene changes, since loading Lesson would
    // otherwise take it down with the scene it was in.
    engine_->scenes().DontDestroyOnLoad(sound_->node());
    // LoadScene reports failure as text, and an empty string means the scene loaded.
    ASSERT_EQ(engine_->scenes().LoadScene("Lesson"), "");
    Frames(2);
    live_ = BaseLessonController::Live();
    ASSERT_NE(live_, nullptr);
    content_ = engine_->scenes().Find(QStringLiteral("LessonController/Canvas/Scroll View/Viewport/Content"));
    ASSERT_NE(content_, nullptr);
  }
  // The controller outlives scene switches, so it has to be destroyed by hand. Otherwise the next
  // test could find this test's controller, with its stage and goats as they were left. The frame
  // lets the destruction finish while the engine still runs.
  void TearDown() override {
    BaseLessonController::DestroyKept();
    Frames(1);
    MenuButtonsTest::TearDown();
  }
  // The path is relative to the canvas: "CardButton" looks up
  // "LessonController/Canvas/CardButton".
  engine::Node* Find(const char* path) const {
    return engine_->scenes().Find(QStringLiteral("LessonController/Canvas/") + QLatin1String(path));
  }
  engine::Button* ButtonAt(const char* path) const {
    engine::Node* n = Find(path);
    return n ? n->GetComponent<engine::Button>() : nullptr;
  }
  // An empty result covers no source, a stopped source and a source without a clip, so comparing
  // with QString() is the test for silence.
  QString Music() const {
    engine::AudioSource* bgm = sound_->BgmAudio();
    return bgm && bgm->isPlaying() && bgm->clip() ? bgm->clip()->name() : QString();
  }
  // Polls frame by frame because a new track need not be playing in the call that asked for it;
  // false means the name never came up within the wait.
  bool MusicSettlesOn(const QString& name) {
    return FramesUntil([&] { return Music() == name; });
  }
  // Rounds to whole frames instead of truncating, so a quotient that lands just under a whole
  // number does not lose a frame: 0.5 s at 0.05 s is 10 frames.
  void Seconds(float s, float dt = 0.05f) { Frames(int(std::lround(s / dt)), dt); }
  // Reads the animation on track 0; empty when the graphic has no state yet or the track is idle.
  static QString Animation(engine::SkeletonGraphic* g) {
    auto entry = g->animationState() ? g->animationState()->GetCurrent(0) : nullptr;
    return entry ? entry->animationName() : QString();
  }

  BaseLessonController* live_ = nullptr;
  engine::Node* content_ = nullptr;
};

TEST_F(MapScreenTest, EachStageHasItsPagesSkyAndMusicAndOnlyTheMiddleOneItsTrain) {
  EXPECT_TRUE(MusicSettlesOn("1bgm")) << "the first entry plays the first stage's music";
  Cloud* backdrop = live_->cloud();
  ASSERT_NE(backdrop, nullptr);
  engine::Node* train = backdrop->train()->node();
  engine::Node* hills = backdrop->bg();
  struct Case {
    int stage;
    QStringList pages;
    float width;
    const char* sky;
    const char* music;
    bool train;
  };
  // The order matters. From stage 0 each row is a real change of stage, and the middle stage is
  // entered once from each side. Ending on stage 0 makes the later SwitchStage(1) a real change
  // too.
  const std::vector<Case> cases = {
      {1, {"Page4", "Page5", "Page6"}, 5048, "Maps/map_sky_day", "2bgm", true},
      {2, {"Page7", "Page8", "Page9"}, 4520, "Maps/map_sky_night", "3bgm", false},
      {1, {"Page4", "Page5", "Page6"}, 5048, "Maps/map_sky_day", "2bgm", true},
      {0, {"Page1", "Page2", "Page3"}, 5179, "Maps/map_sky_day", "1bgm", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    // Scrolls away from the start first, so that finding x at 0 afterwards proves the switch reset
    // the scroll position.
    content_->setAnchoredPosition({-700, 0});
    live_->SwitchStage(c.stage);
    // Leaving the middle stage hides the train and its hills in the same call.
    EXPECT_EQ(train->activeSelf(), c.train);
    EXPECT_EQ(hills->activeSelf(), c.train);
    // Collects the active pages in child order, so a leftover page from the previous stage fails
    // the comparison just as a missing one does.
    QStringList shown;
    for (engine::Node* page : content_->children())
      if (page->activeSelf()) shown << page->name();
    EXPECT_EQ(shown, c.pages);
    EXPECT_FLOAT_EQ(content_->sizeDelta().x, c.width);
    EXPECT_FLOAT_EQ(content_->anchoredPosition().x, 0);
    EXPECT_EQ(live_->bg()->sprite(), c.sky);
    EXPECT_TRUE(MusicSettlesOn(c.music));
  }

  // Asking for the stage shown, or for none, only hides the train.
  live_->SwitchStage(1);
  for (int stage : {1, 3, -1}) {
    live_->SwitchStage(stage);
    EXPECT_FALSE(train->activeSelf());
    EXPECT_EQ(live_->currentStage(), 1);
  }
}

TEST_F(MapScreenTest, TheStageArrowsPulseForEver) {
  engine::Node* arrow = content_->Find(u"Page3/NextStage");
  ASSERT_NE(arrow, nullptr);
  EXPECT_TRUE(arrow->activeSelf());
  const float dt = 0.01f;
  // In step with the pulse, which began with the scene's first frame.
  engine::DOTween::Kill(arrow);
  // With the old tween killed and the scale back at 1, the new pulse starts at time zero. A tween
  // left running would write the same scale out of step with the checks below.
  arrow->setLocalScale({1, 1, 1});
  BaseLessonController::AnimationButton(arrow);
  // Three rounds of 1.05, 1, 0.95, 1, each step 0.3 s.
  for (int round = 0; round < 3; ++round) {
    for (float expected : BaseLessonController::kPulseScales) {
      SCOPED_TRACE(expected);
      // 30 frames of 0.01 s make one 0.3 s step, so each check falls at the end of a step. The
      // tolerance is a tenth of the 0.05 between neighbouring scales: it absorbs summed frame
      // times but cannot confuse two steps.
      Frames(30, dt);
      EXPECT_NEAR(arrow->localScale().x, expected, 0.005f);
    }
  }
}

TEST_F(MapScreenTest, GoatsWalkOutGrazeAndComeBackAndHidingTheMapPutsThemBack) {
  const QList<engine::Node*> goats = live_->goats();
  ASSERT_EQ(goats.size(), 2);
  auto* goat0 = goats[0]->GetComponent<engine::SkeletonGraphic>();
  auto* button0 = goats[0]->GetComponent<engine::Button>();
  auto* button1 = goats[1]->GetComponent<engine::Button>();
  EXPECT_FLOAT_EQ(goats[0]->localPosition().x, -350);
  EXPECT_FLOAT_EQ(goats[1]->localPosition().x, 400);
  EXPECT_LT(goats[1]->localScale().x, 0) << "goat 1 faces goat 0";

  // A whole walk of goat 0: out to 400, graze, rest, back to -350 mirrored, graze, rest.
  button0->Press();
  Seconds(1);
  EXPECT_FALSE(button0->interactable());
  EXPECT_EQ(Animation(goat0), "zoulu");
  const float x = goats[0]->localPosition().x;
  // One second from home at -350 should bring the goat to about -270.
  EXPECT_NEAR(x, -350 + 80 * 1, 5) << "80 units a second";
  button0->Press();  // a tap while it walks does nothing
  Seconds(0.5f);
  EXPECT_NEAR(goats[0]->localPosition().x, x + 40, 5);
  // The leg from -350 to 400 is 750 units, or 9.375 s at 80 a second. 1.5 s have passed already,
  // and the extra 0.2 s lands just inside the grazing.
  Seconds(750.f / 80 - 1.5f + 0.2f);
  EXPECT_FLOAT_EQ(goats[0]->localPosition().x, 400);
  EXPECT_EQ(Animation(goat0), "chicao");
  // Waits for the mirrored scale rather than a fixed time, as it marks the start of the way back
  // however long grazing and resting take.
  ASSERT_TRUE(FramesUntil([&] { return goats[0]->localScale().x < 0; }));
  EXPECT_EQ(Animation(goat0), "zoulu") << "turned round and walking back";
  // The button accepts taps again only when the walk is over, so this is the moment to check home
  // position, facing and idle animation.
  ASSERT_TRUE(FramesUntil([&] { return button0->interactable(); }, 30000));
  EXPECT_FLOAT_EQ(goats[0]->localPosition().x, -350);
  EXPECT_GT(goats[0]->localScale().x, 0);
  EXPECT_EQ(Animation(goat0), "daiji");

  // Both goats mid-walk when the map is hidden for a lesson.
  button0->Press();
  button1->Press();
  // Goat 0 is now near -190, well away from home, so the checks below can pass only if hiding the
  // map moved it back.
  Seconds(2);
  live_->SetActiveFalse();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    auto* g = goats[i]->GetComponent<engine::SkeletonGraphic>();
    EXPECT_FLOAT_EQ(goats[i]->localPosition().x, BaseLessonController::kGoatHome[size_t(i)]);
    // Goat 1 rests mirrored and goat 0 does not, so the expected sign differs between them.
    EXPECT_EQ(goats[i]->localScale().x < 0, i == 1);
    EXPECT_EQ(Animation(g), "daiji");
    EXPECT_TRUE(goats[i]->GetComponent<engine::Button>()->interactable());
  }
  live_->node()->SetActive(true);
  // Long enough for a resumed walk to show: goat 0 would have moved about 160 units.
  Seconds(2);
  EXPECT_FLOAT_EQ(goats[0]->localPosition().x, -350) << "the walk does not go on once shown again";
}

TEST_F(MapScreenTest, AGoatRemovedMidWalkEndsItsWalkAndTheMapGoesOn) {
  const QList<engine::Node*> goats = live_->goats();
  ASSERT_EQ(goats.size(), 2);
  goats[0]->GetComponent<engine::Button>()->Press();
  Seconds(1);
  // QPointer turns null when the node is deleted, which lets the test confirm the removal without
  // touching the freed node.
  QPointer<engine::Node> gone = goats[0];
  engine_->Destroy(goats[0]);
  Seconds(20);  // longer than the whole walk
  EXPECT_FALSE(gone);
  EXPECT_TRUE(live_->node()->activeInHierarchy());
  EXPECT_FLOAT_EQ(goats[1]->localPosition().x, 400);
}

TEST_F(MapScreenTest, TheLockVoiceLoadsOnTheFirstTapAndPlaysAtOnceAfter) {
  live_->PlayLockAudio();
  live_->PlayLockAudio();  // a second tap while it loads
  EXPECT_EQ(live_->lockSource(), nullptr) << "the first tap loads in the background";
  ASSERT_TRUE(FramesUntil([&] { return live_->lockSource() && live_->lockSource()->isPlaying(); }));
  const engine::AudioClipPtr clip = live_->lockAudioClip();
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name(), "qov_lock");
  for (int tap = 0; tap < 3; ++tap) {
    SCOPED_TRACE(tap);
    // Taken before StopAudio, which clears lockSource(); the old source is still needed to check
    // that it stopped and let go of its clip.
    engine::AudioSource* playing = live_->lockSource();
    live_->StopAudio();
    EXPECT_FALSE(playing->isPlaying());
    EXPECT_EQ(playing->clip(), nullptr);
    EXPECT_EQ(live_->lockSource(), nullptr);
    // No frame runs between this call and the checks, so a voice that had to load again would fail
    // them.
    live_->PlayLockAudio();
    ASSERT_NE(live_->lockSource(), nullptr) << "plays at once, with the clip held since the first load";
    EXPECT_TRUE(live_->lockSource()->isPlaying());
    EXPECT_EQ(live_->lockAudioClip(), clip);
  }
}

TEST_F(MapScreenTest, TheCardPanelPausesTheMusicThatPlaysAndLeavesSilenceSilent) {
  std::function<void(bool)> onActive;
  int listeners = 0;
  QList<int> refreshed;
  // Stands in for the panel and keeps the handler it is given, so the test can report the panel as
  // opened or closed itself.
  hooks_ += BaseLessonController::hooks.addCardPanelListener.Set([&](engine::Node*, std::function<void(bool)> f) {
    ++listeners;
    onActive = std::move(f);
  });
  hooks_ += BaseLessonController::hooks.refreshCardPanel.Set([&](engine::Node*, int unlock) { refreshed << unlock; });
  // Uses a stage other than the first, so that resuming "1bgm" instead of the current stage's
  // track would be caught.
  live_->SwitchStage(2);
  ASSERT_TRUE(MusicSettlesOn("3bgm"));

  engine::Button* card = ButtonAt("CardButton");
  ASSERT_NE(card, nullptr);
  card->Press();
  EXPECT_TRUE(Find("PyCardPanel")->activeSelf());
  card->Press();
  EXPECT_EQ(listeners, 1) << "the music handler is added once";
  EXPECT_EQ(refreshed, QList<int>({0, 0})) << "no lesson done yet";
  ASSERT_TRUE(onActive);

  struct Case {
    const char* name;
    bool musicOn;
  };
  for (const Case& c : {Case{"music playing", true}, Case{"music off", false}}) {
    SCOPED_TRACE(c.name);
    // With the music already off, closing the panel must not start it: the handler has to remember
    // whether there was anything to pause.
    if (!c.musicOn) sound_->StopBgm(0);
    onActive(true);
    EXPECT_EQ(Music(), QString());
    onActive(false);
    if (c.musicOn) {
      EXPECT_TRUE(MusicSettlesOn("3bgm")) << "the current stage's music again";
    } else {
      // Gives music that starts late time to appear; checking straight away could pass too early.
      Seconds(1);
      EXPECT_EQ(Music(), QString());
    }
  }
}

TEST_F(MapScreenTest, ThePageButtonsCountTheActivityTapAndOpenTheirPagesPastTheGate) {
  int gates = 0;
  std::function<void(bool)> pass;
  // Holds the gate's answer until the test calls pass, so the state before and after passing can
  // be checked separately.
  hooks_ += ParentalGate::show.Set([&](engine::Node*, std::function<void(bool)> done) {
    ++gates;
    pass = std::move(done);
  });
  ButtonAt("ActivityButton")->Press();
  ButtonAt("CustomerButton")->Press();
  EXPECT_EQ(opened_, QStringList({"http://127.0.0.1:9/pages/sales/index.html", "http://127.0.0.1:9/pages/cs/index.html"}));
  EXPECT_EQ(gates, 0) << "no gate on the desktop";
  using Record = platform::AnalyticsRecorder::Record;
  std::vector<Record> taps;
  for (const Record& r : analytics_.Records())
    if (r.name == "activity_click") taps.push_back(r);
  // Comparing whole lists fixes the count and the order: the session client's record first, then
  // the event client's with its label.
  EXPECT_TRUE(taps == (std::vector<Record>{{Record::Client::Session, "activity_click", {}, {}},
                                            {Record::Client::Event, "activity_click", {}, QStringLiteral("点击活动按钮")}}))
      << "once to each client";

  // In the store's review of the iPhone app, a grown-up must pass the gate first.
  opened_.clear();
  engine::Application::setPlatform(QStringLiteral("iPhone"));
  net::GlobalInfo::IsAppVerify(true);
  engine::Node gate(QStringLiteral("ParentWindow"));
  live_->setParentWindow(&gate);
  ButtonAt("CustomerButton")->Press();
  EXPECT_EQ(gates, 1);
  EXPECT_TRUE(opened_.isEmpty()) << "a gate not passed leaves the map as it is";
  pass(true);
  EXPECT_EQ(opened_, QStringList({"http://127.0.0.1:9/pages/cs/index.html"}));
  // The gate node is local to this test, so the controller must drop its pointer before the node
  // goes out of scope and TearDown runs.
  live_->setParentWindow(nullptr);
}

TEST_F(MapScreenTest, TheSettingsButtonHidesTheMapForTheParentSceneAndTheMapComesBackWhole) {
  // Leaves the starting stage so that a map rebuilt from scratch, rather than kept, would show up
  // in the stage and music checks below.
  live_->SwitchStage(2);
  ButtonAt("SettingsButton")->Press();
  EXPECT_EQ(Public::LauncherSettingsSceneName, "Lesson");
  EXPECT_EQ(LoadingController::asyncLoadSceneName(), "Parent");
  Seconds(0.2f);
  EXPECT_EQ(BaseLessonController::Live(), live_) << "kept across the switch";
  EXPECT_FALSE(live_->node()->activeSelf());
  // No parent scene yet: the loading screen goes back to the map, whose new controller hands over.
  ASSERT_TRUE(FramesUntil([&] {
    return engine_->scenes().activeSceneName() == "Lesson" && live_->node()->activeSelf();
  }));
  Frames(2);
  EXPECT_EQ(BaseLessonController::Live(), live_);
  EXPECT_EQ(live_->currentStage(), 2);
  EXPECT_EQ(live_->buttons().size(), 77);
  EXPECT_TRUE(MusicSettlesOn("3bgm"));
  int maps = 0;
  engine::SceneManager& scenes = engine_->scenes();
  // The persistent scene is searched along with the loaded ones, because a kept map can sit there
  // while a second one sits in Lesson.
  std::vector<engine::Scene*> all = {scenes.persistentScene()};
  for (int i = 0; i < scenes.sceneCount(); ++i) all.push_back(scenes.GetSceneAt(i));
  for (engine::Scene* scene : all)
    for (engine::Node* root : scene->roots())
      maps += root->name() == LButton::kControllerObject && root->activeInHierarchy() && !root->destroyed();
  EXPECT_EQ(maps, 1) << "only the kept map shows";
}

}  // namespace
}  // namespace maps

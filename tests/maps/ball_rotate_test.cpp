// The subject wheel on a real node tree: placement for one and three subjects, a drag that settles
// on the next subject, the sign tap, a remembered island a new user does not have, the menu's
// buttons, store review, the edu islands, the island voices and the notice's show rule. Sounds
// are the shipped clips on the silent audio backend.
#include <gtest/gtest.h>


#include "engine/core/application.h"
#include "engine/core/resources.h"
#include "engine/media/audio_backend.h"
#include "engine/media/audio_source.h"
#include "net/global_info.h"
#include "platform/analytics.h"
#include "shell/loading_controller.h"
#include "shell/public.h"
#include "shell/sound_manager.h"

#include "engine/ui/event_system.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "maps/ball_rotate.h"
#include "maps/home_components.h"
#include "maps/subject_wheel.h"
#include "platform/prefs.h"
#include "shell/user_prefs.h"
#include "maps/parental_gate.h"
#include "tests/maps/shipped_assets_fixture.h"

namespace maps {
namespace {

using com::vantrel::pelmora::LoadingController;
using com::vantrel::pelmora::Public;
using com::vantrel::pelmora::SoundManager;
using com::vantrel::pelmora::UserPrefs;

// BuildMenu makes one node per name and MenuButton looks the same names up by path, so a test may
// ask only for names in this list.
constexpr const char* kMenuButtons[] = {"ActivityButton", "SettingsButton", "Customer", "JuBao"};

// Each case saves a subject list, builds the menu and wheel nodes by hand and lets BallRotateC
// arrange them. Only the nodes belong to an engine: preferences, the remembered island and the
// review flag outlive it, so the cases reset what they depend on.
class BallRotateTest : public test::MenuButtonsTest {
 protected:
  // Preferences and the remembered island are process-wide, so without this a case would start
  // from what the last one left. The user id is the one Build saves the subjects under.
  void SetUp() override {
    MenuButtonsTest::SetUp();
    platform::Prefs::Instance().DeleteAll();
    UserPrefs::SetUserId("u1");
    BallRotateC::ResetCurrentIsland();
  }
  // A fresh engine for the next case of a table.
  void Restart() {
    // The old engine goes before the new one is made. Assigning the new one directly would
    // construct it while the old one still lived. Preferences and the remembered island stay as
    // they are; a case that cares resets them itself.
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>();
    engine_->scenes().CreateScene("Test");
    // The sound manager belongs to one engine, so the pointer has to be renewed together with it.
    sound_ = engine_->CreateNode("SoundManager")->AddComponent<SoundManager>();
  }
  // The menu group as the scene holds it: "Canvas/MenuGroup/<button>".
  void BuildMenu() {
    engine::Node* canvas = engine_->CreateNode("Canvas");
    engine::Node* group = engine_->CreateNode("MenuGroup");
    group->SetParent(canvas);
    for (const char* name : kMenuButtons) {
      engine::Node* button = engine_->CreateNode(name);
      button->SetParent(group);
      button->AddComponent<engine::Button>();
    }
  }
  // Searches inactive nodes too, because the store review case has to find the customer button
  // while it is hidden. The result is null for an unknown name, and callers use it unchecked.
  engine::Button* MenuButton(const char* name) const {
    engine::Node* n = engine_->scenes().FindIncludingInactive(QStringLiteral("Canvas/MenuGroup/") + name);
    return n ? n->GetComponent<engine::Button>() : nullptr;
  }
  // Takes subject codes joined by "@", the first being the one a new wheel starts on. The subjects
  // and the menu exist before the component is added, and its three buttons are assigned before
  // the frame runs, so its first frame finds everything in place.
  BallRotateC* Build(const char* subjects) {
    UserPrefs::SavePageInfo("u1", QString::fromLatin1(subjects));
    BuildMenu();
    engine::Node* wheel = engine_->CreateNode("Ball");
    wheel->setSizeDelta({1000, 1000});
    engine::Node* circle = engine_->CreateNode("circle");
    circle->SetParent(wheel);
    // All five islands are made whatever the subjects, as the component itself hides those the
    // user lacks. This order is also the order in which Shown lists them.
    for (const char* name : {"IslandsRz", "IslandsPy", "IslandsSx", "IslandsSw", "IslandsYy"}) {
      engine::Node* island = engine_->CreateNode(name);
      island->SetParent(circle);
      engine::Node* content = engine_->CreateNode("content");
      content->SetParent(island);
      engine::Node* sign = engine_->CreateNode("sign");
      sign->SetParent(content);
      sign->AddComponent<engine::Image>();
      engine::Node* tap = engine_->CreateNode("islands");
      tap->SetParent(content);
      tap->AddComponent<engine::Button>();
    }
    auto* c = wheel->AddComponent<BallRotateC>();
    c->buttonSx = Island(c, "IslandsSx")->Find(u"content/islands")->GetComponent<engine::Button>();
    c->buttonSw = Island(c, "IslandsSw")->Find(u"content/islands")->GetComponent<engine::Button>();
    c->buttonEn = Island(c, "IslandsYy")->Find(u"content/islands")->GetComponent<engine::Button>();
    Frames(1);
    return c;
  }
  // The clip on the voice channel while it plays, else empty.
  static QString VoicePlaying(BallRotateC* c) {
    engine::AudioSource* voice = c->voice();
    // Empty covers three cases: no voice source yet, a stopped one, or one without a clip.
    return voice && voice->isPlaying() && voice->clip() ? voice->clip()->name() : QString();
  }
  // A clip still loading looks the same as silence, so cases wait here, then run one more frame,
  // before they read the voice.
  bool LoadsSettled() {
    return FramesUntil([] { return engine::Resources::pendingCount() == 0; });
  }
  // Lists islands in node order, not subject order: "PY@RZ@SX" gives IslandsRz, IslandsPy,
  // IslandsSx.
  QStringList Shown(BallRotateC* c) const {
    QStringList shown;
    for (engine::Node* island : c->ballTransform()->children())
      if (island->activeSelf()) shown << island->name();
    return shown;
  }
  engine::Node* Island(BallRotateC* c, const char* name) const {
    engine::Node* circle = c->node()->Find(u"circle");
    return circle ? circle->Find(QString::fromLatin1(name)) : nullptr;
  }
  // Reads the sign's own flag, which says nothing about whether the island above it is active.
  bool SignShown(BallRotateC* c, const char* name) const {
    return Island(c, name)->Find(u"content/sign")->activeSelf();
  }

};

TEST_F(BallRotateTest, OneSubjectStandsAloneAtTheTop) {
  BallRotateC* c = Build("PY");
  EXPECT_FALSE(c->allowSlip());
  EXPECT_EQ(Shown(c), QStringList({"IslandsPy"}));
  EXPECT_FLOAT_EQ(Island(c, "IslandsPy")->anchoredPosition().y, 1465);
  EXPECT_FLOAT_EQ(Island(c, "IslandsPy")->localRotation(), 0);
  EXPECT_FALSE(SignShown(c, "IslandsPy"));
  // Build adds no trigger, so one found on the wheel was put there by the component. With a single
  // subject it adds none.
  EXPECT_EQ(c->node()->GetComponent<engine::EventTrigger>(), nullptr) << "the wheel cannot be dragged";
}

TEST_F(BallRotateTest, ADragLeftSettlesOnTheNextSubjectAndTheSignTurnsOn) {
  BallRotateC* c = Build("PY@RZ@SX");
  EXPECT_EQ(BallRotateC::CurrentIslandName(), "IslandsPy");
  EXPECT_EQ(Shown(c), QStringList({"IslandsRz", "IslandsPy", "IslandsSx"}));
  // With PY current at index 0, the next subject is RZ at index 1, on the right; the one before
  // index 0 wraps to SX at index 2, on the left.
  EXPECT_FLOAT_EQ(Island(c, "IslandsSx")->anchoredPosition().x, -1266) << "the previous subject, wrapped";
  EXPECT_FLOAT_EQ(Island(c, "IslandsRz")->anchoredPosition().x, 1266);
  EXPECT_TRUE(SignShown(c, "IslandsPy"));
  EXPECT_FALSE(SignShown(c, "IslandsRz"));

  auto* trigger = c->node()->GetComponent<engine::EventTrigger>();
  ASSERT_NE(trigger, nullptr);
  engine::PointerEventData e;
  // The pointer goes 600, 560, 540: it is let go while still moving left, 60 from where it began.
  // The frames between the events let the wheel update as it would under a real finger.
  e.position = {600, 500};
  trigger->OnBeginDrag(e);
  Frames(1);
  e.position = {560, 500};
  trigger->OnDrag(e);
  Frames(1);
  e.position = {540, 500};
  trigger->OnEndDrag(e);
  // No frame has run since the release, so the handler itself must start the turn.
  EXPECT_TRUE(c->turning());
  Frames(60);
  EXPECT_FALSE(c->turning());
  EXPECT_EQ(BallRotateC::CurrentIslandName(), "IslandsRz");
  // A finished turn leaves no rotation behind: the circle is back at 0 and RZ has the top place PY
  // had, so the next turn starts from the same state.
  EXPECT_FLOAT_EQ(c->ballTransform()->localRotation(), 0);
  EXPECT_FLOAT_EQ(Island(c, "IslandsRz")->anchoredPosition().y, 1465);
  EXPECT_TRUE(SignShown(c, "IslandsRz"));

  // Steps on from RZ, the second of three subjects, to SX, and from there round to PY.
  c->TurnOneStep();
  Frames(60);
  EXPECT_EQ(BallRotateC::CurrentIslandName(), "IslandsSx");
  c->TurnOneStep();
  Frames(60);
  EXPECT_EQ(BallRotateC::CurrentIslandName(), "IslandsPy") << "wraps from the last to the first";
}

TEST_F(BallRotateTest, ARememberedIslandANewUserLacksGivesWayToTheFirstSubject) {
  BallRotateC* first = Build("PY@RZ");
  EXPECT_EQ(BallRotateC::CurrentIslandName(), "IslandsPy");
  // The remembered island is not part of the wheel, so IslandsPy is still remembered after this.
  // The next user has only SX and SW, which forces the fallback.
  engine_->Destroy(first->node());
  Frames(1);
  BallRotateC* next = Build("SX@SW");
  EXPECT_EQ(BallRotateC::CurrentIslandName(), "IslandsSx");
  EXPECT_TRUE(Shown(next).contains("IslandsSx"));
  EXPECT_FLOAT_EQ(Island(next, "IslandsSx")->anchoredPosition().y, 1465);
}

TEST_F(BallRotateTest, TheMenuButtonsOpenTheirPagesAndTheParentCentre) {
  Build("PY@RZ");
  MenuButton("ActivityButton")->onClick.Invoke();
  MenuButton("JuBao")->onClick.Invoke();
  MenuButton("Customer")->onClick.Invoke();
  EXPECT_EQ(opened_, QStringList({"sales/index.html", "cs/report.html", "cs/index.html"}));
  using Record = platform::AnalyticsRecorder::Record;
  // One click leaves two records, one for each client kind. They are searched for, so other
  // records and their order do not matter.
  const auto& records = analytics_.Records();
  EXPECT_NE(std::find(records.begin(), records.end(), Record{Record::Client::Session, "activity_click", {}, {}}),
            records.end());
  EXPECT_NE(std::find(records.begin(), records.end(), Record{Record::Client::Event, "activity_click", {}, "点击活动按钮"}),
            records.end());

  // Only the request is checked: the running scene, "Test", is stored as the way back and "Parent"
  // is named as the scene to load.
  MenuButton("SettingsButton")->onClick.Invoke();
  EXPECT_EQ(Public::LauncherSettingsSceneName, "Test") << "the parent centre comes back here";
  EXPECT_EQ(LoadingController::asyncLoadSceneName(), "Parent");
}

TEST_F(BallRotateTest, StoreReviewGatesTheMenuHidesTheCustomerServiceAndStopsTheWheelOnlyOnAnIPhone) {
  struct Case {
    const char* platform;
    bool review;
    bool gated;  // the menu asks the gate, the customer service is hidden, the wheel is still
  };
  // Gating needs both conditions. The second row drops the review and the last two drop the
  // iPhone, and each of these must leave the menu open.
  const Case cases[] = {{"iPhone", true, true}, {"iPhone", false, false}, {"Linux", true, false}, {"Android", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.platform) + (c.review ? " in review" : ""));
    // A fresh engine per row keeps the previous row's menu from answering the lookup by path.
    // Platform and review flag are set before Build runs the first frame.
    Restart();
    engine::Application::setPlatform(QString::fromLatin1(c.platform));
    net::GlobalInfo::IsAppVerify(c.review);
    std::vector<std::function<void(bool)>> gates;
    hooks_ += ParentalGate::show.Set([&gates](engine::Node*, std::function<void(bool)> done) { gates.push_back(done); });
    opened_.clear();

    engine::Node* reviewHidden = engine_->CreateNode("HiddenInReview");
    reviewHidden->AddComponent<VerifyMode>();
    BallRotateC* wheel = Build("PY@RZ@SX");
    EXPECT_EQ(reviewHidden->activeSelf(), !c.gated);
    EXPECT_EQ(MenuButton("Customer")->node()->activeSelf(), !c.gated);
    EXPECT_EQ(SignShown(wheel, "IslandsPy"), !c.gated);
    EXPECT_EQ(wheel->node()->GetComponent<engine::EventTrigger>() == nullptr, c.gated);

    MenuButton("JuBao")->onClick.Invoke();
    if (!c.gated) {
      EXPECT_TRUE(gates.empty());
      EXPECT_EQ(opened_, QStringList{"cs/report.html"});
      continue;
    }
    ASSERT_EQ(gates.size(), 1u);
    EXPECT_TRUE(opened_.isEmpty());
    gates[0](false);
    EXPECT_TRUE(opened_.isEmpty()) << "a wrong answer or a closed gate opens nothing";
    gates[0](true);
    EXPECT_EQ(opened_, QStringList{"cs/report.html"});
  }
  // The flag is process-wide and would otherwise carry over into later tests.
  net::GlobalInfo::IsAppVerify(false);
}

TEST_F(BallRotateTest, AnEduIslandNamesItsSubjectStopsTheSoundsAndHandsOver) {
  QStringList handedOver;
  // The preference is read at the moment of the hand-over, so the case also proves that the
  // subject is written before the hook is called.
  hooks_ += BallRotateC::hooks.enterEduApp.Set(
      [&] { handedOver << platform::Prefs::Instance().GetString(QStringLiteral("prefs_Lesson")); });
  BallRotateC* wheel = Build("SX@SW@YY");
  // Without this wait the later check for silence would pass on music that had never started.
  ASSERT_TRUE(FramesUntil([&] { return sound_->BgmAudio()->isPlaying(); })) << "homebgm";
  for (engine::Button* button : {wheel->buttonSx, wheel->buttonSw, wheel->buttonEn}) {
    // Each tap silences the effects, so every pass needs a new one to stop.
    engine::AudioSource* effect = sound_->PlaySound(engine::Resources::Load<engine::AudioClip>("Audio/worm"), 1, true);
    button->onClick.Invoke();
    EXPECT_FALSE(sound_->BgmAudio()->isPlaying());
    EXPECT_FALSE(effect->isPlaying());
  }
  EXPECT_EQ(handedOver, QStringList({"Sx", "Sw", "En"}));
}

TEST_F(BallRotateTest, TheIslandSpeaksOnEntryUnlessBackFromAnotherSubjectAndAfterEveryTurn) {
  struct Case {
    const char* lessonId;  // nullptr: not stored
    bool spoken;
  };
  // PY is the current island in every row. A missing, empty or equal id speaks; "Rz" is another
  // subject and stays silent, and so does "py", because the comparison minds the case.
  for (const Case& c : {Case{nullptr, true}, Case{"", true}, Case{"Py", true}, Case{"Rz", false}, Case{"py", false}}) {
    SCOPED_TRACE(c.lessonId ? c.lessonId : "none");
    Restart();
    BallRotateC::ResetCurrentIsland();
    // Preferences survive Restart, so the row without an id has to delete the key.
    if (c.lessonId) platform::Prefs::Instance().SetString("lessonId", c.lessonId);
    else platform::Prefs::Instance().DeleteKey("lessonId");
    BallRotateC* wheel = Build("PY@RZ@SX");
    ASSERT_TRUE(LoadsSettled());
    Frames(1);
    EXPECT_EQ(VoicePlaying(wheel), c.spoken ? "IslandsPy" : "");
  }
  // The stored id is still "py" from the last row, so this wheel starts silent and the voice heard
  // below comes from the turn.
  BallRotateC* wheel = Build("PY@RZ@SX");
  ASSERT_TRUE(LoadsSettled());
  engine::AudioSource* first = wheel->voice();
  wheel->TurnOneStep();
  Frames(60);
  ASSERT_TRUE(LoadsSettled());
  Frames(1);
  EXPECT_EQ(VoicePlaying(wheel), "IslandsRz");
  // There may have been no voice before the turn, or the same source may now play the new clip.
  // Only a separate, older source has to be silent.
  if (first && first != wheel->voice()) {
    EXPECT_FALSE(first->isPlaying()) << "the last voice stops";
  }
  // A drag that settles back, at 0 or at 360, keeps the subject and says it again.
  auto* trigger = wheel->node()->GetComponent<engine::EventTrigger>();
  ASSERT_NE(trigger, nullptr);
  for (float away : {-20.f, 20.f}) {  // a small drag left, then back; a small drag right, then back
    SCOPED_TRACE(away);
    // Silence first, so that IslandsRz heard afterwards must have been spoken anew.
    if (wheel->voice()) wheel->voice()->Stop();
    ASSERT_EQ(VoicePlaying(wheel), "");
    engine::PointerEventData e;
    e.position = {600, 500};
    trigger->OnBeginDrag(e);
    Frames(1);
    e.position = {600 + away, 500};
    trigger->OnDrag(e);
    Frames(1);
    // The release is halfway back towards the start: 600, 580, 590 for the left drag and 600, 620,
    // 610 for the right one.
    e.position = {600 + away / 2, 500};
    trigger->OnEndDrag(e);
    ASSERT_TRUE(wheel->turning());
    Frames(60);
    ASSERT_FALSE(wheel->turning());
    EXPECT_EQ(BallRotateC::CurrentIslandName(), "IslandsRz");
    ASSERT_TRUE(LoadsSettled());
    Frames(1);
    EXPECT_EQ(VoicePlaying(wheel), "IslandsRz");
  }
}

TEST_F(BallRotateTest, TheNoticeShowsOnlyWhileTheMenuIsUpAndNoPageCoversIt) {
  std::vector<int> actions;
  // Kept beyond the hook call, because the predicate is meant to be asked later, when the notice
  // is ready to show.
  std::function<bool()> couldShow;
  bool pageOpen = false;
  hooks_ += BallRotateC::hooks.showNotice.Set([&](int action, std::function<bool()> predicate) {
    actions.push_back(action);
    couldShow = predicate;
  });
  // Both hooks are set before Build, since the wheel asks for its notice during Build's frame.
  hooks_ += BallRotateC::hooks.webPageVisible.Set([&] { return pageOpen; });
  BallRotateC* wheel = Build("PY@RZ");
  ASSERT_EQ(actions, std::vector<int>{4});
  EXPECT_TRUE(couldShow());
  pageOpen = true;
  EXPECT_FALSE(couldShow());
  // The page is closed again before the wheel is hidden, so each condition is tested on its own.
  pageOpen = false;
  wheel->node()->SetActive(false);
  EXPECT_FALSE(couldShow());
  wheel->node()->SetActive(true);
  EXPECT_TRUE(couldShow());
  // The predicate outlives the wheel here, so it has to answer false without relying on the
  // destroyed node.
  engine_->Destroy(wheel->node());
  Frames(1);
  EXPECT_FALSE(couldShow()) << "a notice that arrives after the menu has gone stays away";
}

}  // namespace
}  // namespace maps

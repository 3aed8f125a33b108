// The literacy map's screen on the shipped scene: the map built from its template, the scroll to
// the next lesson, culling, the volume selector, the guide hand and the word card, on the manual
// clock with the silent audio device.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QThread>

#include "engine/anim/skeleton_graphic.h"
#include "engine/anim/tween.h"
#include "engine/core/resources.h"
#include "engine/media/audio_clip.h"
#include "engine/ui/engine_components.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "parent/parent_components.h"
#include "maps/finger_hint.h"
#include "maps/lesson_rz_c.h"
#include "maps/map_components.h"
#include "maps/menu.h"
#include "maps/rz_button.h"
#include "maps/sz_level_menu_c.h"
#include "net/global_info.h"
#include "net/http_utils.h"
#include "platform/prefs.h"
#include "shell/shell_components.h"
#include "shell/user_prefs.h"
#include "tests/maps/shipped_assets_fixture.h"
#include "tests/platform/loopback_server.h"

namespace maps {
namespace {

using com::vantrel::pelmora::UserPrefs;

class LessonRzTest : public test::ShippedAssetsTest {
 protected:
  void SetUp() override {
    ShippedAssetsTest::SetUp();
    engine::RegisterEngineComponents();
    com::vantrel::pelmora::RegisterShellComponents();
    RegisterMapComponents();
    parent::RegisterParentComponents();  // the gate and the page view the map holds
    UserPrefs::SetUserId("u1");
    // The class-list request goes to a closed loopback port: no traffic leaves the machine.
    net::HttpUtils::SetHeads("http://127.0.0.1:9/", "http://127.0.0.1:9/");
    engine_->scenes().DontDestroyOnLoad(sound_->node());
    LessonRzC::LocalPosition = {0, 0, 0};
  }
  void TearDown() override {
    LessonRzC::LocalPosition = {0, 0, 0};
    ShippedAssetsTest::TearDown();
  }
  // Opens the map; `seen` is a guide hand already shown on this device.
  LessonRzC* Open(bool seen = true) {
    platform::Prefs::Instance().SetInt(QLatin1String(LessonRzC::kGuideHandKey), seen ? 1 : 0);
    EXPECT_EQ(engine_->scenes().LoadScene(LessonRzC::kSceneName), "");
    Frames(2);
    engine::Node* canvas = engine_->scenes().Find(QStringLiteral("Canvas"));
    map_ = canvas ? canvas->GetComponent<LessonRzC>() : nullptr;
    return map_;
  }
  float ContentX() const { return map_->Content()->localPosition().x; }
  void SetContentX(float x) {
    engine::Node* content = map_->Content();
    content->setLocalPosition({x, content->localPosition().y, 0});
    map_->ScrollUpdate();
  }
  // Moves the map so that `n` stands `x` units from the screen's left edge.
  void PutAt(engine::Node* n, float x) { SetContentX(ContentX() + x - map_->ScreenX(n)); }
  float ScreenWidth() const { return map_->node()->rect().width; }
  engine::Node* Menu(const char* path) const { return map_->node()->Find(QStringLiteral("MenuGroup/") + QLatin1String(path)); }
  QStringList PlayingEffects() const {
    QStringList out;
    for (engine::AudioSource* s : sound_->node()->GetComponents<engine::AudioSource>())
      if (s != sound_->BgmAudio() && s->isPlaying() && s->clip()) out << s->clip()->name();
    return out;
  }
  // Frames of the manual clock, each with a moment of real time for the loads on the workers.
  void Seconds(float s, float dt = 0.05f) {
    for (int i = 0; i < int(std::lround(s / dt)); ++i) {
      Frames(1, dt);
      QThread::msleep(1);
    }
  }
  // The voices and sounds of the guide hand, loaded before the clock runs.
  static void PreloadHand() {
    for (const char* clip : {LessonRzC::kGuidance, Hint::FingerHint::kClickSound})
      ASSERT_TRUE(engine::Resources::Load<engine::AudioClip>(QString::fromLatin1(clip))) << clip;
  }
  // Gives the nodes a list in which every lesson may be played, with the unlock position.
  void Refresh(int unlock) {
    auto lessons = std::make_shared<LessonMap>();
    for (int p = 1; p <= 946; ++p) {
      Lesson l;
      l.pkgName = QStringLiteral("com.vantrel.l00sz%1").arg(p, 3, 10, QLatin1Char('0'));
      l.resUrl = QStringLiteral("http://127.0.0.1:9/x.zip");
      lessons->insert(l.pkgName.section('.', -1), l);
    }
    for (IButton* b : map_->buttons()) b->OnRefresh(lessons, unlock);
  }

  LessonRzC* map_ = nullptr;
};

TEST_F(LessonRzTest, TheMapIsBuiltFromItsTemplateWithEveryLessonInOrder) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(map_->buttons().size(), 946u);
  EXPECT_EQ(map_->decorations().size(), 946u + 300u) << "every ball and the 300 decorations";
  int tests = 0;
  for (int i = 0; i < 946; ++i) {
    auto* node = qobject_cast<RzButton*>(map_->buttons()[size_t(i)]);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->node()->name(), QStringLiteral("l00sz%1").arg(i + 1, 3, 10, QLatin1Char('0')));
    const char16_t ch = Menu::At(i);
    engine::Text* label = node->node()->Find(u"Bone/Text")->GetComponent<engine::Text>();
    EXPECT_EQ(label->text(), ch == Menu::kMark ? QStringLiteral("测") : QString(QChar(ch))) << i;
    tests += ch == Menu::kMark;
  }
  EXPECT_EQ(tests, 146);
  struct Case {
    int position;
    float x;
  };
  for (const Case& c : {Case{1, 300}, Case{356, 53550}, Case{357, 54660}, Case{946, 143010}})
    EXPECT_FLOAT_EQ(map_->ContentX(c.position - 1), c.x) << c.position;
  EXPECT_EQ(platform::Prefs::Instance().GetString("lessonId"), "Py");
  EXPECT_TRUE(FramesUntil([&] { return sound_->BgmAudio()->clip() && sound_->BgmAudio()->clip()->name() == "szbgm"; }));
}

TEST_F(LessonRzTest, TheNextLessonStandsFiveHundredUnitsFromTheLeftEdge) {
  ASSERT_NE(Open(), nullptr);
  struct Case {
    int unlock;
    float x;  // the content's x afterwards
  };
  const std::vector<Case> cases = {{0, 0}, {355, -53050}, {356, -54160}, {945, -142510}, {946, -142510}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unlock);
    map_->ScrollUnlockPosition(c.unlock, false);
    EXPECT_FLOAT_EQ(ContentX(), c.x) << "946 is past the last node: the map stays";
  }
  // A visit that restored a saved place moves only when asked to.
  LessonRzC::LocalPosition = {-2000, 0, 0};
  map_->ScrollUnlockPosition(0, false);
  EXPECT_FLOAT_EQ(ContentX(), -142510);
  map_->ScrollUnlockPosition(0, true);
  EXPECT_FLOAT_EQ(ContentX(), 0);
}

TEST_F(LessonRzTest, NodesAndDecorationsOffScreenAreSwitchedOffButADownloadKeepsRunning) {
  ASSERT_NE(Open(), nullptr);
  engine::Node* node = map_->buttons()[400]->node();
  engine::Node* decoration = nullptr;
  for (engine::Node* d : map_->decorations())
    if (d->name().startsWith("Decoration") && d->parent()->name() == node->parent()->name()) decoration = d;
  ASSERT_NE(decoration, nullptr);
  const float w = ScreenWidth();
  struct Case {
    float x;
    bool nodeOn;
    bool decorationOn;
  };
  const std::vector<Case> cases = {{-60, true, true},      {-61, false, true},       {w + 60, true, true},
                                   {w + 61, false, true},  {-120, false, true},      {-121, false, false},
                                   {w + 120, false, true}, {w + 121, false, false}, {w / 2, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    PutAt(node, c.x);
    EXPECT_EQ(node->activeSelf(), c.nodeOn);
    PutAt(decoration, c.x);
    EXPECT_EQ(decoration->activeSelf(), c.decorationOn);
  }

  // A node that downloads stays on wherever the map goes, so its progress keeps showing.
  LoopbackServer server;
  // One request a connection, so that stopping the server waits for no idle connection.
  server.server().set_keep_alive_max_count(1);
  server.server().set_read_timeout(1, 0);
  server.server().Get("/slow.zip", server.Trickle(std::string(1024, 'x'), std::chrono::milliseconds(50), 100));
  server.Start();
  PutAt(node, w / 2);
  auto* button = qobject_cast<RzButton*>(map_->buttons()[400]);
  Lesson lesson;
  lesson.pkgName = "com.vantrel.l00sz401";
  lesson.resUrl = server.Url("/slow.zip").toString();
  button->Download(&lesson);
  ASSERT_TRUE(button->IsDownloadOrUnzip());
  PutAt(node, -500);
  EXPECT_TRUE(node->activeSelf());
  button->CancelDownload();
  map_->ScrollUpdate();
  EXPECT_FALSE(node->activeSelf());
  for (auto* manager : QCoreApplication::instance()->findChildren<QNetworkAccessManager*>()) manager->clearConnectionCache();
  QCoreApplication::processEvents();
}

TEST_F(LessonRzTest, TheSelectorShowsTheVolumeInViewAndUnlocksTheSecondOnlyPastTheFirst) {
  ASSERT_NE(Open(), nullptr);
  SzLevelMenuC* menu = map_->levelMenu();
  ASSERT_NE(menu, nullptr);
  engine::Node* lock2 = menu->node()->Find(u"Background/Item2/Icon/Lock");
  menu->OpenMenu([](int) {}, 0, 0);
  struct Case {
    int unlock;
    float x;
    bool volume1;
    bool locked;
  };
  const std::vector<Case> cases = {
      {0, 0, true, true}, {0, -54159, true, true}, {0, -54160, false, true}, {355, -54160, false, true}, {356, -60000, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.unlock) + " " + std::to_string(c.x));
    menu->Refresh(c.unlock, c.x);
    EXPECT_EQ(menu->volume1InView(), c.volume1);
    EXPECT_EQ(menu->node()->Find(u"Background/Item1/Icon/Location")->activeSelf(), c.volume1);
    EXPECT_EQ(menu->node()->Find(u"Background/Item2/Icon/Location")->activeSelf(), !c.volume1);
    EXPECT_EQ(lock2->activeSelf(), c.locked);
  }
}

TEST_F(LessonRzTest, TheSecondItemJumpsToVolumeTwoLockedOrNot) {
  ASSERT_NE(Open(), nullptr);
  Menu("LevelButton")->GetComponent<engine::Button>()->Press();
  Seconds(0.3f);
  SzLevelMenuC* menu = map_->levelMenu();
  ASSERT_TRUE(menu->itemsWired());
  EXPECT_TRUE(menu->node()->Find(u"Background/Item2/Icon/Lock")->activeSelf()) << "unlock position 0";
  menu->node()->Find(u"Background/Item2")->GetComponent<engine::Button>()->Press();
  EXPECT_FLOAT_EQ(ContentX(), -54160);
  EXPECT_FLOAT_EQ(map_->scrollRect()->decelerationRate, 0) << "the map does not drift off the jump";
  Seconds(0.3f);
  EXPECT_FALSE(menu->node()->activeSelf());
  EXPECT_FLOAT_EQ(map_->scrollRect()->decelerationRate, 0.3f);
  EXPECT_FALSE(menu->volume1InView());
}

// A size tween left running would complete after the next one started.
TEST_F(LessonRzTest, ALateTweenNeitherHidesAnOpenSelectorNorWiresAClosedOne) {
  ASSERT_NE(Open(), nullptr);
  SzLevelMenuC* menu = map_->levelMenu();
  menu->OpenMenu([](int) {}, 0, 0);
  Seconds(0.3f);
  menu->CloseMenu();
  Seconds(0.1f);
  menu->OpenMenu([](int) {}, 0, 0);
  Seconds(0.3f);
  EXPECT_TRUE(menu->node()->activeSelf()) << "the close that was cut short hid the open selector";
  EXPECT_TRUE(menu->itemsWired());
  menu->CloseMenu();
  Seconds(0.3f);
  menu->OpenMenu([](int) {}, 0, 0);
  Seconds(0.1f);
  menu->CloseMenu();
  Seconds(0.3f);
  EXPECT_FALSE(menu->node()->activeSelf());
  EXPECT_FALSE(menu->itemsWired()) << "the open that was cut short wired the closed selector";
}

TEST_F(LessonRzTest, TheGuideHandPointsEveryFiveSecondsUntilTheNodeIsPressed) {
  ASSERT_NE(Open(false), nullptr);
  PreloadHand();
  Refresh(3);
  map_->UnlockPositionMoved(3);
  ASSERT_TRUE(map_->guideHandShown());
  EXPECT_EQ(platform::Prefs::Instance().GetInt(QLatin1String(LessonRzC::kGuideHandKey)), 1);
  engine::Node* next = map_->buttons()[3]->node();
  engine::Node* page = next->parent();
  const int index = next->GetSiblingIndex();
  Seconds(0.3f);
  EXPECT_EQ(next->parent(), map_->node()) << "the next lesson is lifted above the dark layer";

  // The hand flies, taps, the voice plays; then again 5 s later, and again. (The silent device
  // plays on the wall clock, so an earlier voice may still be playing when the next one starts.)
  int voices = 0;
  qsizetype was = 0;
  for (int step = 0; step < int(12 / 0.05f); ++step) {
    Seconds(0.05f);
    const qsizetype playing = PlayingEffects().count("guidance2");
    voices += playing > was;
    was = playing;
  }
  EXPECT_GE(voices, 2);
  EXPECT_LE(voices, 3);
  // While the hand holds it, the node's place in the map still decides where the map goes.
  map_->ScrollUnlockPosition(3, true);
  EXPECT_FLOAT_EQ(ContentX(), std::min(500 - map_->ContentX(3), 0.f));
  EXPECT_FLOAT_EQ(map_->ContentX(3), 300 + 150 * 3);

  // A press ends it: the node goes back to its place and takes touches again.
  engine::PointerEventData press;
  qobject_cast<RzButton*>(map_->buttons()[3])->OnPointerDown(press);
  Seconds(0.5f);
  EXPECT_FALSE(map_->guideHandShown());
  EXPECT_EQ(next->parent(), page);
  EXPECT_EQ(next->GetSiblingIndex(), index);
  EXPECT_TRUE(next->GetComponentInChildren<engine::SkeletonGraphic>(true)->raycastTarget());
  EXPECT_FALSE(PlayingEffects().contains("guidance2"));
  EXPECT_EQ(map_->node()->Find(u"FingerBackground"), nullptr);
}

TEST_F(LessonRzTest, TheGuideHandStartsOnceOnAFreshVisitOutsideTheReview) {
  struct Case {
    const char* what;
    bool seen;
    float saved;
    bool review;
    bool shown;
  };
  const std::vector<Case> cases = {{"first visit", false, 0, false, true},
                                   {"seen before", true, 0, false, false},
                                   {"a restored place", false, -900, false, false},
                                   {"store review", false, 0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Application::setPlatform(c.review ? QStringLiteral("iPhone") : QStringLiteral("Linux"));
    net::GlobalInfo::IsAppVerify(c.review);
    ASSERT_NE(Open(c.seen), nullptr);
    LessonRzC::LocalPosition = {c.saved, 0, 0};
    map_->OnUnlockPositionCallback();
    EXPECT_EQ(map_->guideHandShown(), c.shown);
    LessonRzC::LocalPosition = {0, 0, 0};
  }
  engine::Application::setPlatform(QStringLiteral("Linux"));
}

TEST_F(LessonRzTest, WithThePromptsOffTheScreenDarkensAndCallsButShowsNoHand) {
  ASSERT_NE(Open(false), nullptr);
  platform::Prefs::Instance().SetInt(QLatin1String(Hint::FingerHint::kPromptKey), 1);
  PreloadHand();
  Refresh(0);
  map_->UnlockPositionMoved(0);
  Seconds(1);
  ASSERT_TRUE(map_->guideHandShown());
  engine::Node* hand = map_->node()->Find(u"FingerHint");
  ASSERT_NE(hand, nullptr);
  EXPECT_FLOAT_EQ(hand->GetComponent<engine::SkeletonGraphic>()->alpha(), 1) << "never faded in or moved";
  EXPECT_TRUE(PlayingEffects().contains("guidance2"));
  engine::PointerEventData press;
  qobject_cast<RzButton*>(map_->buttons()[0])->OnPointerDown(press);
  Seconds(0.5f);
  EXPECT_FALSE(map_->guideHandShown());
}

TEST_F(LessonRzTest, TheWordCardFliesInOncePerFinishedLesson) {
  ASSERT_NE(Open(), nullptr);
  engine::Node* base = Menu("CardButton/base");
  ASSERT_FALSE(base->activeSelf());
  platform::Prefs::Instance().SetInt(QLatin1String(LessonRzC::kLastGameKey), 5);
  map_->OnUnlockPositionCallback();
  EXPECT_FALSE(platform::Prefs::Instance().HasKey(QLatin1String(LessonRzC::kLastGameKey)))
      << "gone before the card flies";
  EXPECT_TRUE(base->activeSelf());
  Seconds(1.05f);
  EXPECT_TRUE(FramesUntil([&] { return PlayingEffects().contains("sfx_stardisappear"); }));
  Seconds(0.5f);
  EXPECT_FALSE(base->activeSelf());
  EXPECT_FLOAT_EQ(base->localPosition().x, 0);
  // Another refresh of the same visit brings no second card.
  map_->OnUnlockPositionCallback();
  EXPECT_FALSE(base->activeSelf());
}

TEST_F(LessonRzTest, ALockedNodePlaysTheLockVoiceAgainWithoutANewLoad) {
  ASSERT_NE(Open(), nullptr);
  Refresh(0);
  auto* locked = qobject_cast<RzButton*>(map_->buttons()[5]);
  EXPECT_EQ(locked->status(), LessonStatus::Lock);
  EXPECT_EQ(locked->skin(), "hui2");
  locked->OnClick();
  ASSERT_TRUE(FramesUntil([&] { return PlayingEffects().contains("qov_lock"); }));
  locked->OnClick();
  Frames(1);
  EXPECT_EQ(PlayingEffects().count("qov_lock"), 1) << "the first voice stopped, the held clip plays again";
}

TEST_F(LessonRzTest, TheMapPlaceIsKeptAcrossVisitsAndTheIslandStartsAfresh) {
  ASSERT_NE(Open(), nullptr);
  SetContentX(-12345);
  ASSERT_EQ(engine_->scenes().LoadScene("Loading"), "");
  Frames(1);
  EXPECT_FLOAT_EQ(LessonRzC::LocalPosition.x, -12345);
  ASSERT_NE(Open(), nullptr);
  EXPECT_FLOAT_EQ(ContentX(), -12345) << "a return from a lesson shows the map where it was";
}

TEST_F(LessonRzTest, ANodeShowsItsStateAndTheNextLessonItsHighlightInItsSkin) {
  ASSERT_NE(Open(), nullptr);
  // Lessons 3 and 7 are installed; lesson 7 is a test (the table's position 6 is a mark).
  for (const char* id : {"l00sz003", "l00sz007"}) {
    ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("lessons/") + id)));
    QFile dll(dir_.filePath(QStringLiteral("lessons/%1/%1.dll").arg(QLatin1String(id))));
    ASSERT_TRUE(dll.open(QIODevice::WriteOnly));
  }
  auto node = [&](int p) { return qobject_cast<RzButton*>(map_->buttons()[size_t(p - 1)]); };
  ASSERT_TRUE(node(7)->IsTest());
  EXPECT_EQ(node(1)->skin(), "hui2") << "no list yet";
  EXPECT_EQ(node(7)->skin(), "ce2");
  struct Case {
    int unlock;
    int position;
    LessonStatus status;
    const char* skin;
    const char* bone;
  };
  const std::vector<Case> cases = {
      {0, 1, LessonStatus::UnlockUndownload, "hui3", "guadian"},    // next, to be fetched
      {0, 2, LessonStatus::Lock, "hui2", "guadian"},
      {2, 3, LessonStatus::UnlockDownload, "lan_texiao", "guadian"},  // next, installed
      {5, 3, LessonStatus::UnlockDownload, "lan", "guadian"},
      {5, 4, LessonStatus::UnlockUndownload, "hui4", "guadian"},
      {6, 7, LessonStatus::UnlockDownload, "zi_texiao", "guadiance"},
      {8, 7, LessonStatus::UnlockDownload, "zi", "guadiance"},
      {5, 7, LessonStatus::Lock, "ce2", "guadiance"},
      {5, 6, LessonStatus::UnlockUndownload, "hui3", "guadian"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.unlock) + " / " + std::to_string(c.position));
    Refresh(c.unlock);
    EXPECT_EQ(node(c.position)->status(), c.status);
    EXPECT_EQ(node(c.position)->skin(), c.skin);
    EXPECT_EQ(node(c.position)->bone()->boneName(), c.bone);
  }
}

TEST_F(LessonRzTest, ALongPressOffersToDeleteOnlyAnInstalledLessonAndADragNeverDoes) {
  ASSERT_NE(Open(), nullptr);
  Refresh(0);
  auto* first = qobject_cast<RzButton*>(map_->buttons()[0]);
  engine::PointerEventData e;
  // Not installed: the press waits, then nothing; the release taps nothing either.
  first->OnPointerDown(e);
  Seconds(1.1f);
  first->OnPointerUp(e);
  EXPECT_FALSE(first->IsDownloadOrUnzip()) << "a long press is no tap";
  // A drag that starts on the node ends the wait: it scrolls, and no long press follows.
  first->OnPointerDown(e);
  first->OnBeginDrag(e);
  Seconds(1.1f);
  first->OnEndDrag(e);
  first->OnPointerUp(e);
  EXPECT_FALSE(first->IsDownloadOrUnzip()) << "a drag is no tap";
  // A short press is a tap: the lesson downloads (from a closed port, which fails at once).
  first->OnPointerDown(e);
  Seconds(0.2f);
  first->OnPointerUp(e);
  EXPECT_TRUE(first->IsDownloadOrUnzip());
  first->CancelDownload();
  EXPECT_FALSE(first->IsDownloadOrUnzip());
}

}  // namespace
}  // namespace maps

// The pinyin map's controller: node registration, the stage table, and the hand-over to the
// controller kept across a lesson.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "engine/core/component_registry.h"
#include "engine/core/resources.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "maps/base_lesson_controller.h"
#include "maps/l_button.h"
#include "net/http_utils.h"
#include "platform/prefs.h"
#include "tests/engine/engine_fixture.h"

namespace maps {
namespace {

// Builds a small pinyin map by hand and drives a BaseLessonController over it: nine pages under
// one scroll content, two lesson nodes a page, and arrows where one stage meets the next. The
// tests change the stage, apply lists or add a second controller, then read back page visibility,
// content width and the controller that Live() returns. That controller is static state and can
// outlive the scene it was made in, so each test has to end with DestroyKept.
class BaseLessonControllerTest : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    engine::Application::setPersistentDataPath(dir_.path());
    // Each test gets its own fixture object and so its own temporary folder. The preferences file
    // inside it goes away with dir_.
    platform::Prefs::SetInstanceFile(dir_.filePath("prefs.sqlite"));
    // The class-list request goes to a closed loopback port: no traffic leaves the machine.
    net::HttpUtils::SetHeads("http://127.0.0.1:9/", "http://127.0.0.1:9/");
    engine::Node* scroll = engine_->CreateNode("Scroll View");
    auto* rect = scroll->AddComponent<engine::ScrollRect>();
    content_ = engine_->CreateNode("Content");
    content_->SetParent(scroll);
    rect->setContent(content_);
    for (int page = 1; page <= 9; ++page) {
      engine::Node* p = engine_->CreateNode(QStringLiteral("Page%1").arg(page));
      p->SetParent(content_);
      for (int i = 0; i < 2; ++i) {
        // Positions run on across the pages. Page 3 with i = 1 gives (3 - 1) * 2 + 1 + 1 = 6,
        // padded to "l00py006", and page 9 ends at "l00py018".
        const int position = (page - 1) * 2 + i + 1;
        engine::Node* n = engine_->CreateNode(QStringLiteral("l00py%1").arg(position, 3, 10, QLatin1Char('0')));
        n->SetParent(p);
        n->AddComponent<LButton>();
      }
    }
    // Stages are three pages wide, so the arrows sit on both sides of the borders 3|4 and 6|7.
    // They start inactive, which means an arrow found active later was switched on by the
    // controller.
    for (const char* arrow : {"Page3/NextStage", "Page4/BackStage", "Page6/NextStage", "Page7/BackStage"}) {
      const QString path = QString::fromLatin1(arrow);
      engine::Node* n = engine_->CreateNode(path.section('/', 1));
      n->SetParent(content_->Find(path.section('/', 0, 0)));
      n->AddComponent<engine::Image>();
      n->AddComponent<engine::Button>();
      n->SetActive(false);
    }
    // The controller is made last, when the pages, nodes and arrows it looks for are already in
    // the tree.
    first_ = MakeController();
    Frames(1);
  }
  // The kept controller is reached through static calls, not through the node tree, so it is
  // destroyed by name first. The frame after it lets that destruction run while the engine fixture
  // is still up.
  void TearDown() override {
    BaseLessonController::DestroyKept();
    Frames(1);
    EngineTest::TearDown();
  }
  BaseLessonController* MakeController() {
    engine::Node* n = engine_->CreateNode(LButton::kControllerObject);
    return n->AddComponent<BaseLessonController>();
  }
  // Reads each page's own active flag in child order, which is why the expected lists are written
  // in page order.
  QStringList ShownPages() const {
    QStringList shown;
    for (engine::Node* page : content_->children())
      if (page->activeSelf()) shown << page->name();
    return shown;
  }

  QTemporaryDir dir_;
  engine::Node* content_ = nullptr;
  BaseLessonController* first_ = nullptr;
};

TEST_F(BaseLessonControllerTest, TheFirstControllerRegistersEveryNodeAndStartsAtStageZero) {
  EXPECT_EQ(BaseLessonController::Live(), first_);
  // Nine pages with two nodes each make 18, although only the six nodes of pages 1 to 3 are on
  // show at this point.
  EXPECT_EQ(first_->buttons().size(), 18) << "nodes on pages hidden by the stage are registered too";
  for (LButton* button : first_->buttons()) EXPECT_EQ(button->Controller, &first_->courseList());
  EXPECT_EQ(first_->currentStage(), 0);
  EXPECT_EQ(ShownPages(), QStringList({"Page1", "Page2", "Page3"}));
  EXPECT_FLOAT_EQ(content_->sizeDelta().x, 5179);
  EXPECT_TRUE(content_->Find(u"Page3/NextStage")->activeSelf());
  EXPECT_EQ(platform::Prefs::Instance().GetString("lessonId"), "Sz");
}

// The rows share one controller and run in order, so each starts from the stage the row before it
// left. Stages 3 and -1 lie outside the table and must leave stage 2 and its width standing, which
// shows only because row two has just set it.
TEST_F(BaseLessonControllerTest, StagesShowTheirPagesAndWidth) {
  struct Case {
    int stage;
    int expectedStage;
    QStringList pages;
    float width;
  };
  const std::vector<Case> cases = {
      {1, 1, {"Page4", "Page5", "Page6"}, 5048},
      {2, 2, {"Page7", "Page8", "Page9"}, 4520},
      {3, 2, {"Page7", "Page8", "Page9"}, 4520},
      {-1, 2, {"Page7", "Page8", "Page9"}, 4520},
      {0, 0, {"Page1", "Page2", "Page3"}, 5179},
  };
  for (const Case& c : cases) {
    // Scrolling away first makes an x of 0 afterwards the work of SwitchStage. The refused stages
    // skip that check, since no switch takes place.
    content_->setAnchoredPosition({-900, 0});
    first_->SwitchStage(c.stage);
    EXPECT_EQ(first_->currentStage(), c.expectedStage) << c.stage;
    EXPECT_EQ(ShownPages(), c.pages) << c.stage;
    EXPECT_FLOAT_EQ(content_->sizeDelta().x, c.width) << c.stage;
    if (c.stage == c.expectedStage) {
      EXPECT_FLOAT_EQ(content_->anchoredPosition().x, 0) << c.stage;
    }
  }
  // The last row left stage 0, so the presses lead 0, 1, 2 and back to 1. Each pressed arrow is on
  // a page that its stage shows.
  content_->Find(u"Page3/NextStage")->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(first_->currentStage(), 1);
  content_->Find(u"Page6/NextStage")->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(first_->currentStage(), 2);
  content_->Find(u"Page7/BackStage")->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(first_->currentStage(), 1);
}

TEST_F(BaseLessonControllerTest, TheReturningDuplicateHandsOverToTheKeptController) {
  // Stage 2 differs from the stage 0 of a new map, so finding it again at the end proves that the
  // kept state survived.
  first_->SwitchStage(2);
  BaseLessonController::KeepCourseMap();
  Frames(10);
  EXPECT_FALSE(first_->node()->activeSelf()) << "hidden shortly after the lesson starts";
  BaseLessonController* duplicate = MakeController();
  // A QPointer turns null when its object is deleted, so the check below holds whether the node is
  // already freed or only marked as destroyed.
  QPointer<engine::Node> duplicateNode = duplicate->node();
  Frames(2);
  EXPECT_TRUE(duplicateNode.isNull() || duplicateNode->destroyed());
  EXPECT_EQ(BaseLessonController::Live(), first_);
  EXPECT_TRUE(first_->node()->activeSelf());
  EXPECT_EQ(first_->currentStage(), 2) << "the map shows the stage it had";
  EXPECT_EQ(first_->buttons().size(), 18);
  EXPECT_EQ(first_->node()->scene(), engine_->scenes().GetActiveScene()) << "it belongs to the map's scene again";

  // Leaving the map takes the kept controller along.
  WriteScene("Home", R"({"nodes": [{"name": "Wheel"}]})");
  // An empty string is the success result here; any other text would appear in the failure
  // message.
  ASSERT_EQ(engine_->scenes().LoadScene("Home"), "");
  Frames(1);
  EXPECT_EQ(BaseLessonController::Live(), nullptr);
}

TEST_F(BaseLessonControllerTest, AListShowsTheStageArrowsAndRefreshesAnOpenCardPanel) {
  std::vector<int> panelRefreshes;
  // The tokens are declared after the vector that the lambda captures by reference, so they are
  // destroyed before it.
  platform::HookTokens hooks;
  hooks += BaseLessonController::hooks.refreshCardPanel.Set([&](engine::Node*, int unlock) { panelRefreshes.push_back(unlock); });
  engine::Node* panel = engine_->CreateNode("PyCardPanel");
  first_->setPyCardTransform(panel);
  net::LessonListResponse list;
  list.result = 1;
  list.info.emplace();
  Lesson lesson;
  lesson.pkgName = "com.vantrel.l00py001";
  lesson.resUrl = "http://127.0.0.1:9/l00py001.zip";
  list.info->classList = {lesson};
  // Adds one for each arrow whose own flag is set. Arrows on pages hidden by stage 0 count too, so
  // 4 means all of them.
  auto arrowsShown = [&] {
    int shown = 0;
    for (const char* arrow : {"Page3/NextStage", "Page4/BackStage", "Page6/NextStage", "Page7/BackStage"})
      shown += content_->Find(QString::fromLatin1(arrow))->activeSelf();
    return shown;
  };
  auto hideArrows = [&] {
    for (const char* arrow : {"Page3/NextStage", "Page4/BackStage", "Page6/NextStage", "Page7/BackStage"})
      content_->Find(QString::fromLatin1(arrow))->SetActive(false);
  };
  struct Case {
    const char* what;
    bool panelOpen;
    bool list;  // a list applied, else the progress merge
  } cases[] = {{"a list with the panel open", true, true},
               {"a list with the panel closed", false, true},
               {"merged progress", true, false}};
  // The order of the rows matters. The merge row applies no list of its own, and its node keeps
  // the status that the two rows before it brought.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hideArrows();
    panelRefreshes.clear();
    panel->SetActive(c.panelOpen);
    if (c.list) first_->courseList().Refresh(list);
    else first_->OnSaveClassProgressOk();
    EXPECT_EQ(arrowsShown(), c.list ? 4 : 0);
    // With the panel open, one list gives exactly one refresh carrying unlock position 0. A closed
    // panel or merged progress gives none.
    EXPECT_EQ(panelRefreshes, c.list && c.panelOpen ? std::vector<int>{0} : std::vector<int>{});
    EXPECT_EQ(first_->buttons().value("l00py001")->status(), LessonStatus::UnlockUndownload) << "the nodes as ever";
  }
}

TEST_F(BaseLessonControllerTest, TheSceneMayNameTheCourseCode) {
  // The fixture's controller has to go first, or the one loaded from the scene would count as a
  // duplicate and hand over to it. first_ must not be used after this.
  BaseLessonController::DestroyKept();
  Frames(1);
  // The scene file names the component by type, so the type has to be registered before the scene
  // is loaded.
  engine::ComponentRegistry::Ensure<BaseLessonController>();
  struct Case {
    const char* set;  // nullptr: the scene sets nothing
    const char* code;
  } cases[] = {{"py", "py"}, {"", "PY"}, {nullptr, "PY"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set ? c.set : "unset");
    // A null entry adds no field at all, so the component keeps its default code. The row "py"
    // appends the field with that value.
    const QByteArray field = c.set ? QByteArray(R"(, "ClassTypeName": ")") + c.set + "\"" : QByteArray();
    WriteScene("Lesson", R"({"nodes": [{"name": "LessonController", "components": [{"type": "BaseLessonController")" +
                             field + "}]}]}");
    ASSERT_EQ(engine_->scenes().LoadScene("Lesson"), "");
    Frames(1);
    BaseLessonController* map = BaseLessonController::Live();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->courseList().code(), QString::fromLatin1(c.code));
    EXPECT_EQ(map->property("ClassTypeName").toString(), QString::fromLatin1(c.code));
  }
}

TEST_F(BaseLessonControllerTest, EveryWakeOfTheMapGivesTheScreenItsSleepBack) {
  // A lesson keeps the screen awake; the map brought back by its end lets it sleep again, the
  // duplicate that hands over to the kept controller included.
  BaseLessonController::KeepCourseMap();
  Frames(10);
  engine::Application::setSleepTimeout(engine::Application::kNeverSleep);
  MakeController();
  // Read before any frame has run, so the reset must happen while the duplicate is being added and
  // not in a later update.
  EXPECT_EQ(engine::Application::sleepTimeout(), engine::Application::kSystemSetting);
  Frames(2);
  EXPECT_EQ(BaseLessonController::Live(), first_);
}

TEST_F(BaseLessonControllerTest, AMissingLockVoiceLeavesTheClipEmptyAndTheNextTapAsksAgain) {
  // This assets folder has no voices.
  first_->PlayLockAudio();
  ASSERT_TRUE(FramesUntil([] { return engine::Resources::pendingCount() == 0; }));
  // Pending loads drop to zero first; one more frame passes before the clip and the source are
  // read.
  Frames(1);
  EXPECT_EQ(first_->lockAudioClip(), nullptr);
  EXPECT_EQ(first_->lockSource(), nullptr);
  first_->PlayLockAudio();
  EXPECT_EQ(engine::Resources::pendingCount(), 1) << "loaded again";
  // Waits for the second load as well, so that none is still pending when the fixture is torn
  // down.
  ASSERT_TRUE(FramesUntil([] { return engine::Resources::pendingCount() == 0; }));
}

}  // namespace
}  // namespace maps

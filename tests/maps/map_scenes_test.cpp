// The shipped scene documents of the pinyin map and the main menu, loaded with the real
// components and drawn by the real renderer (set PELMORA_SHOT_DIR to keep the pictures).
#include <QQuickWindow>

#include "engine/render/scene_view.h"
#include "maps/ball_rotate.h"
#include "maps/base_lesson_controller.h"
#include "engine/core/scene.h"
#include "maps/home_components.h"
#include "maps/l_button.h"
#include "maps/map_components.h"
#include "net/http_utils.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "shell/loading_controller.h"
#include "shell/user_prefs.h"
#include "tests/platform/loopback_server.h"
#include "tests/shell/shell_fixture.h"

namespace maps {
namespace {

using com::vantrel::pelmora::LoadingController;
using com::vantrel::pelmora::UserPrefs;

class MapScenesTest : public com::vantrel::pelmora::test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    RegisterMapComponents();
    for (const char* scene : {"Lesson", "Home"}) {
      QFile source(QStringLiteral(PELMORA_SOURCE_DIR "/assets/scenes/") + QString::fromLatin1(scene) + ".json");
      ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << scene;
      WriteScene(QString::fromLatin1(scene), source.readAll());
    }
    // The drawings the build renders, and the figures made of them.
    for (const auto& [folder, pattern] : {std::pair{"Maps", "*.png"}, std::pair{"Anim", "map_*.json"}}) {
      const QDir art(QStringLiteral(PELMORA_SOURCE_DIR "/assets/") + QLatin1String(folder));
      for (const QFileInfo& found : art.entryInfoList({QLatin1String(pattern)}, QDir::Files)) {
        QFile file(found.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        WriteDocument(QLatin1String(folder) + QLatin1Char('/') + found.fileName(), file.readAll());
      }
    }
    // The menu's figures.
    const QDir figures(QStringLiteral(PELMORA_SOURCE_DIR "/assets/Anim/Home"));
    for (const QFileInfo& doc : figures.entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
      QFile file(doc.filePath());
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      WriteDocument(QStringLiteral("Anim/Home/") + doc.fileName(), file.readAll());
    }
    ASSERT_TRUE(dir_.isValid());
    engine::Application::setPersistentDataPath(dir_.path());
    UserPrefs::SetUserId("u1");
    // The class-list request goes to a closed loopback port: no traffic leaves the machine.
    net::HttpUtils::SetHeads("http://127.0.0.1:9/", "http://127.0.0.1:9/");
    BallRotateC::ResetCurrentIsland();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  }
  void TearDown() override {
    window_.reset();
    BaseLessonController::DestroyKept();
    Frames(1);
    ShellTest::TearDown();
  }
  // Draws the active scene in a window of the given size; kept under PELMORA_SHOT_DIR when set.
  QImage Shot(int width, int height, const QString& name) {
    window_ = std::make_unique<QQuickWindow>();
    window_->resize(width, height);
    auto* view = new engine::SceneView(window_->contentItem());
    view->setSize(QSizeF(width, height));
    window_->show();
    QCoreApplication::processEvents();
    Frames(2);
    QImage img = view->GrabFrame().convertToFormat(QImage::Format_RGB32);
    if (qEnvironmentVariableIsSet("PELMORA_SHOT_DIR"))
      img.save(qEnvironmentVariable("PELMORA_SHOT_DIR") + "/" + name + ".png");
    return img;
  }
  QTemporaryDir dir_;
  std::unique_ptr<QQuickWindow> window_;
};

TEST_F(MapScenesTest, ThePinyinMapRegistersAllItsNodesAndShowsEachStage) {
  ASSERT_EQ(engine_->scenes().LoadScene("Lesson"), "");
  Frames(2);
  BaseLessonController* live = BaseLessonController::Live();
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->buttons().size(), 77);
  EXPECT_TRUE(live->buttons().contains("l00py001"));
  EXPECT_TRUE(live->buttons().contains("l00py077"));
  for (int stage : {0, 1, 2}) {
    live->SwitchStage(stage);
    Frames(1);
    for (const auto& [w, h, shape] : {std::tuple{1920, 1080, "wide"}, std::tuple{1440, 1080, "narrow"},
                                      std::tuple{2400, 1080, "wider"}, std::tuple{1080, 1920, "tall"}}) {
      const QImage img = Shot(w, h, QStringLiteral("lesson-stage%1-%2").arg(stage).arg(shape));
      EXPECT_FALSE(img.isNull());
    }
  }
}

// The common package on its way from a server that hardly sends anything: the wait box with its
// progress and its way out, over the map.
TEST_F(MapScenesTest, ThePinyinMapShowsTheCommonDownloadWithAWayOut) {
  ASSERT_TRUE(Boot());
  LoopbackServer server;
  server.server().Get("/common.zip", server.Trickle("c", std::chrono::milliseconds(200)));
  server.Start();
  ASSERT_TRUE(SpinUntil([&] { return server.server().is_running(); }));
  ASSERT_EQ(engine_->scenes().LoadScene("Lesson"), "");
  Frames(2);
  BaseLessonController* live = BaseLessonController::Live();
  ASSERT_NE(live, nullptr);
  Lesson common;
  common.pkgName = "com.vantrel.common";
  common.resUrl = server.Url("/common.zip").toString();
  live->courseList().DownloadCommon(common);
  ASSERT_TRUE(FramesUntil([&] {
    QCoreApplication::processEvents();
    return Shown("LoadingDialog/ButtonCancel") &&
           OverlayComponent<engine::Text>("LoadingDialog/Content/Message")->text() == QString::fromUtf8("下载公共资源(0%)");
  }));
  for (const auto& [w, h, shape] : {std::tuple{1920, 1080, "wide"}, std::tuple{2400, 1080, "wider"}}) {
    const QImage img = Shot(w, h, QStringLiteral("lesson-common-download-%1").arg(shape));
    ASSERT_FALSE(img.isNull());
  }
  OverlayComponent<engine::Button>("LoadingDialog/ButtonCancel")->Press();
  EXPECT_FALSE(Shown("LoadingDialog"));
  EXPECT_FALSE(live->courseList().IsCommonBusy());
  server.Stop();
}

TEST_F(MapScenesTest, HomeShowsTheCurrentIslandAtTheTop) {
  UserPrefs::SavePageInfo("u1", "PY@RZ@SX");
  ASSERT_EQ(engine_->scenes().LoadScene("Home"), "");
  Frames(2);
  EXPECT_EQ(BallRotateC::CurrentIslandName(), "IslandsPy");
  engine::Node* island = engine_->scenes().Find("Canvas/Ball/circle/IslandsPy");
  ASSERT_NE(island, nullptr);
  EXPECT_TRUE(island->activeInHierarchy());
  for (const auto& [w, h, shape] : {std::tuple{1920, 1080, "wide"}, std::tuple{1080, 1920, "tall"}}) {
    const QImage img = Shot(w, h, QStringLiteral("home-%1").arg(shape));
    ASSERT_FALSE(img.isNull());
  }
}

TEST_F(MapScenesTest, HomeDrawsOneTwoAndFiveSubjectsOnNarrowAndWideScreensAndAfterATurn) {
  for (const char* subjects : {"PY", "PY@RZ", "PY@RZ@SX@SW@YY"}) {
    SCOPED_TRACE(subjects);
    BallRotateC::ResetCurrentIsland();
    UserPrefs::SavePageInfo("u1", subjects);
    ASSERT_EQ(engine_->scenes().LoadScene("Home"), "");
    Frames(2);
    auto* wheel = engine_->scenes().Find("Canvas/Ball")->GetComponent<BallRotateC>();
    ASSERT_NE(wheel, nullptr);
    const int count = int(QString::fromLatin1(subjects).split('@').size());
    for (int turn = 0; turn < (count > 1 ? 2 : 1); ++turn) {
      if (turn) {
        wheel->TurnOneStep();
        Seconds(1);
        EXPECT_EQ(BallRotateC::CurrentIslandName(), "IslandsRz");
      }
      for (int w : {1920, 1440, 2400}) {
        const QImage img = Shot(w, 1080, QStringLiteral("home-%1-%2-%3").arg(count).arg(w).arg(turn ? "turned" : "start"));
        ASSERT_FALSE(img.isNull());
      }
    }
  }
}

TEST_F(MapScenesTest, TheMenusHolderOutlivesTheMenuOnce) {
  ASSERT_EQ(engine_->scenes().LoadScene("Home"), "");
  Frames(2);
  ContentC* holder = ContentC::Instance();
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(engine_->scenes().LoadScene("Lesson"), "");
  Frames(2);
  ASSERT_EQ(engine_->scenes().LoadScene("Home"), "");
  Frames(2);
  EXPECT_EQ(ContentC::Instance(), holder);
  int holders = 0;
  std::vector<engine::Scene*> scenes{engine_->scenes().persistentScene()};
  for (int i = 0; i < engine_->scenes().sceneCount(); ++i) scenes.push_back(engine_->scenes().GetSceneAt(i));
  for (engine::Scene* scene : scenes)
    for (engine::Node* root : scene->roots()) holders += root->GetComponent<ContentC>() ? 1 : 0;
  EXPECT_EQ(holders, 1) << "the copy in the menu opened again goes";
}

TEST_F(MapScenesTest, TheParentCentreThatIsNotThereYetLeavesTheMenuWhole) {
  ASSERT_TRUE(Boot());
  UserPrefs::SavePageInfo("u1", "PY@RZ@SX");
  ASSERT_EQ(engine_->scenes().LoadScene("Home"), "");
  Frames(2);
  engine_->scenes().Find("Canvas/Ball")->GetComponent<BallRotateC>()->TurnOneStep();
  Seconds(1);
  ASSERT_EQ(BallRotateC::CurrentIslandName(), "IslandsRz");

  engine_->scenes().Find("Canvas/MenuGroup/SettingsButton")->GetComponent<engine::Button>()->onClick.Invoke();
  Frames(1);
  ASSERT_EQ(engine_->scenes().activeSceneName(), "Loading");
  ASSERT_TRUE(FramesUntil([&] { return engine_->scenes().activeSceneName() == "Home"; }));
  Frames(2);
  EXPECT_TRUE(Shown("Toast"));
  EXPECT_EQ(OverlayComponent<engine::Text>("Toast/Text")->text(), QString::fromUtf8(LoadingController::kLoadFailedText));

  auto* wheel = engine_->scenes().Find("Canvas/Ball")->GetComponent<BallRotateC>();
  ASSERT_NE(wheel, nullptr);
  engine::Node* current = engine_->scenes().Find("Canvas/Ball/circle/IslandsRz");
  ASSERT_NE(current, nullptr) << "the menu opens on the island it was left on";
  EXPECT_FLOAT_EQ(current->anchoredPosition().y, 1465);
  EXPECT_TRUE(current->Find(u"content/sign")->activeInHierarchy());
  for (const char* button : {"ActivityButton", "SettingsButton", "Customer", "JuBao"})
    EXPECT_NE(engine_->scenes().Find(QStringLiteral("Canvas/MenuGroup/") + button), nullptr) << button;
  wheel->TurnOneStep();
  Seconds(1);
  EXPECT_EQ(BallRotateC::CurrentIslandName(), "IslandsSx") << "the wheel still turns";
}

}  // namespace
}  // namespace maps

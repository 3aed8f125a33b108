// The shipped scene documents of the pinyin map and the main menu, loaded with the real
// components and drawn by the real renderer (set PELMORA_SHOT_DIR to keep the pictures).
#include <QQuickWindow>

#include "engine/render/scene_view.h"
#include "maps/ball_rotate.h"
#include "maps/base_lesson_controller.h"
#include "maps/l_button.h"
#include "maps/map_components.h"
#include "net/http_utils.h"
#include "shell/user_prefs.h"
#include "tests/shell/shell_fixture.h"

namespace maps {
namespace {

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

}  // namespace
}  // namespace maps

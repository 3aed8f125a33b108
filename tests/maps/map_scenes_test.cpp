// The shipped scene documents of the pinyin map and the main menu, loaded with the real
// components and drawn by the real renderer (set PELMORA_SHOT_DIR to keep the pictures).
#include <QQuickWindow>

#include "engine/render/scene_view.h"
#include "maps/ball_rotate.h"
#include "maps/base_lesson_controller.h"
#include "maps/cloud.h"
#include "parent/parent_components.h"
#include "parent/parent_window.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "maps/home_components.h"
#include "maps/l_button.h"
#include "maps/i_button.h"
#include "maps/lesson_rz_c.h"
#include "maps/word_cards.h"
#include "maps/map_components.h"
#include "maps/py_card_manager.h"
#include "net/http_utils.h"
#include "platform/prefs.h"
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
    parent::RegisterParentComponents();
    for (const char* scene : {"Lesson", "Home", "LessonRz"}) {
      QFile source(QStringLiteral(PELMORA_ASSETS_DIR "/scenes/") + QString::fromLatin1(scene) + ".json");
      ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << scene;
      WriteScene(QString::fromLatin1(scene), source.readAll());
    }
    // The drawings the build renders, and the figures made of them.
    for (const auto& [folder, pattern] : {std::pair{"Maps", "*.png"}, std::pair{"Anim", "*.json"},
                                          std::pair{"CardImgs", "*.png"}, std::pair{"Prefabs", "*.json"},
                                          std::pair{"Parent", "*.png"}}) {
      const QDir art(QStringLiteral(PELMORA_ASSETS_DIR "/") + QLatin1String(folder));
      for (const QFileInfo& found : art.entryInfoList({QLatin1String(pattern)}, QDir::Files)) {
        QFile file(found.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        WriteDocument(QLatin1String(folder) + QLatin1Char('/') + found.fileName(), file.readAll());
      }
    }
    // The menu's figures.
    const QDir figures(QStringLiteral(PELMORA_ASSETS_DIR "/Anim/Home"));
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
  // A window of the given size showing the active scene; Grab() draws it.
  void Show(int width, int height) {
    window_ = std::make_unique<QQuickWindow>();
    window_->resize(width, height);
    view_ = new engine::SceneView(window_->contentItem());
    view_->setSize(QSizeF(width, height));
    window_->show();
    QCoreApplication::processEvents();
    Frames(2);
  }
  QImage Grab(const QString& name) {
    Frames(1);
    QImage img = view_->GrabFrame().convertToFormat(QImage::Format_RGB32);
    if (qEnvironmentVariableIsSet("PELMORA_SHOT_DIR"))
      img.save(qEnvironmentVariable("PELMORA_SHOT_DIR") + "/" + name + ".png");
    return img;
  }
  engine::Node* Map(const char* path) const {
    return engine_->scenes().Find(QStringLiteral("LessonController/Canvas/") + QLatin1String(path));
  }
  engine::Node* Content() const { return Map("Scroll View/Viewport/Content"); }
  // The clouds are the one part of the map that moves by chance; a look that is not about them
  // goes without them.
  void HideClouds() { Map("Backdrop/Clouds")->SetActive(false); }

  QTemporaryDir dir_;
  std::unique_ptr<QQuickWindow> window_;
  engine::SceneView* view_ = nullptr;
};

// A node's box on the screen, in pixels with y up (world units), whatever its rotation.
QRectF WorldBox(const engine::Node* n) {
  const engine::Rect r = n->rect();
  QRectF box;
  for (engine::Vec2 corner : {engine::Vec2{r.xMin(), r.yMin()}, engine::Vec2{r.xMax(), r.yMin()},
                              engine::Vec2{r.xMin(), r.yMax()}, engine::Vec2{r.xMax(), r.yMax()}}) {
    const engine::Vec2 w = n->TransformPoint(corner);
    box |= QRectF(w.x, w.y, 0.001, 0.001);
  }
  return box;
}
// The same box in the picture's rows and columns (y down).
QRect ImageBox(const QImage& img, const QRectF& world) {
  return QRect(int(world.left()), int(img.height() - world.bottom()), int(world.width()), int(world.height()))
      .intersected(img.rect());
}
template <class F>
int Count(const QImage& img, const QRect& box, F accept) {
  int n = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) n += accept(QColor(img.pixel(x, y))) ? 1 : 0;
  return n;
}
// Mean difference of the colour channels of two equally large parts of two pictures.
double MeanDifference(const QImage& a, const QRect& inA, const QImage& b, const QRect& inB) {
  const QImage pa = a.copy(inA), pb = b.copy(inB).scaled(pa.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  double sum = 0;
  for (int y = 0; y < pa.height(); ++y)
    for (int x = 0; x < pa.width(); ++x) {
      const QRgb p = pa.pixel(x, y), q = pb.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * pa.width() * pa.height());
}
bool Near(QColor c, QColor want, int tolerance = 12) {
  return std::abs(c.red() - want.red()) <= tolerance && std::abs(c.green() - want.green()) <= tolerance &&
         std::abs(c.blue() - want.blue()) <= tolerance;
}

// What the menu must show on any screen: each island on the screen with its name plate in its own
// colour at the place the wheel puts it, the sign on the current island exactly when the wheel
// turns, and the four menu buttons in their corners.
void ExpectMenuDrawn(const QImage& img, engine::SceneManager& scenes, bool turns) {
  static const QHash<QString, QColor> plates = {{"IslandsRz", QColor(0xFF, 0x5A, 0x5A)}, {"IslandsPy", QColor(0xFF, 0xB2, 0x3D)},
                                                {"IslandsSx", QColor(0x3D, 0x7F, 0xE9)}, {"IslandsSw", QColor(0x8C, 0x5B, 0xE0)},
                                                {"IslandsYy", QColor(0x1F, 0xA5, 0x8C)}};
  const QRect screen = img.rect();
  int drawn = 0;
  for (auto it = plates.begin(); it != plates.end(); ++it) {
    engine::Node* island = scenes.Find(QStringLiteral("Canvas/Ball/circle/") + it.key());
    if (!island) continue;
    // A point on the plate left of its name.
    const engine::Vec2 spot = island->Find(u"content/islands/Title")->TransformPoint({-170, 0});
    const QPoint px(int(spot.x), int(img.height() - spot.y));
    if (!screen.adjusted(4, 4, -4, -4).contains(px)) continue;
    ++drawn;
    EXPECT_TRUE(Near(img.pixelColor(px), it.value(), 16))
        << it.key().toStdString() << "'s plate at " << px.x() << "," << px.y() << " is "
        << img.pixelColor(px).name().toStdString();
  }
  EXPECT_GE(drawn, 1) << "at least the current island's plate";
  engine::Node* current = scenes.Find(QStringLiteral("Canvas/Ball/circle/") + BallRotateC::CurrentIslandName());
  ASSERT_NE(current, nullptr);
  const engine::Vec2 plate = current->Find(u"content/islands/Title")->TransformPoint({0, 0});
  EXPECT_NEAR(plate.x, img.width() / 2.0, 4) << "the current island stands in the middle";
  engine::Node* sign = current->Find(u"content/sign");
  const QRect signBox = ImageBox(img, WorldBox(sign));
  const int wood = Count(img, signBox, [](const QColor& c) { return Near(c, QColor(0xD9, 0xA0, 0x66), 14); });
  if (turns) {
    EXPECT_GT(wood, 200) << "the sign on the current island";
  } else {
    EXPECT_EQ(wood, 0) << "no sign when the wheel cannot turn";
  }
  for (const char* name : {"ActivityButton", "SettingsButton", "Customer", "JuBao"}) {
    engine::Node* button = scenes.Find(QStringLiteral("Canvas/MenuGroup/") + QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    const QRect box = ImageBox(img, WorldBox(button));
    EXPECT_TRUE(screen.contains(box)) << name << " on the screen";
    // Its disc, unlike the sky behind it.
    EXPECT_GT(Count(img, box, [](const QColor& c) { return !Near(c, QColor(0x5E, 0xC4, 0xFF), 24); }),
              box.width() * box.height() / 2)
        << name << " drawn";
  }
}

// On a screen of any shape the map is the same band of pictures, only smaller or with more of it
// to the side: nothing is stretched. Above it the sky goes on, below it the stage's ground.
TEST_F(MapScenesTest, ThePinyinMapKeepsItsPicturesShapeOnEveryScreenAndShowsEachStage) {
  ASSERT_EQ(engine_->scenes().LoadScene("Lesson"), "");
  Frames(2);
  BaseLessonController* live = BaseLessonController::Live();
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->buttons().size(), 77);
  EXPECT_TRUE(live->buttons().contains("l00py001"));
  EXPECT_TRUE(live->buttons().contains("l00py077"));
  HideClouds();
  // The lowest colour of each stage's ground, and of its sky.
  const QColor grounds[] = {QColor(0x58, 0xB0, 0x3C), QColor(0xFF, 0xBE, 0x55), QColor(0x84, 0x63, 0xD1)};
  const QColor skyTops[] = {QColor(0x4F, 0xB8, 0xFF), QColor(0x4F, 0xB8, 0xFF), QColor(0x1B, 0x14, 0x57)};
  for (int stage : {0, 1, 2}) {
    SCOPED_TRACE(stage);
    live->SwitchStage(stage);
    Frames(1);
    Show(1920, 1080);
    const QImage reference = Grab(QStringLiteral("lesson-stage%1-wide").arg(stage));
    for (const auto& [w, h, shape] :
         {std::tuple{1440, 1080, "narrow"}, std::tuple{2400, 1080, "wider"}, std::tuple{1080, 1920, "tall"}}) {
      SCOPED_TRACE(shape);
      Show(w, h);
      const QImage img = Grab(QStringLiteral("lesson-stage%1-%2").arg(stage).arg(shape));
      ASSERT_EQ(img.size(), QSize(w, h));
      // The lower half of the band (clear of the buttons and the sky), against the same part of
      // the reference scaled to this screen.
      const double scale = std::min(w / 1920.0, h / 1080.0);
      const int bandHeight = int(1080 * scale), top = (h - bandHeight) / 2;
      const QRect here(0, top + bandHeight / 2, int(1920 * scale), bandHeight / 2 - 2);
      const QRect there(0, 540, 1920, 538);
      EXPECT_LT(MeanDifference(img, here, reference, there), 5) << "the band is the reference's, at its shape";
      if (h > bandHeight + 20) {
        EXPECT_TRUE(Near(img.pixelColor(w / 2, h - 3), grounds[stage], 16))
            << "ground under the band: " << img.pixelColor(w / 2, h - 3).name().toStdString();
        EXPECT_TRUE(Near(img.pixelColor(w / 2, int(200 * scale)), skyTops[stage], 24))
            << "sky over it: " << img.pixelColor(w / 2, int(200 * scale)).name().toStdString();
      }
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

// The space stage's planets and rockets stand where no lesson is: nodes 59 and 74 are clear, and
// so is every other node of the stage.
TEST_F(MapScenesTest, TheSpaceStagesPlanetsAndRocketsLeaveTheLessonsClear) {
  ASSERT_EQ(engine_->scenes().LoadScene("Lesson"), "");
  Frames(2);
  BaseLessonController* live = BaseLessonController::Live();
  ASSERT_NE(live, nullptr);
  HideClouds();
  live->SwitchStage(2);
  Show(1920, 1080);
  auto planet = [](const QColor& c) { return c.red() > 235 && c.green() > 130 && c.green() < 180 && c.blue() > 70 && c.blue() < 120; };
  auto rocket = [](const QColor& c) { return c.red() > 245 && c.green() > 245 && c.blue() > 245; };
  for (const char* id : {"l00py059", "l00py074"}) {
    SCOPED_TRACE(id);
    engine::Node* node = live->buttons().value(QString::fromLatin1(id))->node();
    // Scroll the node to the middle of the screen.
    const float x = node->position().x;
    Content()->setAnchoredPosition({Content()->anchoredPosition().x + 960 - x, Content()->anchoredPosition().y});
    const QImage img = Grab(QStringLiteral("lesson-stage2-%1").arg(QLatin1String(id)));
    const QRectF disc = WorldBox(node);
    const QRect around = ImageBox(img, disc.adjusted(-60, -60, 60, 60));
    EXPECT_EQ(Count(img, around, planet), 0) << "no planet behind the node";
    EXPECT_EQ(Count(img, around, rocket), 0) << "no rocket over the node";
  }
  // Every planet and rocket against every node, stone and arrow of the stage.
  std::vector<engine::Node*> decorations, lessons;
  for (int page : {7, 8, 9})
    for (engine::Node* child : Content()->Find(QStringLiteral("Page%1").arg(page))->children()) {
      if (child->name() == "Planet" || child->name() == "Rocket") decorations.push_back(child);
      else if (child->GetComponent<LButton>() || child->name() == "Stone" || child->name() == "BackStage")
        lessons.push_back(child);
    }
  EXPECT_GE(decorations.size(), 4u);
  for (engine::Node* d : decorations)
    for (engine::Node* l : lessons) {
      QRectF covered = WorldBox(l);
      if (engine::Node* bar = l->Find(u"ProgressBar")) covered |= WorldBox(bar);
      EXPECT_FALSE(WorldBox(d).intersects(covered)) << d->name().toStdString() << " on " << l->name().toStdString();
    }
}

// The clouds drift across the sky below the buttons along the top, even when chance lifts them
// as high as they go.
TEST_F(MapScenesTest, TheCloudsKeepBelowTheButtonsAlongTheTop) {
  ASSERT_EQ(engine_->scenes().LoadScene("Lesson"), "");
  Frames(2);
  auto* clouds = Map("Backdrop")->GetComponent<Cloud>();
  ASSERT_NE(clouds, nullptr);
  clouds->random = [] { return 0.999f; };  // the highest place and the largest size every crossing
  const char* buttons[] = {"HeadPortrait", "CardButton", "SettingsButton", "ActivityButton", "CustomerButton"};
  for (const auto& [w, h, shape] : {std::tuple{1920, 1080, "wide"}, std::tuple{1440, 1080, "narrow"},
                                    std::tuple{2400, 1080, "wider"}, std::tuple{1080, 1920, "tall"}}) {
    SCOPED_TRACE(shape);
    Show(w, h);
    // The crossings start again on this screen.
    clouds->node()->SetActive(false);
    clouds->node()->SetActive(true);
    Frames(600, 0.1f);  // a minute: from the right edge to the middle of the screen
    for (int i = 0; i < Cloud::kCloudCount; ++i)
      ASSERT_TRUE(QRectF(0, 0, w, h).intersects(WorldBox(clouds->cloud(i)->node()))) << "cloud " << i + 1 << " in sight";
    const QImage img = Grab(QStringLiteral("lesson-clouds-%1").arg(QLatin1String(shape)));
    QRectF strip;
    for (const char* name : buttons) strip |= WorldBox(Map(name));
    strip.setLeft(0);
    strip.setRight(w);
    for (int i = 0; i < Cloud::kCloudCount; ++i) {
      EXPECT_FALSE(WorldBox(clouds->cloud(i)->node()).intersects(strip)) << "cloud " << i + 1;
    }
    // No cloud white in the strip beside the buttons (which are white discs themselves).
    QRect beside = ImageBox(img, strip);
    int white = 0;
    for (int y = beside.top(); y <= beside.bottom(); ++y)
      for (int x = beside.left(); x <= beside.right(); ++x) {
        bool onButton = false;
        for (const char* name : buttons)
          onButton = onButton || WorldBox(Map(name)).adjusted(-4, -4, 4, 4).contains(QPointF(x, h - y));
        const QColor c(img.pixel(x, y));
        white += !onButton && c.red() > 245 && c.green() > 245 && c.blue() > 245;
      }
    EXPECT_EQ(white, 0);
  }
}

// What a child or a parent must read is at least 20 pixels high on a 1280 × 720 screen: every text
// of the map, the menu, the loading screen and the shell's overlays, hidden ones included.
TEST_F(MapScenesTest, EveryTextIsAtLeastTwentyPixelsHighOnASmallScreen) {
  ASSERT_TRUE(Boot());
  Show(1280, 720);
  std::vector<engine::Node*> roots = engine_->scenes().persistentScene()->roots();
  for (const char* scene : {"Lesson", "Home", "Loading"}) {
    SCOPED_TRACE(scene);
    ASSERT_EQ(engine_->scenes().LoadScene(QString::fromLatin1(scene)), "");
    Frames(2);
    std::vector<engine::Node*> all = roots;
    for (engine::Node* root : engine_->scenes().GetActiveScene()->roots()) all.push_back(root);
    int texts = 0;
    for (engine::Node* root : all)
      for (engine::Text* text : root->GetComponentsInChildren<engine::Text>(true)) {
        ++texts;
        const engine::Vec2 up = text->node()->localToWorld().MapVector({0, 1});
        const float pixels = float(text->fontSize()) * std::hypot(up.x, up.y);
        EXPECT_GE(pixels, 19.9f) << text->node()->name().toStdString() << " under "
                                 << text->node()->parent()->name().toStdString() << " \""
                                 << text->text().toStdString() << "\"";
      }
    EXPECT_GT(texts, 5);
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
    SCOPED_TRACE(shape);
    const QImage img = Shot(w, h, QStringLiteral("home-%1").arg(shape));
    ExpectMenuDrawn(img, engine_->scenes(), true);
  }
}

// The go badge of the maths, thinking and English islands sits at the foot of the island, clear of
// the top where the island's letters and shapes stand, whether the island is upright or tilted.
TEST_F(MapScenesTest, TheGoBadgeOfAnEduIslandKeepsClearOfItsLettersUprightAndTilted) {
  struct Case {
    const char* subjects;  // the first is the current island
    const char* island;
    QColor rim[2];  // the colours of the island's top
  } cases[] = {
      {"SX@PY@RZ", "IslandsSx", {QColor(0x3D, 0x9B, 0xE9), QColor(0x7C, 0xC6, 0xFF)}},
      {"PY@RZ@YY", "IslandsYy", {QColor(0x2F, 0xB8, 0xA0), QColor(0x74, 0xE0, 0xC8)}},
      {"PY@RZ@SX", "IslandsSx", {QColor(0x3D, 0x9B, 0xE9), QColor(0x7C, 0xC6, 0xFF)}},
      {"PY@RZ@SW", "IslandsSw", {QColor(0x9A, 0x6B, 0xE0), QColor(0xC7, 0xA6, 0xFF)}},
  };
  Show(1920, 1080);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subjects);
    BallRotateC::ResetCurrentIsland();
    UserPrefs::SavePageInfo("u1", QString::fromLatin1(c.subjects));
    ASSERT_EQ(engine_->scenes().LoadScene("Home"), "");
    Frames(2);
    engine::Node* island = engine_->scenes().Find(QStringLiteral("Canvas/Ball/circle/") + QLatin1String(c.island));
    ASSERT_NE(island, nullptr);
    engine::Node* badge = island->Find(u"content/islands/Go");
    ASSERT_NE(badge, nullptr);
    // In the island's own units: the top is an ellipse of 450 by 110 around its middle.
    const engine::Vec2 at = badge->anchoredPosition();
    const float radius = badge->size().x / 2;
    float nearest = 1e9f;
    for (int step = 0; step < 360; ++step) {
      const float a = float(step) * 3.14159265f / 180;
      nearest = std::min(nearest, std::hypot(at.x - 450 * std::cos(a), at.y - 110 * std::sin(a)));
    }
    EXPECT_GE(nearest - radius, 60) << "badge at " << at.x << ", " << at.y;
    EXPECT_LT(at.y + radius, -110) << "below the top";

    // On the screen: none of the top's colours close round the badge.
    const QImage img = Grab(QStringLiteral("home-badge-%1-%2").arg(QLatin1String(c.subjects)).arg(QLatin1String(c.island)));
    const QRectF box = WorldBox(badge);
    const QPointF centre = box.center();
    const engine::Vec2 across = badge->localToWorld().MapVector({radius, 0});
    const double reach = std::hypot(across.x, across.y) + 20;
    int rim = 0, inside = 0;
    for (int y = int(centre.y() - reach); y <= int(centre.y() + reach); ++y)
      for (int x = int(centre.x() - reach); x <= int(centre.x() + reach); ++x) {
        if (std::hypot(x - centre.x(), y - centre.y()) > reach || !img.rect().contains(x, img.height() - y)) continue;
        ++inside;
        const QColor p(img.pixel(x, img.height() - y));
        rim += Near(p, c.rim[0], 10) || Near(p, c.rim[1], 10);
      }
    if (inside > 0) {
      EXPECT_EQ(rim, 0) << "the island's top beside the badge";
    }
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
        SCOPED_TRACE(w);
        const QImage img = Shot(w, 1080, QStringLiteral("home-%1-%2-%3").arg(count).arg(w).arg(turn ? "turned" : "start"));
        ExpectMenuDrawn(img, engine_->scenes(), count > 1);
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

// The literacy map at the next lesson, its volume selector and both sides of the word-card
// dialog, on the reference shape and a wider one.
TEST_F(MapScenesTest, TheLiteracyMapShowsItsBallsMenuAndDialogOnEveryScreen) {
  platform::Prefs::Instance().SetInt(QLatin1String(LessonRzC::kGuideHandKey), 1);
  for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{2400, 1080}}) {
    SCOPED_TRACE(width);
    ASSERT_EQ(engine_->scenes().LoadScene("LessonRz"), "");
    Show(width, height);
    // The last map, gone at the end of the frame, kept its place; this visit starts afresh, as
    // from the island.
    LessonRzC::LocalPosition = {0, 0, 0};
    auto* map = engine_->scenes().Find(QStringLiteral("Canvas"))->GetComponent<LessonRzC>();
    ASSERT_NE(map, nullptr);
    map->UnlockPositionMoved(20);
    Frames(3);
    const QString shape = QStringLiteral("%1x%2").arg(width).arg(height);
    const QImage img = Grab("literacy_map_" + shape);
    // The next lesson's ball stands 500 units from the left edge, on the screen.
    engine::Node* next = map->buttons()[20]->node();
    const QRect ball = ImageBox(img, WorldBox(next));
    EXPECT_TRUE(img.rect().contains(ball));
    for (const char* button : {"BackButton", "LevelButton", "CardButton", "SettingsButton", "ActivityButton", "Customer"}) {
      engine::Node* n = engine_->scenes().Find(QStringLiteral("Canvas/MenuGroup/") + QLatin1String(button));
      ASSERT_NE(n, nullptr) << button;
      EXPECT_TRUE(img.rect().contains(ImageBox(img, WorldBox(n)))) << button << " on the screen";
    }
    engine_->scenes().Find(QStringLiteral("Canvas/MenuGroup/LevelButton"))->GetComponent<engine::Button>()->Press();
    Frames(20);
    Grab("literacy_selector_" + shape);
    engine_->scenes().Find(QStringLiteral("Canvas/MenuGroup/LevelMenu/Close"))->GetComponent<engine::Button>()->Press();
    engine_->scenes().Find(QStringLiteral("Canvas/MenuGroup/CardButton"))->GetComponent<engine::Button>()->Press();
    Frames(40);
    Grab("literacy_cards_" + shape);
    auto* dialog = engine_->scenes().Find(QStringLiteral("Canvas/SzDialog"))->GetComponent<SzDialogC>();
    ASSERT_NE(dialog, nullptr);
    dialog->OnTab2Click();
    Frames(20);
    Grab("literacy_treasures_" + shape);
    dialog->Hide();
    Frames(20);
    // A first visit: the guide hand points at the next lesson over the darkened map.
    platform::Prefs::Instance().SetInt(QLatin1String(LessonRzC::kGuideHandKey), 0);
    map->UnlockPositionMoved(20);
    ASSERT_TRUE(FramesUntil([&] { return engine_->scenes().Find(QStringLiteral("Canvas/FingerHint")) != nullptr; }));
    Frames(12);
    Grab("literacy_hand_" + shape);
    platform::Prefs::Instance().SetInt(QLatin1String(LessonRzC::kGuideHandKey), 1);
  }
  LessonRzC::LocalPosition = {0, 0, 0};
}

// The pinyin map's card panel over the map: its tabs, and every card, lit or not.
TEST_F(MapScenesTest, ThePinyinCardPanelShowsEveryCardOnEveryScreen) {
  for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{2400, 1080}}) {
    SCOPED_TRACE(width);
    ASSERT_EQ(engine_->scenes().LoadScene("Lesson"), "");
    Show(width, height);
    BaseLessonController* map = BaseLessonController::Live();
    ASSERT_NE(map, nullptr);
    engine::Node* panel = map->pyCardTransform();
    map->pyCardButton()->Press();
    Frames(30);
    panel->GetComponent<PyCardManager>()->Refresh(20);
    Frames(2);
    const QString shape = QStringLiteral("%1x%2").arg(width).arg(height);
    const QImage img = Grab("pinyin_cards_" + shape);
    for (const char* corner : {"Return", "SelectGroup/TabWhole", "SelectGroup/TabZhengti"})
      EXPECT_TRUE(img.rect().contains(ImageBox(img, WorldBox(panel->Find(QString::fromLatin1(corner)))))) << corner;
    engine::Node* group = panel->Find(u"CardGroupList/CardGroup1");
    for (engine::Node* card : group->children())
      EXPECT_TRUE(img.rect().contains(ImageBox(img, WorldBox(card)))) << card->name().toStdString();
    panel->GetComponent<PyCardManager>()->SelectImgClick(QStringLiteral("yunmu"));
    Frames(2);
    Grab("pinyin_cards_yunmu_" + shape);
    BaseLessonController::DestroyKept();
    Frames(1);
  }
}

// The parental gate over the main menu and over each course map: the whole panel on the screen, the
// question and every key inside it, on a wide and a wider screen.
TEST_F(MapScenesTest, TheParentalGateFitsOverTheMenuAndTheMapsOnEveryShape) {
  ASSERT_TRUE(Boot());
  UserPrefs::SavePageInfo("u1", "PY@RZ@SX");
  struct Case {
    const char* scene;
    const char* gate;
  };
  for (const Case& c : {Case{"Home", "Canvas/MenuGroup/ParentWindow"}, Case{"Lesson", "LessonController/Canvas/ParentWindow"},
                        Case{"LessonRz", "Canvas/MenuGroup/ParentWindow"}}) {
    SCOPED_TRACE(c.scene);
    ASSERT_EQ(engine_->scenes().LoadScene(QLatin1String(c.scene)), "");
    Frames(2);
    engine::Node* panel = engine_->scenes().FindIncludingInactive(QLatin1String(c.gate));
    ASSERT_NE(panel, nullptr);
    auto* gate = panel->GetComponent<com::vantrel::pelmora::ParentWindow>();
    ASSERT_NE(gate, nullptr);
    gate->Show();
    Seconds(0.5f);
    EXPECT_FALSE(gate->subjectText().isEmpty());
    for (const auto& [w, h, shape] : {std::tuple{1920, 1080, "wide"}, std::tuple{2400, 1080, "wider"}}) {
      SCOPED_TRACE(shape);
      const QImage img = Shot(w, h, QStringLiteral("gate-%1-%2").arg(QLatin1String(c.scene), QLatin1String(shape)));
      const QRectF screen(0, 0, w, h);
      engine::Node* content = panel->Find(u"ContentWindow");
      ASSERT_NE(content, nullptr);
      EXPECT_TRUE(screen.contains(WorldBox(content))) << "the panel is cut off";
      for (engine::Text* text : content->GetComponentsInChildren<engine::Text>(true))
        EXPECT_TRUE(WorldBox(content).contains(WorldBox(text->node()))) << text->node()->name().toStdString();
      for (int d = 0; d < 10; ++d) {
        engine::Node* key = content->FindDeep(QStringLiteral("Num%1").arg(d));
        ASSERT_NE(key, nullptr);
        EXPECT_TRUE(WorldBox(content).contains(WorldBox(key))) << d;
      }
    }
    gate->Hide(false);
    Seconds(0.5f);
  }
}

}  // namespace
}  // namespace maps

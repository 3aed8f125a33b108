// Skeletons on screen: each part is drawn where its bone puts it, in slot order, in its slot's
// colour, and moves with the animation.
#include "engine/anim/skeleton_graphic.h"
#include "engine/ui/canvas.h"
#include "view_fixture.h"

namespace engine::test {
namespace {

// One skeleton unit is 100 canvas units, 50 pixels here.
const char* kRobot = R"({
  "bones": [
    { "name": "root" },
    { "name": "arm", "parent": "root", "x": 2, "rotation": 90 },
    { "name": "hand", "parent": "root", "x": -2 }
  ],
  "slots": [
    { "name": "body", "bone": "root", "attachment": "square", "color": [1, 0, 0, 1] },
    { "name": "badge", "bone": "root", "attachment": "badge", "color": [0, 0, 1, 1] },
    { "name": "flag", "bone": "root", "attachment": "flag" },
    { "name": "arm", "bone": "arm", "attachment": "stick", "color": [0, 1, 0, 1] },
    { "name": "hand", "bone": "hand", "attachment": "square", "color": [0, 0, 0, 0.5] }
  ],
  "skins": { "default": {
    "body": { "square": { "image": "parts/white.png", "width": 1, "height": 1 } },
    "badge": { "badge": { "image": "parts/white.png", "width": 0.4, "height": 0.4 } },
    "flag": { "flag": { "image": "parts/split.png", "y": 2, "width": 1, "height": 1 } },
    "arm": { "stick": { "image": "parts/white.png", "x": 0.5, "width": 1, "height": 0.2 } },
    "hand": { "square": { "image": "parts/white.png", "width": 1, "height": 1 } }
  } },
  "animations": {
    "walk": { "bones": { "root": { "translate": [ { "time": 0, "x": 0 }, { "time": 1, "x": 1 } ] } } },
    "drop": { "duration": 1, "slots": { "body": { "attachment": [ { "time": 0, "name": null } ] } } }
  }
})";

class SkeletonViewTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    QDir().mkpath(assets_.path() + "/Anim/parts");
    QImage white(16, 16, QImage::Format_ARGB32);
    white.fill(Qt::white);
    ASSERT_TRUE(white.save(assets_.path() + "/Anim/parts/white.png"));
    QImage split(16, 16, QImage::Format_ARGB32);  // yellow above, magenta below
    split.fill(Qt::magenta);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) split.setPixelColor(x, y, Qt::yellow);
    ASSERT_TRUE(split.save(assets_.path() + "/Anim/parts/split.png"));
    WriteDocument("Anim/robot_SkeletonData.json", kRobot);

    canvas_ = engine_->CreateNode("Canvas");
    canvas_->AddComponent<Canvas>();
    Node* bg = engine_->CreateNode("Bg", canvas_);
    bg->setAnchors({0, 0}, {1, 1});
    bg->AddComponent<Image>();
  }
  SkeletonGraphic* Robot(Vec2 at) {
    Node* n = engine_->CreateNode("Robot", canvas_);
    n->setAnchoredPosition(at);
    n->setSizeDelta({10, 10});  // far smaller than what the skeleton draws
    auto* g = n->AddComponent<SkeletonGraphic>();
    g->setSkeletonDataAsset("Anim/robot_SkeletonData");
    return g;
  }
  QColor Px(const QImage& img, float x, float y) {
    return QColor(img.pixel(int(kWidth / 2 + x / 2), int(kHeight / 2 - y / 2)));
  }

  Node* canvas_ = nullptr;
};

TEST_F(SkeletonViewTest, PartsLandOnTheirBonesAndFollowTheAnimation) {
  SkeletonGraphic* robot = Robot({0, 0});
  ASSERT_TRUE(robot->IsValid());
  // Its node lies off screen, its arm does not.
  ASSERT_TRUE(Robot({-1100, 300})->IsValid());
  Frames(1);
  QImage img = Grab();

  EXPECT_EQ(Px(img, 0, 0), QColor(Qt::blue));     // the badge, drawn over the body
  EXPECT_EQ(Px(img, 35, 35), QColor(Qt::red));    // the body around it
  EXPECT_EQ(Px(img, 70, 0), QColor(Qt::white));
  EXPECT_EQ(Px(img, 200, 50), QColor(Qt::green)); // the arm's bone turns up, not down
  EXPECT_EQ(Px(img, 200, -50), QColor(Qt::white));
  EXPECT_EQ(Px(img, 240, 50), QColor(Qt::white)); // and the stick is thin across it
  EXPECT_EQ(Px(img, 0, 225), QColor(Qt::yellow)); // the picture's top is up
  EXPECT_EQ(Px(img, 0, 175), QColor(Qt::magenta));
  EXPECT_NEAR(qGray(Px(img, -200, 0).rgb()), 128, 4);  // the hand's slot is half transparent
  EXPECT_EQ(Px(img, -900, 350), QColor(Qt::green));

  robot->animationState()->SetAnimation(0, "walk", false);
  Frames(2, 0.25f);
  img = Grab();
  EXPECT_EQ(Px(img, 50, 0), QColor(Qt::blue));  // half way: 50 units to the right
  EXPECT_EQ(Px(img, 250, 50), QColor(Qt::green));
  EXPECT_EQ(Px(img, 200, 50), QColor(Qt::white));
  Frames(2, 0.25f);
  img = Grab();
  EXPECT_EQ(Px(img, 100, 0), QColor(Qt::blue));
  EXPECT_EQ(Px(img, 0, 0), QColor(Qt::white));
  EXPECT_EQ(Px(img, 300, 50), QColor(Qt::green));
  EXPECT_EQ(Px(img, 100, 225), QColor(Qt::yellow));
  EXPECT_NEAR(qGray(Px(img, -100, 0).rgb()), 128, 4);

  // The graphic's colour multiplies every slot's: no red is left in the body, and all is faded.
  robot->setColor({0, 1, 1, 0.5f});
  Frames(1);
  img = Grab();
  EXPECT_NEAR(qGray(Px(img, 135, 35).rgb()), 128, 4);
  const QColor arm = Px(img, 300, 50);
  EXPECT_NEAR(arm.red(), 128, 4);
  EXPECT_EQ(arm.green(), 255);
  EXPECT_NEAR(arm.blue(), 128, 4);
}

TEST_F(SkeletonViewTest, MissingPicturesAndEmptySlotsDrawNothing) {
  QFile::remove(assets_.path() + "/Anim/parts/split.png");
  SkeletonGraphic* robot = Robot({0, 0});
  ASSERT_TRUE(robot->IsValid());
  Frames(1);
  QImage img = Grab();
  EXPECT_EQ(Px(img, 0, 225), QColor(Qt::white));
  EXPECT_EQ(Px(img, 35, 35), QColor(Qt::red));

  // The body leaves the draw list; every part after it moves up one place.
  robot->animationState()->SetAnimation(0, "drop", false);
  Frames(1);
  ASSERT_EQ(robot->drawList().size(), 4u);
  img = Grab();
  EXPECT_EQ(Px(img, 35, 35), QColor(Qt::white));
  EXPECT_EQ(Px(img, 0, 0), QColor(Qt::blue));
  EXPECT_EQ(Px(img, 200, 50), QColor(Qt::green));
  EXPECT_NEAR(qGray(Px(img, -200, 0).rgb()), 128, 4);
}

// One 16-pixel picture, 100 units (50 pixels) square, that grows and turns on demand.
const char* kTile = R"({
  "bones": [ { "name": "root" } ],
  "slots": [ { "name": "tile", "bone": "root", "attachment": "tile" } ],
  "skins": { "default": { "tile": { "tile": { "image": "parts/ramp.png", "width": 1, "height": 1 } } } },
  "animations": {
    "grow": { "bones": { "root": { "scale": [ { "time": 0, "x": 1, "y": 1 }, { "time": 1, "x": 1.5, "y": 1.5 } ] } } },
    "spin": { "bones": { "root": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": 90 } ] } } }
  }
})";

// Where the frame differs from the white background.
QRect Inked(const QImage& img) {
  QRect r;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != qRgb(255, 255, 255)) r |= QRect(x, y, 1, 1);
  return r;
}

TEST_F(SkeletonViewTest, AnUprightPartWhoseSizeHoldsIsDrawnFromACopyAtThatSizeOnWholePixels) {
  QImage ramp(16, 16, QImage::Format_ARGB32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ramp.setPixel(x, y, qRgb(16 * x, 255 - 16 * y, 128));
  ASSERT_TRUE(ramp.save(assets_.path() + "/Anim/parts/ramp.png"));
  WriteDocument("Anim/tile_SkeletonData.json", kTile);
  Node* n = engine_->CreateNode("Tile", canvas_);
  n->setAnchoredPosition({0.7f, 0.3f});  // 0.35 and 0.15 pixels off the grid
  auto* tile = n->AddComponent<SkeletonGraphic>();
  tile->setSkeletonDataAsset("Anim/tile_SkeletonData");
  ASSERT_TRUE(tile->IsValid());

  // The first frame filters it where it lies.
  Frames(1);
  const QRect filtered = Inked(Grab());
  // Once its size held, its corner is on a whole pixel and every pixel is the picture scaled to
  // 50 pixels, as smooth scaling makes it.
  const int uploads = view_->uploadsMade();
  Frames(1);
  QImage img = Grab();
  ASSERT_EQ(Inked(img).size(), QSize(50, 50));
  EXPECT_EQ(view_->uploadsMade(), uploads + 1);
  const QPoint corner = Inked(img).topLeft();
  EXPECT_LE((QPointF(corner) - filtered.topLeft()).manhattanLength(), 2);
  const QImage want = ramp.scaled(50, 50, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  int off = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) {
      const QRgb a = img.pixel(corner + QPoint(x, y)), b = want.pixel(x, y);
      off = std::max({off, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    }
  EXPECT_LE(off, 1);  // premultiplied on the way

  // While it grows it is filtered from the picture itself: no copy is made for a passing size.
  tile->animationState()->SetAnimation(0, "grow", false);
  for (int i = 0; i < 6; ++i) {
    Frames(1, 0.1f);
    Grab();
  }
  EXPECT_EQ(view_->uploadsMade(), uploads + 1);
  Frames(6, 0.1f);  // grown: 75 pixels
  Grab();
  Frames(1);
  img = Grab();
  EXPECT_EQ(Inked(img).size(), QSize(75, 75));
  EXPECT_EQ(view_->uploadsMade(), uploads + 2);

  // Turned, it is filtered again, in place.
  tile->animationState()->SetAnimation(0, "spin", false);
  Frames(1, 0.5f);
  Grab();
  Frames(1, 0);
  img = Grab();
  const QRect turned = Inked(img);
  EXPECT_GT(turned.width(), 65);  // the 50-pixel square at 45 degrees spans 71
  EXPECT_LE((QPointF(turned.center()) - QPointF(Inked(Grab()).center())).manhattanLength(), 1);
}

}  // namespace
}  // namespace engine::test

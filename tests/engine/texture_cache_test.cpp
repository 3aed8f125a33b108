// What the view keeps uploaded: one upload per picture, renewed in place when the picture's
// pixels change, and no more bytes than the cache limit beyond what one frame draws.
#include <QImage>

#include "engine/core/resources.h"
#include "engine/render/scene_mirror.h"
#include "engine/ui/graphic.h"
#include "view_fixture.h"

namespace engine::test {
namespace {

class TextureCacheTest : public ViewTest {
 protected:
  void TearDown() override {
    SceneMirror::setCacheLimit(SceneMirror::kDefaultCacheLimit);
    ViewTest::TearDown();
  }
  // A node showing `texture` over the centre of the screen, a 64-pixel square at its pixels'
  // size, so that no copy at another size is made.
  RawImage* Show(const std::shared_ptr<Texture>& texture) {
    Node* canvas = engine_->CreateNode("Canvas");
    canvas->AddComponent<Canvas>();
    Node* n = engine_->CreateNode("Picture", canvas);
    n->setSizeDelta({128, 128});
    auto* raw = n->AddComponent<RawImage>();
    raw->setTexture(texture);
    return raw;
  }
  QColor Centre() {
    Frames(1);
    return Grab().pixelColor(At(0, 0).toPoint());
  }
};

TEST_F(TextureCacheTest, APictureWhosePixelsChangeIsDrawnAnewFromItsOneUpload) {
  auto texture = std::make_shared<Texture>(QImage());
  auto paint = [&](QColor c) {
    QImage& img = texture->Overwrite({64, 64}, QImage::Format_ARGB32_Premultiplied);
    img.fill(c);
  };
  paint(Qt::red);
  Show(texture);
  EXPECT_EQ(Centre(), QColor(Qt::red));
  const int uploads = view_->uploadsMade();
  const qint64 bytes = view_->textureCacheBytes();
  const quint64 id = texture->id();
  for (QColor c : {QColor(Qt::blue), QColor(Qt::green), QColor(Qt::yellow)}) {
    paint(c);
    EXPECT_EQ(Centre(), c);
  }
  EXPECT_EQ(texture->id(), id);
  EXPECT_EQ(view_->uploadsMade(), uploads + 3);
  EXPECT_EQ(view_->textureCacheBytes(), bytes) << "the old pixels are not kept beside the new";

  // Replaced pixels of another size are drawn too, over the same rectangle, and they too renew
  // what is uploaded for them instead of adding to it.
  qint64 wideBytes = -1;
  for (QColor c : {QColor(Qt::magenta), QColor(Qt::cyan), QColor(Qt::darkRed), QColor(Qt::darkGreen)}) {
    QImage wide(128, 32, QImage::Format_ARGB32_Premultiplied);
    wide.fill(c);
    texture->Replace(wide);
    EXPECT_EQ(Centre(), c);
    if (wideBytes < 0) wideBytes = view_->textureCacheBytes();
  }
  EXPECT_EQ(view_->textureCacheBytes(), wideBytes);
  EXPECT_LE(wideBytes, 3 * bytes);

  // Nothing changed, nothing uploaded.
  const int settled = view_->uploadsMade();
  Centre();
  EXPECT_EQ(view_->uploadsMade(), settled);
}

TEST_F(TextureCacheTest, PicturesNoLongerDrawnGoOnceTheCacheIsFullAndWhatAFrameDrawsStays) {
  const qint64 each = 64 * 64 * 4;
  SceneMirror::setCacheLimit(3 * each);
  RawImage* shown = Show(nullptr);
  // Eight pictures in turn, each for a frame: the cache never holds more than three.
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    const QColor c = QColor::fromHsv(i * 40, 255, 255).toRgb();
    img.fill(c);
    shown->setTexture(std::make_shared<Texture>(img));
    EXPECT_EQ(Centre(), c);
    EXPECT_LE(view_->textureCacheBytes(), 3 * each);
  }
  // Under a limit too small for one frame, the frame's pictures are drawn all the same.
  SceneMirror::setCacheLimit(0);
  QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::cyan);
  shown->setTexture(std::make_shared<Texture>(img));
  EXPECT_EQ(Centre(), QColor(Qt::cyan));
  EXPECT_EQ(view_->textureCacheBytes(), each);
}

// A picture with no see-through pixel is uploaded and drawn as opaque; one pixel that is not fully
// opaque, wherever it is and in whichever format, keeps the whole picture blended over what lies
// beneath it.
TEST_F(TextureCacheTest, OnlyAPictureWithEveryPixelOpaqueIsDrawnWithoutBlending) {
  QImage redPixels(64, 64, QImage::Format_ARGB32_Premultiplied);
  redPixels.fill(Qt::red);
  Node* backdrop = Show(std::make_shared<Texture>(redPixels))->node();
  backdrop->setSizeDelta({600, 600});
  RawImage* top = Show(nullptr);
  struct Case {
    const char* name;
    QImage::Format format;
    int alpha;  // of the one odd pixel
    QPoint at;  // in the picture
  };
  const Case cases[] = {
      {"all opaque", QImage::Format_ARGB32_Premultiplied, 255, {0, 0}},
      {"last pixel clear", QImage::Format_ARGB32_Premultiplied, 0, {63, 63}},
      {"first pixel half", QImage::Format_ARGB32_Premultiplied, 128, {0, 0}},
      {"straight alpha, inner pixel half", QImage::Format_ARGB32, 128, {40, 20}},
      {"bytes in order, last pixel half", QImage::Format_RGBA8888, 128, {63, 63}},
      {"bytes in order premultiplied, inner pixel clear", QImage::Format_RGBA8888_Premultiplied, 0, {20, 40}},
      {"bytes in order, all opaque", QImage::Format_RGBA8888, 255, {5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage img(64, 64, c.format);
    img.fill(QColor(0, 0, 255));
    img.setPixelColor(c.at, QColor(0, 0, 255, c.alpha));
    top->setTexture(std::make_shared<Texture>(img));
    Frames(1);
    const QImage frame = Grab();
    // The picture covers 64 x 64 window pixels about the centre, one window pixel to each of its.
    const QPoint corner = At(0, 0).toPoint() - QPoint(32, 32);
    const double a = c.alpha / 255.0;
    const QColor odd = frame.pixelColor(corner + c.at);
    EXPECT_NEAR(odd.red(), 255 * (1 - a), 2) << "what lies beneath shows through";
    EXPECT_NEAR(odd.blue(), 255 * a, 2);
    const QPoint other = corner + QPoint((c.at.x() + 32) % 64, (c.at.y() + 32) % 64);
    EXPECT_EQ(frame.pixelColor(other), QColor(0, 0, 255));
  }
}

}  // namespace
}  // namespace engine::test

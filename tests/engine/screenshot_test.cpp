// A scene rendered through the real view shows what its document says.
#include <QImage>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <memory>

#include "engine/core/resources.h"
#include "engine/ui/graphic.h"
#include "view_fixture.h"

namespace engine::test {
namespace {

struct Ink {
  int count = 0;
  QRect box;
};

class ScreenshotTest : public ViewTest {
 protected:
  // Dark pixels (text) inside a canvas-unit rectangle given by its centre and size.
  static Ink InkIn(const QImage& img, float cx, float cy, float w, float h) {
    Ink ink;
    const QPoint a = At(cx - w / 2, cy + h / 2).toPoint(), b = At(cx + w / 2, cy - h / 2).toPoint();
    for (int y = a.y(); y < b.y(); ++y)
      for (int x = a.x(); x < b.x(); ++x)
        if (qGray(img.pixel(x, y)) < 100) {
          ++ink.count;
          ink.box |= QRect(x, y, 1, 1);
        }
    return ink;
  }
};

TEST_F(ScreenshotTest, DrawsChineseTextImagesButtonsAndClipsMaskedScrollViews) {
  QDir().mkpath(assets_.path() + "/Pics");
  QImage blue(32, 32, QImage::Format_ARGB32);
  blue.fill(QColor(0, 0, 255));
  ASSERT_TRUE(blue.save(assets_.path() + "/Pics/blue.png"));
  Open("Shot", R"({ "nodes": [ { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
    { "name": "Bg", "anchorMin": [0, 0], "anchorMax": [1, 1], "components": [ { "type": "Image" } ] },
    { "name": "One", "position": [-600, 300], "size": [300, 300],
      "components": [ { "type": "Text", "text": "一", "fontSize": 240, "alignment": "MiddleCenter", "color": [0, 0, 0, 1] } ] },
    { "name": "Big", "position": [-200, 300], "size": [300, 300],
      "components": [ { "type": "Text", "text": "大", "fontSize": 240, "alignment": "MiddleCenter", "color": [0, 0, 0, 1] } ] },
    { "name": "Pic", "position": [300, 300], "size": [200, 200], "components": [ { "type": "Image", "sprite": "Pics/blue" } ] },
    { "name": "Ok", "position": [700, 300], "size": [200, 100],
      "components": [ { "type": "Image", "color": [0, 0.8, 0, 1] }, { "type": "Button" } ] },
    { "name": "Scroll View", "position": [0, -200], "size": [600, 200],
      "components": [ { "type": "Image", "color": [1, 1, 0, 1] }, { "type": "Mask" },
                      { "type": "ScrollRect", "content": { "ref": "Canvas/Scroll View/Content" } } ],
      "children": [ { "name": "Content", "anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5], "size": [1200, 0],
        "children": [ { "name": "Wide", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0, 0.5],
                        "position": [100, 0], "size": [1000, 100],
                        "components": [ { "type": "Image", "color": [1, 0, 0, 1] } ] } ] } ] }
  ] } ] })");

  const QImage img = Grab();
  ASSERT_EQ(img.size(), QSize(kWidth, kHeight));
  auto rgb = [&](float x, float y) { return QColor(img.pixel(At(x, y).toPoint())); };

  // Text: real glyphs, not the boxes of a font without them. "一" is one flat stroke, "大" is
  // as tall as it is wide; two missing-glyph boxes would be alike.
  const Ink one = InkIn(img, -600, 300, 300, 300), big = InkIn(img, -200, 300, 300, 300);
  ASSERT_GT(one.count, 50);
  ASSERT_GT(big.count, 50);
  EXPECT_LT(one.box.height() * 4, one.box.width()) << "一 drawn as " << one.box.width() << "x" << one.box.height();
  EXPECT_GT(big.box.height() * 2, big.box.width());
  EXPECT_NE(one.count, big.count);

  EXPECT_EQ(rgb(300, 300), QColor(0, 0, 255));   // the picture
  EXPECT_EQ(rgb(700, 300), QColor(0, 204, 0));   // the button
  EXPECT_EQ(rgb(0, -200), QColor(255, 0, 0));    // inside the view: the wide item
  EXPECT_EQ(rgb(-250, -200), QColor(255, 255, 0));  // inside the view, left of the item: the view
  EXPECT_EQ(rgb(400, -200), QColor(255, 255, 255)); // right of the view: the item is cut off
  EXPECT_EQ(rgb(0, -350), QColor(255, 255, 255));
}

// A picture drawn larger or smaller than its pixels, straight or turned, is filtered: a black
// and white picture shows greys between them, never only its own two colours.
TEST_F(ScreenshotTest, ScaledPicturesAreDrawnSmoothly) {
  QImage stripes(8, 8, QImage::Format_ARGB32_Premultiplied);
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  const auto picture = std::make_shared<Texture>(stripes);
  struct Case {
    const char* name;
    Vec2 size;
    float rotation;
    bool raw;
  } cases[] = {
      {"enlarged", {600, 600}, 0, false},
      {"enlarged raw", {600, 600}, 0, true},
      {"shrunk", {11, 11}, 0, false},
      {"turned", {600, 600}, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* canvas = engine_->CreateNode("Canvas");
    canvas->AddComponent<Canvas>();
    Node* n = engine_->CreateNode("Picture", canvas);
    n->setSizeDelta(c.size);
    n->setLocalRotation(c.rotation);
    if (c.raw) n->AddComponent<RawImage>()->setTexture(picture);
    else n->AddComponent<Image>()->setTexture(picture);
    Frames(2);
    const QImage img = Grab();
    QSet<int> greys;
    const QPoint centre = At(0, 0).toPoint();
    const int reach = std::max(2, int(c.size.x * 0.5f * 0.3f));
    for (int x = centre.x() - reach; x <= centre.x() + reach; ++x) greys.insert(qGray(img.pixel(x, centre.y())));
    EXPECT_GT(greys.size(), 2) << "only " << greys.size() << " levels: drawn without smoothing";
    engine_->Destroy(canvas);
  }
}

// A picture drawn at another size than its pixels is drawn from a copy made at its size on
// screen, once its scale has held for a frame, and looks as the filtered drawing does; moving it
// makes no new copy, scaling it makes one once the new scale holds.
TEST_F(ScreenshotTest, AScaledPictureIsDrawnFromACopyAtItsSizeOnScreen) {
  QImage ramp(200, 120, QImage::Format_ARGB32_Premultiplied);
  for (int x = 0; x < ramp.width(); ++x)
    for (int y = 0; y < ramp.height(); ++y) ramp.setPixel(x, y, qRgb(x * 255 / 199, 40, 255 - y * 2));
  Node* canvas = engine_->CreateNode("Canvas");
  canvas->AddComponent<Canvas>();
  Node* n = engine_->CreateNode("Picture", canvas);
  n->setSizeDelta({150, 90});  // 75 x 45 pixels on screen
  n->setAnchoredPosition({33.3f, 17.7f});
  n->AddComponent<Image>()->setTexture(std::make_shared<Texture>(ramp));
  // Where the picture is and what it shows, away from its edges.
  auto look = [&](const QImage& img, QRect& box) {
    box = {};
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qGreen(img.pixel(x, y)) < 100) box |= QRect(x, y, 1, 1);
    return img.copy(box.adjusted(2, 2, -2, -2));
  };
  Frames(1);
  QRect filteredBox, copiedBox;
  const QImage filtered = look(Grab(), filteredBox);
  const int uploads = view_->uploadsMade();
  Frames(1);
  const QImage copied = look(Grab(), copiedBox);
  EXPECT_EQ(view_->uploadsMade(), uploads + 1) << "the copy";
  EXPECT_EQ(copiedBox.size(), QSize(75, 45));
  EXPECT_LE(std::abs(copiedBox.x() - filteredBox.x()), 1);
  EXPECT_LE(std::abs(copiedBox.y() - filteredBox.y()), 1);
  ASSERT_EQ(copied.size(), filtered.size());
  int worst = 0;
  for (int y = 0; y < copied.height(); ++y)
    for (int x = 0; x < copied.width(); ++x) {
      const QRgb a = copied.pixel(x, y), b = filtered.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qBlue(a) - qBlue(b))});
    }
  EXPECT_LE(worst, 12);

  for (int i = 0; i < 10; ++i) {
    n->setAnchoredPosition({33.3f + i * 7.3f, 17.7f - i * 3.1f});
    Frames(1);
    Grab();
  }
  EXPECT_EQ(view_->uploadsMade(), uploads + 1) << "moving makes no copy";
  n->setLocalScale({1.5f, 1.5f, 1});
  Frames(1);
  Grab();
  EXPECT_EQ(view_->uploadsMade(), uploads + 1) << "a scale that changes is filtered";
  Frames(1);
  QRect scaledBox;
  look(Grab(), scaledBox);
  EXPECT_EQ(view_->uploadsMade(), uploads + 2) << "once it holds, a copy at the new size";
  EXPECT_EQ(scaledBox.size(), QSize(113, 68));
}

TEST_F(ScreenshotTest, APicturesTransparentBorderIsLeftOutWithoutChangingAPixel) {
  // A picture mostly border: a ring and a dot off centre, with a soft edge.
  QImage picture(240, 160, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  {
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(230, 60, 90), 9));
    p.drawEllipse(QRectF(120, 30, 80, 70));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 120, 230, 160));
    p.drawEllipse(QRectF(150, 55, 22, 22));
  }
  const QRect content = Texture::MeasureContent(picture);
  // The ring's pen reaches 4.5 px past its ellipse, and 2 px of margin come on top.
  EXPECT_TRUE(QRect(111, 21, 98, 88).contains(content));
  EXPECT_TRUE(content.contains(QRect(116, 26, 88, 78)));
  QImage empty(8, 8, QImage::Format_ARGB32_Premultiplied);
  empty.fill(Qt::transparent);
  EXPECT_TRUE(Texture::MeasureContent(empty).isEmpty());
  QImage dot = empty;
  dot.setPixel(0, 7, qRgba(255, 255, 255, 255));
  EXPECT_EQ(Texture::MeasureContent(dot), QRect(0, 5, 3, 3));  // the margin stays inside

  Open("Trim", R"({ "nodes": [ { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
      { "name": "Back", "size": [1920, 1080], "components": [ { "type": "Image", "color": [1, 1, 0.9, 1] } ] },
      { "name": "Plain", "position": [-450, 100], "size": [600, 400], "rotation": 23, "scale": [0.8, 1.3, 1],
        "components": [ { "type": "RawImage" } ] },
      { "name": "Part", "position": [350, -50], "size": [500, 500], "rotation": -40,
        "components": [ { "type": "RawImage", "uvRect": [0.3, 0.1, 0.6, 0.8], "preserveAspect": true } ] },
      { "name": "Half", "position": [0, -380], "size": [480, 320],
        "components": [ { "type": "Image" } ] } ] } ] })");
  auto* half = engine_->scenes().Find("Canvas/Half")->GetComponent<Image>();
  half->setType(Image::Filled);
  half->setFillMethod(Image::Horizontal);
  half->setFillAmount(0.7f);
  const auto whole = std::make_shared<Texture>(picture);
  const auto trimmed = std::make_shared<Texture>(picture, content);
  auto use = [&](const std::shared_ptr<Texture>& t) {
    for (const char* name : {"Canvas/Plain", "Canvas/Part"}) engine_->scenes().Find(name)->GetComponent<RawImage>()->setTexture(t);
    half->setTexture(t);
    Frames(2);
    return Grab();
  };
  const QImage before = use(whole);
  const QImage after = use(trimmed);
  ASSERT_EQ(before.size(), after.size());
  // Where the turned pictures lie on screen. Smooth sampling of a turned picture steps through its
  // source from the drawn quad's corner, so a quad cut smaller rounds a few edge pixels by a few
  // levels; pictures that are not turned come out the same to the pixel.
  QRegion turned;
  for (const char* name : {"Canvas/Plain", "Canvas/Part"}) {
    const Node* n = engine_->scenes().Find(name);
    const Rect r = n->rect();
    QPolygonF quad;
    for (Vec2 corner : {Vec2{r.x, r.y}, Vec2{r.xMax(), r.y}, Vec2{r.xMax(), r.yMax()}, Vec2{r.x, r.yMax()}}) {
      const Vec2 w = n->TransformPoint(corner);
      quad << QPointF(w.x, kHeight - w.y);
    }
    turned += quad.boundingRect().toAlignedRect();
  }
  int differing = 0, worst = 0, differingTurned = 0, worstTurned = 0;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x) {
      const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
      const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
      if (turned.contains(QPoint(x, y))) {
        worstTurned = std::max(worstTurned, d);
        differingTurned += d > 2;
      } else {
        worst = std::max(worst, d);
        differing += d > 2;
      }
    }
  EXPECT_EQ(differing, 0) << "worst difference " << worst;
  EXPECT_LE(worstTurned, 16);
  EXPECT_LE(differingTurned, 100);
  // The drawing did put the picture on screen.
  EXPECT_NE(before.pixel(At(-450, 100).toPoint()), before.pixel(At(-900, 500).toPoint()));
}

}  // namespace
}  // namespace engine::test

// A scene rendered through the real view shows what its document says.
#include <QImage>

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

}  // namespace
}  // namespace engine::test

// A view that draws its scenes itself, in tiles, shows every frame exactly as Qt's own software
// renderer shows the same scenes, and draws again only the tiles where something changed.
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <vector>

#include "engine/render/raster_frame.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "view_fixture.h"

namespace engine::test {
namespace {

class RasterFrameTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    // A view of the overlay display laid over the first, as the app has it.
    overlay_ = new SceneView(window_->contentItem());
    overlay_->setDisplay(1);
    overlay_->setSize(QSizeF(kWidth, kHeight));
  }

  // The same scenes drawn by Qt's renderer, in a new window: Qt's software renderer keeps a
  // clipped node's old place after its clip moved, so a window of its own that lived through the
  // same changes is no yardstick.
  QImage QtFrame() {
    QQuickWindow window;
    window.resize(kWidth, kHeight);
    std::vector<SceneView*> views;
    for (int display : {0, 1}) {
      views.push_back(new SceneView(window.contentItem()));
      views.back()->setDisplay(display);
      views.back()->setSize(QSizeF(kWidth, kHeight));
      views.back()->setDrawsInTiles(false);
    }
    window.show();
    window.grabWindow();
    // The second frame draws pictures whose size held from their copies at that size.
    for (SceneView* v : views) v->update();
    return window.grabWindow();
  }

  static void SavePicture(const QString& path, const std::function<void(QPainter&)>& draw, QSize size) {
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    ASSERT_TRUE(img.save(path));
  }

  // How many pixels of the tiled frame differ from Qt's frame by more than 1 in a channel.
  int Differences(QPoint* first) {
    const QImage tiled = Grab().convertToFormat(QImage::Format_RGB32);
    const QImage qt = QtFrame().convertToFormat(QImage::Format_RGB32);
    if (tiled.size() != qt.size()) return -1;
    int count = 0;
    for (int y = 0; y < tiled.height(); ++y)
      for (int x = 0; x < tiled.width(); ++x) {
        const QRgb a = tiled.pixel(x, y), b = qt.pixel(x, y);
        if (std::abs(qRed(a) - qRed(b)) > 1 || std::abs(qGreen(a) - qGreen(b)) > 1 ||
            std::abs(qBlue(a) - qBlue(b)) > 1) {
          if (!count++) *first = QPoint(x, y);
          box_ |= QRect(x, y, 1, 1);
        }
      }
    return count;
  }

  SceneView* overlay_ = nullptr;
  QRect box_;
};

TEST_F(RasterFrameTest, EveryFrameIsQtsOwnAndOnlyTilesWhereSomethingChangedAreDrawnAgain) {
  const QString pics = assets_.path() + "/Pics";
  QDir().mkpath(pics);
  SavePicture(pics + "/sky.png", [](QPainter& p) {
    QLinearGradient g(0, 0, 0, 54);
    g.setColorAt(0, QColor(120, 200, 255));
    g.setColorAt(1, QColor(230, 250, 255));
    p.fillRect(0, 0, 96, 54, g);
  }, {96, 54});
  // A hill: a wavy crest over opaque ground, so that it hides what lies beneath most of it; two
  // side by side hide the sky across the view's width, neither alone.
  SavePicture(pics + "/hill.png", [](QPainter& p) {
    QPainterPath crest;
    crest.moveTo(0, 60);
    crest.cubicTo(150, 0, 350, 120, 600, 40);
    crest.lineTo(600, 300);
    crest.lineTo(0, 300);
    crest.closeSubpath();
    p.fillPath(crest, QColor(90, 180, 60));
  }, {600, 300});
  SavePicture(pics + "/ball.png", [](QPainter& p) {
    p.setBrush(QColor(250, 120, 40, 230));
    p.setPen(Qt::NoPen);
    p.drawEllipse(4, 4, 92, 92);
  }, {100, 100});
  Open("Map", R"({ "nodes": [
    { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
      { "name": "Sky", "anchorMin": [0, 0], "anchorMax": [1, 1], "components": [ { "type": "Image", "sprite": "Pics/sky" } ] },
      { "name": "Content", "size": [1800, 1000], "children": [
        { "name": "Hill", "position": [-500, -350], "size": [1000, 500], "components": [ { "type": "Image", "sprite": "Pics/hill" } ] },
        { "name": "Next hill", "position": [500, -350], "size": [1000, 500], "components": [ { "type": "Image", "sprite": "Pics/hill" } ] },
        { "name": "Ball", "position": [-500, 200], "size": [200, 200], "components": [ { "type": "Image", "sprite": "Pics/ball" } ] },
        { "name": "Turned", "position": [300, 150], "size": [240, 240], "rotation": 30,
          "components": [ { "type": "Image", "sprite": "Pics/ball" } ] },
        { "name": "Faded", "position": [0, 0], "size": [300, 120],
          "components": [ { "type": "Image", "color": [0.2, 0.3, 0.9, 1] }, { "type": "CanvasGroup", "alpha": 0.5 } ] },
        { "name": "Window", "position": [600, -250], "size": [300, 200],
          "components": [ { "type": "Image", "color": [1, 1, 0.6, 1] }, { "type": "Mask" } ],
          "children": [ { "name": "Peek", "position": [120, 60], "size": [240, 240],
                          "components": [ { "type": "Image", "sprite": "Pics/ball" } ] } ] }
      ] } ] },
    { "name": "Over", "components": [ { "type": "Canvas", "targetDisplay": 1, "sortingOrder": 5 } ], "children": [
      { "name": "Toast", "position": [0, -400], "size": [500, 100], "components": [ { "type": "Image", "color": [0, 0, 0, 0.6] } ] } ] }
  ] })");

  auto find = [&](const char* path) {
    Node* n = engine_->scenes().Find(QString::fromLatin1(path));
    EXPECT_NE(n, nullptr) << path;
    return n;
  };
  Node* content = find("Canvas/Content");
  Node* ball = find("Canvas/Content/Ball");
  Node* turned = find("Canvas/Content/Turned");
  Node* peek = find("Canvas/Content/Window/Peek");
  Node* toast = find("Over/Toast");
  ASSERT_TRUE(content && ball && turned && peek && toast);

  struct Step {
    const char* name;
    std::function<void()> change;
    int mostTiles;  // of the tiled view of display 0; -1: any number
  };
  // At this size the view's tiles are its rows.
  const int columns = (kWidth + RasterFrame::kTileWidth - 1) / RasterFrame::kTileWidth;
  const int all = columns * ((kHeight + RasterFrame::kTileHeight - 1) / RasterFrame::kTileHeight);
  const Step steps[] = {
      {"pictures drawn from copies at their size once it holds", [] {}, -1},
      {"nothing changes", [] {}, 0},
      {"one ball moves a little", [&] { ball->setAnchoredPosition({-480, 210}); }, 2 * columns},
      {"the ball goes behind the hill", [&] { ball->SetAsFirstSibling(); }, all},
      {"the content scrolls by a fraction of a pixel", [&] { content->setAnchoredPosition({-37.4f, 0}); }, -1},
      {"it scrolls on", [&] { content->setAnchoredPosition({-81.9f, 3}); }, -1},
      {"a turned ball turns on", [&] { turned->setLocalRotation(47); }, 3 * columns},
      {"the peeking ball slides inside its window", [&] { peek->setAnchoredPosition({20, -30}); }, 2 * columns},
      {"the ball is hidden", [&] { ball->SetActive(false); }, 2 * columns},
      {"it comes back", [&] { ball->SetActive(true); }, 2 * columns},
      {"the overlay's toast moves over the map", [&] { toast->setAnchoredPosition({200, -100}); }, 0},
      {"a ball passes under the toast", [&] { ball->setAnchoredPosition({150, -90}); }, 4 * columns},
      {"the toast goes", [&] { toast->SetActive(false); }, 0},
  };
  Grab();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    Frames(1);
    const int tiles = view_->tilesMarked();
    QPoint at;
    box_ = QRect();
    EXPECT_EQ(Differences(&at), 0) << "first at " << at.x() << "," << at.y() << " box " << box_.x() << "," << box_.y() << " " << box_.width() << "x" << box_.height();
    if (step.mostTiles >= 0) {
      EXPECT_LE(view_->tilesMarked() - tiles, step.mostTiles);
    }
  }
  EXPECT_GE(all, 6);
}

}  // namespace
}  // namespace engine::test

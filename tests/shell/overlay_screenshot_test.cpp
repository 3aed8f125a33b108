// The overlays drawn over a scene by the real renderer: the toast's and the dialog's texts are on
// the picture where the overlay prefab puts them.
#include <QQuickWindow>

#include "engine/render/scene_view.h"
#include "tests/shell/shell_fixture.h"

namespace com::vantrel::pelmora::test {
namespace {

constexpr int kWidth = 960, kHeight = 540;  // half the reference size: 0.5 px per canvas unit

QPoint Px(float x, float y) { return {int(kWidth / 2 + x * 0.5f), int(kHeight / 2 - y * 0.5f)}; }

struct Ink {
  int count = 0;
  QRect box;
};
// Pixels inside a canvas-unit rectangle (centre and size) that `isInk` accepts.
template <class F>
Ink InkIn(const QImage& img, float cx, float cy, float w, float h, F isInk) {
  Ink ink;
  const QPoint a = Px(cx - w / 2, cy + h / 2), b = Px(cx + w / 2, cy - h / 2);
  for (int y = a.y(); y < b.y(); ++y)
    for (int x = a.x(); x < b.x(); ++x)
      if (isInk(QColor(img.pixel(x, y)))) {
        ++ink.count;
        ink.box |= QRect(x, y, 1, 1);
      }
  return ink;
}

class OverlayScreenshotTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    window_ = std::make_unique<QQuickWindow>();
    window_->resize(kWidth, kHeight);
    view_ = new engine::SceneView(window_->contentItem());
    view_->setSize(QSizeF(kWidth, kHeight));
    window_->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    window_.reset();
    ShellTest::TearDown();
  }
  QImage Shot() {
    Frames(1);
    QImage img = view_->GrabFrame().convertToFormat(QImage::Format_RGB32);
    return img.scaled(kWidth, kHeight);
  }

  std::unique_ptr<QQuickWindow> window_;
  engine::SceneView* view_ = nullptr;
};

TEST_F(OverlayScreenshotTest, ToastAndConfirmDialogAreDrawnOverTheScene) {
  WriteScene("Home", R"({"nodes": [{"name": "Canvas", "components": [{"type": "Canvas"},
    {"type": "Image", "color": "#9CD3F0FF"}]}]})");
  ASSERT_EQ(engine_->scenes().LoadScene("Home"), "");
  Frames(1);
  ASSERT_TRUE(Boot());

  auto bright = [](const QColor& c) { return c.lightness() > 200; };
  auto dark = [](const QColor& c) { return c.lightness() < 110; };
  // The toast sits 200 units above the bottom edge (y = -340), 60 high; the message fills the
  // dialog's upper part (centre y = 60).
  const QImage before = Shot();
  EXPECT_EQ(InkIn(before, 0, 60, 760, 260, dark).count, 0);

  Public::ShowToast(QString::fromUtf8("网络连接失败"));
  Public::ShowWindow("", QString::fromUtf8("确定要退出吗？"), {});
  Seconds(0.4f);
  const QImage img = Shot();
  if (qEnvironmentVariableIsSet("PELMORA_SHOT")) img.save(qEnvironmentVariable("PELMORA_SHOT"));
  // The toast's text is drawn at 200/255 over its box at 200/255.
  const Ink toastText = InkIn(img, 0, -340, 380, 60, [](const QColor& c) { return c.lightness() > 150; });
  const Ink toastBox = InkIn(img, 0, -340, 380, 60, dark);
  EXPECT_GT(toastText.count, 60);   // light glyphs
  EXPECT_GT(toastBox.count, 1000);  // on the dark box
  // Six glyphs of 30 units at 0.5 px a unit, centred in the 380-unit box.
  EXPECT_GE(toastText.box.width(), 70);
  EXPECT_LE(toastText.box.width(), 95);
  EXPECT_NEAR(toastText.box.center().x(), kWidth / 2, 4);
  const Ink message = InkIn(img, 0, 60, 760, 260, dark);
  EXPECT_GT(message.count, 150);
  EXPECT_GE(message.box.width(), 7 * 40 * 0.5 * 0.8);  // seven glyphs of 40 units
  // The dim layer darkens the scene around the dialog.
  EXPECT_LT(QColor(img.pixel(Px(-800, 400))).lightness(), QColor(before.pixel(Px(-800, 400))).lightness() - 60);
  // The dialog's buttons carry their labels.
  EXPECT_GT(InkIn(img, 190, -205, 300, 110, bright).count, 40);
}

TEST_F(OverlayScreenshotTest, ALongToastKeepsItsLinesInsideItsBox) {
  WriteScene("Home", R"({"nodes": [{"name": "Canvas", "components": [{"type": "Canvas"},
    {"type": "Image", "color": "#9CD3F0FF"}]}]})");
  ASSERT_EQ(engine_->scenes().LoadScene("Home"), "");
  Frames(1);
  ASSERT_TRUE(Boot());
  Public::ShowToast(QString::fromUtf8("网络还没有连接哦~ 请在设置里打开网络"));
  Seconds(0.4f);
  const QImage img = Shot();
  if (qEnvironmentVariableIsSet("PELMORA_SHOT")) img.save(qEnvironmentVariable("PELMORA_SHOT"));
  // The box: dark pixels in a band across the screen around the toast's place.
  const Ink box = InkIn(img, 0, -340, 1900, 300, [](const QColor& c) { return c.lightness() < 110; });
  ASSERT_GT(box.count, 1000);
  EXPECT_NEAR(box.box.width(), 380 * 0.5, 3) << "the width keeps its rule";
  EXPECT_GT(box.box.height(), 60 * 0.5 + 10) << "taller than one line";
  // Glyphs (light, on the dark box) appear only inside it; the sky around is mid-light blue.
  const Ink glyphs = InkIn(img, 0, -340, 1900, 300, [](const QColor& c) { return c.lightness() > 150 && c.saturation() < 60; });
  EXPECT_GT(glyphs.count, 100);
  EXPECT_TRUE(box.box.contains(glyphs.box)) << "glyphs from " << glyphs.box.left() << " to " << glyphs.box.right()
                                            << ", box from " << box.box.left() << " to " << box.box.right();
}

}  // namespace
}  // namespace com::vantrel::pelmora::test

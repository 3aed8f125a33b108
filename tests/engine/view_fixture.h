#pragma once
// An engine with a real window and SceneView, rendered by the software scene graph, and helpers
// that send the window the mouse events a user would cause.
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>

#include "engine/render/scene_view.h"
#include "engine/ui/canvas.h"
#include "engine/ui/engine_components.h"
#include "engine_fixture.h"

namespace engine::test {

class ViewTest : public EngineTest {
 protected:
  static constexpr int kWidth = 960, kHeight = 540;  // half the reference size: 0.5 px per unit

  void SetUp() override {
    EngineTest::SetUp();
    RegisterEngineComponents();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    window_ = std::make_unique<QQuickWindow>();
    window_->resize(kWidth, kHeight);
    view_ = new SceneView(window_->contentItem());
    view_->setSize(QSizeF(kWidth, kHeight));
    window_->show();
    view_->forceActiveFocus();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    window_.reset();
    EngineTest::TearDown();
  }

  // Loads a scene document and lets it settle.
  void Open(const QString& name, const QByteArray& json) {
    WriteScene(name, json);
    ASSERT_EQ(engine_->scenes().LoadScene(name), QString());
    Frames(2);
  }

  // Canvas units (origin at the centre, y up) to window pixels.
  static QPointF At(float x, float y) { return {kWidth / 2.0 + x * 0.5, kHeight / 2.0 - y * 0.5}; }

  void Mouse(QEvent::Type type, QPointF p) {
    if (type == QEvent::MouseButtonPress) pressed_ = true;
    if (type == QEvent::MouseButtonRelease) pressed_ = false;
    const Qt::MouseButtons held = pressed_ ? Qt::LeftButton : Qt::NoButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, p, p, window_->mapToGlobal(p), button, held, Qt::NoModifier);
    QGuiApplication::sendEvent(window_.get(), &e);
  }
  void Press(float x, float y) { Mouse(QEvent::MouseButtonPress, At(x, y)); }
  void Move(float x, float y) { Mouse(QEvent::MouseMove, At(x, y)); }
  void Release(float x, float y) { Mouse(QEvent::MouseButtonRelease, At(x, y)); }

  QImage Grab() { return view_->GrabFrame(); }

  std::unique_ptr<QQuickWindow> window_;
  SceneView* view_ = nullptr;
  bool pressed_ = false;
};

}  // namespace engine::test

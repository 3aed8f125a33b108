#pragma once
// Turns one view's pointer, touch, wheel and key events into engine input: positions become
// screen coordinates (y up) and go to the event system for the view's display, and the keys the
// scenes react to go to the engine's input.
#include <QSet>

class QHoverEvent;
class QKeyEvent;
class QMouseEvent;
class QTouchEvent;
class QWheelEvent;

namespace engine {

class Input;
class SceneView;

class ViewInput {
 public:
  explicit ViewInput(const SceneView& view) : view_(view) {}

  // False when the press hits none of the view's widgets and the view lets such presses pass.
  bool MousePress(QMouseEvent* e);
  void MouseMove(QMouseEvent* e);
  void MouseRelease(QMouseEvent* e);
  void MouseUngrab();
  void HoverMove(QHoverEvent* e);
  // False when a first touch hits nothing and the view lets such presses pass.
  bool Touch(QTouchEvent* e);
  void TouchUngrab();
  void Wheel(QWheelEvent* e);
  // False for a key the scenes do not take.
  bool KeyPress(Input& input, QKeyEvent* e);
  bool KeyRelease(Input& input, QKeyEvent* e);

 private:
  const SceneView& view_;
  bool mousePressed_ = false;
  QSet<int> touches_;  // the ids of the fingers that are down
};

}  // namespace engine

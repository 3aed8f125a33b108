/*
 * Translates Qt events into calls on the current event system and the engine's input. Positions
 * are converted through the view and sent with its display number, so that canvases of other
 * displays are not hit. The mouse flag and the set of touch ids remember what is down, so that a
 * lost grab can be turned into cancels. The boolean results tell the view whether to accept the
 * event or let it travel on.
 */
#include "engine/render/view_input.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QWheelEvent>
#include <optional>

#include "engine/core/input.h"
#include "engine/render/scene_view.h"
#include "engine/ui/event_system.h"

namespace engine {

namespace {

// An empty result makes the key methods return false, and the view then gives the event to its
// base class.
std::optional<Key> EngineKey(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Escape: return Key::Escape;
    case Qt::Key_Back: return Key::Back;
    case Qt::Key_Return:
    case Qt::Key_Enter: return Key::Return;
    case Qt::Key_Space: return Key::Space;
    default: return std::nullopt;
  }
}

}  // namespace

// Pointer 0 is the mouse. A press that is passed on leaves mousePressed_ unset, so a later ungrab
// cancels nothing.
bool ViewInput::MousePress(QMouseEvent* e) {
  EventSystem* es = EventSystem::current();
  const Vec2 at = view_.ToScreen(e->position());
  if (view_.passesEmptyPresses() && (!es || !es->Raycast(at, view_.display()))) return false;
  if (es) es->PointerDown(0, at, view_.display());
  mousePressed_ = true;
  return true;
}

void ViewInput::MouseMove(QMouseEvent* e) {
  if (EventSystem* es = EventSystem::current()) es->PointerMove(0, view_.ToScreen(e->position()), view_.display());
}

void ViewInput::MouseRelease(QMouseEvent* e) {
  if (EventSystem* es = EventSystem::current()) es->PointerUp(0, view_.ToScreen(e->position()), view_.display());
  mousePressed_ = false;
}

// After a normal release the flag is already clear, so an ungrab that follows it does not cancel
// the finished press.
void ViewInput::MouseUngrab() {
  if (!mousePressed_) return;
  mousePressed_ = false;
  if (EventSystem* es = EventSystem::current()) es->PointerCancel(0, view_.display());
}

void ViewInput::HoverMove(QHoverEvent* e) {
  if (EventSystem* es = EventSystem::current()) es->PointerMove(0, view_.ToScreen(e->position()), view_.display());
}

bool ViewInput::Touch(QTouchEvent* e) {
  EventSystem* es = EventSystem::current();
  if (!es) return true;
  const int display = view_.display();
  // Only the start of a touch sequence is tested, and one finger on a widget is enough to claim
  // it; fingers added later are delivered without this test.
  if (view_.passesEmptyPresses() && e->type() == QEvent::TouchBegin) {
    bool hits = false;
    for (const QEventPoint& p : e->points()) hits = hits || es->Raycast(view_.ToScreen(p.position()), display);
    if (!hits) return false;
  }
  for (const QEventPoint& p : e->points()) {
    // Shifted by one so that a finger with id 0 becomes pointer 1 and cannot be confused with the
    // mouse.
    const int id = p.id() + 1;
    const Vec2 at = view_.ToScreen(p.position());
    switch (p.state()) {
      case QEventPoint::Pressed:
        touches_.insert(id);
        es->PointerDown(id, at, display);
        break;
      case QEventPoint::Updated: es->PointerMove(id, at, display); break;
      case QEventPoint::Released:
        touches_.remove(id);
        es->PointerUp(id, at, display);
        break;
      default: break;
    }
  }
  return true;
}

void ViewInput::TouchUngrab() {
  // Touch ids keep growing on some systems, so cancel the fingers that are down, whatever their ids.
  const QSet<int> down = std::exchange(touches_, {});
  if (EventSystem* es = EventSystem::current())
    for (int id : down) es->PointerCancel(id, view_.display());
}

void ViewInput::Wheel(QWheelEvent* e) {
  if (EventSystem* es = EventSystem::current()) {
    // Pixel deltas win when the device sends them. Otherwise the angle, in eighths of a degree,
    // counts two units per degree: a common wheel notch of 120 gives 15 degrees and scrolls by 30.
    const QPoint d = e->pixelDelta().isNull() ? e->angleDelta() / 8 * 2 : e->pixelDelta();
    es->Scroll(view_.ToScreen(e->position()), {float(d.x()), float(d.y())}, view_.display());
  }
}

bool ViewInput::KeyPress(Input& input, QKeyEvent* e) {
  const std::optional<Key> key = EngineKey(e->key());
  if (!key) return false;
  input.KeyPressed(*key, e->isAutoRepeat());
  return true;
}

bool ViewInput::KeyRelease(Input& input, QKeyEvent* e) {
  // Auto-repeat also produces releases; dropping them lets a held key be released once, when it
  // really goes up.
  if (e->isAutoRepeat()) return true;
  const std::optional<Key> key = EngineKey(e->key());
  if (!key) return false;
  input.KeyReleased(*key);
  return true;
}

}  // namespace engine

/*
 * Turns queued pointer input into calls on handler components. The public input methods only
 * append to a queue; Process takes each entry, finds that pointer's own record and, for all but a
 * cancel, raycasts at the new position. HandleDown, HandleMove and HandleUp then keep press and
 * drag state in that record and deliver through the ExecuteEvents templates. The selected node is
 * shared by all pointers.
 */
#include "engine/ui/event_system.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"

namespace engine {

using namespace ExecuteEvents;

// A cached system whose parent is not the running engine is replaced. The new one is the engine's
// child, so Qt deletes it with the engine and the QPointer then reads null.
EventSystem* EventSystem::current() {
  Engine* e = Engine::Instance();
  if (!e) return nullptr;
  if (!current_ || current_->parent() != e) current_ = new EventSystem(e);
  return current_;
}

EventSystem::EventSystem(Engine* engine) : QObject(engine) {
  engine->AddPhaseHook(Phase::Input, [this] { Process(); });
  // Layout and canvas sizes settle after the frame's updates and tweens, before drawing.
  engine->AddPhaseHook(Phase::Render, [] { LayoutRebuilder::RebuildAll(); });
}

// Records are keyed by id and display together, so the mouse has its own hover and press state in
// each view. The unique_ptr keeps a returned reference valid when the vector grows.
PointerEventData& EventSystem::Data(int id, int display) {
  for (auto& p : pointers_)
    if (p->pointerId == id && p->display == display) return *p;
  pointers_.push_back(std::make_unique<PointerEventData>());
  pointers_.back()->pointerId = id;
  pointers_.back()->display = display;
  return *pointers_.back();
}

void EventSystem::PointerDown(int id, Vec2 p, int display) { queue_.push_back({Queued::Down, id, p, {}, display}); }
void EventSystem::PointerMove(int id, Vec2 p, int display) { queue_.push_back({Queued::Move, id, p, {}, display}); }
void EventSystem::PointerUp(int id, Vec2 p, int display) { queue_.push_back({Queued::Up, id, p, {}, display}); }
void EventSystem::PointerCancel(int id, int display) { queue_.push_back({Queued::Cancel, id, {}, {}, display}); }
void EventSystem::Scroll(Vec2 p, Vec2 delta, int display) { queue_.push_back({Queued::Wheel, 0, p, delta, display}); }

void EventSystem::Process() {
  // The batch is moved out first, so input that a handler queues during delivery waits for the
  // next call.
  std::vector<Queued> q = std::move(queue_);
  queue_.clear();
  for (const Queued& e : q) {
    PointerEventData& d = Data(e.id, e.display);
    if (e.kind == Queued::Cancel) {
      // The view lost the pointer (a grab taken away, a gesture of the system): the press ends
      // and a drag ends, but nothing was released over anything, so nothing is clicked.
      if (d.pressed) HandleUp(d, false);
      Forget(d);
      continue;
    }
    // Must come before position is overwritten: going from (10,10) to (13,14) gives a delta of
    // (3,4).
    d.delta = e.position - d.position;
    d.position = e.position;
    d.pointerCurrentRaycast = Raycast(e.position, e.display);
    switch (e.kind) {
      case Queued::Down:
        // A second down without an up first ends the old press. The raycast is already the new
        // one, so the old press clicks only if this point is over the same handler.
        if (d.pressed) HandleUp(d);
        HandleDown(d);
        break;
      case Queued::Move:
        if (d.pointerId == 0 && !d.pressed) EnterExit(d, d.pointerCurrentRaycast);
        else if (d.pressed) HandleMove(d);
        break;
      case Queued::Up:
        if (d.pressed) HandleUp(d);
        Forget(d);
        break;
      case Queued::Wheel:
        d.scrollDelta = e.delta;
        ExecuteHierarchy<IScrollHandler>(d.pointerCurrentRaycast, [&d](IScrollHandler* h) { h->OnScroll(d); });
        d.scrollDelta = {};
        break;
      case Queued::Cancel:
        break;
    }
  }
}

void EventSystem::Forget(const PointerEventData& d) {
  // A finger that has lifted is gone; the mouse stays and keeps hovering.
  if (d.pointerId == 0) return;
  // Destroys the record d refers to, so a caller must not use d afterwards. The address is
  // compared because an id may occur once per display.
  std::erase_if(pointers_, [&d](const std::unique_ptr<PointerEventData>& p) { return p.get() == &d; });
}

void EventSystem::HandleDown(PointerEventData& d) {
  Node* hit = d.pointerCurrentRaycast;
  d.pressed = true;
  d.eligibleForClick = true;
  d.delta = {};
  d.dragging = false;
  // Set before the handlers run: one that clears it lets the next move start the drag, however
  // short.
  d.useDragThreshold = true;
  d.pressPosition = d.position;
  EnterExit(d, hit);

  Node* pressed = ExecuteHierarchy<IPointerDownHandler>(hit, [&d](IPointerDownHandler* h) { h->OnPointerDown(d); });
  // If a child handles down and only its parent handles click, the child becomes the pressed node
  // and the parent gets no click, since HandleUp compares the two.
  if (!pressed) pressed = GetEventHandler<IPointerClickHandler>(hit);
  // Selecting follows the press: a text field being edited lets go when the press lands elsewhere.
  SetSelectedGameObject(pressed);
  d.pointerPress = pressed;
  d.pointerDrag = GetEventHandler<IDragHandler>(hit);
  if (d.pointerDrag)
    Execute<IInitializePotentialDragHandler>(d.pointerDrag, [&d](IInitializePotentialDragHandler* h) { h->OnInitializePotentialDrag(d); });
}

void EventSystem::HandleMove(PointerEventData& d) {
  if (d.pointerEnter != d.pointerCurrentRaycast && d.pointerId == 0) EnterExit(d, d.pointerCurrentRaycast);
  if (!d.pointerDrag) return;
  if (!d.dragging) {
    const Vec2 moved = d.position - d.pressPosition;
    // Measured from the press, not from the last event. With a threshold of 10, a move of (6,7),
    // about 9.2 long, is still a press; (6,8), exactly 10, starts the drag.
    if (d.useDragThreshold && moved.Length() < float(dragThreshold_)) return;
    Execute<IBeginDragHandler>(d.pointerDrag, [&d](IBeginDragHandler* h) { h->OnBeginDrag(d); });
    d.dragging = true;
  }
  // The drag belongs to another node, such as a scroll view around a button. The pressed node gets
  // its up now, and clearing pointerPress keeps HandleUp from sending a second one or a click.
  if (d.pointerPress && d.pointerPress != d.pointerDrag) {
    Execute<IPointerUpHandler>(d.pointerPress, [&d](IPointerUpHandler* h) { h->OnPointerUp(d); });
    d.eligibleForClick = false;
    d.pointerPress = nullptr;
  }
  // Tested again because a handler above may have destroyed the node, which empties the QPointer.
  if (d.pointerDrag) Execute<IDragHandler>(d.pointerDrag, [&d](IDragHandler* h) { h->OnDrag(d); });
}

// Handlers see up, then click, then end of drag. The state is cleared only after these, so they
// can still read it.
void EventSystem::HandleUp(PointerEventData& d, bool released) {
  Node* hit = d.pointerCurrentRaycast;
  if (d.pointerPress) Execute<IPointerUpHandler>(d.pointerPress, [&d](IPointerUpHandler* h) { h->OnPointerUp(d); });
  Node* clickHandler = GetEventHandler<IPointerClickHandler>(hit);
  if (released && d.pointerPress && d.pointerPress == clickHandler && d.eligibleForClick)
    Execute<IPointerClickHandler>(d.pointerPress, [&d](IPointerClickHandler* h) { h->OnPointerClick(d); });
  if (d.pointerDrag && d.dragging) Execute<IEndDragHandler>(d.pointerDrag, [&d](IEndDragHandler* h) { h->OnEndDrag(d); });
  d.pressed = false;
  d.eligibleForClick = false;
  d.pointerPress = nullptr;
  d.dragging = false;
  d.pointerDrag = nullptr;
  // A finger leaves the screen when it lifts; the mouse stays where it is.
  EnterExit(d, d.pointerId == 0 ? hit : nullptr);
}

// Only the branches that differ are told: moving between two sibling buttons sends exit to the
// first and enter to the second, and nothing to their shared parent. With a null newEnter there is
// no common node, so exit goes up to the root.
void EventSystem::EnterExit(PointerEventData& d, Node* newEnter) {
  Node* old = d.pointerEnter;
  if (old == newEnter) return;
  Node* common = nullptr;
  if (old && newEnter)
    for (Node* n = newEnter; n && !common; n = n->parent())
      if (old->IsChildOf(n)) common = n;
  for (Node* n = old; n && n != common; n = n->parent()) {
    Execute<IPointerExitHandler>(n, [&d](IPointerExitHandler* h) { h->OnPointerExit(d); });
  }
  d.pointerEnter = newEnter;
  for (Node* n = newEnter; n && n != common; n = n->parent())
    Execute<IPointerEnterHandler>(n, [&d](IPointerEnterHandler* h) { h->OnPointerEnter(d); });
}

void EventSystem::SetSelectedGameObject(Node* node) {
  if (selected_ == node) return;
  Node* old = selected_;
  // Stored before OnDeselect runs, so a handler that asks for the selection sees the new one. A
  // null node just clears it.
  selected_ = node;
  if (old) Execute<IDeselectHandler>(old, [](IDeselectHandler* h) { h->OnDeselect(); });
}

namespace {
void Collect(Node* n, Vec2 p, std::vector<Node*>& hits) {
  if (!n->activeInHierarchy()) return;
  // A node scaled to nothing (flat on an axis) covers no area, nor does anything below it; its
  // inverse would map every point to its centre and catch presses all over the screen.
  const float det = n->localToWorld().Determinant();
  if (det == 0 || !std::isfinite(det)) return;
  const Vec2 local = n->InverseTransformPoint(p);
  if (ClipsChildren(n) && !n->rect().Contains(local)) return;
  for (Component* c : n->components()) {
    auto* g = qobject_cast<Graphic*>(c);
    if (!g || !g->raycastTarget() || !g->isActiveAndEnabled() || !g->HitTest(local)) continue;
    if (CanvasGroup::AllowsRaycasts(n)) hits.push_back(n);
    // One hit graphic is enough; going on could list the node twice.
    break;
  }
  // Children are tried even when this node was not hit, since they may reach outside its
  // rectangle.
  for (Node* ch : n->children()) Collect(ch, p, hits);
}
}  // namespace

std::vector<Node*> EventSystem::RaycastAll(Vec2 position, int display) const {
  std::vector<Node*> hits;
  for (Canvas* c : Canvas::RootsInDrawOrder(display)) Collect(c->node(), position, hits);
  // Collect lists parents before children and earlier siblings first, so reversing puts the
  // topmost node in front.
  std::reverse(hits.begin(), hits.end());
  return hits;
}

Node* EventSystem::Raycast(Vec2 position, int display) const {
  std::vector<Node*> hits = RaycastAll(position, display);
  return hits.empty() ? nullptr : hits.front();
}

// Looks through all displays and uses the raycast of the pointer's last processed event, not a
// fresh one.
bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  for (const auto& p : pointers_)
    if (p->pointerId == pointerId && p->pointerCurrentRaycast) return true;
  return false;
}

}  // namespace engine

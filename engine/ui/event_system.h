#pragma once
// Pointer input for the UI: hit testing against raycast targets and delivery of pointer events
// to the components that handle them.
//
// The view (SceneView, or a test) queues pointer input in screen coordinates; the queue is worked
// off in the frame's input phase. A press goes to the nearest handler of pointer-down above the
// node hit (or of click, when none handles down); a drag goes to the nearest drag handler above
// the node hit, so a drag that starts on a button inside a scroll view moves the scroll view.
// A click needs the release over the pressed handler and no drag in between. Hits are tested
// topmost first: later siblings and later canvases (by sortingOrder) are on top; masks clip hits
// as they clip drawing, and a CanvasGroup that does not block raycasts hides its subtree.
#include <QObject>
#include <QPointer>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Node;
class Component;
class Engine;

struct PointerEventData {
  int pointerId = 0;  // 0 is the mouse (it hovers); touches are 1 and up
  int display = 0;    // the view the pointer is in
  Vec2 position;      // screen coordinates
  Vec2 delta;         // since the previous event of this pointer
  Vec2 pressPosition;
  Vec2 scrollDelta;
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;
  bool pressed = false;
  QPointer<Node> pointerCurrentRaycast;  // the node hit by this event
  QPointer<Node> pointerEnter;
  QPointer<Node> pointerPress;
  QPointer<Node> pointerDrag;
};

// A component receives an event by deriving from the matching handler class.
struct IPointerDownHandler { virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData&) = 0; };
struct IPointerUpHandler { virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData&) = 0; };
struct IPointerClickHandler { virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData&) = 0; };
struct IPointerEnterHandler { virtual ~IPointerEnterHandler() = default; virtual void OnPointerEnter(PointerEventData&) = 0; };
struct IPointerExitHandler { virtual ~IPointerExitHandler() = default; virtual void OnPointerExit(PointerEventData&) = 0; };
struct IInitializePotentialDragHandler {
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData&) = 0;
};
struct IBeginDragHandler { virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData&) = 0; };
struct IDragHandler { virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData&) = 0; };
struct IEndDragHandler { virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData&) = 0; };
struct IScrollHandler { virtual ~IScrollHandler() = default; virtual void OnScroll(PointerEventData&) = 0; };
// The selected object changes when a press lands elsewhere.
struct IDeselectHandler { virtual ~IDeselectHandler() = default; virtual void OnDeselect() = 0; };

namespace ExecuteEvents {
// The components of `node` that implement I and are active and enabled.
template <class I>
std::vector<I*> Handlers(Node* node);
// Calls `fn` on each handler of `node`; false when it has none.
template <class I, class F>
bool Execute(Node* node, F fn);
// The nearest node from `node` upwards that has a handler of I.
template <class I>
Node* GetEventHandler(Node* node);
// Execute on GetEventHandler; returns the node that handled it.
template <class I, class F>
Node* ExecuteHierarchy(Node* node, F fn) {
  Node* target = GetEventHandler<I>(node);
  if (target) Execute<I>(target, fn);
  return target;
}
}  // namespace ExecuteEvents

class EventSystem : public QObject {
  Q_OBJECT

 public:
  // The event system of the running engine, made on first use; it lives as long as the engine.
  static EventSystem* current();

  // ---- Input from the view (screen coordinates, y up) ---------------------------------------------
  // `display` is the view's: a pointer only hits the canvases that view shows.
  void PointerDown(int pointerId, Vec2 position, int display = 0);
  void PointerMove(int pointerId, Vec2 position, int display = 0);
  void PointerUp(int pointerId, Vec2 position, int display = 0);
  void PointerCancel(int pointerId, int display = 0);
  void Scroll(Vec2 position, Vec2 delta, int display = 0);
  // Delivers the queued input; the frame loop calls this in its input phase.
  void Process();

  // The raycast targets under a point, topmost first.
  std::vector<Node*> RaycastAll(Vec2 position, int display = 0) const;
  Node* Raycast(Vec2 position, int display = 0) const;
  bool IsPointerOverGameObject(int pointerId = 0) const;

  Node* currentSelectedGameObject() const { return selected_; }
  void SetSelectedGameObject(Node* node);

  // How far a pointer moves before a press becomes a drag, in screen pixels.
  int pixelDragThreshold() const { return dragThreshold_; }
  void setPixelDragThreshold(int px) { dragThreshold_ = px; }

 private:
  explicit EventSystem(Engine* engine);
  struct Queued {
    enum Kind { Down, Move, Up, Cancel, Wheel } kind;
    int id;
    Vec2 position, delta;
    int display;
  };
  PointerEventData& Data(int id, int display);
  void HandleDown(PointerEventData& d);
  void HandleMove(PointerEventData& d);
  // `released` is false for a cancel, which clicks nothing.
  void HandleUp(PointerEventData& d, bool released = true);
  void EnterExit(PointerEventData& d, Node* newEnter);
  void Forget(const PointerEventData& d);  // drops a lifted touch's data

  std::vector<Queued> queue_;
  std::vector<std::unique_ptr<PointerEventData>> pointers_;
  QPointer<Node> selected_;
  int dragThreshold_ = 10;
  static inline QPointer<EventSystem> current_;
};

}  // namespace engine

#include "engine/core/node.h"

namespace engine::ExecuteEvents {

template <class I>
std::vector<I*> Handlers(Node* node) {
  std::vector<I*> out;
  if (!node || !node->activeInHierarchy()) return out;
  for (Component* c : node->components())
    if (auto* h = dynamic_cast<I*>(c); h && c->isActiveAndEnabled() && !c->destroyed()) out.push_back(h);
  return out;
}

template <class I, class F>
bool Execute(Node* node, F fn) {
  const std::vector<I*> hs = Handlers<I>(node);
  if (hs.empty()) return false;
  std::vector<QPointer<Component>> alive;
  for (I* h : hs) alive.emplace_back(dynamic_cast<Component*>(h));
  for (size_t i = 0; i < hs.size(); ++i)
    if (alive[i] && alive[i]->isActiveAndEnabled()) fn(hs[i]);
  return true;
}

template <class I>
Node* GetEventHandler(Node* node) {
  for (Node* n = node; n; n = n->parent())
    if (!Handlers<I>(n).empty()) return n;
  return nullptr;
}

}  // namespace engine::ExecuteEvents

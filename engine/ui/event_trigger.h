#pragma once
// Pointer events as callbacks: code adds entries by event type. A node with an event trigger
// takes every pointer event itself, drags included, so a trigger inside a scroll view that
// wants the view to scroll passes the drag events on (ScrollRect's handlers are public).
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/event_system.h"

namespace engine {

class EventTrigger : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IScrollHandler {
  Q_OBJECT

 public:
  enum EventTriggerType {
    PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick, Drag, Scroll, InitializePotentialDrag,
    BeginDrag, EndDrag
  };
  Q_ENUM(EventTriggerType)

  struct Entry {
    EventTriggerType eventID;
    Event<PointerEventData&> callback;
  };
  std::vector<Entry> triggers;

  // Appends an entry for `type` and returns its callback list.
  Event<PointerEventData&>& Add(EventTriggerType type, std::function<void(PointerEventData&)> fn);

  void OnPointerDown(PointerEventData& e) override { Fire(PointerDown, e); }
  void OnPointerUp(PointerEventData& e) override { Fire(PointerUp, e); }
  void OnPointerClick(PointerEventData& e) override { Fire(PointerClick, e); }
  void OnPointerEnter(PointerEventData& e) override { Fire(PointerEnter, e); }
  void OnPointerExit(PointerEventData& e) override { Fire(PointerExit, e); }
  void OnInitializePotentialDrag(PointerEventData& e) override { Fire(InitializePotentialDrag, e); }
  void OnBeginDrag(PointerEventData& e) override { Fire(BeginDrag, e); }
  void OnDrag(PointerEventData& e) override { Fire(Drag, e); }
  void OnEndDrag(PointerEventData& e) override { Fire(EndDrag, e); }
  void OnScroll(PointerEventData& e) override { Fire(Scroll, e); }

 private:
  void Fire(EventTriggerType type, PointerEventData& e);
};

}  // namespace engine

#pragma once
// A lesson node hears its own pointer: the press, the release and the three steps of a drag go
// from the node's event trigger to the component, which decides between a tap, a long press and a
// scroll of the map. A node that has a trigger already keeps it.
#include "engine/core/node.h"
#include "engine/ui/event_system.h"
#include "engine/ui/event_trigger.h"

namespace maps {

template <class NodeComponent>
void ForwardPointerEvents(engine::Node* node, NodeComponent* to) {
  if (node->GetComponent<engine::EventTrigger>() != nullptr) return;
  auto* trigger = node->AddComponent<engine::EventTrigger>();
  using T = engine::EventTrigger;
  trigger->Add(T::PointerDown, [to](engine::PointerEventData& e) { to->OnPointerDown(e); });
  trigger->Add(T::PointerUp, [to](engine::PointerEventData& e) { to->OnPointerUp(e); });
  trigger->Add(T::BeginDrag, [to](engine::PointerEventData& e) { to->OnBeginDrag(e); });
  trigger->Add(T::Drag, [to](engine::PointerEventData& e) { to->OnDrag(e); });
  trigger->Add(T::EndDrag, [to](engine::PointerEventData& e) { to->OnEndDrag(e); });
}

}  // namespace maps

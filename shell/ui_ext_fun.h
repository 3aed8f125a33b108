#pragma once
// Rectangle helpers for the edu runtime's hot-loaded code, which calls them by these names.
#include <functional>

#include "engine/core/math.h"
#include "engine/ui/event_trigger.h"

namespace Tool {

class UIExtFun {
 public:
  // Appends a trigger entry for `type` whose callback runs `action`.
  static void AddCall(engine::EventTrigger* trigger, std::function<void()> action,
                      engine::EventTrigger::EventTriggerType type);
  static void AddCall(engine::EventTrigger* trigger, std::function<void(engine::PointerEventData&)> action,
                      engine::EventTrigger::EventTriggerType type);
  static engine::Node* ParentRect(const engine::Node* rect);
  // The local point of Externs::ScreenToLocal, multiplied component-wise by the rectangle's
  // local scale (x, y).
  static engine::Vec2 ScreenToLocal(const engine::Node* rect, engine::Vec2 screenPoint);
  // The rectangle's scaled frame in the parent's space, grown by the given amounts.
  static engine::Rect ResetRect(const engine::Node* rect, const engine::Node* parent, float dx = 0, float dy = 0,
                                float dw = 0, float dh = 0);
  // A point of the rectangle's scaled frame in the parent's space, by alignment; Custom and any
  // other value give the pivot's point.
  static engine::Vec2 GetColliderPosition(const engine::Node* rect, const engine::Node* parent, int align);
};

}  // namespace Tool

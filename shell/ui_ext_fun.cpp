/*
 * Works out where a rectangle lies inside a parent node and attaches callbacks to pointer events.
 * ResetRect and GetColliderPosition both start from Measure, which scales the size and converts
 * the node's position through ScreenToLocal; they then step from the pivot's point to the corner
 * or edge they need. Nothing is cached, so a result holds only until a node moves or is scaled.
 */
#include "shell/ui_ext_fun.h"

#include "engine/core/node.h"
#include "shell/externs.h"

namespace Tool {

using com::vantrel::pelmora::Alignment;
using com::vantrel::pelmora::Externs;
using engine::Vec2;

namespace {
// `w` and `h` include the rectangle's own local scale, `px` and `py` are the pivot as fractions of
// that size, and `p` is the pivot's point from ScreenToLocal, so it carries the parent's local
// scale.
struct Frame {
  float w, h, px, py;
  Vec2 p;
};

Frame Measure(const engine::Node* rect, const engine::Node* parent) {
  const engine::Rect r = rect->rect();
  const engine::Vec3 s = rect->localScale();
  return {r.width * s.x, r.height * s.y, rect->pivot().x, rect->pivot().y,
          UIExtFun::ScreenToLocal(parent, rect->position().xy())};
}
}  // namespace

void UIExtFun::AddCall(engine::EventTrigger* trigger, std::function<void()> action,
                       engine::EventTrigger::EventTriggerType type) {
  // The event data is dropped, and an empty `action` does nothing when the event fires.
  trigger->Add(type, [action = std::move(action)](engine::PointerEventData&) {
    if (action) action();
  });
}

void UIExtFun::AddCall(engine::EventTrigger* trigger, std::function<void(engine::PointerEventData&)> action,
                       engine::EventTrigger::EventTriggerType type) {
  trigger->Add(type, std::move(action));
}

engine::Node* UIExtFun::ParentRect(const engine::Node* rect) { return Externs::ParentRect(rect); }

Vec2 UIExtFun::ScreenToLocal(const engine::Node* rect, Vec2 screenPoint) {
  const Vec2 local = Externs::ScreenToLocal(rect, screenPoint);
  const engine::Vec3 s = rect->localScale();
  return {local.x * s.x, local.y * s.y};
}

engine::Rect UIExtFun::ResetRect(const engine::Node* rect, const engine::Node* parent, float dx, float dy, float dw,
                                 float dh) {
  // Width 100 with pivot 0.5 at x = 50 starts at 0. A `dw` of 10 extends it to the right only;
  // keeping it centred takes a `dx` of -5.
  const Frame f = Measure(rect, parent);
  return {f.p.x - f.w * f.px + dx, f.p.y - f.h * f.py + dy, f.w + dw, f.h + dh};
}

Vec2 UIExtFun::GetColliderPosition(const engine::Node* rect, const engine::Node* parent, int align) {
  const Frame f = Measure(rect, parent);
  // Width 100, pivot 0.25, p.x = 50: left is 25, midX 75 and right 125.
  const float left = f.p.x - f.w * f.px, midX = f.p.x + f.w * (0.5f - f.px), right = f.p.x + f.w * (1 - f.px);
  const float bottom = f.p.y - f.h * f.py, midY = f.p.y + f.h * (0.5f - f.py), top = f.p.y + f.h * (1 - f.py);
  switch (Alignment(align)) {
    case Alignment::Center: return {midX, midY};
    case Alignment::TopLeft: return {left, top};
    case Alignment::TopCenter: return {midX, top};
    case Alignment::TopRight: return {right, top};
    case Alignment::LeftCenter: return {left, midY};
    case Alignment::RightCenter: return {right, midY};
    case Alignment::BottomLeft: return {left, bottom};
    case Alignment::BottomCenter: return {midX, bottom};
    case Alignment::BottomRight: return {right, bottom};
    case Alignment::Custom: break;
  }
  return f.p;
}

}  // namespace Tool

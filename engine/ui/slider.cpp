/*
 * Maps pointer positions to values, and values back to anchors, for a slider and a scrollbar. A
 * drag becomes a fraction along the parent of the handle (or of a slider's fill), is flipped for
 * reversed directions and is stored through Set. Set clamps the value, redraws, and fires the
 * event if the value changed. Redrawing only moves anchors, which are fractions of that same
 * parent.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"

namespace engine {

namespace {
// Depends on the order of the Direction enums: 0 and 1 run along x, 2 and 3 along y, and the odd
// ones are reversed.
int AxisOf(int direction) { return direction >= 2 ? 1 : 0; }
bool Reversed(int direction) { return direction == 1 || direction == 3; }

// Anchors `n` along `axis` from `lo` to `hi` (fractions of its parent) and fills them.
void Anchor(Node* n, int axis, float lo, float hi) {
  Vec2 mn = n->anchorMin(), mx = n->anchorMax();
  if (axis == 0) {
    mn.x = lo;
    mx.x = hi;
  } else {
    mn.y = lo;
    mx.y = hi;
  }
  n->setAnchors(mn, mx);
  // Offset and extra size are zeroed on this axis only, so the node spans exactly lo to hi while
  // the other axis keeps its own layout.
  Vec2 sd = n->sizeDelta();
  Vec2 ap = n->anchoredPosition();
  if (axis == 0) sd.x = ap.x = 0;
  else sd.y = ap.y = 0;
  n->setSizeDelta(sd);
  n->setAnchoredPosition(ap);
}

// Where the pointer is along the container of `target`, as a fraction of it.
bool Fraction(const Node* target, const PointerEventData& e, int axis, float& out) {
  const Node* container = target ? target->parent() : nullptr;
  if (!container) return false;
  const Rect r = container->rect();
  const Vec2 local = container->InverseTransformPoint(e.position);
  const float len = axis == 0 ? r.width : r.height;
  if (len <= 0) return false;
  out = std::clamp(((axis == 0 ? local.x - r.x : local.y - r.y)) / len, 0.f, 1.f);
  return true;
}
}  // namespace

// ---- Slider ---------------------------------------------------------------------------------------

void Slider::OnEnable() {
  Selectable::OnEnable();
  Set(value_, false);
  UpdateVisuals();
}

void Slider::setMinValue(float v) {
  min_ = v;
  // Set returns early when the value still fits, yet its place in the range has moved, so the
  // visuals are refreshed below regardless. With value 5 and maximum 10, moving the minimum from 0
  // to 4 takes the fraction from 0.5 to about 0.17.
  Set(value_, true);
  UpdateVisuals();
}

void Slider::setMaxValue(float v) {
  max_ = v;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::setWholeNumbers(bool v) {
  whole_ = v;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::setValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::Set(float v, bool notify) {
  // The limits are ordered first because std::clamp needs low <= high, and min_ may be above max_.
  float c = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
  if (whole_) c = std::round(c);
  if (c == value_) return;
  value_ = c;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(c);
}

float Slider::normalizedValue() const { return max_ == min_ ? 0 : (value_ - min_) / (max_ - min_); }
void Slider::setNormalizedValue(float v) { setValue(min_ + (max_ - min_) * std::clamp(v, 0.f, 1.f)); }

void Slider::setDirection(Direction d) {
  if (!AcceptEnum(d, "direction")) return;
  direction_ = d;
  UpdateVisuals();
}

void Slider::setFillRect(Node* n) {
  fill_ = n;
  UpdateVisuals();
}

void Slider::setHandleRect(Node* n) {
  handle_ = n;
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  const int axis = AxisOf(direction_);
  float v = normalizedValue();
  if (fill_) {
    // At 0.25 a reversed fill spans 0.75 to 1, growing from the far end.
    if (Reversed(direction_)) Anchor(fill_, axis, 1 - v, 1);
    else Anchor(fill_, axis, 0, v);
  }
  if (handle_) {
    if (Reversed(direction_)) v = 1 - v;
    Anchor(handle_, axis, v, v);
  }
}

void Slider::UpdateDrag(const PointerEventData& e) {
  float f;
  // The handle's parent is the track if there is a handle, else the fill's; with neither, Fraction
  // fails and the drag does nothing.
  Node* ref = handle_ ? handle_.data() : fill_.data();
  if (!Fraction(ref, e, AxisOf(direction_), f)) return;
  setNormalizedValue(Reversed(direction_) ? 1 - f : f);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (IsInteractable()) UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
  if (IsInteractable()) UpdateDrag(e);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

// ---- Scrollbar ------------------------------------------------------------------------------------

void Scrollbar::OnEnable() {
  Selectable::OnEnable();
  UpdateVisuals();
}

float Scrollbar::value() const {
  // Five steps allow 0, 0.25, 0.5, 0.75 and 1: a stored 0.3 becomes round(1.2) / 4 = 0.25.
  if (steps_ > 1) return std::round(value_ * (steps_ - 1)) / float(steps_ - 1);
  return value_;
}

void Scrollbar::setValue(float v) { Set(v, true); }
void Scrollbar::SetValueWithoutNotify(float v) { Set(v, false); }

void Scrollbar::Set(float v, bool notify) {
  // The comparison uses what value() reports, not the stored number, so moving within one step
  // fires nothing.
  const float before = value();
  value_ = std::clamp(v, 0.f, 1.f);
  UpdateVisuals();
  if (notify && value() != before) onValueChanged.Invoke(value());
}

void Scrollbar::setSize(float s) {
  size_ = std::clamp(s, 0.f, 1.f);
  UpdateVisuals();
}

void Scrollbar::setNumberOfSteps(int n) {
  steps_ = n;
  Set(value_, true);
}

void Scrollbar::setDirection(Direction d) {
  if (!AcceptEnum(d, "direction")) return;
  direction_ = d;
  UpdateVisuals();
}

void Scrollbar::setHandleRect(Node* n) {
  handle_ = n;
  UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
  if (!handle_) return;
  const float v = Reversed(direction_) ? 1 - value() : value();
  // The handle's start can travel only over the part the handle does not cover: size 0.2 at value
  // 0.5 spans 0.4 to 0.6.
  const float lo = v * (1 - size_);
  Anchor(handle_, AxisOf(direction_), lo, lo + size_);
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Scrollbar::OnBeginDrag(PointerEventData& e) {
  dragging_ = true;
  // Remembers which point of the handle was grabbed, so it stays under the pointer. After a press
  // outside the handle this stays zero and the handle centres on the pointer.
  offset_ = {};
  if (handle_ && handle_->rect().Contains(handle_->InverseTransformPoint(e.pressPosition)))
    offset_ = handle_->InverseTransformPoint(e.pressPosition) - handle_->rect().center();
}

void Scrollbar::OnDrag(PointerEventData& e) {
  if (!IsInteractable() || !handle_ || !handle_->parent()) return;
  const int axis = AxisOf(direction_);
  const Node* container = handle_->parent();
  const Rect r = container->rect();
  const Vec2 local = container->InverseTransformPoint(e.position) - offset_;
  const float len = axis == 0 ? r.width : r.height;
  const float travel = len * (1 - size_);
  if (travel <= 0) return;
  const float handleHalf = len * size_ / 2;
  // In a container 100 long with size 0.2, travel is 80 and half the handle is 10, so a pointer at
  // 50 gives (50 - 10) / 80 = 0.5.
  float f = ((axis == 0 ? local.x - r.x : local.y - r.y) - handleHalf) / travel;
  f = std::clamp(f, 0.f, 1.f);
  setValue(Reversed(direction_) ? 1 - f : f);
}

void Scrollbar::OnPointerUp(PointerEventData& e) {
  Selectable::OnPointerUp(e);
  dragging_ = false;
}

}  // namespace engine

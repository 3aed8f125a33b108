/*
 * Moves a content node behind a viewport in response to drags, the wheel, inertia and scrollbars.
 * Bounds of both are kept in the viewport's local units and must be refreshed with UpdateBounds
 * before CalculateOffset is used, as it reads the cached values. Input handlers set the position
 * at once; LateUpdate then springs back or coasts, tracks velocity, and reports changes to
 * scrollbars and listeners. Scrollbars drive the content through SetNormalized and are updated
 * silently in return, which avoids a loop.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/ui/layout.h"
#include "engine/ui/slider.h"

namespace engine {

namespace {
float& At(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

}  // namespace

// Removes the listeners, whose lambdas capture this and would otherwise be called after
// destruction if a scrollbar lives longer.
ScrollRect::~ScrollRect() {
  setHorizontalScrollbar(nullptr);
  setVerticalScrollbar(nullptr);
}

Node* ScrollRect::viewport() const { return viewport_ ? viewport_.data() : node(); }

// The old listener goes before its id is overwritten; passing null just detaches.
void ScrollRect::setHorizontalScrollbar(Scrollbar* s) {
  if (hbar_) hbar_->onValueChanged.RemoveListener(hbarListener_);
  hbar_ = s;
  if (s) hbarListener_ = s->onValueChanged.AddListener([this](float v) { SetNormalized(v, 0); });
}

void ScrollRect::setVerticalScrollbar(Scrollbar* s) {
  if (vbar_) vbar_->onValueChanged.RemoveListener(vbarListener_);
  vbar_ = s;
  if (s) vbarListener_ = s->onValueChanged.AddListener([this](float v) { SetNormalized(v, 1); });
}

// Makes the next LateUpdate refresh the scrollbars without firing onValueChanged.
void ScrollRect::OnEnable() { hasPrev_ = false; }

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = {};
}

void ScrollRect::UpdateBounds() const {
  Node* vp = viewport();
  const Rect vr = vp->rect();
  view_ = {{vr.x, vr.y}, {vr.xMax(), vr.yMax()}};
  if (!content_) {
    content_bounds_ = {};
    return;
  }
  const Rect cr = content_->rect();
  const Affine2 toView = vp->worldToLocal() * content_->localToWorld();
  // All four corners are mapped because a rotated content needs the box around them, not just two
  // opposite corners.
  const Vec2 corners[4] = {toView.Map({cr.x, cr.y}), toView.Map({cr.xMax(), cr.y}), toView.Map({cr.x, cr.yMax()}),
                           toView.Map({cr.xMax(), cr.yMax()})};
  Bounds b{corners[0], corners[0]};
  for (const Vec2& c : corners) {
    b.min = {std::min(b.min.x, c.x), std::min(b.min.y, c.y)};
    b.max = {std::max(b.max.x, c.x), std::max(b.max.y, c.y)};
  }
  // Content smaller than the view behaves as if it filled the view, placed by its pivot.
  const Vec2 excess = view_.size() - b.size();
  // A 100-high content with pivot y 1 in a 300-high view has an excess of 200: all of it goes
  // below, so the content hangs from the top.
  for (int axis = 0; axis < 2; ++axis) {
    if (At(excess, axis) <= 0) continue;
    const float pivot = At(content_->pivot(), axis);
    At(b.min, axis) -= At(excess, axis) * pivot;
    At(b.max, axis) += At(excess, axis) * (1 - pivot);
  }
  content_bounds_ = b;
}

// Returns the correction that makes the content cover the view again after moving by `delta`. With
// the view at 0..100 and content at -50..150, a delta of 70 puts the left edge at 20, so the
// offset is -20. Axes that do not scroll get 0.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
  Vec2 offset;
  if (movementType == Unrestricted) return offset;
  const Vec2 mn = content_bounds_.min + delta, mx = content_bounds_.max + delta;
  for (int axis = 0; axis < 2; ++axis) {
    if (!(axis == 0 ? horizontal : vertical)) continue;
    if (At(mn, axis) > At(view_.min, axis)) At(offset, axis) = At(view_.min, axis) - At(mn, axis);
    else if (At(mx, axis) < At(view_.max, axis)) At(offset, axis) = At(view_.max, axis) - At(mx, axis);
  }
  return offset;
}

// Dampens an overshoot so that it approaches, but never reaches, the view size, keeping its sign.
// 100 over in a view of 200 gives about 43.
float ScrollRect::RubberDelta(float over, float viewSize) {
  if (viewSize <= 0) return 0;
  return (1 - 1 / (std::abs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.f : 1.f);
}

// Axes that do not scroll keep their position. The bounds are refreshed after a move so that later
// calculations match it.
void ScrollRect::SetContentAnchoredPosition(Vec2 p) {
  const Vec2 cur = content_->anchoredPosition();
  if (!horizontal) p.x = cur.x;
  if (!vertical) p.y = cur.y;
  if (!(p == cur)) {
    content_->setAnchoredPosition(p);
    UpdateBounds();
  }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity_ = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (!isActiveAndEnabled() || !content_) return;
  UpdateBounds();
  // Both starting points are stored, so each drag event computes the position from the beginning
  // and errors do not add up.
  pointerStart_ = viewport()->InverseTransformPoint(e.position);
  contentStart_ = content_->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || !isActiveAndEnabled() || !content_) return;
  UpdateBounds();
  const Vec2 cursor = viewport()->InverseTransformPoint(e.position);
  // The drag is measured in the viewport; the content moves in its parent's units.
  Vec2 delta = cursor - pointerStart_;
  if (Node* parent = content_->parent(); parent && parent != viewport()) {
    const Affine2 m = parent->worldToLocal() * viewport()->localToWorld();
    delta = m.MapVector(delta);
  }
  Vec2 position = contentStart_ + delta;
  // The bounds describe the content where it is now, so the delta is taken from the current
  // position, not from the drag start.
  const Vec2 offset = CalculateOffset(position - content_->anchoredPosition());
  position += offset;
  // The offset has already pulled the position back to the edge; subtracting the dampened amount
  // lets it pass the edge again by less. An offset of -100 in a 200-wide view ends about 43 past
  // it.
  if (movementType == Elastic) {
    if (offset.x != 0) position.x -= RubberDelta(offset.x, view_.size().x);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, view_.size().y);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnScroll(PointerEventData& e) {
  if (!isActiveAndEnabled() || !content_) return;
  UpdateBounds();
  Vec2 delta = e.scrollDelta;
  // With a single scrolling axis, the stronger of the two wheel directions drives it, so a
  // sideways wheel can also scroll a vertical list.
  if (vertical && !horizontal) {
    if (std::abs(delta.x) > std::abs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::abs(delta.y) > std::abs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  delta.y = -delta.y;
  Vec2 position = content_->anchoredPosition() + delta * scrollSensitivity;
  // Only Clamped is corrected here; in Elastic mode LateUpdate brings an overshoot back.
  if (movementType == Clamped) position += CalculateOffset(position - content_->anchoredPosition());
  SetContentAnchoredPosition(position);
}

void ScrollRect::LateUpdate() {
  if (!content_) return;
  UpdateBounds();
  const float dt = Time::unscaledDeltaTime();
  const Vec2 offset = CalculateOffset({});
  // Runs while the content is out of bounds or still moving, but not under a drag, which sets the
  // position itself.
  if (!dragging_ && dt > 0 && (!(offset == Vec2()) || !(velocity_ == Vec2()))) {
    Vec2 position = content_->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      if (movementType == Elastic && At(offset, axis) != 0) {
        float speed = At(velocity_, axis);
        // The target is the edge, as position plus offset. `speed` is updated by the call and
        // stored for the next frame; under 1 it becomes 0 so the motion ends.
        At(position, axis) = SmoothDamp(At(position, axis), At(position, axis) + At(offset, axis), speed, elasticity, dt);
        if (std::abs(speed) < 1) speed = 0;
        At(velocity_, axis) = speed;
      } else if (inertia) {
        // The power of dt makes the slowdown independent of frame rate: at a rate of 0.1, a tenth
        // of the speed is left after one second, however many frames it took.
        At(velocity_, axis) *= std::pow(decelerationRate, dt);
        if (std::abs(At(velocity_, axis)) < 1) At(velocity_, axis) = 0;
        At(position, axis) += At(velocity_, axis) * dt;
      } else {
        At(velocity_, axis) = 0;
      }
    }
    if (movementType == Clamped) position += CalculateOffset(position - content_->anchoredPosition());
    SetContentAnchoredPosition(position);
  }
  // Must come before prevPosition_ is updated below. Blending smooths out jerky pointer moves: a
  // dt of 0.02 takes 20% of the new velocity, and 0.1 or more takes all of it.
  if (dragging_ && inertia && dt > 0) {
    const Vec2 newVelocity = (content_->anchoredPosition() - prevPosition_) / dt;
    velocity_ = Vec2::Lerp(velocity_, newVelocity, std::min(1.f, dt * 10));
  }
  // A resized view or content also changes the normalized position, so bounds are compared as well
  // as the position.
  if (!hasPrev_ || !(view_ == prevView_) || !(content_bounds_ == prevContent_) ||
      !(content_->anchoredPosition() == prevPosition_)) {
    UpdateScrollbars();
    if (hasPrev_) onValueChanged.Invoke(normalizedPosition());
    prevView_ = view_;
    prevContent_ = content_bounds_;
    prevPosition_ = content_->anchoredPosition();
    hasPrev_ = true;
  }
}

// The share of the hidden length lying before the view's min edge: view 0..100 and content
// -50..150 give 50 / 100 = 0.5. An overshoot goes outside 0..1. With nothing hidden the result is
// 0 or 1, which avoids dividing by zero.
float ScrollRect::Normalized(int axis) const {
  if (!content_) return 0;
  UpdateBounds();
  const float hidden = At(content_bounds_.size(), axis) - At(view_.size(), axis);
  if (hidden <= 0.0001f) return At(view_.min, axis) > At(content_bounds_.min, axis) ? 1 : 0;
  return (At(view_.min, axis) - At(content_bounds_.min, axis)) / hidden;
}

float ScrollRect::horizontalNormalizedPosition() const { return Normalized(0); }
float ScrollRect::verticalNormalizedPosition() const { return Normalized(1); }

void ScrollRect::SetNormalized(float value, int axis) {
  if (!content_) return;
  // Pending layout changes could alter the content's size, which the hidden length depends on.
  LayoutRebuilder::ForceRebuildLayoutImmediate(content_);
  UpdateBounds();
  const float hidden = At(content_bounds_.size(), axis) - At(view_.size(), axis);
  // With 100 hidden and the view starting at 0, a value of 0.25 puts the content's min edge at
  // -25.
  const float minPosition = At(view_.min, axis) - value * hidden;
  Vec3 local = content_->localPosition();
  // The content moves in its parent's units; the bounds are in the viewport's.
  float scale = 1;
  if (Node* parent = content_->parent(); parent && parent != viewport()) {
    const Affine2 m = parent->worldToLocal() * viewport()->localToWorld();
    scale = axis == 0 ? m.a : m.d;
  }
  const float target = (axis == 0 ? local.x : local.y) + (minPosition - At(content_bounds_.min, axis)) * scale;
  // Ignores differences too small to matter; a real move also cancels inertia on this axis, so the
  // content stays where it was put.
  if (std::abs((axis == 0 ? local.x : local.y) - target) > 0.01f) {
    if (axis == 0) local.x = target;
    else local.y = target;
    content_->setLocalPosition(local);
    At(velocity_, axis) = 0;
    UpdateBounds();
  }
}

void ScrollRect::setNormalizedPosition(Vec2 v) {
  SetNormalized(v.x, 0);
  SetNormalized(v.y, 1);
}
void ScrollRect::setHorizontalNormalizedPosition(float v) { SetNormalized(v, 0); }
void ScrollRect::setVerticalNormalizedPosition(float v) { SetNormalized(v, 1); }

void ScrollRect::UpdateScrollbars() {
  if (hbar_) {
    const float cs = content_bounds_.size().x;
    // The handle shows the visible fraction and shrinks with the overshoot: a view of 100 over
    // content of 400, pulled 20 past the edge, gives 80 / 400 = 0.2.
    hbar_->setSize(cs > 0 ? std::clamp((view_.size().x - std::abs(CalculateOffset({}).x)) / cs, 0.f, 1.f) : 1);
    hbar_->SetValueWithoutNotify(horizontalNormalizedPosition());
  }
  if (vbar_) {
    const float cs = content_bounds_.size().y;
    vbar_->setSize(cs > 0 ? std::clamp((view_.size().y - std::abs(CalculateOffset({}).y)) / cs, 0.f, 1.f) : 1);
    vbar_->SetValueWithoutNotify(verticalNormalizedPosition());
  }
}

}  // namespace engine

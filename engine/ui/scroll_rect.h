#pragma once
// A scroll view: dragging moves `content` inside `viewport` (the node itself unless set), with
// inertia after release and, at the edges, an elastic pull back or a hard clamp. Positions are
// the usual normalised ones: (0, 0) shows the bottom-left of the content, (1, 1) its top-right.
// onValueChanged reports every change of the position, whether a drag, inertia, the elastic
// return or code moved it.
#include <QPointer>

#include "engine/core/component.h"
#include "engine/core/enum_value.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/ui/event_system.h"
#include "engine/ui/slider.h"

namespace engine {

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
  Q_OBJECT
  Q_PROPERTY(engine::Node* content READ content WRITE setContent)
  Q_PROPERTY(engine::Node* viewport READ viewport WRITE setViewport)
  Q_PROPERTY(bool horizontal MEMBER horizontal)
  Q_PROPERTY(bool vertical MEMBER vertical)
  Q_PROPERTY(MovementType movementType READ movementTypeValue WRITE setMovementType)
  Q_PROPERTY(float elasticity MEMBER elasticity)
  Q_PROPERTY(bool inertia MEMBER inertia)
  Q_PROPERTY(float decelerationRate MEMBER decelerationRate)
  Q_PROPERTY(float scrollSensitivity MEMBER scrollSensitivity)
  Q_PROPERTY(engine::Scrollbar* horizontalScrollbar READ horizontalScrollbar WRITE setHorizontalScrollbar)
  Q_PROPERTY(engine::Scrollbar* verticalScrollbar READ verticalScrollbar WRITE setVerticalScrollbar)

 public:
  enum MovementType : int { Unrestricted, Elastic, Clamped };
  Q_ENUM(MovementType)
  ~ScrollRect() override;

  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = Elastic;
  MovementType movementTypeValue() const { return movementType; }
  void setMovementType(MovementType m) {
    if (AcceptEnum(m, "movementType")) movementType = m;
  }
  float elasticity = 0.1f;        // seconds the elastic return takes, roughly
  bool inertia = true;
  float decelerationRate = 0.135f;  // the fraction of the velocity left after one second
  float scrollSensitivity = 1;

  Node* content() const { return content_; }
  void setContent(Node* n) { content_ = n; }
  Node* viewport() const;
  void setViewport(Node* n) { viewport_ = n; }
  Scrollbar* horizontalScrollbar() const { return hbar_; }
  void setHorizontalScrollbar(Scrollbar* s);
  Scrollbar* verticalScrollbar() const { return vbar_; }
  void setVerticalScrollbar(Scrollbar* s);

  // Content units per second.
  Vec2 velocity() const { return velocity_; }
  void setVelocity(Vec2 v) { velocity_ = v; }
  Q_INVOKABLE void StopMovement() { velocity_ = {}; }
  bool dragging() const { return dragging_; }

  Vec2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
  void setNormalizedPosition(Vec2 v);
  float horizontalNormalizedPosition() const;
  void setHorizontalNormalizedPosition(float v);
  float verticalNormalizedPosition() const;
  void setVerticalNormalizedPosition(float v);

  Event<Vec2> onValueChanged;

  // Public so that a widget on the content that takes drags itself can pass them on.
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  struct Bounds {
    Vec2 min, max;
    Vec2 size() const { return max - min; }
    bool operator==(const Bounds&) const = default;
  };
  void UpdateBounds() const;
  Vec2 CalculateOffset(Vec2 delta) const;
  void SetContentAnchoredPosition(Vec2 p);
  void SetNormalized(float value, int axis);
  float Normalized(int axis) const;
  void UpdateScrollbars();
  static float RubberDelta(float overStretching, float viewSize);

  QPointer<Node> content_, viewport_;
  QPointer<Scrollbar> hbar_, vbar_;
  int hbarListener_ = 0, vbarListener_ = 0;
  Vec2 velocity_;
  bool dragging_ = false;
  Vec2 pointerStart_, contentStart_;
  mutable Bounds view_, content_bounds_;
  Bounds prevView_, prevContent_;
  Vec2 prevPosition_;
  bool hasPrev_ = false;
};

}  // namespace engine

#pragma once
// Trigger contacts between 2D colliders: boxes and circles on the nodes' world positions, checked
// after each fixed step. A pair with at least one trigger that starts to overlap sends
// "OnTriggerEnter" once to each node, with the other collider as the argument; the pair must part
// before it can enter again. Rotation is not taken into account: boxes stay axis-aligned.
#include <QObject>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Collider2D : public Component {
  Q_OBJECT
  Q_PROPERTY(bool isTrigger MEMBER isTrigger)
  Q_PROPERTY(engine::Vec2 offset MEMBER offset)

 public:
  Collider2D();
  ~Collider2D() override;

  bool isTrigger = false;
  Vec2 offset;

  // Runs the overlap pass over every live collider; called by the frame loop after each fixed step.
  static void StepContacts();

 protected:
  struct Shape {
    bool circle = false;
    Vec2 centre;
    Vec2 half;     // box
    float radius;  // circle
  };
  virtual Shape WorldShape() const = 0;
  static bool Overlap(const Shape& a, const Shape& b);

 private:
  static inline std::vector<Collider2D*> live_;
  static inline std::set<std::pair<const Collider2D*, const Collider2D*>> touching_;
};

class BoxCollider2D : public Collider2D {
  Q_OBJECT
  Q_PROPERTY(engine::Vec2 size MEMBER size)
 public:
  Vec2 size{1, 1};

 protected:
  Shape WorldShape() const override;
};

class CircleCollider2D : public Collider2D {
  Q_OBJECT
  Q_PROPERTY(float radius MEMBER radius)
 public:
  float radius = 0.5f;

 protected:
  Shape WorldShape() const override;
};

}  // namespace engine

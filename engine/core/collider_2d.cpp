/*
 * Finds trigger contacts by comparing the active colliders pair by pair and reporting overlaps
 * that the previous pass did not have. Subclasses turn node position and scale into a plain shape,
 * and the pass works on those shapes alone. The list of live colliders and the set of touching
 * pairs are shared by all instances; constructor and destructor keep them free of dead pointers.
 */
#include "engine/core/collider_2d.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

#include "engine/core/node.h"

namespace engine {

Collider2D::Collider2D() { live_.push_back(this); }

Collider2D::~Collider2D() {
  std::erase(live_, this);
  // Pairs are remembered by address, so a new collider at a reused address would otherwise count
  // as already touching and miss its message.
  std::erase_if(touching_, [this](const auto& p) { return p.first == this || p.second == this; });
}

bool Collider2D::Overlap(const Shape& a, const Shape& b) {
  if (a.circle && b.circle) {
    const Vec2 d = a.centre - b.centre;
    const float r = a.radius + b.radius;
    // The strict test means that circles of radius 0.5 with centres exactly 1 apart (1 < 1) do not
    // overlap.
    return d.x * d.x + d.y * d.y < r * r;
  }
  if (!a.circle && !b.circle)
    return std::abs(a.centre.x - b.centre.x) < a.half.x + b.half.x && std::abs(a.centre.y - b.centre.y) < a.half.y + b.half.y;
  const Shape& box = a.circle ? b : a;
  const Shape& circle = a.circle ? a : b;
  // Nearest point of the box to the circle's centre: for half size 1 at the origin and a circle of
  // radius 0.5 at (1.3, 0) it is (1, 0), and 0.09 < 0.25 overlaps.
  const float nx = std::clamp(circle.centre.x, box.centre.x - box.half.x, box.centre.x + box.half.x);
  const float ny = std::clamp(circle.centre.y, box.centre.y - box.half.y, box.centre.y + box.half.y);
  const float dx = circle.centre.x - nx, dy = circle.centre.y - ny;
  return dx * dx + dy * dy < circle.radius * circle.radius;
}

void Collider2D::StepContacts() {
  std::vector<QPointer<Collider2D>> colliders;
  for (Collider2D* c : live_)
    if (c->isActiveAndEnabled() && !c->destroyed()) colliders.emplace_back(c);
  std::vector<std::pair<QPointer<Collider2D>, QPointer<Collider2D>>> entered;
  std::set<std::pair<const Collider2D*, const Collider2D*>> now;
  for (std::size_t i = 0; i < colliders.size(); ++i) {
    for (std::size_t j = i + 1; j < colliders.size(); ++j) {
      Collider2D* a = colliders[i];
      Collider2D* b = colliders[j];
      if (!(a->isTrigger || b->isTrigger) || a->node() == b->node()) continue;
      if (!Overlap(a->WorldShape(), b->WorldShape())) continue;
      const auto key = std::minmax<const Collider2D*>(a, b);
      now.insert(key);
      if (!touching_.contains(key)) entered.emplace_back(a, b);
    }
  }
  // A collider switched off for a pass drops out of the set, so its pairs enter anew when it
  // returns.
  touching_ = std::move(now);
  // Sent after the pass, so a receiver that destroys or moves objects does not disturb it.
  for (auto& [a, b] : entered) {
    if (a && b && a->node()) a->node()->SendMessage("OnTriggerEnter", QVariant::fromValue<QObject*>(b.data()));
    if (a && b && b->node()) b->node()->SendMessage("OnTriggerEnter", QVariant::fromValue<QObject*>(a.data()));
  }
}

Collider2D::Shape BoxCollider2D::WorldShape() const {
  const Vec2 scale = node()->lossyScale();
  const Vec3 p = node()->position();
  // A mirrored node has negative scale; the absolute value keeps the half size positive: size 2 at
  // scale -3 gives 3.
  return {false, Vec2(p.x, p.y) + Vec2::Scale(offset, scale), Vec2(std::abs(size.x * scale.x), std::abs(size.y * scale.y)) * 0.5f, 0};
}

Collider2D::Shape CircleCollider2D::WorldShape() const {
  const Vec2 scale = node()->lossyScale();
  const Vec3 p = node()->position();
  return {true, Vec2(p.x, p.y) + Vec2::Scale(offset, scale), {}, radius * std::max(std::abs(scale.x), std::abs(scale.y))};
}

}  // namespace engine

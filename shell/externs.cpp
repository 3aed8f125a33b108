/*
 * Small stateless helpers on nodes, texts and wait objects. Apart from SetLocalZ, the single-axis
 * setters read the whole vector, replace one component and write it back, so the other two axes
 * keep their values. SetAnchoredPos takes its point from AnchorPoint, and the Wait functions only
 * build the object that a routine then waits on. The setters need a non-null node; ParentRect
 * accepts null.
 */
#include "shell/externs.h"

#include <stdexcept>

#include "engine/core/node.h"
#include "engine/ui/graphic.h"
#include "shell/sound_manager.h"

namespace com::vantrel::pelmora {

using engine::Vec2;
using engine::Vec3;

void Externs::SetLocalX(engine::Node* t, float x) {
  Vec3 p = t->localPosition();
  p.x = x;
  t->setLocalPosition(p);
}

void Externs::SetLocalY(engine::Node* t, float y) {
  Vec3 p = t->localPosition();
  p.y = y;
  t->setLocalPosition(p);
}

void Externs::SetLocalZ(engine::Node* t, float z) { t->setLocalZ(z); }

void Externs::SetX(engine::Node* t, float x) {
  Vec3 p = t->position();
  p.x = x;
  t->setPosition(p);
}

void Externs::SetY(engine::Node* t, float y) {
  Vec3 p = t->position();
  p.y = y;
  t->setPosition(p);
}

void Externs::SetZ(engine::Node* t, float z) {
  Vec3 p = t->position();
  p.z = z;
  t->setPosition(p);
}

void Externs::SetAlpha(engine::Graphic* graphic, float alpha) { graphic->setAlpha(alpha); }

bool Externs::AnchorPoint(int align, Vec2* point) {
  // Indexed by the Alignment value, so the order must match the enum: entry 1 is TopLeft, at x = 0
  // and y = 1, because y grows upwards.
  static constexpr Vec2 kPoints[] = {{0.5f, 0.5f}, {0, 1}, {0.5f, 1}, {1, 1}, {0, 0.5f},
                                     {1, 0.5f},    {0, 0}, {0.5f, 0}, {1, 0}};
  // The table has nine entries, so Custom (9) ends here and *point stays untouched.
  if (align < 0 || align >= int(std::size(kPoints))) return false;
  *point = kPoints[align];
  return true;
}

void Externs::SetAnchoredPos(engine::Node* rect, int align, Vec2 position) {
  if (align < 0 || align > int(Alignment::Custom))
    throw std::out_of_range("align: " + std::to_string(align) + " is not an alignment (0..9)");
  Vec2 point;
  if (AnchorPoint(align, &point)) {
    // Both anchors get the same point, so the rectangle does not stretch with its parent; align 3
    // (TopRight) puts anchors and pivot at (1, 1).
    rect->setAnchors(point, point);
    rect->setPivot(point);
  }
  rect->setAnchoredPosition(position);
}

bool Externs::IsSpace(const QString& text) {
  for (QChar c : text)
    if (!c.isSpace()) return false;
  return true;
}

std::shared_ptr<engine::YieldInstruction> Externs::WaitForComplete(engine::TrackEntryPtr entry) {
  return std::make_shared<engine::WaitForTrackComplete>(std::move(entry));
}

std::shared_ptr<engine::YieldInstruction> Externs::WaitForEntryEnd(engine::TrackEntryPtr entry) {
  return std::make_shared<engine::WaitForTrackEnd>(std::move(entry));
}

std::shared_ptr<engine::YieldInstruction> Externs::WaitForEvent(std::shared_ptr<engine::AnimationState> state,
                                                                const QString& eventName) {
  return std::make_shared<engine::WaitForAnimationEvent>(state, eventName);
}

std::shared_ptr<engine::YieldInstruction> Externs::WaitForSoundsEnd(engine::AudioSource* source) {
  return std::make_shared<SoundYieldInstruction>(source);
}

Vec2 Externs::ScreenToLocal(const engine::Node* rect, Vec2 screenPoint) {
  return rect->InverseTransformPoint(screenPoint);
}

engine::Node* Externs::ParentRect(const engine::Node* rect) { return rect ? rect->parent() : nullptr; }

}  // namespace com::vantrel::pelmora

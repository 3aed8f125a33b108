/*
 * Puts nodes into a known state and finds them by name. The rectangle form of ResetTrans builds on
 * the transform form, and the reparenting forms end in the matching reset. The axis and alpha
 * setters only forward to Externs, so a change there shows here too.
 */
#include "shell/function_expansion.h"

#include "platform/log.h"
#include "shell/externs.h"

namespace Tool {

using com::vantrel::pelmora::Externs;

void FunctionExpansion::ResetTrans(engine::Node* t) {
  t->setLocalPosition({0, 0, 0});
  t->setLocalRotation(0);
  t->setLocalScale({1, 1, 1});
}

void FunctionExpansion::ResetTrans(RectTransform rect) {
  ResetTrans(rect.node);
  rect.node->setOffsetMin({0, 0});
  rect.node->setOffsetMax({0, 0});
}

void FunctionExpansion::SetParentAndResetTrans(engine::Node* t, engine::Node* parent) {
  // Attached first, so that the reset writes local values relative to the new parent.
  t->SetParent(parent);
  ResetTrans(t);
}

void FunctionExpansion::SetParentAndResetTrans(RectTransform rect, engine::Node* parent) {
  rect.node->SetParent(parent);
  ResetTrans(rect);
}

engine::Node* FunctionExpansion::DeepFindChild(const engine::Node* t, const QString& name) {
  if (!t) return nullptr;
  // A direct match wins over a deeper one, even one under an earlier child; otherwise the first
  // subtree that holds the name wins.
  if (engine::Node* direct = t->Find(name)) return direct;
  for (engine::Node* c : t->children()) {
    if (c->destroyed()) continue;
    if (engine::Node* found = DeepFindChild(c, name)) return found;
  }
  return nullptr;
}

void FunctionExpansion::SetSizeToSkeleton(engine::SkeletonGraphic* graphic) {
  engine::Skeleton* skeleton = graphic ? graphic->skeleton() : nullptr;
  if (!skeleton) {
    platform::Log::Warning(QStringLiteral("SetSizeToSkeleton: the graphic has no skeleton"));
    return;
  }
  // Bounds depend on the pose, so the setup pose and its world transforms come before the
  // measurement. The skeleton is left in that pose.
  skeleton->SetToSetupPose();
  skeleton->UpdateWorldTransform();
  const engine::Rect b = skeleton->Bounds();
  // The negated test also refuses a NaN size; both sizes are divisors below.
  if (!(b.width > 0) || !(b.height > 0)) {
    platform::Log::Warning(QStringLiteral("SetSizeToSkeleton: %1 has empty bounds").arg(graphic->node()->path()));
    return;
  }
  engine::Node* rect = graphic->node();
  constexpr float scale = engine::SkeletonGraphic::kUnitsPerSkeletonUnit;
  rect->SetSizeWithCurrentAnchors(0, b.width * scale);
  rect->SetSizeWithCurrentAnchors(1, b.height * scale);
  // Bounds starting at x = -50 with width 200 give a pivot x of 50 / 200 = 0.25.
  rect->setPivot({-b.x / b.width, -b.y / b.height});
}

void FunctionExpansion::SetLocalX(engine::Node* t, float x) { Externs::SetLocalX(t, x); }
void FunctionExpansion::SetLocalY(engine::Node* t, float y) { Externs::SetLocalY(t, y); }
void FunctionExpansion::SetLocalZ(engine::Node* t, float z) { Externs::SetLocalZ(t, z); }
void FunctionExpansion::SetAlpha(engine::Graphic* graphic, float alpha) { Externs::SetAlpha(graphic, alpha); }

}  // namespace Tool

#pragma once
// Transform helpers for the edu runtime's hot-loaded code, which calls them by these names.
#include <QString>

#include "engine/core/node.h"
#include "engine/anim/skeleton_graphic.h"
#include "engine/ui/graphic.h"

namespace Tool {

// A node taken as a rectangle: it picks the rectangle forms of the helpers below, which keep the
// names of the transform forms because hot-loaded code calls them by name.
struct RectTransform {
  explicit RectTransform(engine::Node* rect) : node(rect) {}
  engine::Node* node;
};

class FunctionExpansion {
 public:
  // Local position 0, rotation identity, scale 1.
  static void ResetTrans(engine::Node* t);
  // As the transform form, then both offsets 0, so the rectangle fills its anchors.
  static void ResetTrans(RectTransform rect);
  static void SetParentAndResetTrans(engine::Node* t, engine::Node* parent);
  static void SetParentAndResetTrans(RectTransform rect, engine::Node* parent);

  // The name as a direct child or path first; then each child in order, searched by the same rule.
  static engine::Node* DeepFindChild(const engine::Node* t, const QString& name);

  static void SetLocalX(engine::Node* t, float x);
  static void SetLocalY(engine::Node* t, float y);
  static void SetLocalZ(engine::Node* t, float z);
  static void SetAlpha(engine::Graphic* graphic, float alpha);

  // Frames the skeleton in its setup pose: the graphic's rectangle takes the bounds' size (in
  // units, 100 a skeleton unit) and a pivot at the skeleton's origin. Empty bounds are logged and
  // change nothing.
  static void SetSizeToSkeleton(engine::SkeletonGraphic* graphic);

  // The component T on the child found by name or path; none when there is no such child.
  template <class T>
  static T* FindTarget(const engine::Node* t, const QString& name) {
    engine::Node* n = t ? t->Find(name) : nullptr;
    return n ? n->GetComponent<T>() : nullptr;
  }
};

}  // namespace Tool

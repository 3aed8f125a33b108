/*
 * Answers whether a node clips its children or hides its own graphic by scanning its components
 * for masks that are enabled and not destroyed.
 */
#include "engine/ui/mask.h"

#include "engine/core/node.h"

namespace engine {

bool ClipsChildren(const Node* node) {
  for (Component* c : node->components())
    if ((qobject_cast<Mask*>(c) || qobject_cast<RectMask2D*>(c)) && c->enabled() && !c->destroyed()) return true;
  return false;
}

bool HidesOwnGraphic(const Node* node) {
  for (Component* c : node->components())
    if (auto* m = qobject_cast<Mask*>(c); m && m->enabled() && !m->destroyed() && !m->showMaskGraphic()) return true;
  return false;
}

}  // namespace engine

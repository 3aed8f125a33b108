#pragma once
// Clipping: everything below a node with an enabled Mask or RectMask2D is cut to that node's
// rectangle, both when drawn and when hit by the pointer. A Mask may hide its own graphic.
#include "engine/core/component.h"
#include "engine/core/redraw.h"

namespace engine {

class Mask : public Component {
  Q_OBJECT
  Q_PROPERTY(bool showMaskGraphic READ showMaskGraphic WRITE setShowMaskGraphic)

 public:
  bool showMaskGraphic() const { return show_; }
  void setShowMaskGraphic(bool v) {
    if (v == show_) return;
    show_ = v;
    Redraw::Request();
  }

 private:
  bool show_ = true;
};

class RectMask2D : public Component {
  Q_OBJECT
};

// Whether `node` clips its children, and whether it hides its own graphic.
bool ClipsChildren(const Node* node);
bool HidesOwnGraphic(const Node* node);

}  // namespace engine

#pragma once
// Automatic layout: layout groups place and size their children, a content size fitter sizes
// its own node to what its content prefers, and LayoutElement overrides what a node reports.
//
// Layout runs once a frame before drawing (and on demand with ForceRebuildLayoutImmediate),
// outermost first, so a group sees the sizes its parent gave it. Preferred sizes are measured
// from the leaves up: a text's measured size, an image's picture size, a group's children plus
// padding and spacing.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/enum_value.h"
#include "engine/core/math.h"

namespace engine {

struct LayoutSizes {
  float min = 0, preferred = 0, flexible = 0;
};

// What a node asks of the layout along one axis (0 horizontal, 1 vertical).
LayoutSizes LayoutSizesOf(const Node* node, int axis);

class LayoutElement : public Component {
  Q_OBJECT
  Q_PROPERTY(bool ignoreLayout READ ignoreLayout WRITE setIgnoreLayout)
  Q_PROPERTY(float minWidth MEMBER minWidth)
  Q_PROPERTY(float minHeight MEMBER minHeight)
  Q_PROPERTY(float preferredWidth MEMBER preferredWidth)
  Q_PROPERTY(float preferredHeight MEMBER preferredHeight)
  Q_PROPERTY(float flexibleWidth MEMBER flexibleWidth)
  Q_PROPERTY(float flexibleHeight MEMBER flexibleHeight)

 public:
  bool ignoreLayout() const { return ignore_; }
  void setIgnoreLayout(bool v) { ignore_ = v; }
  // A negative value means "not set".
  float minWidth = -1, minHeight = -1, preferredWidth = -1, preferredHeight = -1, flexibleWidth = -1,
        flexibleHeight = -1;

 private:
  bool ignore_ = false;
};

// Something that sets sizes and positions during the layout pass.
class LayoutController : public Component {
  Q_OBJECT

 public:
  ~LayoutController() override;
  virtual void SetLayout() = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

class LayoutGroup : public LayoutController {
  Q_OBJECT
  Q_PROPERTY(float paddingLeft MEMBER paddingLeft)
  Q_PROPERTY(float paddingRight MEMBER paddingRight)
  Q_PROPERTY(float paddingTop MEMBER paddingTop)
  Q_PROPERTY(float paddingBottom MEMBER paddingBottom)
  Q_PROPERTY(Alignment childAlignment READ childAlignmentValue WRITE setChildAlignment)

 public:
  enum Alignment : int {
    UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
  };
  Q_ENUM(Alignment)
  float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
  Alignment childAlignment = UpperLeft;
  Alignment childAlignmentValue() const { return childAlignment; }
  void setChildAlignment(Alignment a) {
    if (AcceptEnum(a, "childAlignment")) childAlignment = a;
  }

  // The children that take part: active, not ignoring layout.
  std::vector<Node*> LayoutChildren() const;
  virtual LayoutSizes Sizes(int axis) const = 0;

 protected:
  // Places `child` at `pos` from the group's top-left corner along `axis`, with `size`.
  void SetChildAlongAxis(Node* child, int axis, float pos, float size) const;
  void SetChildPosAlongAxis(Node* child, int axis, float pos) const;
  float AlignmentOnAxis(int axis) const;
};

// Horizontal and vertical groups put their children in one row or column.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  Q_OBJECT
  Q_PROPERTY(float spacing MEMBER spacing)
  Q_PROPERTY(bool childControlWidth MEMBER childControlWidth)
  Q_PROPERTY(bool childControlHeight MEMBER childControlHeight)
  Q_PROPERTY(bool childForceExpandWidth MEMBER childForceExpandWidth)
  Q_PROPERTY(bool childForceExpandHeight MEMBER childForceExpandHeight)

 public:
  float spacing = 0;
  bool childControlWidth = false, childControlHeight = false;
  bool childForceExpandWidth = true, childForceExpandHeight = true;

  LayoutSizes Sizes(int axis) const override;
  void SetLayout() override;

 protected:
  virtual bool vertical() const = 0;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  Q_OBJECT

 protected:
  bool vertical() const override { return false; }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  Q_OBJECT

 protected:
  bool vertical() const override { return true; }
};

class GridLayoutGroup : public LayoutGroup {
  Q_OBJECT
  Q_PROPERTY(engine::Vec2 cellSize MEMBER cellSize)
  Q_PROPERTY(engine::Vec2 spacing MEMBER spacing)
  Q_PROPERTY(Axis startAxis READ startAxisValue WRITE setStartAxis)
  Q_PROPERTY(Constraint constraint READ constraintValue WRITE setConstraint)
  Q_PROPERTY(int constraintCount MEMBER constraintCount)

 public:
  enum Axis : int { Horizontal, Vertical };
  Q_ENUM(Axis)
  enum Constraint : int { Flexible, FixedColumnCount, FixedRowCount };
  Q_ENUM(Constraint)
  Vec2 cellSize{100, 100};
  Vec2 spacing;
  Axis startAxis = Horizontal;
  Constraint constraint = Flexible;
  Axis startAxisValue() const { return startAxis; }
  void setStartAxis(Axis a) {
    if (AcceptEnum(a, "startAxis")) startAxis = a;
  }
  Constraint constraintValue() const { return constraint; }
  void setConstraint(Constraint c) {
    if (AcceptEnum(c, "constraint")) constraint = c;
  }
  int constraintCount = 2;

  LayoutSizes Sizes(int axis) const override;
  void SetLayout() override;

 private:
  void Grid(int count, int& columns, int& rows) const;
};

class ContentSizeFitter : public LayoutController {
  Q_OBJECT
  Q_PROPERTY(FitMode horizontalFit READ horizontalFitValue WRITE setHorizontalFit)
  Q_PROPERTY(FitMode verticalFit READ verticalFitValue WRITE setVerticalFit)

 public:
  enum FitMode : int { Unconstrained, MinSize, PreferredSize };
  Q_ENUM(FitMode)
  FitMode horizontalFit = Unconstrained;
  FitMode verticalFit = Unconstrained;
  FitMode horizontalFitValue() const { return horizontalFit; }
  void setHorizontalFit(FitMode m) {
    if (AcceptEnum(m, "horizontalFit")) horizontalFit = m;
  }
  FitMode verticalFitValue() const { return verticalFit; }
  void setVerticalFit(FitMode m) {
    if (AcceptEnum(m, "verticalFit")) verticalFit = m;
  }
  void SetLayout() override;
};

class LayoutRebuilder {
 public:
  // Runs every enabled layout controller, outermost first.
  static void RebuildAll();
  // Runs the controllers in the subtree of `node` now, so sizes can be read at once.
  static void ForceRebuildLayoutImmediate(Node* node);

 private:
  friend class LayoutController;
  static inline std::vector<LayoutController*> controllers_;
};

}  // namespace engine

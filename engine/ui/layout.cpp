/*
 * Measures nodes and writes their sizes and positions in a single pass. Enabled controllers sit in
 * one shared list, which Run sorts by depth, so that a parent has sized its children before they
 * arrange their own. Groups measure children through LayoutSizesOf, which calls Sizes on nested
 * groups and so recurses down the tree, then write the results through SetChildAlongAxis. Width is
 * settled before height throughout, because a height may depend on the width.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

namespace engine {

// Takes the largest request among the node's active components, then lets a LayoutElement override
// it. With a text preferring 80 and an element with minWidth 100 and no preferredWidth, min is 100
// and preferred rises from 80 to 100.
LayoutSizes LayoutSizesOf(const Node* node, int axis) {
  LayoutSizes s;
  const LayoutElement* element = nullptr;
  for (Component* c : node->components()) {
    if (!c->isActiveAndEnabled()) continue;
    if (auto* g = qobject_cast<LayoutGroup*>(c)) {
      const LayoutSizes gs = g->Sizes(axis);
      s.min = std::max(s.min, gs.min);
      s.preferred = std::max(s.preferred, gs.preferred);
      s.flexible = std::max(s.flexible, gs.flexible);
    } else if (auto* t = qobject_cast<Text*>(c)) {
      s.preferred = std::max(s.preferred, axis == 0 ? t->preferredWidth() : t->preferredHeight());
    } else if (auto* gr = qobject_cast<Graphic*>(c)) {
      const Vec2 p = gr->preferredSize();
      s.preferred = std::max(s.preferred, axis == 0 ? p.x : p.y);
    } else if (auto* e = qobject_cast<LayoutElement*>(c)) {
      // With several active elements on one node, the last one in component order wins.
      element = e;
    }
  }
  // Applied after the loop, so the position of the element among the components does not matter.
  // An override replaces the measured value, so it can also lower it, and zero counts as set.
  if (element) {
    const float mn = axis == 0 ? element->minWidth : element->minHeight;
    const float pr = axis == 0 ? element->preferredWidth : element->preferredHeight;
    const float fl = axis == 0 ? element->flexibleWidth : element->flexibleHeight;
    if (mn >= 0) s.min = mn;
    if (pr >= 0) s.preferred = pr;
    if (fl >= 0) s.flexible = fl;
  }
  // Keeps preferred from falling below min; the interpolation in the row and column layout relies
  // on this.
  s.preferred = std::max(s.preferred, s.min);
  return s;
}

// ---- Controllers ----------------------------------------------------------------------------------

void LayoutController::OnEnable() {
  EventSystem::current();  // it runs the layout pass
  LayoutRebuilder::controllers_.push_back(this);
}

void LayoutController::OnDisable() { std::erase(LayoutRebuilder::controllers_, this); }

// The list holds raw pointers, so a controller must leave it before it dies. Erasing one that
// OnDisable has already removed does nothing.
LayoutController::~LayoutController() { std::erase(LayoutRebuilder::controllers_, this); }

namespace {
// Counts the node itself: a root has depth 1, null has 0.
int Depth(const Node* n) {
  int d = 0;
  for (; n; n = n->parent()) ++d;
  return d;
}
// Takes the list by value, so controllers may register or leave while the pass runs. A fitter at
// depth 2 gets key 4, a group on the same node 5, a fitter one level down 6. The stable sort keeps
// registration order among equal keys.
void Run(std::vector<LayoutController*> list) {
  // Outermost first; on one node the fitter sizes the node before its group arranges it.
  std::vector<std::pair<int, LayoutController*>> keyed;
  keyed.reserve(list.size());
  for (LayoutController* c : list)
    keyed.emplace_back(Depth(c->node()) * 2 + (qobject_cast<LayoutGroup*>(c) ? 1 : 0), c);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // A SetLayout call may destroy or disable controllers that come later; the QPointer turns null
  // for the destroyed ones, and the enabled state is checked just before each call.
  std::vector<QPointer<LayoutController>> alive;
  for (auto& k : keyed) alive.emplace_back(k.second);
  for (auto& c : alive)
    if (c && c->isActiveAndEnabled()) c->SetLayout();
}
}  // namespace

void LayoutRebuilder::RebuildAll() { Run(controllers_); }

void LayoutRebuilder::ForceRebuildLayoutImmediate(Node* node) {
  if (!node) return;
  std::vector<LayoutController*> in;
  for (LayoutController* c : controllers_)
    if (c->node()->IsChildOf(node)) in.push_back(c);
  Run(std::move(in));
}

// ---- Groups ---------------------------------------------------------------------------------------

std::vector<Node*> LayoutGroup::LayoutChildren() const {
  std::vector<Node*> out;
  for (Node* ch : node()->children()) {
    if (!ch->activeInHierarchy()) continue;
    auto* e = ch->GetComponent<LayoutElement>();
    // The ignore flag counts only while its element is active and enabled.
    if (e && e->isActiveAndEnabled() && e->ignoreLayout()) continue;
    out.push_back(ch);
  }
  return out;
}

// The enum runs row by row in threes, so the remainder is the column and the quotient the row.
// MiddleRight is 5, giving 1 horizontally and 0.5 vertically, where 0 is the top.
float LayoutGroup::AlignmentOnAxis(int axis) const {
  const int a = int(childAlignment);
  return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

// Pins the child to the parent's top-left corner. `pos` grows downwards while anchored y grows
// upwards, hence the negation: pos 10, size 40 and pivot y 0.5 give an anchored y of -30.
void LayoutGroup::SetChildAlongAxis(Node* child, int axis, float pos, float size) const {
  // Read before the anchors change, so that the other axis keeps the size it had.
  const Vec2 before = child->size();
  child->setAnchors({0, 1}, {0, 1});
  Vec2 sd = before;
  if (axis == 0) sd.x = size;
  else sd.y = size;
  child->setSizeDelta(sd);
  Vec2 ap = child->anchoredPosition();
  if (axis == 0) ap.x = pos + size * child->pivot().x;
  else ap.y = -pos - size * (1 - child->pivot().y);
  child->setAnchoredPosition(ap);
}

void LayoutGroup::SetChildPosAlongAxis(Node* child, int axis, float pos) const {
  SetChildAlongAxis(child, axis, pos, axis == 0 ? child->size().x : child->size().y);
}

namespace {
// An uncontrolled child reports its current size as both min and preferred, so its slot never
// shrinks below it. Force expand gives a flexible weight of at least 1.
LayoutSizes ChildSizes(Node* child, int axis, bool control, bool expand) {
  LayoutSizes s;
  if (control) {
    s = LayoutSizesOf(child, axis);
  } else {
    s.min = s.preferred = axis == 0 ? child->size().x : child->size().y;
  }
  if (expand) s.flexible = std::max(s.flexible, 1.f);
  return s;
}
}  // namespace

// Along the row or column sizes add up, across it the largest child counts. Three children
// preferring 50 with spacing 10 and padding 5 on both sides prefer 150 + 20 + 10 = 180.
LayoutSizes HorizontalOrVerticalLayoutGroup::Sizes(int axis) const {
  // True when `axis` is the one the children are lined up on.
  const bool main = (axis == 1) == vertical();
  const bool control = axis == 0 ? childControlWidth : childControlHeight;
  const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  const float padding = axis == 0 ? paddingLeft + paddingRight : paddingTop + paddingBottom;
  LayoutSizes total;
  const std::vector<Node*> kids = LayoutChildren();
  for (Node* ch : kids) {
    const LayoutSizes s = ChildSizes(ch, axis, control, expand);
    if (main) {
      total.min += s.min;
      total.preferred += s.preferred;
      total.flexible += s.flexible;
    } else {
      total.min = std::max(total.min, s.min);
      total.preferred = std::max(total.preferred, s.preferred);
      total.flexible = std::max(total.flexible, s.flexible);
    }
  }
  // Without the empty check, the unsigned size() - 1 would wrap to a huge number.
  if (main && !kids.empty()) {
    total.min += spacing * float(kids.size() - 1);
    total.preferred += spacing * float(kids.size() - 1);
  }
  total.min += padding;
  total.preferred += padding;
  return total;
}

// Finishes the horizontal axis for all children before measuring heights, since a nested flexible
// grid, for one, derives its row count from its current width.
void HorizontalOrVerticalLayoutGroup::SetLayout() {
  const std::vector<Node*> kids = LayoutChildren();
  const Vec2 size = node()->size();
  for (int axis = 0; axis < 2; ++axis) {
    const bool main = (axis == 1) == vertical();
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    const float available = axis == 0 ? size.x : size.y;
    const float start = axis == 0 ? paddingLeft : paddingTop;
    const float padding = axis == 0 ? paddingLeft + paddingRight : paddingTop + paddingBottom;
    const float align = AlignmentOnAxis(axis);
    if (!main) {
      const float inner = available - padding;
      for (Node* ch : kids) {
        const LayoutSizes s = ChildSizes(ch, axis, control, expand);
        // Across the row, a flexible child takes the whole inner space and others stop at their
        // preferred size.
        const float required = std::clamp(inner, s.min, s.flexible > 0 ? available : s.preferred);
        const float offset = start + (inner - required) * align;
        if (control) {
          SetChildAlongAxis(ch, axis, offset, required);
        } else {
          // The child keeps its own size and is aligned inside the slot it was given.
          const float own = axis == 0 ? ch->size().x : ch->size().y;
          SetChildPosAlongAxis(ch, axis, offset + (required - own) * align);
        }
      }
      continue;
    }
    const LayoutSizes total = Sizes(axis);
    float pos = start;
    float flexMultiplier = 0;
    const float surplus = available - total.preferred;
    // Space beyond the preferred total goes to flexible children by weight, or else shifts the
    // whole row by the alignment. With 300 available, preferred sizes 50 and 100 and weights 1 and
    // 2, the surplus 150 gives a multiplier of 50 and sizes 100 and 200.
    if (surplus > 0) {
      if (total.flexible == 0) pos = start + surplus * align;
      else flexMultiplier = surplus / total.flexible;
    }
    float lerp = 0;
    // Between the min and preferred totals, all children shrink by the same fraction: totals 100
    // and 200 with 150 available give 0.5. Below the min total it stays 0 and the children
    // overflow. The test avoids dividing by zero.
    if (total.min != total.preferred) lerp = std::clamp((available - total.min) / (total.preferred - total.min), 0.f, 1.f);
    for (Node* ch : kids) {
      const LayoutSizes s = ChildSizes(ch, axis, control, expand);
      const float childSize = s.min + (s.preferred - s.min) * lerp + s.flexible * flexMultiplier;
      if (control) {
        SetChildAlongAxis(ch, axis, pos, childSize);
      } else {
        const float own = axis == 0 ? ch->size().x : ch->size().y;
        SetChildPosAlongAxis(ch, axis, pos + (childSize - own) * align);
      }
      // Advances by the slot, not by the child's own size, which may differ when it is
      // uncontrolled.
      pos += childSize + spacing;
    }
  }
}

// A fixed count sets one direction and the other is rounded up: 7 children in 3 columns need 3
// rows. Clamping the count to 1 avoids division by zero.
void GridLayoutGroup::Grid(int count, int& columns, int& rows) const {
  const Vec2 size = node()->size();
  const int n = std::max(1, constraintCount);
  if (constraint == FixedColumnCount) {
    columns = n;
    rows = (count + n - 1) / n;
  } else if (constraint == FixedRowCount) {
    rows = n;
    columns = (count + n - 1) / n;
  } else {
    // n cells have only n - 1 gaps, so one spacing is added before dividing: width 320, cell 100,
    // spacing 10 gives 330 / 110 = 3. The small addend keeps rounding errors from losing a column
    // that just fits.
    columns = std::max(1, int(std::floor((size.x - paddingLeft - paddingRight + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
    rows = std::max(1, int(std::floor((size.y - paddingTop - paddingBottom + spacing.y + 0.001f) / (cellSize.y + spacing.y))));
  }
}

LayoutSizes GridLayoutGroup::Sizes(int axis) const {
  const int count = int(LayoutChildren().size());
  LayoutSizes s;
  if (axis == 0) {
    // Unconstrained, the grid can narrow to one column but prefers a roughly square shape: 7
    // children ask for 3 columns.
    int minCols = 1, prefCols = std::max(1, int(std::ceil(std::sqrt(double(count)))));
    if (constraint == FixedColumnCount) minCols = prefCols = std::max(1, constraintCount);
    else if (constraint == FixedRowCount) minCols = prefCols = (count + std::max(1, constraintCount) - 1) / std::max(1, constraintCount);
    const float pad = paddingLeft + paddingRight;
    s.min = pad + cellSize.x * minCols + spacing.x * std::max(0, minCols - 1);
    s.preferred = pad + cellSize.x * prefCols + spacing.x * std::max(0, prefCols - 1);
  } else {
    int rows;
    if (constraint == FixedColumnCount) {
      rows = (count + std::max(1, constraintCount) - 1) / std::max(1, constraintCount);
    } else if (constraint == FixedRowCount) {
      rows = std::max(1, constraintCount);
    } else {
      // Uses the node's current width, so the height is right only once the width has been set.
      const float width = node()->size().x;
      const int cols = std::max(1, int(std::floor((width - paddingLeft - paddingRight + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
      rows = (count + cols - 1) / cols;
    }
    // The max keeps an empty grid from subtracting a spacing.
    s.min = s.preferred = paddingTop + paddingBottom + cellSize.y * rows + spacing.y * std::max(0, rows - 1);
  }
  return s;
}

void GridLayoutGroup::SetLayout() {
  const std::vector<Node*> kids = LayoutChildren();
  const int count = int(kids.size());
  // An empty grid would also give the clamps below an upper bound of 0 under their lower bound of
  // 1.
  if (count == 0) return;
  int cellsX, cellsY;
  Grid(count, cellsX, cellsY);
  int perMain, actualX, actualY;
  if (startAxis == Horizontal) {
    perMain = cellsX;
    // Counts the cells in use rather than those that fit, so that two children in a three-column
    // grid are aligned as a block of two.
    actualX = std::clamp(cellsX, 1, count);
    actualY = std::clamp(cellsY, 1, (count + perMain - 1) / perMain);
  } else {
    perMain = cellsY;
    actualY = std::clamp(cellsY, 1, count);
    actualX = std::clamp(cellsX, 1, (count + perMain - 1) / perMain);
  }
  const Vec2 size = node()->size();
  const Vec2 required{actualX * cellSize.x + (actualX - 1) * spacing.x, actualY * cellSize.y + (actualY - 1) * spacing.y};
  const Vec2 start{paddingLeft + (size.x - paddingLeft - paddingRight - required.x) * AlignmentOnAxis(0),
                   paddingTop + (size.y - paddingTop - paddingBottom - required.y) * AlignmentOnAxis(1)};
  for (int i = 0; i < count; ++i) {
    // With 3 cells per line, child 5 lands in column 2, row 1 when filling horizontally, and in
    // column 1, row 2 when filling vertically.
    const int x = startAxis == Horizontal ? i % perMain : i / perMain;
    const int y = startAxis == Horizontal ? i / perMain : i % perMain;
    SetChildAlongAxis(kids[size_t(i)], 0, start.x + (cellSize.x + spacing.x) * x, cellSize.x);
    SetChildAlongAxis(kids[size_t(i)], 1, start.y + (cellSize.y + spacing.y) * y, cellSize.y);
  }
}

// The width is applied before the height is measured, so content whose height depends on width is
// measured at its new width.
void ContentSizeFitter::SetLayout() {
  for (int axis = 0; axis < 2; ++axis) {
    const FitMode fit = axis == 0 ? horizontalFit : verticalFit;
    if (fit == Unconstrained) continue;
    const LayoutSizes s = LayoutSizesOf(node(), axis);
    node()->SetSizeWithCurrentAnchors(axis, fit == MinSize ? s.min : s.preferred);
  }
}

}  // namespace engine

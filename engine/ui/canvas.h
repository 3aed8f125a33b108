#pragma once
// The root of everything drawn: a Canvas on a root node sizes that node to the screen.
//
// World space is screen space: one world unit is one pixel of the view, x to the right, y up,
// the origin at the bottom-left corner. A Canvas makes its root node the size of the screen
// divided by its scale factor and scales it back up, so the layout inside works in reference
// units.
//
// Scaling rule (screenMatchMode): by default Expand, the whole reference area stays visible
// whatever the aspect. A screen wider than the reference matches its height, so landscape phones
// wider than 16:9 get wider side margins; a narrower or taller one matches its width, so nothing
// at the sides (a dialog's buttons and links) is cut off and the margins grow above and below.
// MatchWidthOrHeight instead blends on a logarithmic scale as set by matchWidthOrHeight (0
// matches the width, 1 the height), cutting off whatever falls outside.
#include <QPointer>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/enum_value.h"
#include "engine/core/math.h"
#include "engine/core/redraw.h"

namespace engine {

// The size of the view the scenes are shown in, in pixels; SceneView keeps it up to date.
class Screen {
 public:
  static float width() { return size_.x; }
  static float height() { return size_.y; }
  static Vec2 size() { return size_; }
  static void setSize(Vec2 size);

 private:
  static inline Vec2 size_{1920, 1080};
};

class Canvas : public Component {
  Q_OBJECT
  Q_PROPERTY(int sortingOrder READ sortingOrder WRITE setSortingOrder)
  Q_PROPERTY(engine::Vec2 referenceResolution READ referenceResolution WRITE setReferenceResolution)
  Q_PROPERTY(ScreenMatchMode screenMatchMode READ screenMatchMode WRITE setScreenMatchMode)
  Q_PROPERTY(float matchWidthOrHeight READ matchWidthOrHeight WRITE setMatchWidthOrHeight)
  Q_PROPERTY(int targetDisplay READ targetDisplay WRITE setTargetDisplay)

 public:
  enum ScreenMatchMode : int { MatchWidthOrHeight, Expand };
  Q_ENUM(ScreenMatchMode)

  ~Canvas() override;
  int sortingOrder() const { return sortingOrder_; }
  void setSortingOrder(int v) {
    if (v == sortingOrder_) return;
    sortingOrder_ = v;
    Redraw::Request();
  }
  Vec2 referenceResolution() const { return reference_; }
  void setReferenceResolution(Vec2 v);
  ScreenMatchMode screenMatchMode() const { return mode_; }
  void setScreenMatchMode(ScreenMatchMode m);
  float matchWidthOrHeight() const { return match_; }
  void setMatchWidthOrHeight(float v);
  float scaleFactor() const;
  // The view that shows this canvas (and takes its input); a SceneView shows one display.
  int targetDisplay() const { return display_; }
  void setTargetDisplay(int d) {
    if (d == display_) return;
    display_ = d;
    Redraw::Request();
  }
  // The root canvas above `node`, if any.
  static Canvas* RootOf(const Node* node);
  // Sizes the root node to the screen; runs when enabled and whenever the screen changes.
  void ApplyScale();

  static const std::vector<Canvas*>& active() { return active_; }
  // The enabled canvases on root nodes of one display, bottom first: by sortingOrder, then by
  // when they came.
  static std::vector<Canvas*> RootsInDrawOrder(int display);
  static float ScaleFor(Vec2 screen, Vec2 reference, float match);
  // The largest scale at which the whole reference area fits the screen.
  static float ExpandScaleFor(Vec2 screen, Vec2 reference);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  int sortingOrder_ = 0;
  Vec2 reference_{1920, 1080};
  ScreenMatchMode mode_ = Expand;
  float match_ = 1;
  int display_ = 0;
  static inline std::vector<Canvas*> active_;
};

// Fades a subtree and switches its input off without touching the widgets inside.
class CanvasGroup : public Component {
  Q_OBJECT
  Q_PROPERTY(float alpha READ alpha WRITE setAlpha)
  Q_PROPERTY(bool interactable READ interactable WRITE setInteractable)
  Q_PROPERTY(bool blocksRaycasts READ blocksRaycasts WRITE setBlocksRaycasts)
  Q_PROPERTY(bool ignoreParentGroups READ ignoreParentGroups WRITE setIgnoreParentGroups)

 public:
  float alpha() const { return alpha_; }
  void setAlpha(float a) {
    a = std::clamp(a, 0.f, 1.f);
    if (a == alpha_) return;
    alpha_ = a;
    Redraw::Request();
  }
  bool interactable() const { return interactable_; }
  void setInteractable(bool v) { interactable_ = v; }
  bool blocksRaycasts() const { return blocks_; }
  void setBlocksRaycasts(bool v) { blocks_ = v; }
  bool ignoreParentGroups() const { return ignoreParent_; }
  void setIgnoreParentGroups(bool v) { ignoreParent_ = v; }

  // Whether the groups above `node` (itself included) let widgets there take input.
  static bool AllowsInteraction(const Node* node);
  static bool AllowsRaycasts(const Node* node);

 private:
  float alpha_ = 1;
  bool interactable_ = true;
  bool blocks_ = true;
  bool ignoreParent_ = false;
};

}  // namespace engine

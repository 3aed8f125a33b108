/*
 * Fits root canvases to the screen, lists them in drawing order and decides whether canvas groups
 * let input through. A new screen size rescales the canvases in the shared active list; one
 * enabled later scales itself on joining. The list holds raw pointers, so a canvas must leave it
 * before it dies.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"

namespace engine {

void Screen::setSize(Vec2 size) {
  if (size == size_ || size.x <= 0 || size.y <= 0) return;
  // Stored before the loop, because ApplyScale reads the size back from Screen.
  size_ = size;
  Redraw::Request();
  for (Canvas* c : Canvas::active()) c->ApplyScale();
}

float Canvas::ScaleFor(Vec2 screen, Vec2 reference, float match) {
  // Falling back to 1 keeps the logarithms defined and the division in ApplyScale away from zero.
  if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  const float logW = std::log2(screen.x / reference.x);
  const float logH = std::log2(screen.y / reference.y);
  // For a 3840 x 1080 screen and a 1920 x 1080 reference the logs are 1 and 0; a match of 0.5
  // gives 2^0.5, about 1.41.
  return std::exp2(logW + (logH - logW) * std::clamp(match, 0.f, 1.f));
}

float Canvas::ExpandScaleFor(Vec2 screen, Vec2 reference) {
  if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  return std::min(screen.x / reference.x, screen.y / reference.y);
}

float Canvas::scaleFactor() const {
  return mode_ == Expand ? ExpandScaleFor(Screen::size(), reference_) : ScaleFor(Screen::size(), reference_, match_);
}

void Canvas::setScreenMatchMode(ScreenMatchMode m) {
  if (!AcceptEnum(m, "screenMatchMode")) return;
  mode_ = m;
  // A disabled canvas only stores the value; OnEnable applies it later.
  if (isActiveAndEnabled()) ApplyScale();
}

void Canvas::setReferenceResolution(Vec2 v) {
  reference_ = v;
  if (isActiveAndEnabled()) ApplyScale();
}

void Canvas::setMatchWidthOrHeight(float v) {
  match_ = std::clamp(v, 0.f, 1.f);
  if (isActiveAndEnabled()) ApplyScale();
}

void Canvas::ApplyScale() {
  Node* n = node();
  if (!n || n->parent()) return;  // only a root canvas is sized to the screen
  const float s = scaleFactor();
  const Vec2 screen = Screen::size();
  n->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  n->setPivot({0.5f, 0.5f});
  // With both anchors at one point, the size delta is the node's size. A 960 x 1080 screen with a
  // 1920 x 1080 reference in Expand mode gives s = 0.5 and a size of 1920 x 2160, scaled back to
  // 960 x 1080.
  n->setSizeDelta(screen / s);
  n->setAnchoredPosition(screen / 2);
  n->setLocalRotation(0);
  n->setLocalScale({s, s, 1});
}

std::vector<Canvas*> Canvas::RootsInDrawOrder(int display) {
  std::vector<Canvas*> out;
  for (Canvas* c : active_)
    if (c->node() && !c->node()->parent() && c->display_ == display) out.push_back(c);
  // The stable sort keeps the order of enabling among equals, so re-enabling a canvas puts it on
  // top of its equals.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder_ < b->sortingOrder_; });
  return out;
}

Canvas* Canvas::RootOf(const Node* node) {
  if (!node) return nullptr;
  const Node* root = node;
  while (root->parent()) root = root->parent();
  return root->GetComponent<Canvas>();
}

void Canvas::OnEnable() {
  active_.push_back(this);
  ApplyScale();
}

void Canvas::OnDisable() { std::erase(active_, this); }

// Erasing an absent pointer does nothing, so this is harmless after OnDisable.
Canvas::~Canvas() { std::erase(active_, this); }

namespace {
template <class F>
bool WalkGroups(const Node* node, F test) {
  for (const Node* n = node; n; n = n->parent()) {
    bool stop = false;
    for (Component* c : n->components()) {
      auto* g = qobject_cast<CanvasGroup*>(c);
      if (!g || !g->isActiveAndEnabled()) continue;
      if (!test(g)) return false;
      // Only stops the climb after this node, so the other groups on the same node are still
      // tested. With no enabled group on the way, the answer is true.
      if (g->ignoreParentGroups()) stop = true;
    }
    if (stop) break;
  }
  return true;
}
}  // namespace

bool CanvasGroup::AllowsInteraction(const Node* node) {
  return WalkGroups(node, [](CanvasGroup* g) { return g->interactable(); });
}

bool CanvasGroup::AllowsRaycasts(const Node* node) {
  return WalkGroups(node, [](CanvasGroup* g) { return g->blocksRaycasts(); });
}

}  // namespace engine

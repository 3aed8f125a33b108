/*
 * Keeps the node tree, its activity flags and the rectangle layout. Changes of parent, activity or
 * components are reported to the running Engine. Transform setters store an input and call
 * MarkDirty, which flags the subtree; getters call Recompute when a result is next read, and that
 * brings dirty ancestors up to date first. A clean node therefore has no dirty ancestor, and code
 * that changes a layout input must go through MarkDirty to keep it so.
 */
#include "engine/core/node.h"

#include <QLoggingCategory>
#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/redraw.h"
#include "engine/core/scene.h"

Q_LOGGING_CATEGORY(lcNode, "pelmora.engine")

namespace engine {

namespace {
QString WithoutSeparator(QString name) { return name.replace(QLatin1Char('/'), QLatin1Char('_')); }
}  // namespace

Node::Node(const QString& name) : name_(WithoutSeparator(name)) {}

void Node::setName(const QString& name) { name_ = WithoutSeparator(name); }

// Leaves the parent's or scene's list first, so that neither is left with a pointer to a deleted
// node.
Node::~Node() {
  if (parent_) parent_->RemoveChild(this);
  else if (scene_) scene_->RemoveRoot(this);
  // Moving the list out and clearing each parent_ keeps a child's destructor from calling
  // RemoveChild on a parent that is itself being destroyed.
  auto children = std::move(children_);
  children_.clear();
  for (Node* c : children) {
    c->parent_ = nullptr;
    delete c;
  }
  auto components = std::move(components_);
  components_.clear();
  for (Component* c : components) delete c;
}

Node* Node::child(int index) const {
  return index >= 0 && index < childCount() ? children_[size_t(index)] : nullptr;
}

// Clears parent_ even when the child was not in the list. The caller then gives the child its next
// place, or leaves it detached.
void Node::RemoveChild(Node* c) {
  auto it = std::find(children_.begin(), children_.end(), c);
  if (it != children_.end()) children_.erase(it);
  c->parent_ = nullptr;
  Redraw::Request();
}

Node* Node::root() {
  Node* n = this;
  while (n->parent_) n = n->parent_;
  return n;
}

Scene* Node::scene() const {
  const Node* n = this;
  while (n->parent_) n = n->parent_;
  return n->scene_;
}

bool Node::IsChildOf(const Node* ancestor) const {
  for (const Node* n = this; n; n = n->parent_)
    if (n == ancestor) return true;
  return false;
}

QString Node::path() const {
  QString p = name_;
  for (const Node* n = parent_; n; n = n->parent_) p = n->name_ + QLatin1Char('/') + p;
  return p;
}

// Reads the old world values and the old scene before detaching, because all of them are found
// through the parent chain that the detach cuts.
void Node::SetParent(Node* parent, bool worldPositionStays) {
  if (parent == parent_ && (parent || scene_)) return;
  // IsChildOf is also true for the node itself, so this refuses a node as its own parent as well
  // as any cycle.
  if (parent && parent->IsChildOf(this)) {
    qCWarning(lcNode) << "cannot move" << path() << "under its own descendant" << parent->path();
    return;
  }
  const Vec3 worldPos = position();
  const float worldRot = worldRotation();
  const Vec2 worldScale = lossyScale();
  const bool wasActive = activeInHierarchy_;
  Scene* oldScene = scene();

  if (parent_) parent_->RemoveChild(this);
  else if (scene_) scene_->RemoveRoot(this);

  if (parent) {
    parent->children_.push_back(this);
    parent_ = parent;
  } else if (oldScene) {
    oldScene->AddRoot(this);
  }
  MarkDirty();
  if (worldPositionStays) {
    const float parentRot = parent_ ? parent_->worldRotation() : 0.f;
    const Vec2 parentScale = parent_ ? parent_->lossyScale() : Vec2{1, 1};
    setLocalRotation(worldRot - parentRot);
    // World scale 2 under a parent of scale 4 gives a local scale of 0.5. A parent scale of zero
    // cannot be divided out, so that axis becomes 0.
    setLocalScale({parentScale.x != 0 ? worldScale.x / parentScale.x : 0.f,
                   parentScale.y != 0 ? worldScale.y / parentScale.y : 0.f, scale_.z});
    setPosition(worldPos);
  }

  const bool nowActive = activeSelf_ && !destroyed_ && (parent_ ? parent_->activeInHierarchy_ : (scene_ && scene_->loaded()));
  if (Engine* e = Engine::Instance(); e && nowActive != wasActive) {
    if (nowActive) e->HierarchyActivated(this);
    else e->HierarchyDeactivated(this);
  } else {
    // Reached when the activity did not change or no engine exists; without an engine the node
    // counts as inactive.
    activeInHierarchy_ = nowActive && Engine::Instance();
  }
}

// A node with neither parent nor scene reports 0, the same as a first sibling.
int Node::GetSiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : (scene_ ? scene_->roots_ : std::vector<Node*>{});
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? 0 : int(it - list.begin());
}

void Node::SetSiblingIndex(int index) {
  std::vector<Node*>* list = parent_ ? &parent_->children_ : (scene_ ? &scene_->roots_ : nullptr);
  if (!list) return;
  auto it = std::find(list->begin(), list->end(), this);
  if (it == list->end()) return;
  list->erase(it);
  // Clamped after the erase, so the largest index means the end: among four siblings three remain,
  // and the huge index of SetAsLastSibling becomes 3.
  index = std::clamp(index, 0, int(list->size()));
  list->insert(list->begin() + index, this);
  // The order is not part of the transform, but raising both counters makes observers of the node
  // and of its parent look again.
  ++version_;
  if (parent_) ++parent_->version_;
  Redraw::Request();
}

void Node::SetActive(bool active) {
  if (active == activeSelf_) return;
  activeSelf_ = active;
  ++version_;
  Redraw::Request();
  // Under an inactive parent only activeSelf_ changes, and the node follows when the parent is
  // activated. A destroyed node can be switched off but not on again.
  const bool nowActive = active && !destroyed_ && (parent_ ? parent_->activeInHierarchy_ : (scene_ && scene_->loaded()));
  if (nowActive == activeInHierarchy_) return;
  if (Engine* e = Engine::Instance()) {
    if (nowActive) e->HierarchyActivated(this);
    else e->HierarchyDeactivated(this);
  }
}

// Takes one name per round: "Content/Message" is cut at 7, goes on from 8, and ends when start
// reaches 16, past its length of 15. Among siblings of the same name the first undestroyed one is
// followed, without going back to try the others. A leading, trailing or doubled slash asks for a
// child with an empty name.
Node* Node::Find(QStringView path) const {
  if (path.isEmpty()) return nullptr;
  const Node* n = this;
  qsizetype start = 0;
  while (start <= path.size()) {
    qsizetype end = path.indexOf(QLatin1Char('/'), start);
    if (end < 0) end = path.size();
    const QStringView part = path.mid(start, end - start);
    const Node* next = nullptr;
    for (Node* c : n->children_)
      if (c->name_ == part && !c->destroyed_) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    n = next;
    start = end + 1;
  }
  return const_cast<Node*>(n);
}

Node* Node::FindDeep(QStringView name) const {
  for (Node* c : children_) {
    // Skips the whole subtree of a destroyed node, not just the node.
    if (c->destroyed_) continue;
    if (c->name_ == name) return c;
    if (Node* d = c->FindDeep(name)) return d;
  }
  return nullptr;
}

Component* Node::AddComponent(const QString& typeName) {
  Component* c = ComponentRegistry::Create(typeName);
  if (!c) {
    qCWarning(lcNode) << "unknown component type" << typeName << "on" << path();
    return nullptr;
  }
  Attach(c);
  return c;
}

Component* Node::GetComponent(const QMetaObject* type) const {
  for (Component* c : components_)
    if (!c->destroyed() && c->metaObject()->inherits(type)) return c;
  return nullptr;
}

// The component knows its node and is in the list before the engine hears of it, so callbacks
// started from there can already use both.
void Node::Attach(Component* c) {
  c->node_ = this;
  components_.push_back(c);
  if (Engine* e = Engine::Instance()) e->ComponentAdded(c);
}

void Node::SendMessage(const char* name, const QVariant& arg) {
  if (!activeInHierarchy_ || destroyed_) return;
  // Wraps the caller's characters without copying them, so `name` must stay valid until the calls
  // return.
  const QByteArray key = QByteArray::fromRawData(name, qstrlen(name));
  if (components_.size() == 1) {  // the usual case needs no snapshot
    if (!components_[0]->destroyed()) Engine::InvokeMethod(components_[0], key, arg);
    return;
  }
  // A called method may add or delete components, which would upset a loop over components_. The
  // pointers in the snapshot turn null when their component is deleted.
  std::vector<QPointer<Component>> targets(components_.begin(), components_.end());
  for (const auto& c : targets)
    if (c && !c->destroyed()) Engine::InvokeMethod(c, key, arg);
}

// ---- Rectangle transform ------------------------------------------------------------------------

void Node::MarkDirty() {
  // Counted before the early return, so that a second change to a node nobody has read in between
  // is still noticed.
  ++version_;
  Redraw::Request();
  if (dirty_) return;  // descendants of a dirty node are dirty already
  dirty_ = true;
  for (Node* c : children_) c->MarkDirty();
}

// Works in the parent's local space. With a parent rectangle of 200 by 100 around its centre,
// anchors (0,0) to (1,1), sizeDelta (-20,-10) and a centre pivot, the anchors span (-100,-50) to
// (100,50), the size is 180 by 90, rect_ starts at (-90,-45) and localPos_ is (0,0). A root uses
// an empty parent rectangle, so its size is sizeDelta alone.
void Node::Recompute() const {
  Rect parentRect;
  Affine2 parentWorld;
  float parentRot = 0;
  if (parent_) {
    if (parent_->dirty_) parent_->Recompute();
    parentRect = parent_->rect_;
    parentWorld = parent_->world_;
    parentRot = parent_->worldRotation_;
  }
  const Vec2 pmin{parentRect.x, parentRect.y};
  const Vec2 psize = parentRect.size();
  const Vec2 amin = pmin + Vec2::Scale(anchorMin_, psize);
  const Vec2 amax = pmin + Vec2::Scale(anchorMax_, psize);
  const Vec2 size = (amax - amin) + sizeDelta_;
  rect_ = Rect(-size.x * pivot_.x, -size.y * pivot_.y, size.x, size.y);
  localPos_ = amin + Vec2::Scale(amax - amin, pivot_) + anchoredPosition_;
  world_ = parentWorld * Affine2::Make(localPos_, rotation_, scale_.xy());
  worldRotation_ = parentRot + rotation_;
  dirty_ = false;
}

Rect Node::rect() const {
  if (dirty_) Recompute();
  return rect_;
}

const Affine2& Node::localToWorld() const {
  if (dirty_) Recompute();
  return world_;
}

Vec3 Node::localPosition() const {
  if (dirty_) Recompute();
  return {localPos_, localZ_};
}

void Node::setLocalPosition(Vec3 p) {
  if (dirty_) Recompute();
  // The difference is the anchor point, which moving the node does not change. With localPos_ at
  // 30 and anchoredPosition_ at 10 it is 20, so a request for 50 stores 30.
  const Vec2 anchorRef = localPos_ - anchoredPosition_;
  const Vec2 anchored = p.xy() - anchorRef;
  // Code that keeps a node where it is, frame after frame, changes nothing to draw.
  if (anchored == anchoredPosition_ && p.z == localZ_) return;
  anchoredPosition_ = anchored;
  localZ_ = p.z;
  MarkDirty();
}

// Depth is simply added up along the ancestors; their scale and rotation do not affect it.
Vec3 Node::position() const {
  float z = localZ_;
  for (const Node* n = parent_; n; n = n->parent_) z += n->localZ_;
  return {localToWorld().Map({0, 0}), z};
}

void Node::setPosition(Vec3 p) {
  const Affine2 parentInv = parent_ ? parent_->worldToLocal() : Affine2{};
  float parentZ = 0;
  for (const Node* n = parent_; n; n = n->parent_) parentZ += n->localZ_;
  setLocalPosition({parentInv.Map(p.xy()), p.z - parentZ});
}

float Node::worldRotation() const {
  if (dirty_) Recompute();
  return worldRotation_;
}

// Multiplies the scales axis by axis and leaves rotation out, so under rotated, unevenly scaled
// ancestors it only approximates the real one. It is worked out anew on each call.
Vec2 Node::lossyScale() const {
  Vec2 s{scale_.x, scale_.y};
  for (const Node* n = parent_; n; n = n->parent_) s = Vec2::Scale(s, n->scale_.xy());
  return s;
}

// These setters ignore an equal value, because MarkDirty would request a redraw and may walk the
// whole subtree.
void Node::setAnchorMin(Vec2 v) { if (!(v == anchorMin_)) { anchorMin_ = v; MarkDirty(); } }
void Node::setAnchorMax(Vec2 v) { if (!(v == anchorMax_)) { anchorMax_ = v; MarkDirty(); } }
void Node::setAnchors(Vec2 min, Vec2 max) { setAnchorMin(min); setAnchorMax(max); }
void Node::setPivot(Vec2 v) { if (!(v == pivot_)) { pivot_ = v; MarkDirty(); } }
void Node::setAnchoredPosition(Vec2 v) { if (!(v == anchoredPosition_)) { anchoredPosition_ = v; MarkDirty(); } }
void Node::setSizeDelta(Vec2 v) { if (!(v == sizeDelta_)) { sizeDelta_ = v; MarkDirty(); } }
void Node::setLocalZ(float z) { if (z != localZ_) { localZ_ = z; MarkDirty(); } }
void Node::setLocalRotation(float d) { if (d != rotation_) { rotation_ = d; MarkDirty(); } }
void Node::setLocalScale(Vec3 s) { if (!(s == scale_)) { scale_ = s; MarkDirty(); } }

Vec2 Node::offsetMin() const { return anchoredPosition_ - Vec2::Scale(sizeDelta_, pivot_); }

Vec2 Node::offsetMax() const { return offsetMin() + sizeDelta_; }

// Moves the lower left corner and leaves the upper right one in place. With pivot 0.5, size 100
// and position 0 the offsets are -50 and 50; setting the minimum to -30 is a change of 20, which
// gives size 80 and position 10, so the maximum stays at 50.
void Node::setOffsetMin(Vec2 v) {
  const Vec2 change = v - offsetMin();
  if (change == Vec2{}) return;
  sizeDelta_ = sizeDelta_ - change;
  anchoredPosition_ = anchoredPosition_ + Vec2::Scale(change, Vec2{1, 1} - pivot_);
  MarkDirty();
}

// The mirror case: growth to the upper right shifts the pivot by its own fraction of the change,
// which leaves offsetMin as it was.
void Node::setOffsetMax(Vec2 v) {
  const Vec2 change = v - offsetMax();
  if (change == Vec2{}) return;
  sizeDelta_ = sizeDelta_ + change;
  anchoredPosition_ = anchoredPosition_ + Vec2::Scale(change, pivot_);
  MarkDirty();
}

void Node::SetSizeWithCurrentAnchors(int axis, float size) {
  const Vec2 parentSize = parent_ ? parent_->rect().size() : Vec2{};
  Vec2 d = sizeDelta_;
  if (axis == 0) d.x = size - parentSize.x * (anchorMax_.x - anchorMin_.x);
  else d.y = size - parentSize.y * (anchorMax_.y - anchorMin_.y);
  setSizeDelta(d);
}

}  // namespace engine

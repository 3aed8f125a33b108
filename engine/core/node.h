#pragma once
// A scene object: name, place in the hierarchy, activity, rectangle transform and components.
//
// The rectangle transform follows the usual UI layout model. A node's rectangle is placed inside
// its parent's rectangle by two anchors (fractions of the parent's size), its size is the anchors'
// span plus `sizeDelta`, and `anchoredPosition` is the offset of its pivot from the pivot-weighted
// anchor point. Local space has its origin at the pivot, y pointing up.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Component;
class Scene;

class Node final : public QObject {
  Q_OBJECT

 public:
  explicit Node(const QString& name = QStringLiteral("Node"));
  ~Node() override;  // deletes the children and the components; use Engine::Destroy in scenes

  // "/" separates the names of a path (Find, references in documents), so a name never holds
  // one: a name given from code, such as a list item named after its text, has each "/"
  // replaced by "_" (a document that names a node with one is refused).
  const QString& name() const { return name_; }
  void setName(const QString& name);

  // ---- Hierarchy --------------------------------------------------------------------------------
  Node* parent() const { return parent_; }
  const std::vector<Node*>& children() const { return children_; }
  int childCount() const { return int(children_.size()); }
  Node* child(int index) const;
  // Moves this node under `parent` (none: a root of the scene it is in). With
  // `worldPositionStays` the world position, rotation and scale are kept.
  void SetParent(Node* parent, bool worldPositionStays = false);
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
  Node* root();
  Scene* scene() const;
  bool IsChildOf(const Node* ancestor) const;  // true for the node itself too
  QString path() const;                        // "Canvas/Panel/Button", from the root

  // ---- Activity ---------------------------------------------------------------------------------
  bool activeSelf() const { return activeSelf_; }
  // Active itself, every ancestor active, and part of a loaded scene.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool destroyed() const { return destroyed_; }

  // ---- Finding ----------------------------------------------------------------------------------
  // A direct child by name, or a path of names below this node ("Content/Message");
  // inactive nodes included.
  Node* Find(QStringView path) const;
  // The first node named `name` below this node, depth first, children in order.
  Node* FindDeep(QStringView name) const;

  // ---- Components -------------------------------------------------------------------------------
  template <class T>
  T* AddComponent();
  Component* AddComponent(const QString& typeName);  // by registered name; none when unknown
  const std::vector<Component*>& components() const { return components_; }

  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  // This node first, then its descendants depth first; inactive nodes only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  Component* GetComponent(const QMetaObject* type) const;
  // Takes ownership of a component made elsewhere (document builders, the registry).
  void Attach(Component* c);

  // Calls the method `name` on every component of this node that has one, passing `arg` when the
  // method takes one parameter. Nothing happens when the node is inactive or nothing answers.
  void SendMessage(const char* name, const QVariant& arg = {});

  // ---- Rectangle transform ----------------------------------------------------------------------
  Vec2 anchorMin() const { return anchorMin_; }
  Vec2 anchorMax() const { return anchorMax_; }
  Vec2 pivot() const { return pivot_; }
  Vec2 anchoredPosition() const { return anchoredPosition_; }
  Vec2 sizeDelta() const { return sizeDelta_; }
  float localZ() const { return localZ_; }
  float localRotation() const { return rotation_; }  // degrees about z, counter-clockwise
  Vec3 localScale() const { return scale_; }
  void setAnchorMin(Vec2 v);
  void setAnchorMax(Vec2 v);
  void setAnchors(Vec2 min, Vec2 max);
  void setPivot(Vec2 v);
  void setAnchoredPosition(Vec2 v);
  void setSizeDelta(Vec2 v);
  void setLocalZ(float z);
  void setLocalRotation(float degrees);
  void setLocalScale(Vec3 s);
  // Offsets of the rectangle's corners from its anchors.
  Vec2 offsetMin() const;
  Vec2 offsetMax() const;
  void setOffsetMin(Vec2 v);
  void setOffsetMax(Vec2 v);
  // Sets the width (axis 0) or height (axis 1), keeping the anchors.
  void SetSizeWithCurrentAnchors(int axis, float size);

  Rect rect() const;  // in local space: x = -width * pivot.x, y = -height * pivot.y
  Vec2 size() const { return rect().size(); }
  Vec3 localPosition() const;
  void setLocalPosition(Vec3 p);
  Vec3 position() const;  // world position of the pivot
  void setPosition(Vec3 p);
  float worldRotation() const;
  Vec2 lossyScale() const;
  const Affine2& localToWorld() const;
  Affine2 worldToLocal() const { return localToWorld().Inverted(); }
  Vec2 TransformPoint(Vec2 local) const { return localToWorld().Map(local); }
  Vec2 InverseTransformPoint(Vec2 world) const { return worldToLocal().Map(world); }
  // Counts every change of this node's transform, so observers can tell when to look again.
  quint64 transformVersion() const { return version_; }

 private:
  friend class Engine;
  friend class Scene;
  friend class SceneManager;

  void MarkDirty();
  void Recompute() const;
  void RemoveChild(Node* c);

  QString name_;
  Node* parent_ = nullptr;
  Scene* scene_ = nullptr;  // set on roots only
  std::vector<Node*> children_;
  std::vector<Component*> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyed_ = false;

  Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
  Vec2 anchoredPosition_{}, sizeDelta_{};
  float localZ_ = 0, rotation_ = 0;
  Vec3 scale_{1, 1, 1};

  mutable bool dirty_ = true;
  mutable Rect rect_;
  mutable Vec2 localPos_;
  mutable Affine2 world_;
  mutable float worldRotation_ = 0;
  quint64 version_ = 0;
};

}  // namespace engine

#include "engine/core/component.h"
#include "engine/core/component_registry.h"

namespace engine {

template <class T>
T* Node::AddComponent() {
  static_assert(std::is_base_of_v<Component, T>);
  ComponentRegistry::Ensure<T>();
  auto* c = new T();
  Attach(c);
  return c;
}

template <class T>
T* Node::GetComponent() const {
  for (Component* c : components_)
    if (auto* t = qobject_cast<T*>(c); t && !c->destroyed()) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Node::GetComponents() const {
  std::vector<T*> out;
  for (Component* c : components_)
    if (auto* t = qobject_cast<T*>(c); t && !c->destroyed()) out.push_back(t);
  return out;
}

template <class T>
T* Node::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Node* ch : children_)
    if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Node::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy_) return out;
  for (T* t : GetComponents<T>()) out.push_back(t);
  for (Node* ch : children_)
    for (T* t : ch->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

template <class T>
T* Node::GetComponentInParent() const {
  for (const Node* n = this; n; n = n->parent_)
    if (T* t = n->GetComponent<T>()) return t;
  return nullptr;
}

}  // namespace engine

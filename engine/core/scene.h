#pragma once
// A loaded scene: a named list of root nodes.
#include <QString>
#include <vector>

namespace engine {

class Node;

class Scene {
 public:
  explicit Scene(QString name, bool persistent = false) : name_(std::move(name)), persistent_(persistent) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const QString& name() const { return name_; }
  bool persistent() const { return persistent_; }
  bool loaded() const { return loaded_; }
  const std::vector<Node*>& roots() const { return roots_; }
  // A root by name or a path from a root ("Canvas/Skip"); inactive nodes included.
  Node* Find(const QString& path) const;

 private:
  friend class SceneManager;
  friend class Node;
  friend class Engine;
  friend class SceneDocument;
  void AddRoot(Node* n, int index = -1);
  void RemoveRoot(Node* n);

  QString name_;
  bool persistent_;
  bool loaded_ = false;
  std::vector<Node*> roots_;
};

}  // namespace engine

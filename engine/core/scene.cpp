/*
 * Owns a scene's ordered root nodes: adding or removing one sets its back pointer and requests a
 * redraw, and the scene deletes those left.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/node.h"
#include "engine/core/redraw.h"

namespace engine {

Scene::~Scene() {
  // Emptied first, so a node's deletion cannot alter the list being walked.
  auto roots = std::move(roots_);
  roots_.clear();
  for (Node* r : roots) {
    r->scene_ = nullptr;
    delete r;
  }
}

Node* Scene::Find(const QString& path) const {
  const qsizetype slash = path.indexOf(QLatin1Char('/'));
  const QStringView first = slash < 0 ? QStringView(path) : QStringView(path).left(slash);
  for (Node* r : roots_) {
    if (r->destroyed() || r->name() != first) continue;
    if (slash < 0) return r;
    // A miss here goes on to later roots of the same name.
    if (Node* n = r->Find(QStringView(path).mid(slash + 1))) return n;
  }
  return nullptr;
}

void Scene::AddRoot(Node* n, int index) {
  n->scene_ = this;
  if (index < 0 || index >= int(roots_.size())) roots_.push_back(n);
  else roots_.insert(roots_.begin() + index, n);
  Redraw::Request();
}

void Scene::RemoveRoot(Node* n) {
  auto it = std::find(roots_.begin(), roots_.end(), n);
  if (it != roots_.end()) roots_.erase(it);
  n->scene_ = nullptr;
  Redraw::Request();
}

}  // namespace engine

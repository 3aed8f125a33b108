/*
 * Queues scene loads and unloads and carries them out in Process. Synchronous loads parse and
 * build their nodes at the call, while asynchronous ones parse on a worker and are built by a
 * later Process. Either way the nodes stay detached in a Pending entry until Activate puts them in
 * a Scene and wakes them. Loaded scenes sit in scenes_ in load order, with active_ pointing at one
 * of them or null, and persistent_ is kept apart so that Single loads don't touch it. Process has
 * to be called repeatedly for queued work to advance.
 */
#include "engine/core/scene_manager.h"

#include <QLoggingCategory>
#include <algorithm>
#include <atomic>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/heap.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/core/scene_document.h"
#include "engine/core/worker_pool.h"

Q_DECLARE_LOGGING_CATEGORY(lcNode)

namespace engine {

namespace {
// Shared between the worker and the queue. The worker's lambda holds its own reference, so
// dropping the Pending entry early leaves the worker a live object to write to. doc and error may
// be read only after done is seen true.
struct ParseJob {
  std::atomic<bool> done{false};
  QJsonObject doc;
  SceneError error;
};

QString DocumentPath(const QString& name) {
  return Application::assetsPath() + QStringLiteral("/scenes/") + name + QStringLiteral(".json");
}
QString DocumentName(const QString& name) { return QStringLiteral("scenes/") + name + QStringLiteral(".json"); }

// Keeps a name to one file directly in the scenes folder: "Menu" passes and gives
// scenes/Menu.json, while "UI/Menu" is refused. Loads from bytes or an explicit path check it too.
bool ValidName(const QString& name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         !name.contains(QStringLiteral(".."));
}
}  // namespace

struct SceneManager::Pending {
  QString name;
  QString document;
  SceneDocument::TypeFilter allow;
  LoadSceneMode mode = LoadSceneMode::Single;
  bool unload = false;
  std::shared_ptr<AsyncOperation> op;
  std::shared_ptr<ParseJob> job;
  // Owned by this entry until Activate hands them to a scene and clears the list. An entry dropped
  // before that deletes its built nodes in the destructor.
  std::vector<Node*> roots;
  bool built = false;
  ~Pending() {
    for (Node* r : roots) delete r;
  }
};

SceneManager::SceneManager() : persistent_(std::make_unique<Scene>(QStringLiteral("DontDestroyOnLoad"), true)) {
  // MoveNodeToScene refuses scenes that aren't loaded, and this one never passes through Activate,
  // which sets the flag for the others.
  persistent_->loaded_ = true;
}

SceneManager::~SceneManager() = default;

// Parse and build errors come back at once and nothing is queued. On success the scene is only
// queued: the old scenes stay until the next Process activates this one.
QString SceneManager::LoadScene(const QString& name, LoadSceneMode mode) {
  SceneError error{DocumentName(name), {}, {}};
  QJsonObject doc;
  auto p = std::make_shared<Pending>();
  if (!ValidName(name)) error.message = QStringLiteral("not a scene name");
  else if (SceneDocument::Read(DocumentPath(name), doc, error) &&
           SceneDocument::Build(doc, DocumentName(name), p->roots, error))
    error.message.clear();
  if (!error.message.isEmpty()) {
    error.document = DocumentName(name);
    qCCritical(lcNode).noquote() << "scene" << name << "not loaded:" << error.text();
    return error.text();
  }
  p->name = name;
  p->mode = mode;
  p->built = true;
  pending_.push_back(p);
  return {};
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const QString& name, LoadSceneMode mode) {
  return LoadSceneAsync(name, mode, QString(), SceneDocument::TypeFilter());
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const QString& name, LoadSceneMode mode,
                                                             const QString& documentPath, SceneDocument::TypeFilter allow) {
  auto p = std::make_shared<Pending>();
  p->name = name;
  p->mode = mode;
  p->document = documentPath;
  p->allow = std::move(allow);
  p->op = std::make_shared<AsyncOperation>();
  if (!ValidName(name)) {
    // The operation finishes with the error before the caller receives it, and nothing enters the
    // queue.
    p->op->Finish(DocumentName(name) + QStringLiteral(": not a scene name"));
    return p->op;
  }
  p->job = std::make_shared<ParseJob>();
  WorkerPool::Get().start([job = p->job, path = documentPath.isEmpty() ? DocumentPath(name) : documentPath] {
    SceneDocument::Read(path, job->doc, job->error);
    // The release store pairs with the acquire load in Process, making the writes to doc and error
    // visible there before they are used.
    job->done.store(true, std::memory_order_release);
  });
  pending_.push_back(p);
  return p->op;
}

QString SceneManager::LoadScene(const QString& name, LoadSceneMode mode, const QByteArray& document,
                               SceneDocument::TypeFilter allow) {
  SceneError error{DocumentName(name), {}, {}};
  QJsonObject doc;
  auto p = std::make_shared<Pending>();
  if (!ValidName(name)) error.message = QStringLiteral("not a scene name");
  else if (SceneDocument::Parse(document, DocumentName(name), doc, error) &&
           SceneDocument::Build(doc, DocumentName(name), p->roots, error, allow))
    error.message.clear();
  if (!error.message.isEmpty()) {
    qCCritical(lcNode).noquote() << "scene" << name << "not loaded:" << error.text();
    return error.text();
  }
  p->name = name;
  p->mode = mode;
  p->built = true;
  pending_.push_back(p);
  return {};
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const QString& name, LoadSceneMode mode,
                                                             const QByteArray& document, SceneDocument::TypeFilter allow) {
  auto p = std::make_shared<Pending>();
  p->name = name;
  p->mode = mode;
  p->allow = std::move(allow);
  p->op = std::make_shared<AsyncOperation>();
  if (!ValidName(name)) {
    p->op->Finish(DocumentName(name) + QStringLiteral(": not a scene name"));
    return p->op;
  }
  p->job = std::make_shared<ParseJob>();
  WorkerPool::Get().start([job = p->job, document, documentName = DocumentName(name)] {
    SceneDocument::Parse(document, documentName, job->doc, job->error);
    job->done.store(true, std::memory_order_release);
  });
  pending_.push_back(p);
  return p->op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const QString& name) {
  auto p = std::make_shared<Pending>();
  p->name = name;
  p->unload = true;
  p->op = std::make_shared<AsyncOperation>();
  pending_.push_back(p);
  return p->op;
}

// Tells whether an activation is waiting for the next Process. A synchronous load counts as soon
// as it is queued, having no operation that could hold it. An asynchronous one counts only once
// built and allowed.
bool SceneManager::switchReady() const {
  return std::any_of(pending_.begin(), pending_.end(),
                     [](const auto& p) { return !p->unload && p->built && (!p->op || p->op->allowSceneActivation()); });
}

void SceneManager::Process() {
  if (pending_.empty()) return;
  // Iterates over a copy because entries are erased on the way and activation can run code that
  // queues more. Those new requests wait for the next call.
  auto list = pending_;
  for (const auto& p : list) {
    bool finished = false;
    if (p->unload) {
      if (Scene* s = GetSceneByName(p->name)) {
        Unload(s);
        p->op->Finish();
      } else {
        p->op->Finish(QStringLiteral("scene \"%1\" is not loaded").arg(p->name));
      }
      finished = true;
    } else {
      if (p->job && !p->built) {
        if (!p->job->done.load(std::memory_order_acquire)) continue;
        SceneError error = p->job->error;
        // Only parsing happens on the worker. Nodes are built here, on the thread that calls
        // Process.
        if (error.message.isEmpty()) SceneDocument::Build(p->job->doc, DocumentName(p->name), p->roots, error, p->allow);
        if (!error.message.isEmpty()) {
          error.document = DocumentName(p->name);
          qCCritical(lcNode).noquote() << "scene" << p->name << "not loaded:" << error.text();
          p->op->Finish(error.text());
          std::erase(pending_, p);
          continue;
        }
        p->built = true;
        p->op->SetProgress(0.9f);
      }
      if (p->op && !p->op->allowSceneActivation()) {
        // A held load that nobody holds any more can never be allowed: its screen went away
        // (a scene switch replaced the loading screen). Drop it instead of keeping it for good.
        if (p->op.use_count() == 1) std::erase(pending_, p);
        continue;
      }
      Activate(*p);
      finished = true;
    }
    if (finished) std::erase(pending_, p);
  }
}

void SceneManager::Activate(Pending& p) {
  Engine* e = Engine::Instance();
  if (p.mode == LoadSceneMode::Single) {
    // The list is emptied and active_ reset before teardown, so code run by it no longer finds the
    // old scenes through the manager.
    auto old = std::move(scenes_);
    scenes_.clear();
    active_ = nullptr;
    for (auto& s : old) {
      std::vector<Node*> roots = s->roots_;
      for (Node* r : roots)
        if (e) e->TearDown(r);
    }
    // The scenes are destroyed first so that their memory is already free when ReturnFreedMemory
    // runs.
    old.clear();
    ReturnFreedMemory();
  }
  auto scene = std::make_unique<Scene>(p.name);
  Scene* s = scene.get();
  for (Node* r : p.roots) s->AddRoot(r);
  p.roots.clear();
  scenes_.push_back(std::move(scene));
  // After a Single load active_ was reset, so the new scene takes over. In the other mode an
  // existing active scene keeps its place.
  if (!active_) active_ = s;
  s->loaded_ = true;
  // Waking one root may delete another. The QPointer then turns null and the loop skips it.
  std::vector<QPointer<Node>> roots(s->roots_.begin(), s->roots_.end());
  for (const auto& r : roots)
    if (r && r->activeSelf() && e) e->HierarchyActivated(r);
  if (p.op) p.op->Finish();
}

void SceneManager::Unload(Scene* scene) {
  Engine* e = Engine::Instance();
  std::vector<Node*> roots = scene->roots_;
  for (Node* r : roots)
    if (e) e->TearDown(r);
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [scene](const auto& s) { return s.get() == scene; });
  if (it != scenes_.end()) scenes_.erase(it);
  // With scenes A, B, C and A active, unloading A makes B active, while unloading C leaves A
  // active.
  if (active_ == scene) active_ = scenes_.empty() ? nullptr : scenes_.front().get();
  ReturnFreedMemory();
}

void SceneManager::UnloadAll() {
  // Dropping the entries also deletes nodes that were built but never activated.
  pending_.clear();
  Engine* e = Engine::Instance();
  while (!scenes_.empty()) Unload(scenes_.back().get());
  std::vector<Node*> roots = persistent_->roots_;
  for (Node* r : roots)
    if (e) e->TearDown(r);
}

QString SceneManager::activeSceneName() const { return active_ ? active_->name() : QString(); }

// A held load counts as loading, and so does one being activated, since Process erases its entry
// only after Activate returns.
bool SceneManager::Loading(const QString& name) const {
  return std::any_of(pending_.begin(), pending_.end(), [&](const auto& p) { return !p->unload && p->name == name; });
}

// Compares pointers without dereferencing the argument. The persistent scene isn't in scenes_, so
// it can't become active.
bool SceneManager::SetActiveScene(Scene* scene) {
  for (const auto& s : scenes_)
    if (s.get() == scene) {
      active_ = scene;
      return true;
    }
  return false;
}

// If two loaded scenes share a name the earlier one is returned, which is also the one
// UnloadSceneAsync removes.
Scene* SceneManager::GetSceneByName(const QString& name) const {
  for (const auto& s : scenes_)
    if (s->name() == name) return s.get();
  return nullptr;
}

Scene* SceneManager::GetSceneAt(int index) const {
  return index >= 0 && index < sceneCount() ? scenes_[size_t(index)].get() : nullptr;
}

Scene* SceneManager::CreateScene(const QString& name) {
  auto scene = std::make_unique<Scene>(name);
  scene->loaded_ = true;
  active_ = scene.get();
  scenes_.push_back(std::move(scene));
  return active_;
}

// Moves the whole tree that contains the node, starting at its root, not just the node.
void SceneManager::DontDestroyOnLoad(Node* node) {
  if (!node) return;
  Node* root = node->root();
  Scene* from = root->scene_;
  if (from == persistent_.get()) return;
  if (from) from->RemoveRoot(root);
  persistent_->AddRoot(root);
}

void SceneManager::MoveNodeToScene(Node* node, Scene* scene) {
  if (!node || !scene || !scene->loaded()) return;
  Node* root = node->root();
  Scene* from = root->scene_;
  if (from == scene) return;
  if (from) from->RemoveRoot(root);
  scene->AddRoot(root);
}

namespace {
Node* FindIn(const Scene* s, const QString& nameOrPath, bool includeInactive) {
  if (!s) return nullptr;
  if (nameOrPath.contains(QLatin1Char('/'))) {
    QString p = nameOrPath;
    if (p.startsWith(QLatin1Char('/'))) p.remove(0, 1);
    Node* n = s->Find(p);
    return n && (includeInactive || n->activeInHierarchy()) ? n : nullptr;
  }
  // Depth-first search in document order. Pushing in reverse makes the first sibling pop first:
  // roots A (children A1, A2) and B are visited as A, A1, A2, B.
  std::vector<Node*> stack(s->roots().rbegin(), s->roots().rend());
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    // Skipping a node skips its children too, as they are pushed only further down.
    if (n->destroyed() || (!includeInactive && !n->activeInHierarchy())) continue;
    if (n->name() == nameOrPath) return n;
    for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) stack.push_back(*it);
  }
  return nullptr;
}
}  // namespace

Node* SceneManager::Find(const QString& nameOrPath) const {
  for (const auto& s : scenes_)
    if (Node* n = FindIn(s.get(), nameOrPath, false)) return n;
  return FindIn(persistent_.get(), nameOrPath, false);
}

Node* SceneManager::FindIncludingInactive(const QString& nameOrPath) const {
  for (const auto& s : scenes_)
    if (Node* n = FindIn(s.get(), nameOrPath, true)) return n;
  return FindIn(persistent_.get(), nameOrPath, true);
}

}  // namespace engine

#pragma once
// Loading and unloading scenes. Scene documents live in `<assets>/scenes/<name>.json`.
//
// LoadScene checks and builds the new scene at once (a faulty document is reported and changes
// nothing); the switch itself happens at the start of the next frame. LoadSceneAsync reads and
// parses the document on a worker, builds it on the main thread and then holds at progress 0.9
// until allowSceneActivation is set.
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/core/scene_document.h"

namespace engine {

class Node;
class Scene;

enum class LoadSceneMode { Single, Additive };

class SceneManager {
 public:
  SceneManager();
  ~SceneManager();

  // Returns an error text, empty on success.
  QString LoadScene(const QString& name, LoadSceneMode mode = LoadSceneMode::Single);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const QString& name, LoadSceneMode mode = LoadSceneMode::Single);
  // The same from a document outside the assets (a lesson's own), holding only the component
  // types `allow` accepts.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const QString& name, LoadSceneMode mode, const QString& documentPath,
                                                 SceneDocument::TypeFilter allow);
  // The same from a document's bytes (a scene of a content bundle), at once or parsed on a worker.
  QString LoadScene(const QString& name, LoadSceneMode mode, const QByteArray& document, SceneDocument::TypeFilter allow);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const QString& name, LoadSceneMode mode, const QByteArray& document,
                                                 SceneDocument::TypeFilter allow);
  std::shared_ptr<AsyncOperation> UnloadSceneAsync(const QString& name);

  Scene* GetActiveScene() const { return active_; }
  QString activeSceneName() const;
  bool SetActiveScene(Scene* scene);
  Scene* GetSceneByName(const QString& name) const;
  int sceneCount() const { return int(scenes_.size()); }
  // A load or unload asked for and not yet finished (a held load counts until it is dropped).
  bool busy() const { return !pending_.empty(); }
  // A load of `name` asked for and not yet switched in.
  bool Loading(const QString& name) const;
  // A scene switch that the next tick will make: a load that is built and free to activate.
  bool switchReady() const;
  // The loaded scene at `index` (0 to sceneCount() - 1), in load order; none outside that range.
  Scene* GetSceneAt(int index) const;
  Scene* persistentScene() const { return persistent_.get(); }
  // Makes the root of `node` survive scene switches.
  void DontDestroyOnLoad(Node* node);
  // Moves the root of `node` into a loaded `scene` (a kept object among the persistent ones
  // too), so that it leaves with that scene; nothing happens without a scene.
  void MoveNodeToScene(Node* node, Scene* scene);

  // The first active node with this name (or path from a root, "Canvas/Skip") in any loaded
  // scene, persistent objects included.
  Node* Find(const QString& nameOrPath) const;
  // Same, inactive nodes included.
  Node* FindIncludingInactive(const QString& nameOrPath) const;

  // Creates an empty scene and makes it active (used by tests and tools).
  Scene* CreateScene(const QString& name);

  // Runs the switches that are due; called by the frame loop at the start of each tick.
  void Process();
  // Destroys every scene, the persistent one last.
  void UnloadAll();

 private:
  friend class Engine;
  struct Pending;
  void Activate(Pending& p);
  void Unload(Scene* scene);
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::unique_ptr<Scene> persistent_;
  Scene* active_ = nullptr;
  std::vector<std::shared_ptr<Pending>> pending_;
};

}  // namespace engine

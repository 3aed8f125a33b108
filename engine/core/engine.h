#pragma once
// The frame loop and the owner of everything in the scenes. One Engine exists at a time; the app
// (or a test) creates it, and destroying it tears all scenes down.
//
// One tick:
//   0. scene switches asked for since the last frame take effect
//   1. input (pointer events, the back key)
//   2. FixedUpdate steps (0.02 s accumulator)
//   3. Update
//   4. invokes and step routines
//   5. LateUpdate
//   6. tweens and animations
//   7. end-of-frame routines
//   8. the deferred destroy pass
//   9. render
// Later layers (input, tweens, animation, rendering) plug into their phase with AddPhaseHook.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/core/time.h"

namespace engine {

class SceneManager;
class Scene;

struct ComponentList {
  explicit ComponentList(int id) : id(id) {}
  void Add(Component* c);
  void Remove(Component* c);
  void Compact();
  const int id;
  std::vector<Component*> items;
  bool holes = false;
};

enum class Phase { Input, Tweens, Render, COUNT };

class Engine : public QObject {
  Q_OBJECT

 public:
  Engine();
  ~Engine() override;
  static Engine* Instance() { return instance_; }

  SceneManager& scenes() { return *scenes_; }
  Input& input() { return input_; }

  // ---- The clock ----------------------------------------------------------------------------------
  void Tick(float dt);
  // Ticks from a timer at `targetFrameRate`, with the measured frame time.
  void StartRealClock();
  void StopRealClock();
  bool realClockRunning() const { return timer_.isActive(); }
  int targetFrameRate() const { return targetFps_; }
  void setTargetFrameRate(int fps);
  bool ticking() const { return inTick_; }
  // Runs `fn` once the frame being made now (between ticks: the next one) has been drawn: at the
  // start of the first tick after it that the clock makes a frame interval on (any later tick,
  // on a manual clock). Work that a scene's first frame does not show goes here, so that the
  // scene appears without waiting for it. Queued work runs in order.
  void AfterFrame(std::function<void()> fn);
  bool inEndOfFrame() const { return inEndOfFrame_; }

  // ---- Objects ------------------------------------------------------------------------------------
  // A new node: under `parent`, or a root of the active scene.
  Node* CreateNode(const QString& name, Node* parent = nullptr);
  // A new root of `scene`.
  Node* CreateNode(const QString& name, Scene* scene);
  // Destruction is deferred to the end of the frame; the object gets no callbacks from now on.
  void Destroy(Node* node);
  void Destroy(Component* component);
  // Deep copy of `original` with its components and their properties; references between
  // objects inside the copied subtree point at the copies.
  Node* Instantiate(const Node* original, Node* parent = nullptr);

  // Calls the method `name` on every active object of every loaded scene, persistent objects
  // included. Objects destroyed during the broadcast are skipped.
  void Broadcast(const char* name, const QVariant& arg = {});

  // ---- Application events -------------------------------------------------------------------------
  void Pause(bool paused);  // OnApplicationPause for every active component
  // OnApplicationQuit for every active component, then the quit handler (the app leaves its
  // event loop there). Scenes are torn down when the engine is destroyed.
  void Quit();
  void setQuitHandler(std::function<void()> fn) { quitHandler_ = std::move(fn); }
  bool quitting() const { return quitting_; }

  using HookId = int;
  HookId AddPhaseHook(Phase phase, std::function<void()> fn);
  void RemovePhaseHook(HookId id);

  // Invokes a named method on one component; true when one was found.
  static bool InvokeMethod(Component* c, const char* name, const QVariant& arg);
  static bool InvokeMethod(Component* c, const QByteArray& name, const QVariant& arg);

 private:
  // Nodes, components and the scene code tell the engine of their state changes.
  friend class Node;
  friend class Component;
  friend class SceneManager;
  friend class SceneDocument;

  void HierarchyActivated(Node* node);
  void HierarchyDeactivated(Node* node);
  void ComponentAdded(Component* c);
  void ComponentEnabledChanged(Component* c);
  void ScheduleInvoke(Component* c, const QString& name, float seconds);
  void CancelInvokes(Component* c, const QString& name);  // empty name: all
  bool HasInvoke(const Component* c, const QString& name) const;
  void AddRoutine(const std::shared_ptr<RoutineState>& r);
  // A new node goes under `parent`, or else becomes a root of the active scene, awake at once
  // when that scene is loaded.
  void Place(Node* node, Node* parent);
  void AttachLists(Component* c);  // into the per-frame lists it still needs
  void DetachLists(Component* c);  // out of every per-frame list

  // Runs a lifecycle callback, logging instead of propagating what it throws.
  template <class F>
  static void Guard(Component* c, const char* what, F&& f);

  void ActivateComponent(Component* c);
  void DeactivateComponent(Component* c);
  void RunStarts();
  void RunList(ComponentList& list, void (Component::*fn)(), uint8_t flag, const char* what);
  void RunInvokes();
  void RunRoutines(RoutinePhase phase);
  void RunDestroyPass();
  void TearDown(Node* node);
  void DestroyComponentNow(Component* c);
  void ForEachActiveComponent(const std::function<void(Component*)>& fn);
  // Every active object of every loaded scene, persistent ones last, depth first in order.
  std::vector<Node*> ActiveNodes() const;

  static inline Engine* instance_ = nullptr;
  std::unique_ptr<SceneManager> scenes_;
  Input input_;
  ComponentList pendingStart_{0}, update_{1}, late_{2}, fixed_{3};
  float fixedAccumulator_ = 0;
  bool inTick_ = false;
  bool inEndOfFrame_ = false;
  int callbackDepth_ = 0;
  bool quitting_ = false;
  bool tearingDown_ = false;

  struct Invocation {
    QPointer<Component> target;
    QString method;
    double due;
  };
  std::vector<Invocation> invokes_;
  std::vector<std::weak_ptr<RoutineState>> routines_;
  std::vector<QPointer<Node>> destroyNodes_;
  std::vector<QPointer<Component>> destroyComponents_;
  struct Hook {
    HookId id;
    Phase phase;
    std::function<void()> fn;
  };
  std::vector<Hook> hooks_;
  HookId lastHook_ = 0;
  std::function<void()> quitHandler_;

  struct AfterFrameWork {
    int frame;  // runs once this frame is drawn
    std::function<void()> fn;
  };
  std::vector<AfterFrameWork> afterFrame_;
  void RunAfterFrame();
  // The tick made at once after a tick that asked for a scene switch (see OnTimer).
  bool catchUp_ = false;
  bool frameCounted_ = false;  // this tick's frame is in Time::frame_
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 lastTickNs_ = 0;
  int targetFps_ = 60;
  void RunHooks(Phase phase);
  void OnTimer();
};

}  // namespace engine

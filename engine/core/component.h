#pragma once
// The base of every scene behaviour: screen controllers, widgets and services.
//
// Lifecycle, driven by the engine:
//   Awake          once, when its node is first active in the hierarchy
//   OnEnable       each time it becomes enabled and active
//   Start          once, before its first Update, in the first frame it is active
//   FixedUpdate    at a fixed 0.02 s step (zero or more times a frame)
//   Update         every frame
//   LateUpdate     every frame, after the routines have stepped
//   OnDisable      each time it stops being enabled and active
//   OnDestroy      once, when it is destroyed (only if it had woken)
//   OnApplicationPause(bool), OnApplicationQuit
//
// Methods that may be called by name (SendMessage, Broadcast, Invoke) are declared Q_INVOKABLE
// (or as slots); editor-set values are Q_PROPERTYs, so scene documents can set them by name.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/routine.h"

namespace engine {

class Node;
class Engine;

class Component : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool enabled READ enabled WRITE setEnabled)

 public:
  Component();
  ~Component() override;

  Node* node() const { return node_; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;
  // True once Destroy was asked for this component or its node; it gets no further callbacks.
  bool destroyed() const { return destroyed_; }

  template <class T>
  T* GetComponent() const;

  // Runs `routine` until its first suspension now, then once per frame. The routine belongs to
  // this component. Starting a routine on an inactive component does nothing.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();
  int runningRoutineCount() const;

  // Calls the method `name` of this component after `seconds` of frame time.
  void Invoke(const QString& name, float seconds);
  void CancelInvoke();
  void CancelInvoke(const QString& name);
  bool IsInvoking(const QString& name) const;

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base versions of the per-frame callbacks tell the engine that the class does not need
  // them, so a component that does not override one costs nothing per frame. An override must
  // not call the base version.
  virtual void Update();
  virtual void LateUpdate();
  virtual void FixedUpdate();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

 private:
  friend class Node;
  friend class Engine;
  friend struct ComponentList;

  enum Flag : uint8_t { kNeedsUpdate = 1, kNeedsLate = 2, kNeedsFixed = 4 };

  Node* node_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not
  bool started_ = false;
  bool destroyed_ = false;
  uint8_t needs_ = kNeedsUpdate | kNeedsLate | kNeedsFixed;
  int slot_[4] = {-1, -1, -1, -1};  // positions in the engine's per-phase lists
  std::vector<std::shared_ptr<RoutineState>> routines_;
};

}  // namespace engine

#include "engine/core/node.h"

template <class T>
T* engine::Component::GetComponent() const {
  return node_ ? node_->GetComponent<T>() : nullptr;
}

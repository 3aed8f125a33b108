#pragma once
// The main-thread action queue. Workers hand their results to the main thread here; the persistent
// handler runs at most one queued action per frame, in its late update, in the order sent.
//
// Each action runs while the queue's lock is held, so a worker that sends meanwhile waits until the
// action returns: actions are short hand-overs (store a result, call a callback), never file or
// network work. The lock is re-entrant, so an action may queue another one (it runs on a later
// frame) or clear the queue.
#include <deque>
#include <functional>
#include <mutex>

#include "engine/core/component.h"
#include "engine/core/persistent_instance.h"

namespace com::vantrel::pelmora::utils {

class Handler : public engine::Component, public engine::PersistentInstance<Handler> {
  Q_OBJECT

 public:
  using Action = std::function<void()>;

  // Any thread. A missing action is ignored. Never waits for the action to run.
  static void SendAction(Action action);
  // Drops every queued action; they never run. Safe from inside a running action.
  static void Clear();
  static std::size_t PendingCount();

 protected:
  void Awake() override;
  void LateUpdate() override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  using Persistent = engine::PersistentInstance<Handler>;
  static void RunOne();

  // Actions queued before any handler exists, or between scenes, wait here for the next one.
  static inline std::recursive_mutex lock_;
  static inline std::deque<Action> actions_;
};

}  // namespace com::vantrel::pelmora::utils

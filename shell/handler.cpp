#include "shell/handler.h"

#include <QCoreApplication>

#include "engine/core/worker_pool.h"

namespace com::vantrel::pelmora::utils {

namespace {

// Worker tasks may still be sending when the application object goes away. Wait for them and
// drop what they sent while the queue and everything its actions capture still exist.
void DrainAtExit() {
  engine::WorkerPool::Drain();
  Handler::Clear();
}

}  // namespace

void Handler::SendAction(Action action) {
  if (!action) return;
  std::lock_guard guard(lock_);
  actions_.push_back(std::move(action));
}

void Handler::Clear() {
  std::lock_guard guard(lock_);
  actions_.clear();
}

std::size_t Handler::PendingCount() {
  std::lock_guard guard(lock_);
  return actions_.size();
}

void Handler::RunOne() {
  std::lock_guard guard(lock_);
  if (actions_.empty()) return;
  // Taken off the queue before it runs, so that an action that clears the queue (a quit from
  // inside an action) or sends another one leaves the queue consistent.
  Action action = std::move(actions_.front());
  actions_.pop_front();
  try {
    action();
  } catch (...) {
    // A failing hand-over is dropped; the next one runs on the next frame.
  }
}

void Handler::Awake() {
  if (!Persistent::Claim(this)) return;
  static std::once_flag registered;
  std::call_once(registered, [] { qAddPostRoutine(&DrainAtExit); });
}

void Handler::LateUpdate() {
  if (Persistent::Instance() != this) return;
  RunOne();
}

void Handler::OnApplicationQuit() {
  if (Persistent::Instance() != this) return;
  Clear();
  Persistent::Release(this);
}

void Handler::OnDestroy() { Persistent::Release(this); }

}  // namespace com::vantrel::pelmora::utils

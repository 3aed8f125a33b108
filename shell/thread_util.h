#pragma once
// Worker jobs: one action runs on the engine's worker pool and its outcome, an error text or none,
// comes back on the main thread through a step routine.
//
//   Routine Install() { co_await ThreadUtil::WaitForJob(std::move(unzip), [this](auto error) { ... }); }
//
// A job cannot be cancelled. When the routine that waits for it dies with its component, the job
// still runs to its end but nobody is called back, so a task must own what it works on (values or
// shared pointers), never point into a component.
#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "engine/core/routine.h"

namespace com::vantrel::starter {

// The completion record of one job, shared by the worker and the waiting routine.
struct ThreadState {
  // Written once by the worker as its last step (release), polled by the main thread (acquire),
  // so `error` is visible no later than the flag.
  std::atomic<bool> complete{false};
  std::exception_ptr error;

  // The message of `error`; none when the task succeeded. Read only after `complete`.
  std::optional<QString> ErrorText() const;
};

// Empty on success, else the message of what the task threw.
using JobCallback = std::function<void(std::optional<QString> error)>;

class JobYieldInstruction : public engine::YieldInstruction {
 public:
  JobYieldInstruction(std::shared_ptr<ThreadState> state, JobCallback callback);
  // Waits while the job runs; then reports once to the callback and ends.
  bool KeepWaiting() override;

 private:
  std::shared_ptr<ThreadState> _state;
  JobCallback _callback;
};

class ThreadUtil {
 public:
  // A job given no task fails as a task that dereferenced nothing, with the runtime's text for it.
  static constexpr char kNullReference[] = "Object reference not set to an instance of an object.";
  // The second form's own text for a missing task.
  static constexpr char kTaskIsNull[] = "Task is null!";

  // Runs `task` on a worker; the routine ends after `onResult` has run on the main thread.
  static engine::Routine WaitForJob(std::function<void()> task, JobCallback onResult);
  // The form that hot-loaded lesson code calls; it behaves as WaitForJob, except that a missing
  // task is reported as kTaskIsNull.
  static engine::Routine WaitForJob2(std::function<void()> task, JobCallback onResult);
};

}  // namespace com::vantrel::starter

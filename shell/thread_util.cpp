/*
 * Runs a task on the worker pool and brings its outcome to a waiting routine. The worker and the
 * JobYieldInstruction share one ThreadState: the worker records an exception, if there is one, and
 * then raises the flag, and the routine's polling sees the flag and calls the callback.
 */
#include "shell/thread_util.h"

#include <stdexcept>

#include "engine/core/worker_pool.h"
#include "platform/log.h"

namespace com::vantrel::starter {

// Rethrowing is how the text is read out of an exception_ptr; a thrown value not derived from
// std::exception yields a fixed text.
std::optional<QString> ThreadState::ErrorText() const {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

JobYieldInstruction::JobYieldInstruction(std::shared_ptr<ThreadState> state, JobCallback callback)
    : _state(std::move(state)), _callback(std::move(callback)) {}

bool JobYieldInstruction::KeepWaiting() {
  if (!_state->complete.load(std::memory_order_acquire)) return true;
  // The callback is emptied before it runs, so a further poll cannot report twice. An exception
  // from it is logged and the wait still ends.
  if (JobCallback callback = std::exchange(_callback, nullptr)) {
    try {
      callback(_state->ErrorText());
    } catch (const std::exception& e) {
      platform::Log::Error(QStringLiteral("a worker job's result handler failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
      platform::Log::Error(QStringLiteral("a worker job's result handler failed"));
    }
  }
  return false;
}

engine::Routine ThreadUtil::WaitForJob(std::function<void()> task, JobCallback onResult) {
  auto state = std::make_shared<ThreadState>();
  // The job holds its own reference to the state, which therefore outlives a routine destroyed
  // early.
  engine::WorkerPool::Get().start([state, task = std::move(task)] {
    try {
      if (!task) throw std::invalid_argument(kNullReference);
      task();
    } catch (...) {
      state->error = std::current_exception();
    }
    // Reached after success and failure alike; otherwise a failed task would keep the routine
    // waiting forever.
    state->complete.store(true, std::memory_order_release);
  });
  co_await std::make_shared<JobYieldInstruction>(std::move(state), std::move(onResult));
}

engine::Routine ThreadUtil::WaitForJob2(std::function<void()> task, JobCallback onResult) {
  // The substitute throws inside the job, so a missing task reaches the callback by the same path
  // as other failures.
  if (!task) task = [] { throw std::invalid_argument(kTaskIsNull); };
  return WaitForJob(std::move(task), std::move(onResult));
}

}  // namespace com::vantrel::starter

#pragma once
// A background operation that routines can wait for: a scene load, an unload, a resource load.
#include <QString>
#include <functional>
#include <memory>

#include "engine/core/routine.h"

namespace engine {

class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  const QString& error() const { return error_; }  // empty unless the operation failed
  // Runs once, on the main thread, when the operation is done (at once if it already is).
  void OnCompleted(std::function<void(AsyncOperation&)> fn);

  // Scene loads hold at 0.9 until activation is allowed.
  bool allowSceneActivation() const { return allowActivation_; }
  void setAllowSceneActivation(bool allow) { allowActivation_ = allow; }

  void Finish(const QString& error = {});
  void SetProgress(float p) { progress_ = p; }

 private:
  float progress_ = 0;
  bool done_ = false;
  bool allowActivation_ = true;
  QString error_;
  std::function<void(AsyncOperation&)> completed_;
};

struct AwaitOperation {
  std::shared_ptr<AsyncOperation> op;
  bool await_ready() const { return !op || op->isDone(); }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};
template <class T>
  requires std::is_base_of_v<AsyncOperation, T>
AwaitOperation operator co_await(std::shared_ptr<T> op) { return {std::move(op)}; }

}  // namespace engine

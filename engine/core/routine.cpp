/*
 * Runs coroutine frames on behalf of a RoutineState. An awaitable stores its frame and a condition
 * there through Suspend, and Resume continues that frame without testing the condition itself, so
 * its caller has to. A child routine shares its parent's state and hands control back when it
 * ends. The completion side of AsyncOperation is here too.
 */
#include "engine/core/routine.h"

#include <QLoggingCategory>

#include "engine/core/async_operation.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"

Q_DECLARE_LOGGING_CATEGORY(lcNode)

namespace engine {

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = std::exchange(o.h_, {});
  }
  return *this;
}

Routine::~Routine() {
  if (h_) h_.destroy();
}

// Returning the parent's handle continues it within the same Resume call; a top-level routine has
// no parent, so control goes back to Resume.
std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
  if (auto c = h.promise().continuation) return c;
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
  // The child's own waits must register with the state that drives the parent.
  h_.promise().state = parent.promise().state;
  h_.promise().continuation = parent;
  return h_;
}

void Routine::await_resume() {
  if (h_ && h_.promise().error) std::rethrow_exception(h_.promise().error);
}

RoutineState::~RoutineState() {
  // Child routines held in the top frame are destroyed along with it.
  if (top) top.destroy();
}

void RoutineState::Suspend(std::coroutine_handle<> h, RoutinePhase p, std::function<bool()> cond) {
  resumePoint = h;
  phase = p;
  ready = std::move(cond);
}

bool RoutineState::Resume() {
  if (cancelled || !resumePoint || !top) return false;
  // Taken out first, because the body may store its next resume point while it runs.
  auto h = std::exchange(resumePoint, {});
  ready = nullptr;
  running = true;
  h.resume();
  running = false;
  if (top.done()) {
    if (auto err = top.promise().error) {
      try {
        std::rethrow_exception(err);
      } catch (const std::exception& e) {
        qCCritical(lcNode) << "a routine of" << (owner ? owner->metaObject()->className() : "?")
                           << "ended with an error:" << e.what();
      } catch (...) {
        qCCritical(lcNode) << "a routine of" << (owner ? owner->metaObject()->className() : "?")
                           << "ended with an unknown error";
      }
    }
    return false;
  }
  // The body may have been cancelled while it ran.
  return !cancelled;
}

namespace {
RoutineState* StateOf(Routine::Handle h) { return detail::PromiseAccess::State(h); }
}  // namespace

void NextFrame::await_suspend(Routine::Handle h) {
  const int f = Time::frameCount();
  StateOf(h)->Suspend(h, RoutinePhase::Step, [f] { return Time::frameCount() > f; });
}

void EndOfFrame::await_suspend(Routine::Handle h) {
  const int f = Time::frameCount();
  // Asked for from inside the end-of-frame step itself: the next frame's end.
  const bool inEndOfFrame = Engine::Instance() && Engine::Instance()->inEndOfFrame();
  // Asked for during the update of frame 10, this is ready at the end of frame 10; asked for in
  // that end step, it waits for frame 11.
  StateOf(h)->Suspend(h, RoutinePhase::EndOfFrame,
                      [f, inEndOfFrame] { return Time::frameCount() > f || !inEndOfFrame; });
}

void Seconds::await_suspend(Routine::Handle h) {
  const int f = Time::frameCount();
  const double t0 = Time::time();
  const double s = seconds;
  // The small tolerance keeps rounding in the summed time from costing an extra frame.
  StateOf(h)->Suspend(h, RoutinePhase::Step,
                      [f, t0, s] { return Time::frameCount() > f && Time::time() - t0 >= s - 1e-5; });
}

void Until::await_suspend(Routine::Handle h) {
  StateOf(h)->Suspend(h, RoutinePhase::Step, predicate);
}

void AwaitInstruction::await_suspend(Routine::Handle h) {
  auto y = instruction;
  StateOf(h)->Suspend(h, RoutinePhase::Step, [y] { return !y->KeepWaiting(); });
}

void AwaitOperation::await_suspend(Routine::Handle h) {
  auto o = op;
  StateOf(h)->Suspend(h, RoutinePhase::Step, [o] { return o->isDone(); });
}

// There is one slot, so a later callback replaces an earlier one.
void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> fn) {
  if (done_) {
    if (fn) fn(*this);
    return;
  }
  completed_ = std::move(fn);
}

// The first call wins; done_ is set before the callback so that it sees a finished operation.
void AsyncOperation::Finish(const QString& error) {
  if (done_) return;
  error_ = error;
  if (error.isEmpty()) progress_ = 1;
  done_ = true;
  if (auto fn = std::move(completed_)) fn(*this);
}

}  // namespace engine

#pragma once
// Step routines: C++20 coroutines that the frame loop advances, owned by the component that started
// them. Destroying (or deactivating) the owner cancels them: their frames are destroyed, so their
// locals' destructors run and no code after the pending co_await ever executes.
//
//   engine::Routine Fade(engine::QPointer<Image> img) { ... co_await engine::Seconds(0.3f); ... }
//   component->StartRoutine(Fade(img));
//
// With g++ 12, an awaitable that owns members with destructors (a lambda capturing a shared_ptr)
// must be a named local, not a temporary inside the co_await expression: the compiler may destroy
// such a temporary twice.
//
// Routines take their parameters by value. A routine that is a member function of a component
// may use `this`, because the routine dies with the component that runs it. A lambda with
// captures, or a reference parameter, would dangle once the caller returns, so they do not compile.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class Component;
class AsyncOperation;
struct RoutineState;

enum class RoutinePhase { Step, EndOfFrame };

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  bool valid() const { return bool(h_); }

  struct promise_type {
    RoutineState* state = nullptr;          // the top-level routine this frame runs under
    std::coroutine_handle<> continuation;   // the frame that awaits this one, if any
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  // Awaiting another routine runs it as a child: the caller resumes when it ends. An exception
  // that ends the child is rethrown in the caller.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume();

 private:
  friend class Component;
  friend struct RoutineState;
  explicit Routine(Handle h) : h_(h) {}
  Handle h_;
};

// The bookkeeping of one running top-level routine.
struct RoutineState {
  Routine::Handle top;                 // owned; destroyed with the state
  std::coroutine_handle<> resumePoint; // the innermost suspended frame
  std::function<bool()> ready;         // set while suspended on a condition
  RoutinePhase phase = RoutinePhase::Step;
  Component* owner = nullptr;
  bool running = false;
  bool cancelled = false;

  ~RoutineState();
  bool done() const { return !top || top.done(); }
  // Resumes the routine once; returns false when it has ended (or was cancelled).
  bool Resume();
  // Registers the condition on which the suspended frame `h` goes on.
  void Suspend(std::coroutine_handle<> h, RoutinePhase p, std::function<bool()> cond);
};

using RoutineHandle = std::weak_ptr<RoutineState>;

namespace detail {
template <class T>
inline constexpr bool kIsComponentRef =
    std::is_reference_v<T> && std::is_base_of_v<Component, std::remove_cvref_t<T>>;
template <class T>
inline constexpr bool kIsStatelessRef =
    std::is_reference_v<T> && std::is_class_v<std::remove_cvref_t<T>> && std::is_empty_v<std::remove_cvref_t<T>>;
template <class T>
inline constexpr bool kIsByValue = !std::is_reference_v<T>;

template <class... Args>
struct SafeParams : std::true_type {};
template <class First, class... Rest>
struct SafeParams<First, Rest...>
    : std::bool_constant<(kIsComponentRef<First> || kIsStatelessRef<First> || kIsByValue<First>) &&
                         (kIsByValue<Rest> && ...)> {};

struct PromiseAccess {
  static RoutineState* State(std::coroutine_handle<Routine::promise_type> h) { return h.promise().state; }
};
}  // namespace detail

// ---- Awaitables --------------------------------------------------------------------------------

// Goes on in the routine step of the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

// Goes on after this frame's late updates, tweens and animations, before the destroy pass.
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

// Goes on in the first frame step at least `seconds` of frame time later (and never this frame).
struct Seconds {
  float seconds;
  explicit Seconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

// Goes on once the predicate holds; it is tested now and then once per frame step.
struct Until {
  std::function<bool()> predicate;
  explicit Until(std::function<bool()> p) : predicate(std::move(p)) {}
  bool await_ready() const { return !predicate || predicate(); }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

// A wait object advanced once per frame step until it says it is done (the engine's form of a
// custom yield instruction). KeepWaiting is also asked once when the wait begins.
class YieldInstruction {
 public:
  virtual ~YieldInstruction() = default;
  virtual bool KeepWaiting() = 0;
};

struct AwaitInstruction {
  std::shared_ptr<YieldInstruction> instruction;
  bool await_ready() const { return !instruction || !instruction->KeepWaiting(); }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};
inline AwaitInstruction operator co_await(std::shared_ptr<YieldInstruction> y) { return {std::move(y)}; }
template <class T>
  requires std::is_base_of_v<YieldInstruction, T>
AwaitInstruction operator co_await(std::shared_ptr<T> y) { return {std::move(y)}; }

}  // namespace engine

template <class... Args>
struct std::coroutine_traits<engine::Routine, Args...> {
  static_assert(engine::detail::SafeParams<Args...>::value,
                "A routine takes its parameters by value: a reference parameter or a lambda capture "
                "would dangle once the caller returns. Pass values, QPointer or std::weak_ptr handles; "
                "a component's member routine may use `this`.");
  using promise_type = engine::Routine::promise_type;
};

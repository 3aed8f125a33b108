#pragma once
// One interpreter for hot-loaded code: a plain QJSEngine on the main thread.
//
// Script code declares its types under dotted names ("com.vantrel.common.Entry") on the global
// object; the host finds them by that name, constructs them and calls their methods by name on the
// object and its prototype chain (never by `function.length`, which default and rest parameters
// make meaningless). Every call from the host goes through Call(), which reports a script
// exception as an error text and arms the watchdog: a call that runs past the frame budget is
// interrupted from the watchdog's thread and comes back as an error.
#include <QJSEngine>
#include <QJSValue>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace platform {

class Script {
 public:
  static constexpr double kDefaultBudgetSeconds = 0.5;
  // The error text of a call the watchdog stopped.
  static constexpr const char* kInterruptedText = "script call interrupted: frame budget exceeded";

  struct Result {
    QJSValue value;
    // Empty when the call succeeded; else the script's message, a line break and its stack.
    QString error;
    // The watchdog stopped the call.
    bool interrupted = false;
    bool ok() const { return error.isEmpty(); }
  };

  Script();
  ~Script();
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  QJSEngine& engine() { return engine_; }

  // Seconds one host → script call may run before the watchdog interrupts it.
  void SetBudget(double seconds);
  double budget() const { return budget_; }

  // Evaluates verified UTF-8 source; `fileName` names it in stacks.
  Result Evaluate(const QByteArray& source, const QString& fileName);

  // The value under a dotted name on the global object; undefined when any part is missing.
  QJSValue Find(const QString& dottedName) const;
  // Puts `value` under a dotted name, creating the namespace objects on the way.
  void Expose(const QString& dottedName, const QJSValue& value);
  // Exposes a host object that stays owned by C++.
  void Expose(const QString& dottedName, QObject* object);

  // The function `name` of `object` or of its prototype chain; undefined when there is none.
  static QJSValue Method(const QJSValue& object, const QString& name);
  // Constructs `type` (a script class or constructor function) with `args`.
  Result Construct(const QJSValue& type, const QJSValueList& args = {});
  // Calls `fn` with `self` as `this`.
  Result Call(const QJSValue& fn, const QJSValue& self, const QJSValueList& args = {});
  // Calls the method `name` of `object`; a missing method is an error.
  Result Invoke(const QJSValue& object, const QString& name, const QJSValueList& args = {});

  // Runs host work called from script: a C++ exception becomes a script error in the caller and
  // `fallback` is returned, so no exception ever unwinds through the interpreter.
  template <class F, class R>
  R Guard(F&& work, R fallback) {
    try {
      return work();
    } catch (const std::exception& e) {
      engine_.throwError(QString::fromUtf8(e.what()));
    } catch (...) {
      engine_.throwError(QStringLiteral("unknown host error"));
    }
    return fallback;
  }
  template <class F>
  auto Guard(F&& work) {
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>) {
      Guard([&] { work(); return true; }, false);
    } else {
      return Guard(std::forward<F>(work), R{});
    }
  }

  // The text of a thrown script value: message, line break, stack (the stack part may be empty).
  static QString ErrorText(const QJSValue& thrown);

 private:
  class Watchdog;
  void Arm();
  Result Finish(QJSValue value, bool threw);
  Result Trampoline(const QJSValue& fn, const QJSValue& self, const QJSValueList& args, bool construct);

  QJSEngine engine_;
  std::unique_ptr<Watchdog> watchdog_;
  QJSValue trampoline_;
  int depth_ = 0;
  double budget_ = kDefaultBudgetSeconds;
};

}  // namespace platform

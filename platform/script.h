#pragma once
// One interpreter for hot-loaded code: a plain QJSEngine on the main thread.
//
// Script code declares its types under dotted names ("com.vantrel.common.Entry") on the global
// object; the host finds them by that name, constructs them and calls their methods by name on the
// object and its prototype chain (never by `function.length`, which default and rest parameters
// make meaningless).
//
// Every entry from the host into script is armed. Calls, construction and evaluation are the
// obvious entries, but reading a property can run script too (getters, proxies, toString), so the
// reads the host needs (methods, dotted names, routine steps, error texts) go through this class
// as well. Only the outermost entry arms the watchdog; a call the script makes into the host and
// from there back into script belongs to the same budget. The watchdog interrupts an entry that
// runs past its time budget, or that runs while the process has grown past its memory budget.
//
// A closed domain refuses every entry: once its owner has given up on it, no more of its code runs.
#include <QJSEngine>
#include <QJSValue>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

class Script {
 public:
  static constexpr double kDefaultBudgetSeconds = 0.5;
  static constexpr std::int64_t kDefaultMemoryBudget = std::int64_t(512) << 20;
  // The error texts of an entry the watchdog stopped, and of one a closed domain refused.
  static constexpr const char* kInterruptedText = "script call interrupted: frame budget exceeded";
  static constexpr const char* kMemoryText = "script call interrupted: memory budget exceeded";
  static constexpr const char* kClosedText = "script domain closed";
  // A thrown message and its stack are each cut to this many characters: an error text is for a
  // log line, and a lesson can throw megabytes.
  static constexpr int kMaxErrorPart = 2000;

  enum class Stop { None, Time, Memory };

  struct Result {
    QJSValue value;
    // Empty when the entry succeeded; else the script's message, a line break and its stack.
    QString error;
    // The watchdog stopped the entry (for time or for memory, as `stop` says).
    bool interrupted = false;
    Stop stop = Stop::None;
    bool ok() const { return error.isEmpty(); }
  };

  Script();
  ~Script();
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  QJSEngine& engine() { return engine_; }

  // Seconds one entry may run before the watchdog interrupts it.
  void SetBudget(double seconds);
  double budget() const { return budget_; }

  // Bytes the process may grow while a domain's script runs, past its size when the domain was
  // made (a setting, for every domain): what the app held before is not the domain's. A
  // non-positive value restores the default.
  static void SetMemoryBudget(std::int64_t bytes);
  static std::int64_t memoryBudget();
  // The resident size of this process, in bytes; 0 where it cannot be read.
  static std::int64_t ResidentBytes();

  // Evaluates verified UTF-8 source; `fileName` names it in stacks.
  Result Evaluate(const QByteArray& source, const QString& fileName);

  // The value under a dotted name on the global object; undefined when any part is missing.
  QJSValue Find(const QString& dottedName);
  // Puts `value` under a dotted name, creating the namespace objects on the way.
  void Expose(const QString& dottedName, const QJSValue& value);
  // Exposes a host object that stays owned by C++.
  void Expose(const QString& dottedName, QObject* object);

  // The function `name` of `object` or of its prototype chain; undefined when there is none.
  QJSValue Method(const QJSValue& object, const QString& name);
  // Constructs `type` (a script class or constructor function) with `args`.
  Result Construct(const QJSValue& type, const QJSValueList& args = {});
  // Calls `fn` with `self` as `this`.
  Result Call(const QJSValue& fn, const QJSValue& self, const QJSValueList& args = {});
  // Calls the method `name` of `object`; a missing method is an error.
  Result Invoke(const QJSValue& object, const QString& name, const QJSValueList& args = {});

  // One step of a script routine: a generator (anything with "next"), or an enumerator with
  // "MoveNext" and "Current" / "get_Current".
  struct Step {
    bool done = true;
    QJSValue yielded;
    // The yielded value is itself a routine.
    bool nested = false;
    QString error;
  };
  Step Advance(const QJSValue& routine);
  // Ends a routine that is stopped before its end: a generator is returned (its finally blocks
  // run), an enumerator is disposed. The error text of a close that failed, else empty.
  QString CloseRoutine(const QJSValue& routine);
  // The value as text, as script's String() makes it (cut like an error text); empty when that
  // fails.
  QString Text(const QJSValue& value);
  // Whether `value` is something Advance can step.
  bool IsRoutine(const QJSValue& value);

  // A script value that C++ keeps beyond the entry it came from, such as a callback an engine
  // object holds. The domain empties every kept value before its engine goes, so a holder may
  // outlive the domain and still be destroyed safely.
  struct Kept {
    QJSValue value;
  };
  std::shared_ptr<Kept> Keep(QJSValue value);

  // Refuses every later entry; for the owner of a domain that has ended or broken down.
  void Close() { closed_ = true; }
  bool closed() const { return closed_; }
  // How many entries the watchdog has stopped so far, and why it stopped the last one.
  int interrupts() const { return interrupts_; }
  Stop lastStop() const { return lastStop_; }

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

 private:
  class Watchdog;
  class Entry;
  // Runs `body` as one entry into script, armed when it is the outermost; why the watchdog
  // stopped it, if it did.
  template <class F>
  Stop Enter(F&& body);
  static Result Stopped(Stop why);
  Result Run(const QJSValue& helper, const QJSValueList& args);
  Result Refused() const;

  QJSEngine engine_;
  std::unique_ptr<Watchdog> watchdog_;
  std::vector<std::weak_ptr<Kept>> kept_;
  std::size_t keptSweep_ = 64;
  // The host's own helpers in this engine, made before any other code runs in it.
  QJSValue calls_[4];
  QJSValue construct_, callMany_, describe_, method_, find_, advance_, close_, isRoutine_, text_;
  QJSValue threw_, done_, state_;
  int depth_ = 0;
  int interrupts_ = 0;
  Stop lastStop_ = Stop::None;
  bool closed_ = false;
  double budget_ = kDefaultBudgetSeconds;
};

}  // namespace platform

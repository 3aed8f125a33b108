#include "platform/script.h"

#include <QStringList>

#include <cstdint>
#include <utility>

namespace platform {

// Interrupts the engine once an armed call runs past its deadline; setInterrupted is the one
// QJSEngine call that may come from another thread. Arming and disarming only take an uncontended
// lock: the thread looks every few milliseconds instead of being woken per call, which keeps a
// host → script call cheap at the price of that much slack in the budget.
class Script::Watchdog {
 public:
  static constexpr auto kTick = std::chrono::milliseconds(5);

  explicit Watchdog(QJSEngine* engine) : engine_(engine), thread_([this] { Run(); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  void Arm(std::chrono::steady_clock::duration budget) {
    std::lock_guard lock(mutex_);
    deadline_ = std::chrono::steady_clock::now() + budget;
    armed_ = true;
    ++generation_;
  }
  // True when the watchdog fired during the call armed last.
  bool Disarm() {
    std::lock_guard lock(mutex_);
    armed_ = false;
    return firedGeneration_ == generation_;
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
      wake_.wait_for(lock, kTick);
      if (armed_ && firedGeneration_ != generation_ && std::chrono::steady_clock::now() >= deadline_) {
        firedGeneration_ = generation_;
        engine_->setInterrupted(true);
      }
    }
  }

  QJSEngine* engine_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::chrono::steady_clock::time_point deadline_{};
  bool armed_ = false;
  std::uint64_t generation_ = 0;
  std::uint64_t firedGeneration_ = 0;
  bool quit_ = false;
  std::thread thread_;
};

// Host calls go through this trampoline so that whatever the script throws (an Error, a plain
// text, any value) comes back as a caught value instead of being told apart from a result.
constexpr const char* kTrampoline = R"((function (fn, self, args, construct) {
  try {
    return { ok: true, value: construct ? Reflect.construct(fn, args) : Reflect.apply(fn, self, args) };
  } catch (e) {
    return { ok: false, value: e };
  }
}))";

Script::Script() : watchdog_(std::make_unique<Watchdog>(&engine_)) {
  // This engine's language level predates the standard name of the global object.
  QJSValue global = engine_.globalObject();
  if (global.property(QStringLiteral("globalThis")).isUndefined()) global.setProperty(QStringLiteral("globalThis"), global);
  trampoline_ = engine_.evaluate(QString::fromLatin1(kTrampoline), QStringLiteral("host"));
}

Script::~Script() { watchdog_.reset(); }

void Script::SetBudget(double seconds) { budget_ = seconds > 0 ? seconds : kDefaultBudgetSeconds; }

QString Script::ErrorText(const QJSValue& thrown) {
  if (!thrown.isObject()) return thrown.toString() + QLatin1Char('\n');
  // "Name: message" for Error objects, so the kind of failure stays in the log line.
  const QString message = thrown.toString();
  QString stack = thrown.property(QStringLiteral("stack")).toString();
  if (stack == QLatin1String("undefined")) stack.clear();
  if (stack.isEmpty()) {
    const QJSValue file = thrown.property(QStringLiteral("fileName"));
    const QJSValue line = thrown.property(QStringLiteral("lineNumber"));
    if (!file.isUndefined()) stack = file.toString() + QLatin1Char(':') + line.toString();
  }
  return message + QLatin1Char('\n') + stack;
}

void Script::Arm() {
  if (depth_ == 0)
    watchdog_->Arm(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(budget_)));
}

Script::Result Script::Finish(QJSValue value, bool threw) {
  Result result;
  if (depth_ == 0) {
    result.interrupted = watchdog_->Disarm();
    if (result.interrupted || engine_.isInterrupted()) {
      engine_.setInterrupted(false);
      result.interrupted = true;
    }
  }
  if (engine_.hasError()) {
    result.error = ErrorText(engine_.catchError());
  } else if (threw) {
    result.error = ErrorText(value);
    if (result.error.isEmpty()) result.error = QStringLiteral("script error\n");
  }
  if (result.interrupted) result.error = QString::fromUtf8(kInterruptedText) + QLatin1Char('\n') + result.error;
  if (result.ok()) result.value = std::move(value);
  return result;
}

namespace {
// Keeps the watchdog armed for the outermost host → script call only: a call that the script
// makes back into the host and from there into script again belongs to the same frame budget.
struct Depth {
  int& depth;
  explicit Depth(int& d) : depth(d) { ++depth; }
  ~Depth() { --depth; }
};
}  // namespace

Script::Result Script::Evaluate(const QByteArray& source, const QString& fileName) {
  Arm();
  QJSValue value;
  QStringList trace;
  {
    Depth d(depth_);
    value = engine_.evaluate(QString::fromUtf8(source), fileName, 1, &trace);
  }
  const bool threw = !trace.isEmpty() || value.isError();
  Result result = Finish(std::move(value), threw);
  // A thrown plain value carries no stack of its own; the engine's trace stands in.
  if (threw && result.error.endsWith(QLatin1Char('\n'))) result.error += trace.join(QLatin1Char('\n'));
  return result;
}

QJSValue Script::Find(const QString& dottedName) const {
  QJSValue at = const_cast<QJSEngine&>(engine_).globalObject();
  for (const QString& part : dottedName.split(QLatin1Char('.'))) {
    if (part.isEmpty() || !at.isObject()) return QJSValue(QJSValue::UndefinedValue);
    at = at.property(part);
  }
  return at;
}

void Script::Expose(const QString& dottedName, const QJSValue& value) {
  QStringList parts = dottedName.split(QLatin1Char('.'));
  const QString last = parts.takeLast();
  QJSValue at = engine_.globalObject();
  for (const QString& part : parts) {
    QJSValue next = at.property(part);
    if (!next.isObject()) {
      next = engine_.newObject();
      at.setProperty(part, next);
    }
    at = next;
  }
  at.setProperty(last, value);
}

void Script::Expose(const QString& dottedName, QObject* object) {
  QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
  Expose(dottedName, engine_.newQObject(object));
}

QJSValue Script::Method(const QJSValue& object, const QString& name) {
  // property() already walks the prototype chain; the explicit walk only rejects a non-function
  // found on the way, so that a data field with a method's name does not shadow nothing.
  for (QJSValue at = object; at.isObject(); at = at.prototype()) {
    const QJSValue own = at.property(name);
    if (own.isCallable()) return own;
    if (!own.isUndefined()) break;
  }
  return QJSValue(QJSValue::UndefinedValue);
}

Script::Result Script::Construct(const QJSValue& type, const QJSValueList& args) {
  if (!type.isCallable()) return {QJSValue(), QStringLiteral("not a type\n"), false};
  return Trampoline(type, QJSValue(), args, true);
}

Script::Result Script::Call(const QJSValue& fn, const QJSValue& self, const QJSValueList& args) {
  if (!fn.isCallable()) return {QJSValue(), QStringLiteral("not a function\n"), false};
  return Trampoline(fn, self, args, false);
}

Script::Result Script::Trampoline(const QJSValue& fn, const QJSValue& self, const QJSValueList& args, bool construct) {
  Arm();
  QJSValue list = engine_.newArray(uint(args.size()));
  for (qsizetype i = 0; i < args.size(); ++i) list.setProperty(quint32(i), args[i]);
  QJSValue outcome;
  {
    Depth d(depth_);
    outcome = trampoline_.call({fn, self, list, QJSValue(construct)});
  }
  // An interrupted call leaves the trampoline itself without an outcome object.
  const bool threw = !outcome.isObject() || !outcome.property(QStringLiteral("ok")).toBool();
  return Finish(outcome.isObject() ? outcome.property(QStringLiteral("value")) : outcome, threw);
}

Script::Result Script::Invoke(const QJSValue& object, const QString& name, const QJSValueList& args) {
  const QJSValue fn = Method(object, name);
  if (!fn.isCallable()) return {QJSValue(), QStringLiteral("no method ") + name + QLatin1Char('\n'), false};
  return Call(fn, object, args);
}

}  // namespace platform

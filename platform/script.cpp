#include "platform/script.h"

#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

namespace {

std::atomic<std::int64_t> gMemoryBudget{Script::kDefaultMemoryBudget};

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The host's helpers, evaluated into every engine before any other code. Each catches what the
// script throws and hands back a sentinel, with the error's text already made: making the text runs
// the thrown value's own toString and stack getter, which must happen inside the armed entry.
// `fn.call` is looked up on the callee as script would; a lesson that replaces it only breaks its
// own calls. Reflect's functions are taken now, before any lesson code can replace them.
constexpr const char* kHelpers = R"js((function (limit) {
  var apply = Reflect.apply, construct = Reflect.construct;
  var THREW = {}, DONE = {};
  var state = { error: "", nested: false };
  function cut(s) { return s.length > limit ? s.slice(0, limit) + "..." : s; }
  function describe(e) {
    var message, stack = "";
    try { message = String(e); } catch (x) { message = "(an error that cannot be shown as text)"; }
    try {
      if (e !== null && (typeof e === "object" || typeof e === "function")) {
        var s = e.stack;
        if (s !== undefined && s !== null && s !== "") stack = String(s);
        else if (e.fileName !== undefined) stack = String(e.fileName) + ":" + String(e.lineNumber);
      }
    } catch (x) {}
    return cut(message) + "\n" + cut(stack);
  }
  function fail(e) { state.error = describe(e); return THREW; }
  function isRoutine(v) {
    return v !== null && typeof v === "object" && (typeof v.next === "function" || typeof v.MoveNext === "function");
  }
  return {
    THREW: THREW, DONE: DONE, state: state,
    describe: describe,
    c0: function (fn, self) { try { return fn.call(self); } catch (e) { return fail(e); } },
    c1: function (fn, self, a) { try { return fn.call(self, a); } catch (e) { return fail(e); } },
    c2: function (fn, self, a, b) { try { return fn.call(self, a, b); } catch (e) { return fail(e); } },
    c3: function (fn, self, a, b, c) { try { return fn.call(self, a, b, c); } catch (e) { return fail(e); } },
    many: function (fn, self, args) { try { return apply(fn, self, args); } catch (e) { return fail(e); } },
    construct: function (type, args) { try { return construct(type, args); } catch (e) { return fail(e); } },
    method: function (o, name) {
      try { var f = o[name]; return typeof f === "function" ? f : undefined; } catch (e) { return fail(e); }
    },
    find: function (parts) {
      try {
        var at = globalThis;
        for (var i = 0; i < parts.length; i++) {
          if (at === null || (typeof at !== "object" && typeof at !== "function")) return undefined;
          at = at[parts[i]];
        }
        return at;
      } catch (e) { return fail(e); }
    },
    advance: function (r) {
      try {
        state.nested = false;
        var value;
        if (typeof r.next === "function") {
          var s = r.next();
          if (s === null || typeof s !== "object" || s.done) return DONE;
          value = s.value;
        } else if (typeof r.MoveNext === "function") {
          if (!r.MoveNext()) return DONE;
          var get = r.get_Current;
          value = typeof get === "function" ? get.call(r) : r.Current;
        } else {
          return DONE;
        }
        state.nested = isRoutine(value);
        return value;
      } catch (e) { return fail(e); }
    },
    close: function (r) {
      try {
        if (r === null || typeof r !== "object") return;
        if (typeof r.next === "function") { if (typeof r["return"] === "function") r["return"](); return; }
        var d = r.Dispose;
        if (typeof d !== "function") d = r["System.IDisposable.Dispose"];
        if (typeof d === "function") d.call(r);
      } catch (e) { return fail(e); }
    },
    isRoutine: function (v) { try { return isRoutine(v); } catch (e) { return fail(e); } },
    text: function (v) { try { return cut(String(v)); } catch (e) { return fail(e); } }
  };
}))js";

}  // namespace

// Interrupts the engine once an armed entry runs past its deadline, or runs while the process is
// past its memory budget; setInterrupted is the one QJSEngine call that may come from another
// thread. Arming and disarming are a few atomic stores, so that every entry can afford them: the
// thread looks every few milliseconds instead of being woken per entry, at the price of that much
// slack in the budget.
//
// The budget is the processor time the script's thread spends, not the time on the clock: a
// lesson on a busy machine (another app, a build, the system) is slow, not runaway. Reading a
// thread's processor time costs a system call, so arming only sets a deadline on the clock; once
// that has passed, the watchdog compares the thread's processor time with what it read when it
// first saw the entry, a tick or so after it began. Far past the deadline (kWallFactor times the
// budget) the clock alone decides, where the processor time cannot be read.
//
// The thread checks that the entry it judges is still the armed one after reading its deadline.
// What is left is the moment between that check and the interrupt: an entry that overran its
// budget and ended exactly then leaves the interrupt to the next one, which Arm clears.
class Script::Watchdog {
 public:
  static constexpr auto kTick = std::chrono::milliseconds(5);
  static constexpr std::int64_t kWallFactor = 20;

  explicit Watchdog(QJSEngine* engine) : engine_(engine), baseline_(ResidentBytes()) {
    if (pthread_getcpuclockid(pthread_self(), &cpuClock_) != 0) hasCpuClock_ = false;
    thread_ = std::thread([this] { Run(); });
  }
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  std::uint64_t Arm(std::int64_t budgetNs) {
    if (engine_->isInterrupted()) engine_->setInterrupted(false);
    const std::uint64_t g = generation_.load(std::memory_order_relaxed) + 1;
    generation_.store(g, std::memory_order_relaxed);
    budget_.store(budgetNs, std::memory_order_relaxed);
    deadline_.store(NowNs() + budgetNs, std::memory_order_release);
    return g;
  }
  // Why the watchdog stopped entry `g`, if it did.
  Stop Disarm(std::uint64_t g) {
    deadline_.store(0, std::memory_order_release);
    if (fired_.load(std::memory_order_acquire) != g) return Stop::None;
    return Stop(reason_.load(std::memory_order_relaxed));
  }

 private:
  bool OverMemory() const {
    const std::int64_t budget = gMemoryBudget.load(std::memory_order_relaxed);
    const std::int64_t size = ResidentBytes();
    return budget > 0 && size > 0 && size - baseline_ > budget;
  }

  std::int64_t CpuNs() const {
    timespec t{};
    if (!hasCpuClock_ || clock_gettime(cpuClock_, &t) != 0) return -1;
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  }

  // Whether entry `g`, armed with this deadline, has spent its budget.
  bool Overran(std::uint64_t g, std::int64_t deadline) {
    const std::int64_t budget = budget_.load(std::memory_order_relaxed);
    const std::int64_t now = NowNs();
    if (g != seen_) {
      seen_ = g;
      seenCpu_ = CpuNs();
    }
    if (now < deadline) return false;
    if (now >= deadline + (kWallFactor - 1) * budget) return true;
    const std::int64_t cpu = CpuNs();
    if (cpu < 0 || seenCpu_ < 0) return true;
    // Up to a tick of the entry ran before it was first seen.
    return cpu - seenCpu_ + std::chrono::nanoseconds(kTick).count() >= budget;
  }

  void Run() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
      wake_.wait_for(lock, kTick);
      const std::int64_t deadline = deadline_.load(std::memory_order_acquire);
      if (deadline == 0) continue;
      const std::uint64_t g = generation_.load(std::memory_order_relaxed);
      if (deadline_.load(std::memory_order_acquire) != deadline || fired_.load(std::memory_order_relaxed) == g) continue;
      const Stop why = Overran(g, deadline) ? Stop::Time : OverMemory() ? Stop::Memory : Stop::None;
      if (why == Stop::None) continue;
      reason_.store(int(why), std::memory_order_relaxed);
      fired_.store(g, std::memory_order_release);
      engine_->setInterrupted(true);
    }
  }

  QJSEngine* engine_;
  // The process's size when the domain was made.
  const std::int64_t baseline_;
  clockid_t cpuClock_{};
  bool hasCpuClock_ = true;
  std::atomic<std::int64_t> deadline_{0};
  std::atomic<std::int64_t> budget_{0};
  // The watchdog thread's own: the entry it saw last and the script thread's time then.
  std::uint64_t seen_ = 0;
  std::int64_t seenCpu_ = -1;
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<std::uint64_t> fired_{0};
  std::atomic<int> reason_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  std::thread thread_;
};

void Script::SetMemoryBudget(std::int64_t bytes) {
  gMemoryBudget.store(bytes > 0 ? bytes : kDefaultMemoryBudget, std::memory_order_relaxed);
}

std::int64_t Script::memoryBudget() { return gMemoryBudget.load(std::memory_order_relaxed); }

std::int64_t Script::ResidentBytes() {
  // statm rather than status: one short line, read every tick while script runs.
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128];
  const ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  if (n <= 0) return 0;
  const char* end = text + n;
  const char* at = std::find(static_cast<const char*>(text), end, ' ');
  std::int64_t pages = 0;
  if (at == end || std::from_chars(at + 1, end, pages).ec != std::errc()) return 0;
  return pages * std::int64_t(::sysconf(_SC_PAGESIZE));
}

Script::Script() : watchdog_(std::make_unique<Watchdog>(&engine_)) {
  // This engine's language level predates the standard name of the global object.
  QJSValue global = engine_.globalObject();
  if (global.property(QStringLiteral("globalThis")).isUndefined()) global.setProperty(QStringLiteral("globalThis"), global);
  const QJSValue helpers =
      engine_.evaluate(QString::fromLatin1(kHelpers), QStringLiteral("host")).call({QJSValue(kMaxErrorPart)});
  const auto get = [&helpers](const char* name) { return helpers.property(QString::fromLatin1(name)); };
  calls_[0] = get("c0");
  calls_[1] = get("c1");
  calls_[2] = get("c2");
  calls_[3] = get("c3");
  callMany_ = get("many");
  construct_ = get("construct");
  describe_ = get("describe");
  method_ = get("method");
  find_ = get("find");
  advance_ = get("advance");
  close_ = get("close");
  isRoutine_ = get("isRoutine");
  text_ = get("text");
  threw_ = get("THREW");
  done_ = get("DONE");
  state_ = get("state");
}

Script::~Script() {
  watchdog_.reset();
  for (const auto& weak : kept_)
    if (auto k = weak.lock()) k->value = QJSValue();
}

std::shared_ptr<Script::Kept> Script::Keep(QJSValue value) {
  // Holders come and go with the lesson's objects; forget the gone ones now and then.
  if (kept_.size() >= keptSweep_) {
    std::erase_if(kept_, [](const auto& w) { return w.expired(); });
    keptSweep_ = std::max<std::size_t>(64, kept_.size() * 2);
  }
  auto k = std::make_shared<Kept>(Kept{std::move(value)});
  kept_.push_back(k);
  return k;
}

void Script::SetBudget(double seconds) { budget_ = seconds > 0 ? seconds : kDefaultBudgetSeconds; }

Script::Result Script::Refused() const {
  Result r;
  r.error = QString::fromLatin1(kClosedText) + QLatin1Char('\n');
  return r;
}

template <class F>
Script::Stop Script::Enter(F&& body) {
  const bool outer = depth_ == 0;
  std::uint64_t entry = 0;
  if (outer) entry = watchdog_->Arm(std::int64_t(budget_ * 1e9));
  ++depth_;
  body();
  --depth_;
  if (!outer) {
    // An inner entry of an interrupted one: the outer entry counts it.
    if (!engine_.isInterrupted()) return Stop::None;
    return lastStop_ == Stop::Memory ? Stop::Memory : Stop::Time;
  }
  Stop why = watchdog_->Disarm(entry);
  if (engine_.isInterrupted()) {
    engine_.setInterrupted(false);
    if (why == Stop::None) why = Stop::Time;
  }
  if (why != Stop::None) {
    ++interrupts_;
    lastStop_ = why;
  }
  return why;
}

Script::Result Script::Stopped(Stop why) {
  Result r;
  r.interrupted = true;
  r.stop = why;
  r.error = QString::fromLatin1(why == Stop::Memory ? kMemoryText : kInterruptedText) + QLatin1Char('\n');
  return r;
}

Script::Result Script::Run(const QJSValue& helper, const QJSValueList& args) {
  if (closed_) return Refused();
  QJSValue value;
  if (const Stop why = Enter([&] { value = helper.call(args); }); why != Stop::None) return Stopped(why);
  Result r;
  if (value.strictlyEquals(threw_)) {
    r.error = state_.property(QStringLiteral("error")).toString();
    if (r.error.isEmpty()) r.error = QStringLiteral("script error\n");
    return r;
  }
  r.value = std::move(value);
  return r;
}

Script::Result Script::Evaluate(const QByteArray& source, const QString& fileName) {
  if (closed_) return Refused();
  QJSValue value;
  QStringList trace;
  const Stop why = Enter([&] { value = engine_.evaluate(QString::fromUtf8(source), fileName, 1, &trace); });
  if (why != Stop::None) return Stopped(why);
  if (trace.isEmpty() && !value.isError()) return {std::move(value), {}, false, Stop::None};
  // The thrown value's text is made inside an entry of its own: it may run the value's own code.
  Result r = Run(describe_, {value});
  if (r.ok()) r.error = r.value.toString();
  r.value = QJSValue();
  // A thrown plain value carries no stack of its own; the engine's trace stands in.
  if (r.error.endsWith(QLatin1Char('\n'))) r.error += trace.join(QLatin1Char('\n'));
  if (r.error.isEmpty()) r.error = QStringLiteral("script error\n");
  return r;
}

QJSValue Script::Find(const QString& dottedName) {
  const QStringList parts = dottedName.split(QLatin1Char('.'));
  QJSValue list = engine_.newArray(uint(parts.size()));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (parts[i].isEmpty()) return QJSValue(QJSValue::UndefinedValue);
    list.setProperty(quint32(i), parts[i]);
  }
  const Result r = Run(find_, {list});
  return r.ok() ? r.value : QJSValue(QJSValue::UndefinedValue);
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
  if (!object.isObject()) return QJSValue(QJSValue::UndefinedValue);
  const Result r = Run(method_, {object, QJSValue(name)});
  return r.ok() ? r.value : QJSValue(QJSValue::UndefinedValue);
}

Script::Result Script::Construct(const QJSValue& type, const QJSValueList& args) {
  if (!type.isCallable()) return {QJSValue(), QStringLiteral("not a type\n"), false, Stop::None};
  QJSValue list = engine_.newArray(uint(args.size()));
  for (qsizetype i = 0; i < args.size(); ++i) list.setProperty(quint32(i), args[i]);
  return Run(construct_, {type, list});
}

Script::Result Script::Call(const QJSValue& fn, const QJSValue& self, const QJSValueList& args) {
  if (!fn.isCallable()) return {QJSValue(), QStringLiteral("not a function\n"), false, Stop::None};
  switch (args.size()) {
    case 0:
      return Run(calls_[0], {fn, self});
    case 1:
      return Run(calls_[1], {fn, self, args[0]});
    case 2:
      return Run(calls_[2], {fn, self, args[0], args[1]});
    case 3:
      return Run(calls_[3], {fn, self, args[0], args[1], args[2]});
    default:
      break;
  }
  QJSValue list = engine_.newArray(uint(args.size()));
  for (qsizetype i = 0; i < args.size(); ++i) list.setProperty(quint32(i), args[i]);
  return Run(callMany_, {fn, self, list});
}

Script::Result Script::Invoke(const QJSValue& object, const QString& name, const QJSValueList& args) {
  const QJSValue fn = Method(object, name);
  if (!fn.isCallable()) return {QJSValue(), QStringLiteral("no method ") + name + QLatin1Char('\n'), false, Stop::None};
  return Call(fn, object, args);
}

Script::Step Script::Advance(const QJSValue& routine) {
  Step step;
  Result r = Run(advance_, {routine});
  if (!r.ok()) {
    step.error = std::move(r.error);
    return step;
  }
  if (r.value.strictlyEquals(done_)) return step;
  step.done = false;
  step.yielded = std::move(r.value);
  step.nested = state_.property(QStringLiteral("nested")).toBool();
  return step;
}

QString Script::CloseRoutine(const QJSValue& routine) { return Run(close_, {routine}).error; }

QString Script::Text(const QJSValue& value) {
  const Result r = Run(text_, {value});
  return r.ok() ? r.value.toString() : QString();
}

bool Script::IsRoutine(const QJSValue& value) {
  if (!value.isObject()) return false;
  const Result r = Run(isRoutine_, {value});
  return r.ok() && r.value.toBool();
}

}  // namespace platform

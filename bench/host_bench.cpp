// The cost of crossing between the lesson interpreter and the host, each way, beside the same
// work as a plain C++ call and a bare QJSEngine call. Every host → script entry is armed by the
// watchdog; the bare calls are the yardstick for what arming and error handling add.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QObject>

#include "platform/script.h"

namespace {

class Adder : public QObject {
  Q_OBJECT
 public:
  Q_INVOKABLE int Add(int a, int b) { return a + b; }
};

__attribute__((noinline)) int PlainAdd(int a, int b) { return a + b; }

void PlainCppCall(benchmark::State& state) {
  int total = 0;
  for (auto _ : state) {
    total = PlainAdd(total, 1);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(PlainCppCall);

// The yardstick: QJSValue::call of the same script function, no watchdog, no error handling.
void BareTwoArgumentCall(benchmark::State& state) {
  platform::Script script;
  const QJSValue add = script.Evaluate("(function (a, b) { return a + b; })", "bench.dll").value;
  int total = 0;
  for (auto _ : state) {
    total = add.call({QJSValue(total), QJSValue(1)}).toInt();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BareTwoArgumentCall);

// Host → script: one armed Script::Call of a script function doing the same addition.
void HostToScriptCall(benchmark::State& state) {
  platform::Script script;
  const QJSValue add = script.Evaluate("(function (a, b) { return a + b; })", "bench.dll").value;
  int total = 0;
  for (auto _ : state) {
    total = script.Call(add, QJSValue(), {QJSValue(total), QJSValue(1)}).value.toInt();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(HostToScriptCall);

// The same without the host's error and watchdog handling: QJSValue::call of an empty function.
void BareEmptyScriptCall(benchmark::State& state) {
  platform::Script script;
  const QJSValue empty = script.Evaluate("(function () {})", "bench.dll").value;
  for (auto _ : state) benchmark::DoNotOptimize(empty.call());
}
BENCHMARK(BareEmptyScriptCall);

// An armed lookup of a method by name (it may run a getter), beside a bare property read.
void ArmedMethodLookup(benchmark::State& state) {
  platform::Script script;
  const QJSValue object = script.Evaluate("({ Update: function () {} })", "bench.dll").value;
  for (auto _ : state) benchmark::DoNotOptimize(script.Method(object, QStringLiteral("Update")));
}
BENCHMARK(ArmedMethodLookup);

void BarePropertyRead(benchmark::State& state) {
  platform::Script script;
  const QJSValue object = script.Evaluate("({ Update: function () {} })", "bench.dll").value;
  for (auto _ : state) benchmark::DoNotOptimize(object.property(QStringLiteral("Update")));
}
BENCHMARK(BarePropertyRead);

// Script → host: a script loop calling a host object's invokable; the figure is per call.
void ScriptToHostCall(benchmark::State& state) {
  platform::Script script;
  Adder adder;
  script.Expose("com.vantrel.starter.Adder", &adder);
  const QJSValue loop = script.Evaluate(
      "(function (n) { var t = 0, a = com.vantrel.starter.Adder; for (var i = 0; i < n; i++) t = a.Add(t, 1); return t; })",
      "bench.dll").value;
  constexpr int kCalls = 1000;
  for (auto _ : state) benchmark::DoNotOptimize(script.Call(loop, QJSValue(), {QJSValue(kCalls)}).value.toInt());
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(ScriptToHostCall);

// The same loop adding in script, to subtract the loop's own cost.
void ScriptOnlyLoop(benchmark::State& state) {
  platform::Script script;
  const QJSValue loop = script.Evaluate(
      "(function (n) { var t = 0; function add(a, b) { return a + b; } for (var i = 0; i < n; i++) t = add(t, 1); return t; })",
      "bench.dll").value;
  constexpr int kCalls = 1000;
  for (auto _ : state) benchmark::DoNotOptimize(script.Call(loop, QJSValue(), {QJSValue(kCalls)}).value.toInt());
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(ScriptOnlyLoop);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

#include "host_bench.moc"

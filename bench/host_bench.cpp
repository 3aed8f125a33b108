// The cost of crossing between the lesson interpreter and the host, each way, beside the same
// work as a plain C++ call and a bare QJSEngine call. Every host → script entry is armed by the
// watchdog; the bare calls are the yardstick for what arming and error handling add.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QObject>

#include "host/dll_loader.h"
#include "packages/package_manifest.h"
#include "packages/package_signing.h"
#include "platform/script.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>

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

// A lesson package as the installer leaves it: a module and `files` pictures of `size` bytes each,
// with its signed manifest, under a temporary folder.
struct PackageFolder {
  QTemporaryDir dir;
  QString module;
  std::vector<QString> files;
  PackageFolder(int files, qint64 size) {
    const QString folder = dir.filePath("l00xx001");
    QDir().mkpath(folder + "/pictures");
    auto key = packages::SigningKey::Generate();
    auto keys = std::make_shared<packages::TrustedKeys>();
    QString error;
    keys->AddPem(key.PublicPem(), &error);
    com::vantrel::starter::Hotfix::DllLoader::SetTrustedKeys(keys);
    packages::Manifest manifest{"l00xx001", 1, {}};
    std::map<QString, QByteArray> contents{{"l00xx001.dll", QByteArray(64 * 1024, 'j')}};
    for (int i = 0; i < files; ++i) contents[QStringLiteral("pictures/p%1.png").arg(i)] = QByteArray(size, char('a' + i % 26));
    for (const auto& [name, bytes] : contents) {
      QFile f(folder + "/" + name);
      f.open(QIODevice::WriteOnly);
      f.write(bytes);
      manifest.files.push_back({name.toStdString(), bytes.size(), packages::Sha256::Of(bytes)});
      this->files.push_back(folder + "/" + name);
    }
    const QByteArray json = packages::ManifestJson(manifest);
    QFile m(folder + "/manifest.json");
    m.open(QIODevice::WriteOnly);
    m.write(json);
    QFile sig(folder + "/manifest.sig");
    sig.open(QIODevice::WriteOnly);
    sig.write(key.Sign(json));
    module = folder + "/l00xx001.dll";
  }
};

// The launch check of a lesson: its manifest, its signature and every file it lists, hashed.
// Args: files, bytes each (a lesson of pictures and voices).
void VerifyPackageAtLaunch(benchmark::State& state) {
  PackageFolder package(int(state.range(0)), state.range(1));
  for (auto _ : state) benchmark::DoNotOptimize(com::vantrel::starter::Hotfix::DllLoader::ReadVerified(package.module));
  state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(VerifyPackageAtLaunch)->Args({40, 100 * 1024})->Args({200, 50 * 1024})->Unit(benchmark::kMillisecond);

// The yardstick: reading the same files whole, without hashing them.
void ReadPackageFiles(benchmark::State& state) {
  PackageFolder package(int(state.range(0)), state.range(1));
  for (auto _ : state)
    for (const QString& path : package.files) {
      QFile f(path);
      f.open(QIODevice::ReadOnly);
      benchmark::DoNotOptimize(f.readAll());
    }
  state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(ReadPackageFiles)->Args({40, 100 * 1024})->Args({200, 50 * 1024})->Unit(benchmark::kMillisecond);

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

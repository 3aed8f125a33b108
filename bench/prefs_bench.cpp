// The preference store at the size of a well-used installation: 5,000 keys.
#include "platform/prefs.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times saving after one changed key, and reading keys in turn, on a store in a temporary folder.
// Both benchmarks fill and save the store before timing starts. The folder is declared before the
// store, so it is removed only after the store is destroyed.
constexpr int kKeys = 5000;

QStringList Keys() {
  QStringList keys;
  // Pads to three digits, as in 007; from 1000 on the number has four, so the keys stay distinct.
  for (int i = 0; i < kKeys; ++i) keys << QStringLiteral("Vantrel_l00py%1_version").arg(i, 3, 10, QChar(u'0'));
  return keys;
}

void Fill(platform::Prefs& prefs, const QStringList& keys) {
  for (int i = 0; i < kKeys; ++i) {
    if (i % 3 == 0) prefs.SetInt(keys[i], i);
    else if (i % 3 == 1) prefs.SetFloat(keys[i], float(i) / 7.0f);
    else prefs.SetString(keys[i], QStringLiteral("{\"uid\":%1,\"nickname\":\"小明\"}").arg(i));
  }
  prefs.Save();
}

void BM_SaveAfterOneChangedKey(benchmark::State& state) {
  QTemporaryDir dir;
  platform::Prefs prefs(dir.filePath(QStringLiteral("prefs.sqlite3")));
  const QStringList keys = Keys();
  Fill(prefs, keys);
  int n = 0;
  for (auto _ : state) {
    // 7919 shares no factor with 5,000, so the writes jump about (keys 0, 2919, 838) and reach
    // every key before one repeats.
    prefs.SetInt(keys[(n * 7919) % kKeys], n);
    ++n;
    if (!prefs.Save()) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveAfterOneChangedKey)->Unit(benchmark::kMicrosecond);

void BM_Read(benchmark::State& state) {
  QTemporaryDir dir;
  platform::Prefs prefs(dir.filePath(QStringLiteral("prefs.sqlite3")));
  const QStringList keys = Keys();
  Fill(prefs, keys);
  int n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(prefs.GetString(keys[n], QString()));
    n = (n + 1) % kKeys;
  }
}
BENCHMARK(BM_Read)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

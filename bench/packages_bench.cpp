// Installing a 50 MB signed package of 300 files (signature check, unpacking with a SHA-256 of
// every file, the swap into place), next to `bsdtar -xf` unpacking the same zip into a fresh
// folder. Both report bytes per second of unpacked content. Half of the files are random bytes
// (stored as they are, like images and sounds), half are text that deflates.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdlib>

#include "packages/package_installer.h"

namespace {

using namespace packages;

constexpr int kFiles = 300;
constexpr qint64 kTotal = 50LL << 20;

struct Fixture {
  QTemporaryDir dir;
  QString zip;
  TrustedKeys trusted;
  qint64 bytes = 0;

  Fixture() {
    QRandomGenerator rng(20261227);
    const QString src = dir.filePath("src");
    const qint64 each = kTotal / kFiles;
    for (int i = 0; i < kFiles; ++i) {
      const QString path = src + QString("/part%1/file%2.%3").arg(i % 12).arg(i).arg(i % 2 ? "bin" : "json");
      QDir().mkpath(QFileInfo(path).path());
      QByteArray data(each, '\0');
      if (i % 2) {
        for (qint64 k = 0; k + 4 <= each; k += 4) {
          const quint32 v = rng.generate();
          memcpy(data.data() + k, &v, 4);
        }
      } else {
        for (qint64 k = 0; k < each; ++k) data[k] = "{\"lesson\": [1, 2, 3], \"text\": \"pinyin\"}\n"[(k + rng.bounded(3)) % 41];
      }
      QFile f(path);
      f.open(QIODevice::WriteOnly);
      f.write(data);
      bytes += data.size();
    }
    // The install refuses a package without its module.
    QFile module(src + "/l00py001.dll");
    module.open(QIODevice::WriteOnly);
    module.write("export default {}");
    module.close();
    const SigningKey key = SigningKey::Generate();
    QString error;
    trusted.AddPem(key.PublicPem(), &error);
    zip = dir.filePath("l00py001.zip");
    error = PackageBuilder::Pack(src, "l00py001", 1, key, zip);
    if (!error.isEmpty()) std::abort();
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_Install(benchmark::State& state) {
  Fixture& f = Shared();
  const QString lessons = f.dir.filePath("lessons");
  for (auto _ : state) {
    state.PauseTiming();
    QDir(lessons).removeRecursively();
    QDir().mkpath(lessons);
    state.ResumeTiming();
    const InstallOutcome outcome = PackageInstaller::Install({f.zip, lessons, "l00py001", 1}, f.trusted);
    if (!outcome.error.isEmpty()) state.SkipWithError(outcome.error.toStdString().c_str());
  }
  state.SetBytesProcessed(state.iterations() * f.bytes);
}
BENCHMARK(BM_Install)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_Bsdtar(benchmark::State& state) {
  Fixture& f = Shared();
  const QString out = f.dir.filePath("bsdtar");
  const std::string command = "bsdtar -xf '" + f.zip.toStdString() + "' -C '" + out.toStdString() + "'";
  for (auto _ : state) {
    state.PauseTiming();
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("bsdtar failed");
  }
  state.SetBytesProcessed(state.iterations() * f.bytes);
}
BENCHMARK(BM_Bsdtar)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

BENCHMARK_MAIN();

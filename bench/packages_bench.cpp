// Installing a signed package (signature check, unpacking with a SHA-256 of every file, the swap
// into place), next to `bsdtar -xf` unpacking the same zip into a fresh folder. Both report bytes
// per second of unpacked content. Packages of 1 MB, 50 MB and 300 MB (the argument, in MB), half
// of their bytes in many small files of 16 KiB and half in four big ones; half of the files are
// random bytes (pictures and sounds, stored as they are), half text that deflates.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdlib>
#include <map>
#include <memory>

#include "packages/package_installer.h"

namespace {

using namespace packages;

constexpr qint64 kSmall = 16 * 1024;
constexpr int kBig = 4;

struct Fixture {
  QTemporaryDir dir;
  QString zip;
  TrustedKeys trusted;
  qint64 bytes = 0;

  explicit Fixture(qint64 total) {
    QRandomGenerator rng(20261227);
    const QString src = dir.filePath("src");
    auto write = [&](const QString& name, qint64 size, bool random) {
      const QString path = src + u'/' + name + (random ? QStringLiteral(".bin") : QStringLiteral(".json"));
      QDir().mkpath(QFileInfo(path).path());
      QByteArray data(size, '\0');
      if (random) {
        for (qint64 k = 0; k + 4 <= size; k += 4) {
          const quint32 v = rng.generate();
          memcpy(data.data() + k, &v, 4);
        }
      } else {
        for (qint64 k = 0; k < size; ++k) data[k] = "{\"lesson\": [1, 2, 3], \"text\": \"pinyin\"}\n"[(k + rng.bounded(3)) % 41];
      }
      QFile f(path);
      f.open(QIODevice::WriteOnly);
      f.write(data);
      bytes += data.size();
    };
    const qint64 small = std::max<qint64>(1, total / 2 / kSmall);
    for (qint64 i = 0; i < small; ++i) write(QString("part%1/file%2").arg(i % 12).arg(i), kSmall, i % 2);
    for (int i = 0; i < kBig; ++i) write(QString("big/file%1").arg(i), total / 2 / kBig, i % 2);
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
    QDir(src).removeRecursively();
  }
};

Fixture& Shared(qint64 megabytes) {
  // One package at a time on disk: the 300 MB one and its unpacked copies are large.
  static std::pair<qint64, std::unique_ptr<Fixture>> kept;
  if (kept.first != megabytes || !kept.second) {
    kept.second.reset();
    kept = {megabytes, std::make_unique<Fixture>(megabytes << 20)};
  }
  return *kept.second;
}

void BM_Install(benchmark::State& state) {
  Fixture& f = Shared(state.range(0));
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
BENCHMARK(BM_Install)->Arg(1)->Arg(50)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Bsdtar(benchmark::State& state) {
  Fixture& f = Shared(state.range(0));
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
BENCHMARK(BM_Bsdtar)->Arg(1)->Arg(50)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

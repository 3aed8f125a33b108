// Compressing and decompressing 1 MB of class-list JSON as cache text (UTF-8, gzip, Base64),
// next to the system's `gzip` program on the same bytes (its process start included, which is
// what a shell-out would cost). The counters give the output size against the input; ours is
// Base64, so `gzip_bytes` gives the gzip size inside it.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>

#include "shell/gzip_utils.h"

namespace {

using com::vantrel::pelmora::utils::GZipUtils;

// A class-list reply as the server sends it: many lessons with names, package names, addresses.
const QString& ClassList() {
  // Built on the first call and shared by all four benchmarks. The fixed seed gives the same
  // lessons on each run, so sizes and times can be compared between runs.
  static const QString text = [] {
    QRandomGenerator rng(20261227);
    const char* names[] = {"声母 b p m f", "韵母 a o e", "整体认读", "拼读练习", "看图识字", "笔画顺序"};
    QString out = QStringLiteral("{\"result\":1,\"description\":\"\",\"systemTime\":1766800000000,\"info\":{\"list\":[");
    // The size is taken in UTF-8, where a Chinese character needs three bytes but counts as one in
    // a QString. The loop ends once 1,048,176 bytes are reached, so the last record brings the
    // text close to 1 MiB.
    for (int i = 0; out.toUtf8().size() < (1 << 20) - 400; ++i) {
      // Each arg() fills the lowest marker left, in all its places, so the calls must keep the
      // order %1 to %6.
      out += QStringLiteral(
                 "{\"classId\":%1,\"className\":\"第%1课 %2\",\"pkgName\":\"com.vantrel.lesson.py%1\","
                 "\"resUrl\":\"https://cdn.example.invalid/lessons/py%1_v%3_%4.zip\",\"classVersion\":%3,"
                 "\"isUpdate\":%5,\"classType\":%6,\"sort\":%1,\"iconUrl\":\"https://cdn.example.invalid/icons/%4.png\"},")
                 .arg(i)
                 .arg(QString::fromUtf8(names[rng.bounded(6)]))
                 .arg(rng.bounded(1, 20))
                 .arg(rng.generate(), 8, 16, QLatin1Char('0'))
                 .arg(rng.bounded(2))
                 .arg(rng.bounded(1, 6));
    }
    // Drops the comma after the last record, without which the closing brackets would not give
    // valid JSON.
    out.chop(1);
    out += QStringLiteral("]}}");
    return out;
  }();
  return text;
}

QByteArray RunGzip(const QStringList& args, const QByteArray& input) {
  QProcess gzip;
  gzip.start(QStringLiteral("gzip"), args);
  gzip.write(input);
  // gzip reads until its input ends. Without this it would not finish, and the wait below, which
  // has no time limit, would hang.
  gzip.closeWriteChannel();
  gzip.waitForFinished(-1);
  return gzip.readAllStandardOutput();
}

// `in` is the plain UTF-8 size in both directions, so the speeds of compressing and decompressing
// share one base. A ratio of 0.25 means the output is a quarter of the text.
void Report(benchmark::State& state, qsizetype in, qsizetype out) {
  state.SetBytesProcessed(state.iterations() * int64_t(in));
  state.counters["in_bytes"] = double(in);
  state.counters["out_bytes"] = double(out);
  state.counters["ratio"] = double(out) / double(in);
}

void BM_GZipCompress(benchmark::State& state) {
  const QString& text = ClassList();
  QString packed;
  for (auto _ : state) benchmark::DoNotOptimize(packed = GZipUtils::GZipCompress(text));
  Report(state, text.toUtf8().size(), packed.size());
  // Base64 writes 4 characters for 3 bytes, so the decoded size is the one to set against
  // `out_bytes` of the gzip command.
  state.counters["gzip_bytes"] = double(QByteArray::fromBase64(packed.toLatin1()).size());
}

void BM_GZipDecompress(benchmark::State& state) {
  const QString packed = GZipUtils::GZipCompress(ClassList());
  QString text;
  for (auto _ : state) benchmark::DoNotOptimize(text = GZipUtils::GZipDecompress(packed));
  // Compared after the loop, so the check adds nothing to the timing.
  if (text != ClassList()) state.SkipWithError("round trip changed the text");
  Report(state, text.toUtf8().size(), packed.size());
}

void BM_GzipCommandCompress(benchmark::State& state) {
  const QByteArray utf8 = ClassList().toUtf8();
  QByteArray gz;
  for (auto _ : state) benchmark::DoNotOptimize(gz = RunGzip({QStringLiteral("-6"), QStringLiteral("-n"), QStringLiteral("-c")}, utf8));
  if (gz.isEmpty()) state.SkipWithError("gzip produced nothing");
  Report(state, utf8.size(), gz.size());
}

void BM_GzipCommandDecompress(benchmark::State& state) {
  const QByteArray utf8 = ClassList().toUtf8();
  const QByteArray gz = RunGzip({QStringLiteral("-6"), QStringLiteral("-n"), QStringLiteral("-c")}, utf8);
  QByteArray back;
  for (auto _ : state) benchmark::DoNotOptimize(back = RunGzip({QStringLiteral("-d"), QStringLiteral("-c")}, gz));
  if (back != utf8) state.SkipWithError("gzip round trip changed the bytes");
  Report(state, utf8.size(), gz.size());
}

}  // namespace

// The command's work is done in a child process, which this process's CPU time leaves out. Wall
// time is used for all four so that they compare.
BENCHMARK(BM_GZipCompress)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GzipCommandCompress)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GZipDecompress)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GzipCommandDecompress)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

// The edu runtime: the first-run unpacking of a signed content package on a worker (signature,
// sizes and SHA-256 checked, files moved into the update folder) beside `bsdtar -xf` of the same
// zip; a picture loaded from a bundle at once and over frames beside decoding the same PNG; and a
// frame of the sample core's list screen while its class list scrolls, beside an empty frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include "engine/anim/anim_types.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/scene_manager.h"
#include "engine/core/worker_pool.h"
#include "engine/media/media_types.h"
#include "engine/render/scene_view.h"
#include "engine/ui/engine_components.h"
#include "host/dll_loader.h"
#include "host/edu/edu_ui.h"
#include "host/edu/launch.h"
#include "host/host_components.h"
#include "packages/edu/assets.h"
#include "packages/edu/group_package.h"
#include "packages/edu/utility.h"
#include "packages/edu/versions.h"
#include "packages/package_installer.h"
#include "packages/zip_archive.h"
#include "platform/prefs.h"

namespace {

// The fastest repetition, reported beside the median: on a shared machine it is the least disturbed.
double Fastest(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }


using Plugins::Tamsor::GroupPackage;

// 48 files of 256 KiB, half of each random and half repeated text, signed.
struct Package {
  QTemporaryDir dir;
  QString zip;
  qint64 bytes = 0;
  // Writes the files, packs and signs them, then makes the new key the trusted one, so that Unpack
  // accepts the signature. `bytes` ends as the unpacked size, 48 × 262144 = 12582912.
  Package() {
    const QString src = dir.filePath("src");
    QDir().mkpath(src);
    // The fixed seed gives the same file contents in every run, so results can be compared between
    // runs.
    QRandomGenerator rng(7);
    for (int i = 0; i < 48; ++i) {
      QByteArray data(256 * 1024, Qt::Uninitialized);
      // The random half hardly compresses, while the 12-character text below compresses very well,
      // so unpacking meets both kinds of data.
      for (int k = 0; k < data.size() / 2; k += 4) *reinterpret_cast<quint32*>(data.data() + k) = rng.generate();
      for (int k = data.size() / 2; k < data.size(); ++k) data[k] = "pelmora edu "[k % 12];
      // The file closes at the end of each round, which flushes it before Pack reads the folder.
      QFile f(src + QStringLiteral("/file%1.bin").arg(i));
      f.open(QIODevice::WriteOnly);
      f.write(data);
      bytes += data.size();
    }
    const auto key = packages::SigningKey::Generate();
    zip = dir.filePath("group.zip");
    packages::PackageBuilder::Pack(src, "bench", 1, key, zip);
    auto keys = std::make_shared<packages::TrustedKeys>();
    QString error;
    keys->AddPem(key.PublicPem(), &error);
    GroupPackage::SetTrustedKeys(keys);
  }
};
// Built on first use and then shared by both unpacking benchmarks. They call it ahead of their
// loops, so packing and signing are never timed.
Package& ThePackage() {
  static Package p;
  return p;
}

// The zip is read into memory once before the loop, so the time covers the hand-over to the worker
// and Unpack itself, not reading the zip.
void EduUnpackOnWorker(benchmark::State& state) {
  Package& p = ThePackage();
  QFile f(p.zip);
  f.open(QIODevice::ReadOnly);
  const QByteArray zip = f.readAll();
  int run = 0;
  for (auto _ : state) {
    const QString target = p.dir.filePath(QStringLiteral("update%1").arg(run));
    // The number goes up only here, after both names have used it: update0 with scratch0, then
    // update1 with scratch1. Each round thus unpacks into a folder that doesn't exist yet.
    const QString scratch = p.dir.filePath(QStringLiteral("scratch%1").arg(run++));
    auto done = engine::WorkerPool::Run([&] { return GroupPackage::Unpack(zip, scratch, target); });
    // The lambda holds references to this round's paths, so the round must not end before the
    // worker is done.
    done.waitForFinished();
    if (!done.result().error.isEmpty()) state.SkipWithError(done.result().error.toStdString().c_str());
    // Deleting the unpacked files is kept out of the measured time.
    state.PauseTiming();
    QDir(target).removeRecursively();
    state.ResumeTiming();
  }
  // Counts unpacked bytes, as the bsdtar benchmark does, so the two throughput figures compare
  // directly.
  state.SetBytesProcessed(state.iterations() * p.bytes);
}
// The main thread only waits while the worker unpacks, so its CPU time would say little;
// wall-clock time is reported instead.
BENCHMARK(EduUnpackOnWorker)->ComputeStatistics("min", Fastest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BsdtarExtract(benchmark::State& state) {
  Package& p = ThePackage();
  int run = 0;
  for (auto _ : state) {
    const QString target = p.dir.filePath(QStringLiteral("tar%1").arg(run++));
    // bsdtar changes into the folder given with -C, so it has to exist first.
    QDir().mkpath(target);
    QProcess tar;
    // Starting the process is part of the measured time, and bsdtar reads the zip from disk.
    tar.start("bsdtar", {"-xf", p.zip, "-C", target});
    tar.waitForFinished(60000);
    state.PauseTiming();
    QDir(target).removeRecursively();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * p.bytes);
}
BENCHMARK(BsdtarExtract)->ComputeStatistics("min", Fastest)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Bundle loads -------------------------------------------------------------------------------

struct Bundles {
  QTemporaryDir dir;
  QByteArray png;
  std::unique_ptr<engine::Engine> engine;
  // Sets the application paths, writes two small bundles and their index into the update folder,
  // and only then starts the engine and the asset system that read them.
  Bundles() {
    engine::Application::setPersistentDataPath(dir.filePath("persistent"));
    engine::Application::setTemporaryCachePath(dir.filePath("cache"));
    engine::Application::setPlatform("Linux");
    QDir().mkpath(Plugins::Tamsor::Utility::updatePath());
    QImage image(512, 512, QImage::Format_ARGB32);
    // Red and green rise from 0 to 255 across the picture and blue is a masked pattern: x 300, y
    // 100 gives 150, 50 and 72. Alpha stays opaque.
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 512; ++x) image.setPixel(x, y, qRgba(x / 2, y / 2, (x ^ y) & 255, 255));
    // The encoded bytes stay in `png`, so DecodePng works on exactly what the bundle holds.
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    QString error;
    // Writes one bundle as a zip in the update folder. Close comes last, before anything reads the
    // file.
    auto put = [&](const QString& name, const std::vector<std::pair<std::string, QByteArray>>& entries) {
      auto w = packages::ZipWriter::Create(Plugins::Tamsor::Utility::updatePath() + name, 6, &error);
      for (const auto& [n, bytes] : entries) w->AddBytes(n, bytes);
      w->Close();
    };
    put("Bx", {{"AssetBundleManifest", R"({"bundles":["bx_pics"]})"}});
    put("bx_pics", {{"Assets/Bx/pic.png", png}});
    QFile index(Plugins::Tamsor::Utility::updatePath() + "bx_index.txt");
    index.open(QIODevice::WriteOnly);
    // Bundle and dir are positions in the two lists: 0 and 0 with pic.png stand for
    // Assets/Bx/pic.png inside bx_pics, the path that the load benchmarks ask for.
    index.write(R"({"bundles":["bx_pics"],"dirs":["Assets/Bx"],"assets":[{"bundle":0,"dir":0,"name":"pic.png"}]})");
    // Closed by hand because the file object lives to the end of the constructor, and text still
    // in its buffer would be missing when the index is read.
    index.close();
    engine = std::make_unique<engine::Engine>();
    engine->scenes().CreateScene("Bench");
    Plugins::Tamsor::Assets::Initialize({}, {});
    Plugins::Tamsor::Versions::CheckFilesExsit("Bx");
  }
};
Bundles& TheBundles() {
  static Bundles b;
  return b;
}

// Load, then unload by the next update: every round opens the bundle and decodes the picture.
void BundleLoadSync(benchmark::State& state) {
  Bundles& b = TheBundles();
  for (auto _ : state) {
    auto a = Plugins::Tamsor::Assets::Load("Assets/Bx/pic.png", "Texture");
    if (!a->asset) state.SkipWithError("no picture");
    Plugins::Tamsor::Assets::Unload(a);
    b.engine->Tick(1.f / 60);
  }
}
BENCHMARK(BundleLoadSync)->ComputeStatistics("min", Fastest)->Unit(benchmark::kMicrosecond);

// Ticks with a zero time step until the load reports that it is done, so the engine's clock
// doesn't advance while the frames it takes are still paid for. The last tick has a normal step
// and follows Unload, as in the synchronous case.
void BundleLoadAsync(benchmark::State& state) {
  Bundles& b = TheBundles();
  for (auto _ : state) {
    auto a = Plugins::Tamsor::Assets::LoadAsync("Assets/Bx/pic.png", "Texture");
    while (!a->isDone()) b.engine->Tick(0);
    if (!a->asset) state.SkipWithError("no picture");
    Plugins::Tamsor::Assets::Unload(a);
    b.engine->Tick(1.f / 60);
  }
}
BENCHMARK(BundleLoadAsync)->ComputeStatistics("min", Fastest)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Decodes the picture and converts it to premultiplied ARGB, with no bundle to open and no engine
// tick.
void DecodePng(benchmark::State& state) {
  Bundles& b = TheBundles();
  for (auto _ : state) benchmark::DoNotOptimize(QImage::fromData(b.png).convertToFormat(QImage::Format_ARGB32_Premultiplied));
}
BENCHMARK(DecodePng)->ComputeStatistics("min", Fastest)->Unit(benchmark::kMicrosecond);

// ---- The list screen ----------------------------------------------------------------------------

using namespace com::vantrel::starter;

// Sets up the whole list screen once, from trusted keys and shipped files to a running engine and
// window. `list` stays null when a step that is checked fails, and `error` then tells why.
struct Screen {
  QTemporaryDir dir;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<QQuickWindow> window;
  engine::SceneView* view = nullptr;
  edu::ClassItemScrollView* list = nullptr;
  QString error;
  Screen() {
    // Also builds the bundle fixture when no benchmark has done so yet, and with it the platform
    // name and Assets::Initialize, which this constructor doesn't set itself. From here on the
    // fixture's engine is null, so the bundle load benchmarks have to run earlier.
    TheBundles().engine.reset();
    engine::Application::setAssetsPath(QStringLiteral(PELMORA_ASSETS_DIR));
    engine::Application::setPersistentDataPath(dir.filePath("persistent"));
    engine::Application::setTemporaryCachePath(dir.filePath("cache"));
    engine::Application::setStreamingAssetsPath(dir.filePath("shipped"));
    QDir().mkpath(dir.filePath("cache"));
    engine::RegisterAnimTypes();
    engine::RegisterMediaTypes();
    engine::RegisterEngineComponents();
    RegisterHostComponents();
    // A preferences file in the temporary folder keeps the run away from the user's own settings.
    // It is chosen before the first use of Instance.
    platform::Prefs::SetInstanceFile(dir.filePath("prefs.sqlite3"));
    platform::Prefs::Instance().SetString("prefs_Lesson", "Sx");
    auto trusted = packages::TrustedKeys::Load({QStringLiteral(PELMORA_DEV_KEY_PUB)}, &error);
    if (!trusted) return;
    // One shared set of keys serves both the group package and the lesson loader.
    auto keys = std::make_shared<packages::TrustedKeys>(*trusted);
    GroupPackage::SetTrustedKeys(keys);
    Hotfix::DllLoader::SetTrustedKeys(keys);
    // QFile::copy doesn't create folders. This path also brings the shipped folder into being,
    // where appversion goes.
    QDir().mkpath(dir.filePath("shipped/Zip/Linux"));
    QFile::copy(PELMORA_CONTENT_OUT "/edu/common.zip", dir.filePath("shipped/Zip/Linux/common.zip"));
    QFile::copy(PELMORA_CONTENT_OUT "/edu/appversion", dir.filePath("shipped/appversion"));
    QFile group(PELMORA_CONTENT_OUT "/edu/groups/sx.zip");
    group.open(QIODevice::ReadOnly);
    const auto installed = GroupPackage::Unpack(group.readAll(), dir.filePath("cache/sx"), Plugins::Tamsor::Utility::updatePath());
    if (!installed.error.isEmpty()) {
      error = installed.error;
      return;
    }
    engine = std::make_unique<engine::Engine>();
    engine->scenes().CreateScene("Home");
    // The graphics API has to be chosen before the window sets up its scene graph. Software
    // rendering needs no GPU and fits the offscreen platform that main selects.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    window = std::make_unique<QQuickWindow>();
    window->resize(960, 540);
    view = new engine::SceneView(window->contentItem());
    view->setSize(QSizeF(960, 540));
    window->show();
    engine->scenes().LoadScene("t01");
    QElapsedTimer t;
    t.start();
    // The list isn't there as soon as LoadScene returns, so the engine is ticked and Qt's events
    // are delivered until the node and its component turn up, for at most 15 seconds. The short
    // sleep leaves processor time to other threads.
    while (!list && t.elapsed() < 15000) {
      engine->Tick(1.f / 60);
      QCoreApplication::processEvents();
      if (engine::Node* n = engine->scenes().Find("EduCanvas/ClassList")) list = n->GetComponent<edu::ClassItemScrollView>();
      QThread::msleep(1);
    }
    if (!list) error = QStringLiteral("the list screen did not open");
  }
};

void EduListFrame(benchmark::State& state) {
  static Screen s;
  if (!s.list) return state.SkipWithError(s.error.toStdString().c_str());
  // Every 120 frames, or two simulated seconds, a new target is set: frame 0 asks for 0, frame 120
  // for 4, frame 240 for 0 again. The count restarts with each call, while the static screen keeps
  // its scroll position.
  int frame = 0;
  for (auto _ : state) {
    // The list runs from one end to the other and back, a cell every few frames.
    if (frame++ % 120 == 0) s.list->CusScrollTo((frame / 120) % 2 ? 4 : 0, 1.8, 0);
    s.engine->Tick(1.f / 60);
    benchmark::DoNotOptimize(s.view->GrabFrame());
  }
}
BENCHMARK(EduListFrame)->ComputeStatistics("min", Fastest)->Unit(benchmark::kMillisecond);

// The same tick and grab at the same 960 × 540 size, but with an empty scene, so the difference
// from EduListFrame is the cost of the list screen. The library may call this function several
// times; the statics are filled only on the first call.
void EmptyFrame(benchmark::State& state) {
  static QQuickWindow* window = nullptr;
  static engine::SceneView* view = nullptr;
  static std::unique_ptr<engine::Engine> engine;
  if (!engine) {
    engine = std::make_unique<engine::Engine>();
    engine->scenes().CreateScene("Empty");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    window = new QQuickWindow();
    window->resize(960, 540);
    view = new engine::SceneView(window->contentItem());
    view->setSize(QSizeF(960, 540));
    window->show();
  }
  for (auto _ : state) {
    engine->Tick(1.f / 60);
    benchmark::DoNotOptimize(view->GrabFrame());
  }
}
BENCHMARK(EmptyFrame)->ComputeStatistics("min", Fastest)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must be set before the application object, which picks its platform when it is constructed. It
  // replaces a value from the environment, so the windows never need a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

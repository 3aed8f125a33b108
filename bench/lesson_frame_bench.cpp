// One frame of the sample pinyin lesson on its tracing screen: the engine's tick (the lesson's
// Update through the host, its pen stroke on the canvas) and the render of the frame, offscreen
// with the software scene graph. The packages are the ones built into build/content.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>

#include <utility>
#include <vector>

#include "engine/anim/anim_types.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/scene_manager.h"
#include "engine/media/media_types.h"
#include "engine/render/scene_view.h"
#include "engine/ui/engine_components.h"
#include "host/dll_loader.h"
#include "host/host_components.h"
#include "host/main_mono.h"
#include "host/starter.h"
#include "packages/package_installer.h"
#include "records/db_util.h"
#include "records/message_receiver.h"

namespace {

using namespace com::vantrel::starter;

// Times a lesson frame from inside the running engine. The setup points the process-wide paths,
// registries, database and package keys at a fresh temporary directory, installs the two packages
// there, starts the lesson and ticks until it has loaded. It then turns the lesson's first stroke
// into a list of points. Each timed iteration hands one point to the lesson's pen, ticks the
// engine and grabs the picture; the setup stays outside the timing, though it runs again each time
// the library calls the function.
void LessonFrame(benchmark::State& state) {
  QTemporaryDir data;
  engine::Application::setAssetsPath(QStringLiteral(PELMORA_ASSETS_DIR));
  engine::Application::setPersistentDataPath(data.path());
  engine::RegisterAnimTypes();
  engine::RegisterMediaTypes();
  engine::RegisterEngineComponents();
  RegisterHostComponents();
  com::vantrel::pelmora::DataBase::DBUtil::Init(data.path(), 0);
  QString error;
  auto trusted = packages::TrustedKeys::Load({QStringLiteral(PELMORA_DEV_KEY_PUB)}, &error);
  if (!trusted) return state.SkipWithError(error.toStdString().c_str());
  const QString lessons = data.path() + "/lessons";
  for (const char* id : {"common", "l00py001"}) {
    const auto outcome =
        packages::PackageInstaller::Install({QStringLiteral(PELMORA_CONTENT_OUT "/") + id + ".zip", lessons, id, 1}, *trusted);
    if (!outcome.error.isEmpty()) return state.SkipWithError(outcome.error.toStdString().c_str());
  }
  Hotfix::DllLoader::SetTrustedKeys(std::make_shared<packages::TrustedKeys>(*trusted));
  {
    // This block ends before the teardown calls below, so the window and then the engine are
    // destroyed while the loader, the starter and the database are still set up.
    engine::Engine engine;
    engine.scenes().CreateScene("Lesson");
    engine.CreateNode("MessageReceiver")->AddComponent<com::vantrel::pelmora::DataBase::MessageReceiver>();
    engine.Tick(1.f / 60);
    // Qt takes the graphics API only before the first window starts its scene graph, so this comes
    // ahead of the window.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickWindow window;
    window.resize(960, 540);
    auto* view = new engine::SceneView(window.contentItem());
    view->setSize(QSizeF(960, 540));
    window.show();

    StartConfig cfg;
    cfg.classId = "l00py001";
    cfg.pathRoot = lessons;
    cfg.userId = "bench";
    cfg.isFromQ4e = true;
    cfg.onReturn = [] {};
    Starter::Start(cfg);
    MainMono* mono = nullptr;
    QElapsedTimer t;
    t.start();
    // The limit is five seconds of real time, while each pass advances the engine by a sixtieth of
    // a second. The node is looked up afresh each pass, so the pointer goes back to null whenever
    // the node is absent.
    while (!(mono && mono->loaded()) && t.elapsed() < 5000) {
      engine.Tick(1.f / 60);
      engine::Node* node = engine.scenes().Find(MainMono::kObjectName);
      mono = node ? node->GetComponent<MainMono>() : nullptr;
      QThread::msleep(1);
    }
    if (!mono || !mono->hasEntry()) return state.SkipWithError("the lesson did not load");
    QJSValue lesson = mono->entry().property("lesson");
    Hotfix::DllLoader::Instance().appdomain().Invoke(lesson, "traceScreen");
    QJSValue tracing = lesson.property("tracing");
    const QJSValue pen = Hotfix::DllLoader::Instance().appdomain().Method(tracing, "pen");
    // A child's finger moves a little every frame along the letter's stroke, from its start to
    // its end and back, so the pen stays on the path and the exercise never finishes.
    const QJSValue stroke = tracing.property("strokes").property(0);
    std::vector<std::pair<double, double>> path;
    // n points give (n - 1) * 8 samples: three points give 16. With fewer than two points the path
    // stays empty and the benchmark stops below.
    for (int i = 0, n = stroke.property("length").toInt(); i + 1 < n; ++i) {
      const QJSValue a = stroke.property(quint32(i)), b = stroke.property(quint32(i + 1));
      for (int s = 0; s < 8; ++s) {
        // f runs from 0 to 7/8; a segment's end is left to the next segment's f = 0, so no joint
        // is sampled twice.
        const double f = s / 8.0;
        path.emplace_back(a.property("x").toNumber() * (1 - f) + b.property("x").toNumber() * f,
                          a.property("y").toNumber() * (1 - f) + b.property("y").toNumber() * f);
      }
    }
    if (path.empty()) return state.SkipWithError("the tracing has no stroke");
    // Half the stroke and back again: short of its end.
    const std::size_t turn = path.size() / 2;
    std::size_t step = 0;
    for (auto _ : state) {
      // With 16 samples turn is 8: k runs 0 to 15 and the index goes 0 to 8, then 7 down to 1,
      // before starting again at 0. A path that isn't empty has at least 8 samples, so the divisor
      // is never zero.
      const std::size_t k = step % (2 * turn);
      const auto [x, y] = path[k < turn ? k : 2 * turn - k];
      ++step;
      Hotfix::DllLoader::Instance().appdomain().Call(pen, tracing, {QJSValue(x), QJSValue(y)});
      engine.Tick(1.f / 60);
      benchmark::DoNotOptimize(view->GrabFrame());
    }
  }
  Hotfix::DllLoader::Dispose();
  Starter::Reset();
  com::vantrel::pelmora::DataBase::DBUtil::Dispose();
}
BENCHMARK(LessonFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The platform plugin is chosen when the application object is constructed, so the variable must
  // be set first; it replaces a value from the environment.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Frame time (tick, layout and render with the software renderer at 1920x1080) of the pinyin map
// while it flings across all nine pages, and of "Home" while the wheel turns, each beside its
// yardstick: a plain Qt Quick scene drawing the same pictures and rectangles at the same places,
// smoothly scaled, recorded from the real scene frame by frame (bench/bare_scene.h). Half the
// 60 fps budget is 8 ms. The literacy map flung across both volumes (with its culling and
// without), and the time it takes to be built again on the way back from a lesson.
//
// The idle benchmarks run the real frame clock for 10 s on a screen where the child does nothing
// and report the process's CPU time as a share of one core (cpu_percent): "Home", whose figures
// animate, beside the plain scene replaying the same animations at 60 frames a second, and the
// consent screen, where nothing moves.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/bare_scene.h"
#include "engine/anim/anim_types.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "engine/media/media_types.h"
#include "engine/render/scene_mirror.h"
#include "engine/render/scene_view.h"
#include "engine/ui/engine_components.h"
#include "maps/ball_rotate.h"
#include "maps/base_lesson_controller.h"
#include "maps/map_components.h"
#include "maps/lesson_rz_c.h"
#include "net/http_utils.h"
#include "parent/parent_components.h"
#include "platform/prefs.h"
#include "shell/shell_components.h"
#include "shell/user_prefs.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kIdleSeconds = 10;

// Draws the window's next frame as the window system has it drawn: the scene graph synced,
// rendered into the window's backing store and flushed. A grab would also copy the whole frame
// out, about half a millisecond at this size that a window on screen never pays; frames kept as
// pictures are grabbed instead.
void DrawFrame(QQuickWindow& window) {
  window.update();  // a frame that is asked for is flushed
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(&window, &request);
}

// Shows a window and waits until it is exposed: only then does it draw frames of its own.
void ShowExposed(QQuickWindow& window) {
  window.show();
  for (int i = 0; i < 100 && !window.isExposed(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct Screen {
  QTemporaryDir data;
  engine::Engine engine;
  QQuickWindow window;
  engine::SceneView* view = nullptr;

  explicit Screen(const char* scene) {
    engine::Application::setAssetsPath(QStringLiteral(PELMORA_ASSETS_DIR));
    engine::Application::setPersistentDataPath(data.path());
    platform::Prefs::SetInstanceFile(data.filePath("prefs.sqlite"));
    maps::LessonRzC::LocalPosition = {0, 0, 0};  // the literacy map opens at its start
    // Requests go to a closed loopback port.
    net::HttpUtils::SetHeads("http://127.0.0.1:9/", "http://127.0.0.1:9/");
    com::vantrel::pelmora::UserPrefs::SetUserId("bench");
    com::vantrel::pelmora::UserPrefs::SavePageInfo("bench", "PY@RZ@SX@SW@YY");
    window.resize(kWidth, kHeight);
    view = new engine::SceneView(window.contentItem());
    view->setSize(QSizeF(kWidth, kHeight));
    ShowExposed(window);
    engine.scenes().LoadScene(QString::fromLatin1(scene));
    engine.Tick(1.f / 60);
    window.grabWindow();
  }
  ~Screen() { maps::BaseLessonController::DestroyKept(); }
};

// One frame of a screen in motion: what moves is set before the tick.
using Step = std::function<bool(Screen&, int frame)>;

// One pass: every stage, its content swept from its left edge to its right edge in 120 frames.
bool FlingStep(Screen& s, int frame) {
  maps::BaseLessonController* map = maps::BaseLessonController::Live();
  engine::Node* content = s.engine.scenes().Find("LessonController/Canvas/Scroll View/Viewport/Content");
  if (!map || !content) return false;
  map->SwitchStage((frame / 120) % 3);
  const float width = content->sizeDelta().x - kWidth;
  content->setAnchoredPosition({-width * float(frame % 120) / 119.f, content->anchoredPosition().y});
  return true;
}
constexpr int kFlingFrames = 360;

// With PELMORA_BENCH_SHOTS set, the first frame of each side is saved there, to be looked at.
void Keep(const QImage& frame, const std::string& name) {
  const QString dir = qEnvironmentVariable("PELMORA_BENCH_SHOTS");
  if (!dir.isEmpty()) frame.save(dir + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png"));
}

// The literacy map's content at a frame of its fling: from one end to the other and back in
// 1200 frames.
float LiteracyX(float travel, int frame) {
  const float t = float(frame % 1200) / 599.5f;
  return -travel * (t <= 1 ? t : 2 - t);
}
constexpr int kLiteracyFrames = 1200;

maps::LessonRzC* LiteracyMap(Screen& s) {
  engine::Node* canvas = s.engine.scenes().Find("Canvas");
  auto* map = canvas ? canvas->GetComponent<maps::LessonRzC>() : nullptr;
  return map && map->Content() && map->buttons().size() == 946 ? map : nullptr;
}

// One frame of the literacy fling, culling on, for the frames beside the plain scene.
bool LiteracyStep(Screen& s, int frame) {
  maps::LessonRzC* map = LiteracyMap(s);
  if (!map) return false;
  if (frame == 0) map->SetCulling(true);
  engine::Node* content = map->Content();
  const engine::Vec3 at = content->localPosition();
  content->setLocalPosition({LiteracyX(content->sizeDelta().x - kWidth, frame), at.y, at.z});
  return true;
}

// The drawing thread's CPU time in the scene graph's sync (the view's mirror of the scene) and in
// its rendering, per frame drawn; the rest of a frame is the engine's tick, the grab's copy and
// the rasteriser's helper threads.
class FramePhases {
 public:
  explicit FramePhases(QQuickWindow& window) {
    auto on = [&](auto signal, auto slot) {
      connections_.push_back(QObject::connect(&window, signal, &window, slot, Qt::DirectConnection));
    };
    on(&QQuickWindow::beforeSynchronizing, [this] { mark_ = Now(); });
    on(&QQuickWindow::afterSynchronizing, [this] { sync_ += Now() - mark_; });
    on(&QQuickWindow::beforeRendering, [this] { mark_ = Now(); });
    on(&QQuickWindow::afterRendering, [this] {
      render_ += Now() - mark_;
      ++frames_;
    });
  }
  ~FramePhases() {
    for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
  }
  FramePhases(const FramePhases&) = delete;
  long frames() const { return frames_; }
  FramePhases& operator=(const FramePhases&) = delete;
  void Report(benchmark::State& state) const {
    if (!frames_) return;
    state.counters["sync_ms"] = sync_ / frames_;
    state.counters["render_ms"] = render_ / frames_;
  }

 private:
  static double Now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
  }
  std::vector<QMetaObject::Connection> connections_;
  double mark_ = 0, sync_ = 0, render_ = 0;
  long frames_ = 0;
};

// The literacy map with every node and decoration built, flung from one end to the other and back
// (one pass is 1200 frames), culling on and, for comparison, off. The CPU time is the whole
// process's: Qt's renderer hands draws taller than about 95 rows to the rasteriser's helper
// threads.
void LiteracyMapFling(benchmark::State& state, bool culling, bool render = true, bool moving = true,
                      bool tiled = true) {
  Screen s("LessonRz");
  s.view->setDrawsInTiles(tiled);
  maps::LessonRzC* map = LiteracyMap(s);
  if (!map) {
    state.SkipWithError("the literacy map did not load");
    return;
  }
  map->SetCulling(culling);
  engine::Node* content = map->Content();
  const float travel = content->sizeDelta().x - kWidth;
  int frame = 0;
  const int tiles = s.view->tilesMarked(), uploads = s.view->uploadsMade();
  FramePhases phases(s.window);
  for (auto _ : state) {
    const float x = moving ? LiteracyX(travel, frame) : -travel / 2;
    const engine::Vec3 at = content->localPosition();
    content->setLocalPosition({x, at.y, at.z});
    ++frame;
    s.engine.Tick(1.f / 60);
    if (!render) continue;
    if (frame == 2 || frame == 25 || frame == 60 || frame == 120)
      Keep(s.window.grabWindow(),
           "literacy_" + std::string(culling ? "culled" : "all") + (moving ? "_" : "_still_") + std::to_string(frame));
    else
      DrawFrame(s.window);
  }
  if (render && phases.frames() != frame) state.SkipWithError("a frame was not drawn");
  phases.Report(state);
  if (render && frame) {
    state.counters["tiles"] = double(s.view->tilesMarked() - tiles) / frame;
    state.counters["uploads"] = double(s.view->uploadsMade() - uploads) / frame;
  }
}
void BM_LiteracyMapFling(benchmark::State& state) { LiteracyMapFling(state, true); }
// The frame's own work without the picture: the engine's tick with the culling.
void BM_LiteracyMapFlingTickOnly(benchmark::State& state) { LiteracyMapFling(state, true, false); }
// The same map standing still halfway along, every frame drawn again.
void BM_LiteracyMapStill(benchmark::State& state) { LiteracyMapFling(state, true, true, false); }
BENCHMARK(BM_LiteracyMapStill)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->MeasureProcessCPUTime();
BENCHMARK(BM_LiteracyMapFlingTickOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->MeasureProcessCPUTime();
void BM_LiteracyMapFlingWithoutCulling(benchmark::State& state) { LiteracyMapFling(state, false); }
// The same fling and the same map standing still, drawn by Qt's software renderer instead of
// the view's tiles: the yardstick of the tiles, in the same run.
void BM_LiteracyMapFlingQtRenderer(benchmark::State& state) { LiteracyMapFling(state, true, true, true, false); }
void BM_LiteracyMapStillQtRenderer(benchmark::State& state) { LiteracyMapFling(state, true, true, false, false); }
BENCHMARK(BM_LiteracyMapFlingQtRenderer)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->MeasureProcessCPUTime();
BENCHMARK(BM_LiteracyMapStillQtRenderer)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->MeasureProcessCPUTime();
BENCHMARK(BM_LiteracyMapFling)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->MeasureProcessCPUTime();
BENCHMARK(BM_LiteracyMapFlingWithoutCulling)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->MeasureProcessCPUTime();

// A fling as a child makes it: the map's own scroll view let go at the speed of a hard swipe
// (the screen's width in a quarter of a second), the content gliding on and slowing as the view's
// inertia has it, for four seconds; one repetition is one fling from the map's start, culling on.
void LiteracyMapInertialFling(benchmark::State& state, bool tiled) {
  Screen s("LessonRz");
  s.view->setDrawsInTiles(tiled);
  maps::LessonRzC* map = LiteracyMap(s);
  engine::ScrollRect* scroll = map ? map->scrollRect() : nullptr;
  if (!scroll) {
    state.SkipWithError("the literacy map did not load");
    return;
  }
  map->SetCulling(true);
  engine::Node* content = map->Content();
  const float start = content->localPosition().x;
  int frame = 0;
  FramePhases phases(s.window);
  for (auto _ : state) {
    if (frame++ == 0) scroll->setVelocity({-4.f * kWidth, 0});
    s.engine.Tick(1.f / 60);
    DrawFrame(s.window);
  }
  if (phases.frames() != frame) state.SkipWithError("a frame was not drawn");
  phases.Report(state);
  state.counters["travel_px"] = start - content->localPosition().x;
}
void BM_LiteracyMapInertialFling(benchmark::State& state) { LiteracyMapInertialFling(state, true); }
// The same fling through Qt's software renderer: the yardstick in the same run.
void BM_LiteracyMapInertialFlingQtRenderer(benchmark::State& state) { LiteracyMapInertialFling(state, false); }
BENCHMARK(BM_LiteracyMapInertialFling)->Unit(benchmark::kMillisecond)->Iterations(240)->Repetitions(5)->ReportAggregatesOnly(true)->MeasureProcessCPUTime();
BENCHMARK(BM_LiteracyMapInertialFlingQtRenderer)->Unit(benchmark::kMillisecond)->Iterations(240)->Repetitions(5)->ReportAggregatesOnly(true)->MeasureProcessCPUTime();

// Back from a lesson: the scene built, the map content made from its template and every node
// found, the saved place restored, up to the first frame.
void BM_LiteracyMapReturn(benchmark::State& state) {
  Screen s("Loading");
  for (auto _ : state) {
    maps::LessonRzC::LocalPosition = {-20000, 0, 0};
    s.engine.scenes().LoadScene(QStringLiteral("LessonRz"));
    s.engine.Tick(1.f / 60);
    state.PauseTiming();
    s.engine.scenes().LoadScene(QStringLiteral("Loading"));
    s.engine.Tick(1.f / 60);
    s.engine.Tick(1.f / 60);
    state.ResumeTiming();
  }
  maps::LessonRzC::LocalPosition = {0, 0, 0};
}
BENCHMARK(BM_LiteracyMapReturn)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);

bool WheelStep(Screen& s, int) {
  engine::Node* ball = s.engine.scenes().Find("Canvas/Ball");
  auto* wheel = ball ? ball->GetComponent<maps::BallRotateC>() : nullptr;
  if (!wheel) return false;
  if (!wheel->turning()) wheel->TurnOneStep();
  return true;
}
constexpr int kWheelFrames = 240;

// The CPU time of the whole process: the rasteriser spreads large fills over Qt's threads, which
// the main thread's time leaves out; pinned to one core they take turns with it.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Each iteration is one pass of `frames` frames from a freshly loaded screen, the same frames that
// the plain scene replays; the time reported is that of one frame, wall and whole-process CPU.
void Report(benchmark::State& state, double cpu, int frames) {
  const double passes = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["process_cpu_ms"] = 1000 * cpu / passes / frames;
}

void Frames(benchmark::State& state, const char* scene, const Step& step, int frames, const char* shot) {
  double cpu = 0;
  for (auto _ : state) {
    Screen s(scene);
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    for (int frame = 0; frame < frames; ++frame) {
      if (!step(s, frame)) {
        state.SkipWithError("the screen did not load");
        return;
      }
      s.engine.Tick(1.f / 60);
      if (frame == 1) Keep(s.window.grabWindow(), shot);
      else DrawFrame(s.window);
    }
    state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9 / frames);
    cpu += CpuSeconds() - cpu0;
  }
  Report(state, cpu, frames);
}

// The frames of `frames` ticks of a screen, as the view drew them, for the plain scene.
const std::vector<engine::SceneMirror::Drawn>& Recorded(const char* scene, const Step& step, int frames) {
  static std::map<std::pair<std::string, int>, std::vector<engine::SceneMirror::Drawn>> kept;
  auto& record = kept[{scene, frames}];
  if (!record.empty()) return record;
  engine::SceneMirror::setKeepPictures(true);
  {
    Screen s(scene);
    for (int frame = 0; frame < frames && step(s, frame); ++frame) {
      s.engine.Tick(1.f / 60);
      s.window.grabWindow();
      record.push_back(s.view->RecordFrame());
    }
  }
  engine::SceneMirror::setKeepPictures(false);
  return record;
}

void BareFrames(benchmark::State& state, const std::vector<engine::SceneMirror::Drawn>& record, const char* shot) {
  if (record.empty()) {
    state.SkipWithError("nothing was recorded");
    return;
  }
  double cpu = 0;
  int items = 0;
  for (auto _ : state) {
    QQuickWindow window;
    window.resize(kWidth, kHeight);
    bench::BareScene bare(window);
    ShowExposed(window);
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    for (std::size_t frame = 0; frame < record.size(); ++frame) {
      bare.Show(record[frame]);
      if (frame == 1) Keep(window.grabWindow(), shot);
      else DrawFrame(window);
    }
    state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9 / double(record.size()));
    cpu += CpuSeconds() - cpu0;
    items = bare.itemCount();
  }
  Report(state, cpu, int(record.size()));
  state.counters["items"] = items;
}

void BM_PinyinMapFling(benchmark::State& state) { Frames(state, "Lesson", FlingStep, kFlingFrames, "map"); }
void BM_BarePinyinMapFling(benchmark::State& state) {
  BareFrames(state, Recorded("Lesson", FlingStep, kFlingFrames), "map_bare");
}
void BM_HomeWheelTurning(benchmark::State& state) { Frames(state, "Home", WheelStep, kWheelFrames, "home"); }
void BM_BareHomeWheelTurning(benchmark::State& state) {
  BareFrames(state, Recorded("Home", WheelStep, kWheelFrames), "home_bare");
}
// The literacy fling's whole pass, culling on, beside the plain scene replaying it.
void BM_LiteracyMapFlingPass(benchmark::State& state) { Frames(state, "LessonRz", LiteracyStep, kLiteracyFrames, "literacy"); }
void BM_BareLiteracyMapFling(benchmark::State& state) {
  BareFrames(state, Recorded("LessonRz", LiteracyStep, kLiteracyFrames), "literacy_bare");
}
BENCHMARK(BM_LiteracyMapFlingPass)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLiteracyMapFling)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PinyinMapFling)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePinyinMapFling)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeWheelTurning)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareHomeWheelTurning)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Idle ------------------------------------------------------------------------------------------

// Runs the event loop for the idle time and reports the CPU used meanwhile.
void Idle(benchmark::State& state, const std::function<void()>& start) {
  for (auto _ : state) {
    start();
    QEventLoop loop;
    QTimer::singleShot(kIdleSeconds * 1000, &loop, &QEventLoop::quit);
    const double cpu = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    loop.exec();
    const double used = CpuSeconds() - cpu;
    state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
    state.counters["cpu_percent"] = 100 * used / (double(wall.nsecsElapsed()) / 1e9);
  }
}

void IdleScreen(benchmark::State& state, const char* scene) {
  Screen s(scene);
  // Let the screen's first moments (fading in, loading) pass.
  for (int i = 0; i < 120; ++i) {
    s.engine.Tick(1.f / 60);
    QCoreApplication::processEvents();
  }
  Idle(state, [&] { s.engine.StartRealClock(); });
  s.engine.StopRealClock();
  state.counters["frames_drawn"] = s.view->syncCount();
}

void BM_HomeIdle(benchmark::State& state) { IdleScreen(state, "Home"); }
void BM_ConsentIdle(benchmark::State& state) { IdleScreen(state, "Agreement"); }

// Home's animations, recorded from the engine's own frames, replayed at 60 frames a second.
void BM_BareHomeIdle(benchmark::State& state) {
  const auto& record = Recorded("Home", [](Screen&, int) { return true; }, 120 + kIdleSeconds * 60);
  QQuickWindow window;
  window.resize(kWidth, kHeight);
  bench::BareScene bare(window);
  window.show();
  std::size_t frame = 120;
  QTimer clock;
  clock.setTimerType(Qt::PreciseTimer);
  QObject::connect(&clock, &QTimer::timeout, [&] {
    if (frame < record.size()) bare.Show(record[frame++]);
  });
  bare.Show(record[frame]);
  Idle(state, [&] { clock.start(1000 / 60); });
}

BENCHMARK(BM_HomeIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_BareHomeIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ConsentIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QGuiApplication app(argc, argv);
  engine::RegisterEngineComponents();
  engine::RegisterAnimTypes();
  engine::RegisterMediaTypes();
  com::vantrel::pelmora::RegisterShellComponents();
  maps::RegisterMapComponents();
  parent::RegisterParentComponents();  // the gate and the page view every map and Home hold
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

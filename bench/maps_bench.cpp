// Frame time (tick, layout and render with the software renderer at 1920x1080) of the pinyin map
// while it flings across all nine pages, of the literacy map flung across both volumes (with its
// culling and without), and of "Home" while the wheel turns; and the time the literacy map takes to
// be built again on the way back from a lesson. Median figures are what count: half the 60 fps
// budget is 8 ms.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>

#include "engine/anim/anim_types.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "engine/media/media_types.h"
#include "engine/render/scene_view.h"
#include "engine/ui/engine_components.h"
#include "maps/ball_rotate.h"
#include "maps/base_lesson_controller.h"
#include "maps/lesson_rz_c.h"
#include "maps/map_components.h"
#include "net/http_utils.h"
#include "platform/prefs.h"
#include "shell/shell_components.h"
#include "shell/user_prefs.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

struct Screen {
  QTemporaryDir data;
  engine::Engine engine;
  QQuickWindow window;
  engine::SceneView* view = nullptr;

  explicit Screen(const char* scene) {
    engine::Application::setAssetsPath(QStringLiteral(PELMORA_ASSETS_DIR));
    engine::Application::setPersistentDataPath(data.path());
    platform::Prefs::SetInstanceFile(data.filePath("prefs.sqlite"));
    // Requests go to a closed loopback port.
    net::HttpUtils::SetHeads("http://127.0.0.1:9/", "http://127.0.0.1:9/");
    com::vantrel::pelmora::UserPrefs::SetUserId("bench");
    com::vantrel::pelmora::UserPrefs::SavePageInfo("bench", "PY@RZ@SX@SW@YY");
    window.resize(kWidth, kHeight);
    view = new engine::SceneView(window.contentItem());
    view->setSize(QSizeF(kWidth, kHeight));
    window.show();
    engine.scenes().LoadScene(QString::fromLatin1(scene));
    engine.Tick(1.f / 60);
    window.grabWindow();
  }
};

void BM_PinyinMapFling(benchmark::State& state) {
  Screen s("Lesson");
  maps::BaseLessonController* map = maps::BaseLessonController::Live();
  engine::Node* content = s.engine.scenes().Find("LessonController/Canvas/Scroll View/Viewport/Content");
  if (!map || !content) {
    state.SkipWithError("the pinyin map did not load");
    return;
  }
  // One pass: every stage, its content swept from its left edge to its right edge in 120 frames.
  int frame = 0;
  for (auto _ : state) {
    const int stage = (frame / 120) % 3;
    map->SwitchStage(stage);
    const float width = content->sizeDelta().x - kWidth;
    content->setAnchoredPosition({-width * float(frame % 120) / 119.f, content->anchoredPosition().y});
    ++frame;
    s.engine.Tick(1.f / 60);
    benchmark::DoNotOptimize(s.window.grabWindow());
  }
  maps::BaseLessonController::DestroyKept();
}
BENCHMARK(BM_PinyinMapFling)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The literacy map with every node and decoration built, flung from one end to the other and back
// (one pass is 1200 frames), culling on and, for comparison, off.
void LiteracyMapFling(benchmark::State& state, bool culling, bool render = true, bool moving = true) {
  maps::LessonRzC::LocalPosition = {0, 0, 0};
  Screen s("LessonRz");
  engine::Node* canvas = s.engine.scenes().Find("Canvas");
  auto* map = canvas ? canvas->GetComponent<maps::LessonRzC>() : nullptr;
  engine::Node* content = map ? map->Content() : nullptr;
  if (!content || map->buttons().size() != 946) {
    state.SkipWithError("the literacy map did not load");
    return;
  }
  map->SetCulling(culling);
  const float travel = content->sizeDelta().x - kWidth;
  int frame = 0;
  for (auto _ : state) {
    const float t = float(frame % 1200) / 599.5f;
    const float x = moving ? -travel * (t <= 1 ? t : 2 - t) : -travel / 2;
    const engine::Vec3 at = content->localPosition();
    content->setLocalPosition({x, at.y, at.z});
    ++frame;
    s.engine.Tick(1.f / 60);
    if (render) benchmark::DoNotOptimize(s.window.grabWindow());
  }
}
void BM_LiteracyMapFling(benchmark::State& state) { LiteracyMapFling(state, true); }
// The frame's own work without the picture: the engine's tick with the culling.
void BM_LiteracyMapFlingTickOnly(benchmark::State& state) { LiteracyMapFling(state, true, false); }
// The yardstick: the same map standing still halfway along, every frame drawn again.
void BM_LiteracyMapStill(benchmark::State& state) { LiteracyMapFling(state, true, true, false); }
BENCHMARK(BM_LiteracyMapStill)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LiteracyMapFlingTickOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
void BM_LiteracyMapFlingWithoutCulling(benchmark::State& state) { LiteracyMapFling(state, false); }
BENCHMARK(BM_LiteracyMapFling)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LiteracyMapFlingWithoutCulling)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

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

void BM_HomeWheelTurning(benchmark::State& state) {
  Screen s("Home");
  engine::Node* ball = s.engine.scenes().Find("Canvas/Ball");
  auto* wheel = ball ? ball->GetComponent<maps::BallRotateC>() : nullptr;
  if (!wheel) {
    state.SkipWithError("the wheel did not load");
    return;
  }
  for (auto _ : state) {
    if (!wheel->turning()) wheel->TurnOneStep();
    s.engine.Tick(1.f / 60);
    benchmark::DoNotOptimize(s.window.grabWindow());
  }
}
BENCHMARK(BM_HomeWheelTurning)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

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
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// One frame tick with 1,000 active nodes carrying two components each, and one broadcast over
// them.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"

namespace {

// Components that do almost no work of their own are put on many nodes, so the measured time is
// mostly the engine's dispatch. World builds the scene and ticks it once; each benchmark makes its
// own World and then repeats a tick or a broadcast. Both component classes use Q_OBJECT inside a
// .cpp, so the moc include at the end must stay.
class Spinner : public engine::Component {
  Q_OBJECT
 public:
  float angle = 0;
  int pings = 0;
  Q_INVOKABLE void Ping() { ++pings; }

 protected:
  void Update() override { angle += engine::Time::deltaTime(); }
};

class Label : public engine::Component {
  Q_OBJECT
 public:
  int late = 0;

 protected:
  void LateUpdate() override { ++late; }
};

struct World {
  engine::Engine engine;
  World() {
    engine.scenes().CreateScene("Bench");
    engine::Node* root = engine.CreateNode("Root");
    for (int i = 0; i < 1000; ++i) {
      engine::Node* n = engine.CreateNode(QString("N%1").arg(i), root);
      n->AddComponent<Spinner>();
      n->AddComponent<Label>();
    }
    engine.Tick(1.f / 60);  // starts everything
  }
};

void BM_FrameTick(benchmark::State& state) {
  World w;
  for (auto _ : state) w.engine.Tick(1.f / 60);
}
BENCHMARK(BM_FrameTick)->Unit(benchmark::kMicrosecond);

void BM_Broadcast(benchmark::State& state) {
  World w;
  // The string must match Spinner's Q_INVOKABLE method. Label has no Ping, so 1,000 of the 2,000
  // components can answer.
  for (auto _ : state) w.engine.Broadcast("Ping");
}
BENCHMARK(BM_Broadcast)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

#include "frame_bench.moc"

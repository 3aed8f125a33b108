// Frame cost of tweens and skeletal animation: 1,000 running tweens, 200 five-step sequences,
// 100 animated skeletons of 12 bones; and reading one skeleton's data.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "engine/anim/anim_types.h"
#include "engine/core/engine.h"
#include "engine/media/media_types.h"
#include "engine/core/scene_manager.h"
#include "engine/anim/skeleton_graphic.h"
#include "engine/anim/tween.h"

namespace {

// Measures an engine tick while many animations run, and the reading of a skeleton from JSON. Each
// frame benchmark fills a fresh World, runs one tick untimed and then times the following ones.
// The animations are set to loop, so the load does not fall away during a long run. SkeletonJson
// builds its text in memory and feeds both skeleton benchmarks.
struct World {
  engine::Engine engine;
  engine::Node* root;
  World() {
    engine::RegisterAnimTypes();
    engine::RegisterMediaTypes();
    engine.scenes().CreateScene("Bench");
    root = engine.CreateNode("Root");
  }
};

void BM_TweenFrame(benchmark::State& state) {
  World w;
  for (int i = 0; i < 1000; ++i) {
    engine::Node* n = w.engine.CreateNode(QString("N%1").arg(i), w.root);
    // Without loops the tweens would end after about 60 ticks of 1/60 s, and the rest of the run
    // would time idle nodes. Yoyo runs each one back and forth between its two ends.
    engine::DOAnchorPos(n, {100, float(i)}, 1.f)->SetLoops(-1, engine::LoopType::Yoyo);
  }
  w.engine.Tick(1.f / 60);
  for (auto _ : state) w.engine.Tick(1.f / 60);
}
BENCHMARK(BM_TweenFrame)->Unit(benchmark::kMicrosecond);

void BM_SequenceFrame(benchmark::State& state) {
  World w;
  for (int i = 0; i < 200; ++i) {
    engine::Node* n = w.engine.CreateNode(QString("S%1").arg(i), w.root);
    auto s = engine::DOTween::Sequence();
    // Append goes at the end, Join starts with the step before it, and Insert takes an absolute
    // time. Move and scale fill 0 to 0.3 s, the rotation 0.3 to 0.5, the pause 0.5 to 0.6, the
    // second move 0.6 to 0.9, and the size change 0.5 to 1.0, so one loop lasts 1 s.
    s->Append(engine::DOAnchorPosX(n, 100, 0.3f))
        ->Join(engine::DOScale(n, 2.f, 0.3f))
        ->Append(engine::DOLocalRotate(n, 90, 0.2f))
        ->AppendInterval(0.1f)
        ->Append(engine::DOAnchorPosY(n, 50, 0.3f))
        ->Insert(0.5f, engine::DOSizeDelta(n, {10, 10}, 0.5f))
        ->SetLoops(-1);
  }
  w.engine.Tick(1.f / 60);
  for (auto _ : state) w.engine.Tick(1.f / 60);
}
BENCHMARK(BM_SequenceFrame)->Unit(benchmark::kMicrosecond);

// A chain of 12 bones with a picture each, and two animations keying every bone.
QByteArray SkeletonJson() {
  QJsonArray bones, slotList;
  QJsonObject skin, walkBones, idleBones;
  for (int i = 0; i < 12; ++i) {
    const QString name = QString("b%1").arg(i);
    QJsonObject b{{"name", name}, {"x", 0.1}, {"y", 0.2}};
    // Bone 0 has no parent and is the root. Each later bone hangs on the one before, so parents
    // come first in the array and bone 11 depends on eleven others.
    if (i) b["parent"] = QString("b%1").arg(i - 1);
    bones.append(b);
    // Slot and bone share a name, and the attachment "p" must be the key used in the skin entry
    // below.
    slotList.append(QJsonObject{{"name", name}, {"bone", name}, {"attachment", "p"}});
    skin[name] = QJsonObject{{"p", QJsonObject{{"image", "part.png"}, {"width", 0.5}, {"height", 0.5}}}};
    walkBones[name] = QJsonObject{
        {"rotate", QJsonArray{QJsonObject{{"time", 0}, {"angle", 0}}, QJsonObject{{"time", 0.5}, {"angle", 20}},
                              QJsonObject{{"time", 1}, {"angle", 0}}}},
        {"translate", QJsonArray{QJsonObject{{"time", 0}}, QJsonObject{{"time", 1}, {"x", 0.3}}}}};
    idleBones[name] = QJsonObject{{"scale", QJsonArray{QJsonObject{{"time", 0}}, QJsonObject{{"time", 1}, {"x", 1.2}}}}};
  }
  QJsonObject root{{"bones", bones},
                   {"slots", slotList},
                   {"skins", QJsonObject{{"default", skin}}},
                   {"animations", QJsonObject{{"walk", QJsonObject{{"bones", walkBones},
                                                                   {"events", QJsonArray{QJsonObject{{"time", 0.5}, {"name", "step"}}}}}},
                                              {"idle", QJsonObject{{"bones", idleBones}}}}}};
  return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

void BM_SkeletonFrame(benchmark::State& state) {
  World w;
  QString error;
  // Parsed once, before timing, and handed to all 100 graphics.
  auto data = engine::SkeletonData::FromJson(SkeletonJson(), "Anim", error);
  for (int i = 0; i < 100; ++i) {
    auto* g = w.engine.CreateNode(QString("K%1").arg(i), w.root)->AddComponent<engine::SkeletonGraphic>();
    g->setSkeletonData(data);
    g->animationState()->setDefaultMix(0.2f);
    g->animationState()->SetAnimation(0, "walk", true);
    // Both tracks run at once on the same bones: walk keys rotation and translation, idle keys
    // scale.
    g->animationState()->SetAnimation(1, "idle", true);
  }
  w.engine.Tick(1.f / 60);
  for (auto _ : state) w.engine.Tick(1.f / 60);
}
BENCHMARK(BM_SkeletonFrame)->Unit(benchmark::kMicrosecond);

void BM_SkeletonParse(benchmark::State& state) {
  const QByteArray json = SkeletonJson();
  QString error;
  // The result is a temporary, so releasing it is part of the measured time.
  for (auto _ : state) benchmark::DoNotOptimize(engine::SkeletonData::FromJson(json, "Anim", error));
}
BENCHMARK(BM_SkeletonParse)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

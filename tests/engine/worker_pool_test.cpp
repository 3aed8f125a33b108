#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

#include "engine/core/resources.h"
#include "engine/core/worker_pool.h"
#include "engine_fixture.h"

namespace engine::test {
namespace {

// Each instance runs as a process of its own under CTest, so each entry point is the pool's first
// user once: the cap must not depend on which part of the app starts work first.
class WorkerPoolTest;
struct FirstUse {
  const char* name;
  std::function<void(WorkerPoolTest&)> start;
};
void PrintTo(const FirstUse& use, std::ostream* os) { *os << use.name; }

class WorkerPoolTest : public EngineTest, public ::testing::WithParamInterface<FirstUse> {
 public:
  using EngineTest::WriteDocument;
  using EngineTest::WriteScene;
  SceneManager& scenes() { return engine_->scenes(); }
};

// Jobs that hold their worker until released and record how many ran at once.
struct Gauge {
  std::atomic<int> running{0}, peak{0}, finished{0};
  std::atomic<bool> release{false};

  void Job() {
    const int now = ++running;
    int seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {}
    while (!release.load()) QThread::msleep(1);
    --running;
    ++finished;
  }
};

TEST_P(WorkerPoolTest, TheCapOfTenHoldsWhoeverStartsFirst) {
  GetParam().start(*this);
  EXPECT_EQ(WorkerPool::Get().maxThreadCount(), WorkerPool::kMaxWorkers);

  constexpr int kJobs = 3 * WorkerPool::kMaxWorkers;
  auto gauge = std::make_shared<Gauge>();
  for (int i = 0; i < kJobs; ++i) WorkerPool::Get().start([gauge] { gauge->Job(); });
  QElapsedTimer t;
  t.start();
  while (gauge->running.load() < WorkerPool::kMaxWorkers && t.elapsed() < 5000) QThread::msleep(1);
  // Time for an eleventh worker to start, were the cap not there.
  QThread::msleep(50);
  EXPECT_EQ(gauge->peak.load(), WorkerPool::kMaxWorkers);
  gauge->release.store(true);
  WorkerPool::Drain();
  EXPECT_EQ(gauge->finished.load(), kJobs);
  EXPECT_EQ(gauge->peak.load(), WorkerPool::kMaxWorkers);
}

INSTANTIATE_TEST_SUITE_P(
    EntryPoints, WorkerPoolTest,
    ::testing::Values(
        FirstUse{"ResourceDecoding",
                 [](WorkerPoolTest& t) {
                   t.WriteDocument("Texts/a.txt", "a");
                   auto request = Resources::LoadAsync<TextAsset>(QStringLiteral("Texts/a"));
                   WorkerPool::Drain();
                   ASSERT_TRUE(request);
                 }},
        FirstUse{"SceneParsing",
                 [](WorkerPoolTest& t) {
                   t.WriteScene("Parsed", R"({"nodes":[]})");
                   ASSERT_TRUE(t.scenes().LoadSceneAsync(QStringLiteral("Parsed")));
                   WorkerPool::Drain();
                 }},
        FirstUse{"DirectJob", [](WorkerPoolTest&) { WorkerPool::Run([] { return 1; }).waitForFinished(); }}),
    [](const ::testing::TestParamInfo<FirstUse>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::test

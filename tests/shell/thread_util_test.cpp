/*
 * Runs jobs on the worker pool through ThreadUtil and checks how their outcome comes back. A
 * component's routine yields the job, the worker runs the task, and the callback then reports on
 * the main thread before the routine resumes. The tests record these steps in a shared Outcome
 * that can outlive the component. Blocking jobs are held by an atomic flag, so the order of job
 * end, frame and destruction is fixed by the test and not by timing.
 */
#include "shell/thread_util.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <memory>
#include <stdexcept>

#include "engine/core/worker_pool.h"
#include "tests/engine/engine_fixture.h"

namespace com::vantrel::starter {
namespace {

// The callback and the resumed routine set separate flags, so a test can tell a report from a
// routine that went on. An empty error means success.
struct Outcome {
  bool reported = false;
  std::optional<QString> error;
  bool onMainThread = false;
  bool routineResumed = false;
};

// Waits for one job the way the app's screens do: by yielding it from a routine of their own.
class JobRunner : public engine::Component {
  Q_OBJECT
 public:
  std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();

  engine::Routine Run(std::function<void()> task, bool secondForm) {
    // The callback holds its own reference to the outcome, not to the component, so it could write
    // there even after the runner is destroyed.
    auto out = outcome;
    JobCallback report = [out](std::optional<QString> error) {
      out->reported = true;
      out->error = std::move(error);
      out->onMainThread = QThread::currentThread() == qApp->thread();
    };
    if (secondForm)
      co_await ThreadUtil::WaitForJob2(std::move(task), std::move(report));
    else
      co_await ThreadUtil::WaitForJob(std::move(task), std::move(report));
    outcome->routineResumed = true;
  }
};

class ThreadUtilTest : public engine::test::EngineTest {
 protected:
  JobRunner* Start(std::function<void()> task, bool secondForm = false) {
    auto* runner = engine_->CreateNode("Runner")->AddComponent<JobRunner>();
    runner->StartRoutine(runner->Run(std::move(task), secondForm));
    return runner;
  }
};

TEST_F(ThreadUtilTest, ReportsSuccessOrTheTasksErrorTextOnTheMainThread) {
  struct Case {
    const char* name;
    std::function<void()> task;
    bool secondForm;
    std::optional<QString> error;
  };
  // Covers a thrown standard exception, whose text is passed on including its non-ASCII part, a
  // thrown int, which has no text, and a null task, for which the two forms report different
  // messages.
  const Case cases[] = {
      {"success", [] {}, false, std::nullopt},
      {"std exception", [] { throw std::runtime_error("磁盘已满 disk full"); }, false, QStringLiteral("磁盘已满 disk full")},
      {"other exception", [] { throw 7; }, false, QStringLiteral("unknown error")},
      {"missing task", nullptr, false, QString::fromLatin1(ThreadUtil::kNullReference)},
      {"missing task, second form", nullptr, true, QString::fromLatin1(ThreadUtil::kTaskIsNull)},
      {"second form forwards", [] { throw std::logic_error("bad zip"); }, true, QStringLiteral("bad zip")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobRunner* runner = Start(c.task, c.secondForm);
    // Copied out so that the wait doesn't go through the component.
    auto outcome = runner->outcome;
    ASSERT_TRUE(FramesUntil([&] { return outcome->routineResumed; }));
    EXPECT_TRUE(outcome->reported);
    EXPECT_EQ(outcome->error, c.error);
    EXPECT_TRUE(outcome->onMainThread);
  }
  // Running the jobs must leave the pool's thread limit as it was configured.
  EXPECT_EQ(engine::WorkerPool::Get().maxThreadCount(), engine::WorkerPool::kMaxWorkers);
}

TEST_F(ThreadUtilTest, TheOutcomeIsNoticedWithinAFrameOfTheJobsEnd) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  JobRunner* runner = Start([release] {
    while (!release->load()) QThread::msleep(1);
  });
  Frames(5);
  EXPECT_FALSE(runner->outcome->reported) << "the job is still running";
  release->store(true);
  // Waits in real time for the job to end. After that a single frame has to be enough for the
  // report and the resumption.
  engine::WorkerPool::Drain();
  Frames(1);
  EXPECT_TRUE(runner->outcome->reported);
  EXPECT_TRUE(runner->outcome->routineResumed);
}

TEST_F(ThreadUtilTest, AJobWhoseRoutineDiesWithItsComponentRunsOnButNeverCallsBack) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto result = std::make_shared<QString>();  // the task owns what it writes
  JobRunner* runner = Start([release, result] {
    while (!release->load()) QThread::msleep(1);
    *result = QStringLiteral("unzipped");
  });
  auto outcome = runner->outcome;
  Frames(2);
  // Destroyed while the job is still blocked; the flag is released only afterwards, so the job
  // certainly ends without its routine.
  engine_->Destroy(runner->node());
  Frames(1);
  release->store(true);
  engine::WorkerPool::Drain();
  EXPECT_EQ(*result, QStringLiteral("unzipped"));
  // Gives a late callback several frames in which it would show up.
  Frames(3);
  EXPECT_FALSE(outcome->reported);
  EXPECT_FALSE(outcome->routineResumed);
}

}  // namespace
}  // namespace com::vantrel::starter

#include "thread_util_test.moc"

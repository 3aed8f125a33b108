/*
 * Hands jobs from the main thread to the worker pool and brings their ends back. Run queues a job
 * and StartWaiting passes it on while a slot is free; the worker files its end under the lock, and
 * Pump, hooked to the engine's input phase, runs it. The waiting queue and gPending have no lock,
 * so Run, Pump and Drain belong on one thread.
 */
#include "packages/edu/dispatcher.h"

#include <QMutex>
#include <QPointer>
#include <QWaitCondition>

#include <deque>
#include <exception>

#include "engine/core/engine.h"
#include "engine/core/worker_pool.h"

namespace Plugins::Tamsor {

namespace {
struct Job {
  std::function<void()> work;
  Dispatcher::End end;
};
struct Ended {
  Dispatcher::End end;
  std::optional<QString> failure;
};

// Where the workers meet the main thread: the waiting jobs stay on the main thread, only the
// finished list and the running count are shared.
struct Shared {
  QMutex lock;
  QWaitCondition idle;
  std::deque<Ended> ended;
  int running = 0;
};
Shared& S() {
  static Shared s;
  return s;
}

std::deque<Job>& Waiting() {
  static std::deque<Job> waiting;
  return waiting;
}
int gPending = 0;
QPointer<engine::Engine> gHooked;

// Called from each Run, since the engine may not exist yet or may have been replaced; one engine
// is not hooked twice in a row.
void EnsureHook() {
  engine::Engine* e = engine::Engine::Instance();
  if (!e || gHooked == e) return;
  gHooked = e;
  e->AddPhaseHook(engine::Phase::Input, [] { Dispatcher::Pump(); });
}

void StartWaiting() {
  Shared& s = S();
  auto& waiting = Waiting();
  while (!waiting.empty()) {
    {
      QMutexLocker l(&s.lock);
      if (s.running >= Dispatcher::kMaxJobs) return;
      ++s.running;
    }
    Job job = std::move(waiting.front());
    waiting.pop_front();
    engine::WorkerPool::Get().start([job = std::move(job)]() mutable {
      std::optional<QString> failure;
      try {
        job.work();
      } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
      } catch (...) {
        failure = QStringLiteral("unknown failure");
      }
      Shared& s = S();
      QMutexLocker l(&s.lock);
      // Filed under the same lock that lowers the count, so when Drain sees zero running, the ends
      // are already here.
      s.ended.push_back({std::move(job.end), std::move(failure)});
      --s.running;
      s.idle.wakeAll();
    });
  }
}
}  // namespace

void Dispatcher::Run(std::function<void()> work, End end) {
  EnsureHook();
  ++gPending;
  Waiting().push_back({std::move(work), std::move(end)});
  StartWaiting();
}

void Dispatcher::Pump() {
  std::deque<Ended> ended;
  {
    QMutexLocker l(&S().lock);
    // Swapped out so that ends run unlocked: an end may call Run, which takes this lock again.
    ended.swap(S().ended);
  }
  StartWaiting();
  for (Ended& e : ended) {
    --gPending;
    if (e.end) e.end(std::move(e.failure));
  }
}

int Dispatcher::pending() { return gPending; }

int Dispatcher::running() {
  QMutexLocker l(&S().lock);
  return S().running;
}

void Dispatcher::Drain() {
  Shared& s = S();
  for (;;) {
    {
      QMutexLocker l(&s.lock);
      while (s.running > 0) s.idle.wait(&s.lock);
    }
    if (Waiting().empty()) return;
    StartWaiting();
  }
}

}  // namespace Plugins::Tamsor

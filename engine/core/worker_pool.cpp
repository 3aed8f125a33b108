#include "engine/core/worker_pool.h"

#include <QCoreApplication>

namespace engine {

QThreadPool& WorkerPool::Get() {
  // The post routine drains while the application object goes, when every static object still
  // exists; the pool's own destructor waits again for a process that had no application object.
  static QThreadPool pool;
  static const bool capped = [] {
    pool.setMaxThreadCount(kMaxWorkers);
    qAddPostRoutine(&WorkerPool::Drain);
    return true;
  }();
  (void)capped;
  return pool;
}

void WorkerPool::Drain() { Get().waitForDone(); }

}  // namespace engine

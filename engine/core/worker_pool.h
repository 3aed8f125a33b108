#pragma once
// The process's one pool of worker threads. Every part that runs work off the main thread (resource
// decoding, scene parsing, the shell's jobs) uses it, so the cap holds whichever of them starts
// first.
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace engine {

class WorkerPool {
 public:
  static constexpr int kMaxWorkers = 10;

  // The pool, capped at `kMaxWorkers` on first use. Its workers are waited for when the application
  // object goes, before the process tears its static objects down.
  static QThreadPool& Get();

  // Runs `f` on a worker; the future holds its result.
  template <class F>
  static auto Run(F&& f) {
    return QtConcurrent::run(&Get(), std::forward<F>(f));
  }

  // Blocks until every queued and running job has finished.
  static void Drain();
};

}  // namespace engine

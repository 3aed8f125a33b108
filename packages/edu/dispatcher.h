#pragma once
// The edu runtime's own road for worker jobs: a job runs on the app's worker pool, at most
// kMaxJobs at once (a further job waits its turn), a failure it throws is caught on the worker,
// and its end is handed back to the main thread, where queued ends run once a frame.
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Plugins::Tamsor {

class Dispatcher {
 public:
  static constexpr int kMaxJobs = 8;
  // `failure` is the text of what the job threw; none when it ran through.
  using End = std::function<void(std::optional<QString> failure)>;

  // Main thread.
  static void Run(std::function<void()> work, End end);
  // Runs the ends that have arrived; the frame loop calls it once a frame.
  static void Pump();
  // Jobs started or waiting whose end has not run yet.
  static int pending();
  static int running();
  // Waits for every job (tests and shutdown); their ends run at the next Pump.
  static void Drain();
};

}  // namespace Plugins::Tamsor

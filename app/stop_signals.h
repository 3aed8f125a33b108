#pragma once
// SIGTERM and SIGINT as a call on the main thread, so that stopping the app from outside takes the
// same quit path as closing its window and the stores get saved. The handler only writes a byte
// to a pipe; everything else runs when the event loop reads it.
#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace app {

class StopSignals : public QObject {
 public:
  // Installs the handlers; `stop` runs on this thread for every signal that arrives.
  explicit StopSignals(std::function<void()> stop);
  ~StopSignals() override;
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  std::function<void()> stop_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace app

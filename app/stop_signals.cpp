/*
 * Carries a stop signal from its handler into the event loop over a socket pair: the handler
 * writes to one end, and a notifier on the other calls `stop`. A handler gets no object, so the
 * pair is file-wide and only one StopSignals may exist at a time.
 */
#include "app/stop_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace app {

namespace {

int g_fds[2] = {-1, -1};
constexpr int kStopSignals[] = {SIGTERM, SIGINT};

void OnSignal(int) {
  // write() may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a wake-up, so a lost byte loses nothing.
  [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
  errno = saved;
}

}  // namespace

StopSignals::StopSignals(std::function<void()> stop) : stop_(std::move(stop)) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_fds) != 0) {
    qWarning("pelmora: cannot watch for stop signals; SIGTERM ends the app without saving");
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(g_fds[1], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    char buffer[16];
    // Non-blocking reads end this loop once it is empty; signals that piled up share one call.
    while (::read(g_fds[1], buffer, sizeof buffer) > 0) {
    }
    stop_();
  });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kStopSignals) {
    // A signal the starting shell set to be ignored (SIGINT of a background job) stays ignored.
    struct sigaction before = {};
    ::sigaction(signal, nullptr, &before);
    if (before.sa_handler != SIG_IGN) ::sigaction(signal, &action, nullptr);
  }
}

StopSignals::~StopSignals() {
  // Without a notifier no handler was installed.
  if (!notifier_) return;
  for (int signal : kStopSignals) {
    struct sigaction current = {};
    ::sigaction(signal, nullptr, &current);
    if (current.sa_handler != OnSignal) continue;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
  // Closed only after the handlers are gone, so none writes to a closed descriptor.
  notifier_.reset();
  ::close(g_fds[0]);
  ::close(g_fds[1]);
  g_fds[0] = g_fds[1] = -1;
}

}  // namespace app

#pragma once

// An HTTP server on 127.0.0.1 in a thread of its own, for tests of the HTTP client.
#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class LoopbackServer {
 public:
  LoopbackServer() = default;
  ~LoopbackServer() { Stop(); }

  httplib::Server& server() { return server_; }

  void Start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ < 0) return;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the thread listens would be lost, and the thread would then wait for ever.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void Stop() {
    // Set before the join because streaming replies poll this flag, and one that kept sending
    // could hold up the shutdown.
    stopping_ = true;
    // Makes Stop harmless if Start never ran or if it is called again by the destructor.
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }

  bool stopping() const { return stopping_; }
  int port() const { return port_; }
  QUrl Url(const char* path, const char* scheme = "http") const {
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(QLatin1String(scheme)).arg(port_).arg(QLatin1String(path)));
  }

  // Sends `chunk` every `every` until the client goes away or the server stops.
  httplib::Server::Handler Trickle(std::string chunk, std::chrono::milliseconds every, int maxChunks = 1000) {
    return [this, chunk, every, maxChunks](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream",
                                       [this, chunk, every, maxChunks, sent = 0](size_t, httplib::DataSink& sink) mutable {
                                         // sent lives in the mutable closure, so each response
                                         // counts its own chunks from zero.
                                         if (stopping_ || sent++ >= maxChunks) {
                                           sink.done();
                                           return true;
                                         }
                                         std::this_thread::sleep_for(every);
                                         return sink.write(chunk.data(), chunk.size());
                                       });
    };
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  int port_ = 0;
};

// Runs the event loop until pred holds or ms pass; returns pred().
inline bool SpinUntil(const std::function<bool()>& pred, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!pred() && timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // processEvents returns at once when nothing is pending; the pause keeps this loop from
    // occupying a core.
    QThread::msleep(1);
  }
  // Asked once more, since the last round of events may have fulfilled pred just as the time ran
  // out.
  return pred();
}

inline void SpinFor(int ms) {
  SpinUntil([] { return false; }, ms);
}

#pragma once
// One GET of the edu runtime into memory: https; plain http only to this machine and only when
// the app was pointed at a development server (allowLoopbackHttp); or file:// inside the shipped
// data folder or the update folder, which are read on a worker. Every other address is refused
// before anything is sent. The body is capped.
//
// The handle owns the transfer: Abort (or dropping the last handle) stops it, and nothing is
// reported after that.
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>

#include "platform/http.h"

namespace Plugins::Tamsor {

struct FetchOptions {
  // Zero: no total time (a download ends only when no byte has come for `idleTimeout`).
  std::chrono::milliseconds timeout{0};
  std::chrono::milliseconds idleTimeout{30000};
  qint64 maxBytes = qint64(512) << 20;
};

class Fetch {
 public:
  enum class Failure { None, Refused, Network, Request };
  struct Result {
    QByteArray body;
    // Empty on success.
    QString error;
    Failure failure = Failure::None;
    int status = 0;
  };

  // Whether plain http to this machine is allowed: set when the app runs against a server of its
  // own (--server); off in production, where content comes over https only.
  static inline bool allowLoopbackHttp = false;

  // Why `url` may not be fetched; empty when it may. `localFile` gets the file of a file:// address.
  static QString Check(const QUrl& url, QString* localFile = nullptr);

  static std::shared_ptr<Fetch> Start(const QUrl& url, const FetchOptions& options = {});
  ~Fetch();
  Fetch(const Fetch&) = delete;
  Fetch& operator=(const Fetch&) = delete;

  bool done() const { return state_->done.load(std::memory_order_acquire); }
  // Valid once done.
  const Result& result() const { return state_->result; }
  float progress() const;
  void Abort();

 private:
  struct State {
    std::atomic<bool> done{false};
    std::atomic<bool> aborted{false};
    Result result;
    qint64 received = 0;
    qint64 total = 0;
  };
  Fetch() = default;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  platform::HttpRequest request_;
};

}  // namespace Plugins::Tamsor

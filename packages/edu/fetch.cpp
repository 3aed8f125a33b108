/*
 * Decides whether an address may be read and runs the transfer. Start calls Check, then reads a
 * local file on the worker pool or passes the request to platform::Http. Either way the callbacks
 * fill a State they share with the handle, so it outlives a dropped handle. The result is written
 * before done is stored with release order, which is why result() may be read only after done()
 * returns true.
 */
#include "packages/edu/fetch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/core/worker_pool.h"
#include "packages/edu/utility.h"

namespace Plugins::Tamsor {

namespace {
// The added slash keeps a sibling out: "/data/update2/a" is not under "/data/update". An empty
// root must be rejected first, because QDir would take it as the current folder.
bool Under(const QString& root, const QString& path) {
  if (root.isEmpty()) return false;
  const QString base = QDir::cleanPath(QDir(root).absolutePath());
  return path.startsWith(base + QLatin1Char('/'));
}
}  // namespace

QString Fetch::Check(const QUrl& url, QString* localFile) {
  if (!url.isValid()) return QStringLiteral("not an address: ") + url.toString();
  const QString scheme = url.scheme();
  if (scheme == QLatin1String("https")) return {};
  if (scheme == QLatin1String("http")) {
    const QString host = url.host();
    const bool loopback =
        host == QLatin1String("localhost") || host == QLatin1String("::1") || host.startsWith(QLatin1String("127."));
    if (!loopback) return QStringLiteral("plain http leaves this machine: ") + url.toString();
    if (!allowLoopbackHttp) return QStringLiteral("plain http without a development server: ") + url.toString();
    return {};
  }
  if (scheme == QLatin1String("file")) {
    const QString path = url.toLocalFile();
    if (path.isEmpty() || path.contains(QChar(0))) return QStringLiteral("not a file address: ") + url.toString();
    // Links are followed first, so that one lying inside cannot lead out.
    const QFileInfo info(path);
    // A missing file has no canonical path, so its path is only cleaned of ".." parts; opening it
    // fails later.
    const QString real = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    // The roots are resolved too, or a link in their own path would break the prefix comparison. A
    // missing root gives an empty string, which Under rejects.
    const QString updates = QFileInfo(Utility::updatePath()).canonicalFilePath();
    const QString shipped = QFileInfo(Utility::assetdataPath()).canonicalFilePath();
    if (!Under(shipped, real) && !Under(updates, real))
      return QStringLiteral("a file outside the shipped data and the update folder: ") + path;
    // The caller opens this resolved path, the one that was checked, not the path in the address.
    if (localFile) *localFile = real;
    return {};
  }
  return QStringLiteral("no such transport: ") + url.toString();
}

std::shared_ptr<Fetch> Fetch::Start(const QUrl& url, const FetchOptions& options) {
  std::shared_ptr<Fetch> fetch(new Fetch());
  auto state = fetch->state_;
  QString file;
  const QString refused = Check(url, &file);
  if (!refused.isEmpty()) {
    // A refusal is an already finished fetch, so callers poll it like any other and never get a
    // null handle.
    state->result.error = refused;
    state->result.failure = Failure::Refused;
    state->done.store(true, std::memory_order_release);
    return fetch;
  }
  if (!file.isEmpty()) {
    engine::WorkerPool::Get().start([state, file, cap = options.maxBytes] {
      QFile f(file);
      Result r;
      if (!f.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("Cannot open %1: %2").arg(file, f.errorString());
        r.failure = Failure::Network;
      } else if (cap > 0 && f.size() > cap) {
        // A file exactly at the cap is read; a cap of zero or less sets no limit here.
        r.error = QStringLiteral("%1 is larger than %2 bytes").arg(file).arg(cap);
        r.failure = Failure::Request;
      } else {
        r.body = f.readAll();
        r.status = 200;
      }
      // After an abort the result is dropped and done stays false.
      if (state->aborted.load()) return;
      state->result = std::move(r);
      state->done.store(true, std::memory_order_release);
    });
    return fetch;
  }
  platform::GetOptions get;
  get.timeout = options.timeout;
  get.idleTimeout = options.idleTimeout;
  get.maxBytes = options.maxBytes;
  auto progress = [state](qint64 received, qint64 total) {
    state->received = received;
    state->total = total;
  };
  fetch->request_ = platform::Http::Instance().Get(nullptr, url, [state](const platform::HttpReply& reply) {
    Result r;
    r.status = reply.status;
    if (reply.Ok() && reply.status < 400) {
      r.body = reply.body;
    } else {
      r.error = reply.errorText.isEmpty() ? QStringLiteral("HTTP status %1").arg(reply.status) : reply.errorText;
      // Request covers replies refused for their size or content, or by the disk. Everything else
      // counts as Network, which Download::Update reports with kNetError added.
      switch (reply.error) {
        case platform::HttpError::TooLarge:
        case platform::HttpError::File:
        case platform::HttpError::NoSpace:
        case platform::HttpError::NotAnImage: r.failure = Failure::Request; break;
        default: r.failure = Failure::Network; break;
      }
    }
    state->result = std::move(r);
    state->done.store(true, std::memory_order_release);
  }, get, progress);
  return fetch;
}

Fetch::~Fetch() { Abort(); }

float Fetch::progress() const {
  if (done()) return 1.f;
  // Until the total is known this is 0, which also avoids dividing by zero; then 50 of 200 bytes
  // gives 0.25.
  if (state_->total <= 0) return 0.f;
  return float(double(state_->received) / double(state_->total));
}

void Fetch::Abort() {
  state_->aborted.store(true);
  request_.Abort();
}

}  // namespace Plugins::Tamsor

/*
 * Runs HTTP transfers on one shared network manager: an Http call starts a reply, wraps it in an
 * HttpJob and returns an HttpRequest handle that can cancel it. The reply's signals drive the job,
 * which checks sizes, gathers the body in memory or a QSaveFile, and turns the outcome into one
 * HttpReply in OnFinished. Failures the job finds itself go through Fail, which notes the kind and
 * aborts the reply, so they end in OnFinished too; Cancel ends without a callback. Jobs are
 * children of the manager, not of the handle, so a detached one runs on.
 */
#include "platform/http.h"

#include "platform/log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslError>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>

namespace platform {

namespace {

// An error page is kept for the caller's log, within the caller's byte cap and never without bound.
constexpr qint64 kErrorBodyCap = 64 * 1024;

// The manager asks its jar both when it builds a request and when an answer sets cookies, so both
// overrides are needed to keep cookies out in either direction.
class NoCookieJar : public QNetworkCookieJar {
 public:
  using QNetworkCookieJar::QNetworkCookieJar;
  QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
  bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

bool IsUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Works on UTF-8 bytes, not characters, so one character can give several escapes: a space becomes
// %20 (not "+") and "é", bytes C3 A9, becomes %C3%A9.
void AppendEncoded(QByteArray* out, const QString& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text.toUtf8()) {
    if (IsUnreserved(c)) {
      out->append(c);
    } else {
      // char may be signed; without the cast a byte such as 0xC3 would be negative and its shift
      // would index before kHex. As unsigned, 0xC3 gives 12 and 3, hence "C3".
      const auto byte = static_cast<unsigned char>(c);
      out->append('%');
      out->append(kHex[byte >> 4]);
      out->append(kHex[byte & 0xf]);
    }
  }
}

HttpError KindOf(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::NoError: return HttpError::None;
    case QNetworkReply::ConnectionRefusedError: return HttpError::Refused;
    case QNetworkReply::SslHandshakeFailedError: return HttpError::Tls;
    case QNetworkReply::TimeoutError: return HttpError::Timeout;
    default: return HttpError::Network;
  }
}

// Read at once after the failing file call, before anything else can change errno.
HttpError FileFailureKind() { return errno == ENOSPC || errno == EDQUOT ? HttpError::NoSpace : HttpError::File; }

// Callbacks are called from slots, and Qt does not support exceptions passing through signal
// delivery, so they must stop here.
template <typename F>
void RunGuarded(const QUrl& url, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log::Error(QStringLiteral("HTTP callback for %1 failed: %2").arg(Masker::Mask(url.toString()), QString::fromUtf8(e.what())));
  } catch (...) {
    Log::Error(QStringLiteral("HTTP callback for %1 failed").arg(Masker::Mask(url.toString())));
  }
}

}  // namespace

namespace detail {

// One transfer: its reply, its total timer, its target and its owner. It deletes itself when the
// transfer ends or is cancelled.
class HttpJob : public QObject {
 public:
  // Image changes what OnFinished does with the body; whether bytes go to disk depends on file_,
  // which SetFile creates.
  enum class Sink { Memory, File, Image };

  HttpJob(QNetworkAccessManager* manager, QNetworkReply* reply, QObject* owner, Sink sink,
          std::chrono::milliseconds timeout, qint64 maxBytes, std::chrono::milliseconds idleTimeout = {})
      : QObject(manager), reply_(reply), owner_(owner), hasOwner_(owner != nullptr), sink_(sink), maxBytes_(maxBytes) {
    // Kept apart from the reply because callbacks run, and may be logged, after reply_ has been
    // cleared. It is the address first asked for.
    url_ = reply->request().url();
    if (owner) connect(owner, &QObject::destroyed, this, [this] { Cancel(); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] { OnMetaData(); });
    connect(reply, &QIODevice::readyRead, this, [this] { OnReadyRead(); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
      if (progress_ && OwnerAlive()) RunGuarded(url_, [&] { progress_(received, total); });
    });
    // Only notes the failure for OnFinished. As ignoreSslErrors is not called, Qt goes on to fail
    // the handshake by itself.
    connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) {
      tlsFailed_ = true;
      if (!errors.isEmpty()) tlsText_ = errors.first().errorString();
    });
    connect(reply, &QNetworkReply::finished, this, [this] { OnFinished(); });
    if (timeout.count() > 0) {
      timer_.setSingleShot(true);
      timer_.setTimerType(Qt::PreciseTimer);
      connect(&timer_, &QTimer::timeout, this, [this, timeout] {
        Fail(HttpError::Timeout, QStringLiteral("no complete answer within %1 ms").arg(timeout.count()));
      });
      timer_.start(timeout);
    }
    if (idleTimeout.count() > 0) {
      idleTimer_.setSingleShot(true);
      connect(&idleTimer_, &QTimer::timeout, this, [this, idleTimeout] {
        Fail(HttpError::Timeout, QStringLiteral("no byte within %1 ms").arg(idleTimeout.count()));
      });
      // Any sign of life from the server starts the wait again.
      connect(reply, &QNetworkReply::metaDataChanged, &idleTimer_, qOverload<>(&QTimer::start));
      // The start without arguments reuses the interval set by start(idleTimeout) below. With 3000
      // ms, a chunk at 2900 ms moves the expiry to 5900 ms.
      connect(reply, &QIODevice::readyRead, &idleTimer_, qOverload<>(&QTimer::start));
      idleTimer_.start(idleTimeout);
    }
  }

  // reply_ is still set here when the job is destroyed before it ended, for example along with its
  // manager. The disconnect comes first so that abort cannot call back into a job being destroyed.
  ~HttpJob() override {
    if (reply_) {
      reply_->disconnect(this);
      reply_->abort();
      delete reply_;
    }
  }

  bool SetFile(const QString& path) {
    file_ = std::make_unique<QSaveFile>(path);
    if (file_->open(QIODevice::WriteOnly)) return true;
    fileErrorKind_ = FileFailureKind();
    fileError_ = file_->errorString();
    return false;
  }

  void SetDone(Http::Done done) { done_ = std::move(done); }
  void SetImageDone(Http::ImageDone done) { imageDone_ = std::move(done); }
  void SetProgress(Http::Progress progress) { progress_ = std::move(progress); }

  // Ends the transfer without a word to the caller.
  void Cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    timer_.stop();
    idleTimer_.stop();
    if (file_) file_->cancelWriting();
    file_.reset();
    if (reply_) {
      // abort makes the reply emit finished; disconnecting first keeps that from reaching
      // OnFinished and the caller's callback.
      reply_->disconnect(this);
      reply_->abort();
      reply_->deleteLater();
      reply_ = nullptr;
    }
    // Deletion is deferred because Cancel may be called from the job's own progress callback,
    // whose function object must outlive the call.
    deleteLater();
  }

  // Ends the transfer as failed: the reply is aborted and finishes with this error.
  void Fail(HttpError kind, const QString& text) {
    // The first failure wins, and one that comes after the end is ignored. forced_ must be set
    // before the abort, since OnFinished prefers it to the cancellation error that abort leaves on
    // the reply.
    if (forced_ != HttpError::None || cancelled_ || !reply_) return;
    forced_ = kind;
    forcedText_ = text;
    reply_->abort();
  }

  // A file that cannot be opened fails the request once the event loop runs, like any other error.
  void FailSoon(HttpError kind, const QString& text) {
    QTimer::singleShot(0, this, [this, kind, text] { Fail(kind, text); });
  }

  const QString& FileError() const { return fileError_; }
  HttpError FileErrorKind() const { return fileErrorKind_; }
  bool Running() const { return !cancelled_; }

 private:
  // owner_ is null both when no owner was given and when the owner has died; hasOwner_ tells the
  // two apart.
  bool OwnerAlive() const { return !hasOwner_ || owner_; }

  int Status() const {
    return reply_ ? reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
  }

  // Refuses an oversized body from its announced length, before it is downloaded. Error statuses
  // are exempt so that they are reported as HttpStatus; OnReadyRead covers answers without a
  // length.
  void OnMetaData() {
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (maxBytes_ > 0 && Status() < 400 && length.isValid() && length.toLongLong() > maxBytes_)
      Fail(HttpError::TooLarge, QStringLiteral("%1 bytes announced, at most %2 accepted").arg(length.toLongLong()).arg(maxBytes_));
  }

  void OnReadyRead() {
    if (!reply_ || forced_ != HttpError::None) return;
    const QByteArray chunk = reply_->readAll();
    received_ += chunk.size();
    const bool errorPage = Status() >= 400;
    if (maxBytes_ > 0 && !errorPage && received_ > maxBytes_) {
      Fail(HttpError::TooLarge, QStringLiteral("more than %1 bytes").arg(maxBytes_));
      return;
    }
    // An error page skips the file and goes to body_, so the caller can log it and it never lands
    // at the target path.
    if (file_ && !errorPage) {
      if (file_->write(chunk) != chunk.size()) {
        const HttpError kind = FileFailureKind();
        Fail(kind, file_->errorString());
      }
      return;
    }
    if (errorPage) {
      // With a cap of 1000 the page is cut at 1000 bytes; with no cap, or 16 MiB, at 65536. If
      // 60000 bytes are held and 10000 arrive, 5536 are added.
      const qint64 cap = maxBytes_ > 0 ? std::min(maxBytes_, kErrorBodyCap) : kErrorBodyCap;
      body_.append(chunk.left(std::max<qint64>(0, cap - body_.size())));
      return;
    }
    body_.append(chunk);
  }

  void OnFinished() {
    if (cancelled_) return;
    timer_.stop();
    idleTimer_.stop();
    // Takes bytes still buffered in the reply. It must run before the error is chosen, because a
    // size or write failure found here sets forced_.
    OnReadyRead();
    HttpReply reply;
    reply.url = url_;
    reply.status = Status();
    reply.body = std::move(body_);
    if (forced_ != HttpError::None) {
      reply.error = forced_;
      reply.errorText = forcedText_;
    } else if (reply.status >= 400) {
      reply.error = HttpError::HttpStatus;
      reply.errorText = QStringLiteral("HTTP %1").arg(reply.status);
    } else if (reply_->error() != QNetworkReply::NoError) {
      reply.error = tlsFailed_ ? HttpError::Tls : KindOf(reply_->error());
      reply.errorText = tlsFailed_ && !tlsText_.isEmpty() ? tlsText_ : reply_->errorString();
    }
    if (file_) {
      // QSaveFile writes to a temporary file and commit moves it to the target path, so this
      // happens only after a successful transfer. A failed commit turns the reply into a failure.
      if (reply.Ok() && !file_->commit()) {
        reply.error = FileFailureKind();
        reply.errorText = file_->errorString();
      }
      if (!reply.Ok()) file_->cancelWriting();
      file_.reset();
    }
    QImage image;
    if (sink_ == Sink::Image && reply.Ok()) {
      // An empty body also decodes to a null image and so ends as NotAnImage.
      image = QImage::fromData(reply.body);
      if (image.isNull()) {
        reply.error = HttpError::NotAnImage;
        reply.errorText = QStringLiteral("the body is not an image");
      }
    }
    // The job is marked as ended before the callbacks run: one that destroys or aborts its own
    // handle then reaches Cancel, which returns at once.
    reply_->deleteLater();
    reply_ = nullptr;
    cancelled_ = true;
    deleteLater();
    if (!OwnerAlive()) return;
    if (done_) RunGuarded(url_, [&] { done_(reply); });
    if (imageDone_) RunGuarded(url_, [&] { imageDone_(reply, image); });
  }

  QPointer<QNetworkReply> reply_;
  QPointer<QObject> owner_;
  const bool hasOwner_;
  const Sink sink_;
  const qint64 maxBytes_;
  QUrl url_;
  QTimer timer_;
  QTimer idleTimer_;
  std::unique_ptr<QSaveFile> file_;
  QString fileError_;
  HttpError fileErrorKind_ = HttpError::File;
  QByteArray body_;
  // Counted separately from body_, which stays empty for file downloads.
  qint64 received_ = 0;
  Http::Done done_;
  Http::ImageDone imageDone_;
  Http::Progress progress_;
  HttpError forced_ = HttpError::None;
  QString forcedText_;
  bool tlsFailed_ = false;
  QString tlsText_;
  // Set by a normal end as well as by Cancel; Running relies on it until the deferred deletion
  // happens.
  bool cancelled_ = false;
};

}  // namespace detail

HttpRequest::HttpRequest(detail::HttpJob* job) : job_(job) {}

HttpRequest::HttpRequest(HttpRequest&& other) noexcept : job_(std::exchange(other.job_, nullptr)) {}

// In an assignment such as request = http.Get(...), the new transfer has already started when the
// old one is aborted.
HttpRequest& HttpRequest::operator=(HttpRequest&& other) noexcept {
  if (this != &other) {
    Abort();
    job_ = std::exchange(other.job_, nullptr);
  }
  return *this;
}

HttpRequest::~HttpRequest() { Abort(); }

void HttpRequest::Abort() {
  if (job_) job_->Cancel();
  job_ = nullptr;
}

void HttpRequest::Detach() { job_ = nullptr; }

// False once the transfer has ended, even if the job object still awaits deletion.
bool HttpRequest::IsRunning() const { return job_ && job_->Running(); }

Http::Http(QObject* managerParent) : manager_(new QNetworkAccessManager(managerParent)) {
  manager_->setCookieJar(new NoCookieJar(manager_));
}

// manager_ is a QPointer, so if the parent has already deleted the manager this deletes null,
// which does nothing.
Http::~Http() { delete manager_.data(); }

Http& Http::Instance() {
  static Http http(QCoreApplication::instance());
  return http;
}

// Makes a new manager when the old one went with its parent. It needs its own NoCookieJar, since a
// fresh manager starts with Qt's default jar, which keeps cookies.
QNetworkAccessManager* Http::Manager() {
  if (!manager_) {
    manager_ = new QNetworkAccessManager(QCoreApplication::instance());
    manager_->setCookieJar(new NoCookieJar(manager_));
  }
  return manager_;
}

QByteArray Http::EncodeForm(const Fields& fields) {
  QByteArray body;
  for (const auto& [key, value] : fields) {
    // The body is empty only before the first field, since "=" is always appended. {a: "1 2", b:
    // ""} gives a=1%202&b=, and no fields give an empty body.
    if (!body.isEmpty()) body.append('&');
    AppendEncoded(&body, key);
    body.append('=');
    AppendEncoded(&body, value);
  }
  return body;
}

HttpRequest Http::PostForm(QObject* owner, const QUrl& url, const Fields& fields, Done done,
                           std::chrono::milliseconds timeout, qint64 maxBytes) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(kFormContentType));
  QNetworkAccessManager* manager = Manager();
  auto* job = new detail::HttpJob(manager, manager->post(request, EncodeForm(fields)), owner,
                                  detail::HttpJob::Sink::Memory, timeout, maxBytes);
  job->SetDone(std::move(done));
  return HttpRequest(job);
}

HttpRequest Http::Get(QObject* owner, const QUrl& url, Done done, GetOptions options) {
  QNetworkAccessManager* manager = Manager();
  auto* job = new detail::HttpJob(manager, manager->get(QNetworkRequest(url)), owner, detail::HttpJob::Sink::Memory,
                                  options.timeout, options.maxBytes, options.idleTimeout);
  job->SetDone(std::move(done));
  return HttpRequest(job);
}

HttpRequest Http::Get(QObject* owner, const QUrl& url, Done done, GetOptions options, Progress progress) {
  QNetworkAccessManager* manager = Manager();
  auto* job = new detail::HttpJob(manager, manager->get(QNetworkRequest(url)), owner, detail::HttpJob::Sink::Memory,
                                  options.timeout, options.maxBytes, options.idleTimeout);
  job->SetDone(std::move(done));
  job->SetProgress(std::move(progress));
  return HttpRequest(job);
}

HttpRequest Http::GetFile(QObject* owner, const QUrl& url, const QString& path, Done done, Progress progress,
                          GetOptions options) {
  QNetworkAccessManager* manager = Manager();
  auto* job = new detail::HttpJob(manager, manager->get(QNetworkRequest(url)), owner, detail::HttpJob::Sink::File,
                                  options.timeout, options.maxBytes, options.idleTimeout);
  job->SetDone(std::move(done));
  job->SetProgress(std::move(progress));
  // The failure is postponed because failing here could run done before the caller has received
  // its handle.
  if (!job->SetFile(path)) {
    job->FailSoon(job->FileErrorKind(), QStringLiteral("cannot write %1: %2").arg(path, job->FileError()));
  }
  return HttpRequest(job);
}

HttpRequest Http::GetImage(QObject* owner, const QUrl& url, ImageDone done, std::chrono::milliseconds timeout) {
  QNetworkAccessManager* manager = Manager();
  // The zero means no byte cap, so only the total time-out limits an image download.
  auto* job = new detail::HttpJob(manager, manager->get(QNetworkRequest(url)), owner, detail::HttpJob::Sink::Image,
                                  timeout, 0);
  job->SetImageDone(std::move(done));
  return HttpRequest(job);
}

}  // namespace platform

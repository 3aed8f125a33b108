#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkRequest;

namespace platform {

enum class HttpError {
  None,
  Timeout,     // the total time-out ran out
  Refused,     // nobody listens at the address
  Tls,         // the peer's certificate or handshake was not accepted
  HttpStatus,  // the server answered with a status of 400 or above
  Network,     // any other transport failure: name lookup, closed connection, ...
  TooLarge,    // the body exceeded the caller's byte cap
  File,        // the target file could not be written
  NoSpace,     // the target file's disk is full
  NotAnImage,  // an image request got a body that does not decode
};

struct HttpReply {
  QUrl url;
  int status = 0;  // 0 when no HTTP answer arrived
  QByteArray body;
  HttpError error = HttpError::None;
  QString errorText;

  bool Ok() const { return error == HttpError::None; }
};

namespace detail {
class HttpJob;
}

// A running request. Destroying the handle, or calling Abort, stops the transfer, removes a
// partly written file and guarantees that the request's callbacks never run.
class HttpRequest {
 public:
  HttpRequest() = default;
  explicit HttpRequest(detail::HttpJob* job);
  HttpRequest(HttpRequest&& other) noexcept;
  HttpRequest& operator=(HttpRequest&& other) noexcept;
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;
  ~HttpRequest();

  void Abort();
  // Lets the request run on without this handle; it then ends with its owner object only.
  void Detach();
  bool IsRunning() const;

 private:
  QPointer<detail::HttpJob> job_;
};

struct GetOptions {
  // Total time for the whole transfer; zero means none.
  std::chrono::milliseconds timeout{0};
  // Largest body accepted; zero means no cap. An error page is cut at this size (64 KiB at most).
  qint64 maxBytes = 0;
  // The transfer ends with `Timeout` when this long passes without a byte; zero means never.
  std::chrono::milliseconds idleTimeout{0};
};

// The HTTP client over QNetworkAccessManager. No cookies are stored or sent, TLS errors are never
// ignored, and requests carry no headers of ours beyond the form's content type.
//
// Every request belongs to an owner object: when the owner is destroyed the request is aborted and
// its callback does not run. Callbacks run on the main thread; an exception thrown by one is
// logged and goes no further.
class Http {
 public:
  using Fields = std::vector<std::pair<QString, QString>>;
  using Done = std::function<void(const HttpReply&)>;
  using Progress = std::function<void(qint64 received, qint64 total)>;
  using ImageDone = std::function<void(const HttpReply&, const QImage&)>;

  static constexpr std::chrono::milliseconds kFormTimeout{5000};
  // Far above any answer of the app's server, low enough that a broken or hostile one cannot
  // exhaust memory.
  static constexpr qint64 kFormMaxBytes = 16 * 1024 * 1024;
  static constexpr const char* kFormContentType = "application/x-www-form-urlencoded";

  explicit Http(QObject* managerParent = nullptr);
  ~Http();
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  // The app's client; its network manager is a child of the application object.
  static Http& Instance();

  // UTF-8, every byte outside A-Z a-z 0-9 "-" "." "_" "~" as %XX, fields in the given order.
  static QByteArray EncodeForm(const Fields& fields);

  // A form post that ends after `timeout` in total, whether or not bytes keep arriving. A body
  // past `maxBytes` ends it at once with `TooLarge`.
  [[nodiscard]] HttpRequest PostForm(QObject* owner, const QUrl& url, const Fields& fields, Done done,
                                     std::chrono::milliseconds timeout = kFormTimeout,
                                     qint64 maxBytes = kFormMaxBytes);
  // The body into memory.
  [[nodiscard]] HttpRequest Get(QObject* owner, const QUrl& url, Done done, GetOptions options = {});
  // The same, told of every batch of bytes that arrives.
  [[nodiscard]] HttpRequest Get(QObject* owner, const QUrl& url, Done done, GetOptions options, Progress progress);
  // The body into the file at path, which appears only once the whole body has arrived; a failed
  // or aborted download leaves nothing there. The reply's body then holds the error page, if any.
  [[nodiscard]] HttpRequest GetFile(QObject* owner, const QUrl& url, const QString& path, Done done,
                                    Progress progress = {}, GetOptions options = {});
  // A decoded image; `NotAnImage` when the body does not decode.
  [[nodiscard]] HttpRequest GetImage(QObject* owner, const QUrl& url, ImageDone done,
                                     std::chrono::milliseconds timeout);

 private:
  QNetworkAccessManager* Manager();

  QPointer<QNetworkAccessManager> manager_;
};

}  // namespace platform

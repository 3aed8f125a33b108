#pragma once
// One download of the edu runtime: a file or a content group fetched by GET and, for a group,
// unpacked into the update folder on a worker (see GroupPackage). The owner sets the fields,
// subscribes `completed` and `onProgress`, calls Start and then Update every frame.
//
// The job owns its body: once the body has arrived, the network no longer matters, and the job
// reports what really happened to it. A body that does not match `fileMd5` (when set) fails and
// writes nothing. Stop ends the request at once, and nothing calls back after it; an unpacking
// stopped before its copy copies nothing. `savePath` must lie in the update folder, `path` (the
// scratch folder's name in the temporary cache) must be relative and stay inside the cache.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace Plugins::Tamsor {

class Fetch;

class Download {
 public:
  enum class DownLoadMode { Normal = 0, Zip = 1, LocalZip = 2 };
  enum class State { HeadRequest = 0, BodyRequest = 1, BodyUnziping = 2, BodyUnzipEnd = 3, FinishRequest = 4, Completed = 5 };

  static constexpr const char* kNetError = " net error";
  static constexpr const char* kUnzipFailed = "Unzip file Failed";
  static constexpr const char* kCopyFailed = "wrong in unzip or copy!";
  static constexpr const char* kMd5Mismatch = "file md5 mismatch";
  // The most a body may weigh (a setting); the time a download may go without a byte.
  static inline std::int64_t maxBodyBytes = std::int64_t(512) << 20;
  static inline int idleTimeoutMs = 30000;

  Download();
  ~Download();
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;

  std::function<void(float)> onProgress;
  std::function<void(const QString& error)> completed;

  float progress() const { return progress_; }
  bool isDone() const { return isDone_; }
  const QString& error() const { return error_; }
  std::int64_t maxlen() const { return 0; }
  std::int64_t len() const { return 0; }
  int index() const { return 0; }
  State state() const { return state_; }

  QString url;
  QString path;
  QString fileMd5;
  QString version;
  DownLoadMode fileDownLoadMode = DownLoadMode::Normal;
  QString savePath;

  void Start();
  void Update();
  void Stop();

  // Whether `body` matches `md5`: 32 hex digits, or the short form of MD5Tool::GetMD5, either case.
  static bool Md5Matches(const QByteArray& body, const QString& md5);

 private:
  struct Job;
  void Finish(const QString& error);
  void StartUnzip(QByteArray body);

  float progress_ = 0;
  bool isDone_ = false;
  QString error_;
  State state_ = State::HeadRequest;
  std::shared_ptr<Fetch> request_;
  std::shared_ptr<Job> job_;
  bool completedCalled_ = false;
};

}  // namespace Plugins::Tamsor

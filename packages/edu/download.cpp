/*
 * Steps one download through its states, at most one per Update. BodyRequest waits for the fetch,
 * checks the body, then either writes it to savePath or gives it to an unpacking job, whose end
 * moves the state to BodyUnzipEnd; FinishRequest finally reports error_ through completed. The
 * worker touches only the shared Job, not the Download itself.
 */
#include "packages/edu/download.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include "engine/core/application.h"
#include "packages/edu/dispatcher.h"
#include "packages/edu/fetch.h"
#include "packages/edu/group_package.h"
#include "packages/edu/utility.h"
#include "packages/md5_tool.h"
#include "platform/log.h"
#include "platform/reachability.h"

namespace Plugins::Tamsor {

// Held by the worker, the end callback and the download together, so it outlives whichever lets go
// first. The worker writes error, which is read only after the dispatcher has handed the end back;
// stop is atomic because it is set while the worker runs.
struct Download::Job {
  std::atomic<bool> stop{false};
  QString error;
  bool ended = false;
};

Download::Download() = default;

Download::~Download() { Stop(); }

bool Download::Md5Matches(const QByteArray& body, const QString& md5) {
  const QByteArray digest = QCryptographicHash::hash(body, QCryptographicHash::Md5);
  const QString expected = md5.trimmed();
  return expected.compare(QString::fromLatin1(digest.toHex()), Qt::CaseInsensitive) == 0 ||
         expected.compare(Tool::MD5Tool::GetMD5(body), Qt::CaseInsensitive) == 0;
}

void Download::Start() {
  platform::Log::Error(QStringLiteral("request url:") + url);
  FetchOptions options;
  options.idleTimeout = std::chrono::milliseconds(idleTimeoutMs);
  options.maxBytes = maxBodyBytes;
  request_ = Fetch::Start(QUrl(url), options);
  state_ = State::BodyRequest;
  progress_ = 0;
  isDone_ = false;
}

// Only records the outcome: completed is called by the next Update, not from here. Dropping the
// request also ends the progress reports.
void Download::Finish(const QString& error) {
  error_ = error;
  request_.reset();
  state_ = State::FinishRequest;
}

void Download::StartUnzip(QByteArray body) {
  state_ = State::BodyUnziping;
  auto job = std::make_shared<Job>();
  job_ = job;
  if (!Utility::IsRelativeInside(path)) {
    // The scratch folder must be a folder of its own inside the cache, never the cache itself.
    platform::Log::Error(QStringLiteral("download scratch path refused: \"%1\"").arg(path));
    job->error = QString::fromLatin1(kUnzipFailed);
    // A refused path takes the same way out as a failed unpacking, so the next Update picks up the
    // job's error.
    state_ = State::BodyUnzipEnd;
    return;
  }
  // A folder of its own per job: two jobs of one `path` never meet, and removing it removes
  // nothing else of the cache.
  const QString scratch = Utility::GetTemporaryCachePath(path) + QStringLiteral("job-") +
                          QString::number(QRandomGenerator::system()->generate64(), 16);
  const QString target = Utility::updatePath();
  platform::Log::Warning(QStringLiteral("unzip tempPath:") + scratch);
  Dispatcher::Run(
      [job, body = std::move(body), scratch, target] {
        const auto outcome = GroupPackage::Unpack(body, scratch, target, &job->stop);
        if (!outcome.error.isEmpty()) {
          platform::Log::Warning(QStringLiteral("unzip %1: %2").arg(scratch, outcome.error));
          job->error = QString::fromLatin1(kUnzipFailed);
        }
      },
      [this, job, scratch](std::optional<QString> failure) {
        // Uses only what the lambda itself holds, because the download may no longer exist at this
        // point. A throw may have left the scratch folder behind.
        if (failure) QDir(scratch).removeRecursively();
        // The download was stopped or has gone: this job's end is nobody's business.
        if (job->stop.load()) return;
        if (failure) {
          job->error = QString::fromLatin1(kCopyFailed);
          platform::Log::Error(QStringLiteral("download error:") + job->error + QStringLiteral(" (") + *failure + QLatin1Char(')'));
        }
        platform::Log::Debug(QStringLiteral("unzip end") + scratch);
        job->ended = true;
        // Another Start may have put a newer job in job_ by now; an older one must not move its
        // state.
        if (job_ == job) state_ = State::BodyUnzipEnd;
      });
}

void Download::Update() {
  if (isDone_) return;
  // The network matters only while the body is coming.
  if (request_ && state_ == State::BodyRequest) {
    const bool offline = !platform::Reachability::Current().IsReachable();
    const bool netFailure = request_->done() && request_->result().failure == Fetch::Failure::Network;
    if (offline || netFailure) {
      platform::Log::Error(QStringLiteral("net error!!!!!"));
      // A request still running has no result to read, so its text is empty and the error becomes
      // kNetError alone.
      const QString text = request_->done() ? request_->result().error : QString();
      request_->Abort();
      Finish(text + QString::fromLatin1(kNetError));
      return;
    }
  }
  if (request_ && onProgress) {
    const float p = request_->progress();
    platform::Log::Debug(QStringLiteral("porgress:") + QString::number(p));
    onProgress(p);
  }
  switch (state_) {
    case State::BodyRequest: {
      if (!request_) break;
      if (!request_->done()) break;
      const Fetch::Result& result = request_->result();
      if (!result.error.isEmpty()) {
        platform::Log::Error(QStringLiteral("reques error:") + result.error);
        Finish(result.error);
        break;
      }
      // Taken before request_.reset() below, which may free the result that the reference points
      // into.
      const QByteArray body = result.body;
      if (!fileMd5.isEmpty() && !Md5Matches(body, fileMd5)) {
        platform::Log::Error(QStringLiteral("reques error:") + QString::fromLatin1(kMd5Mismatch) + QStringLiteral(" ") + url);
        Finish(QString::fromLatin1(kMd5Mismatch));
        break;
      }
      // Zip and LocalZip are both unpacked; only Normal writes the body to savePath.
      const bool zip = fileDownLoadMode != DownLoadMode::Normal;
      if (!savePath.isEmpty() && !Utility::InsideUpdateFolder(savePath)) {
        platform::Log::Error(QStringLiteral("savePath outside the update folder refused: ") + savePath);
        Finish(QStringLiteral("savePath refused: ") + savePath);
        break;
      }
      if (!savePath.isEmpty()) QDir().mkpath(QFileInfo(savePath).path());
      request_.reset();
      if (zip) {
        StartUnzip(body);
        break;
      }
      if (savePath.isEmpty() || QFileInfo(savePath).fileName().isEmpty()) {
        Finish(QStringLiteral("no file to save to"));
        break;
      }
      // A disk failure is thrown by WriteByRename; caught here, it reaches the owner as an error
      // text instead of leaving Update.
      try {
        GroupPackage::WriteByRename(QFileInfo(savePath).path(), QFileInfo(savePath).fileName(), body);
        Finish({});
      } catch (const std::exception& e) {
        Finish(QString::fromUtf8(e.what()));
      }
      break;
    }
    case State::BodyUnzipEnd:
      error_ = job_ ? job_->error : error_;
      job_.reset();
      // Only a failed unpacking removes the file at savePath. The folder is checked again because
      // savePath is a public field that may have changed since the body arrived.
      if (!error_.isEmpty() && !savePath.isEmpty() && Utility::InsideUpdateFolder(savePath) && QFileInfo(savePath).isFile())
        QFile::remove(savePath);
      request_.reset();
      state_ = State::FinishRequest;
      break;
    case State::FinishRequest: {
      isDone_ = true;
      state_ = State::Completed;
      // The state is final and completed is cleared before the call, and nothing is set after it,
      // so a handler that subscribes again and calls Start does not have its new state
      // overwritten.
      auto done = std::move(completed);
      completed = nullptr;
      if (done) done(error_);
      break;
    }
    default: break;
  }
}

// Setting isDone_ makes Update return at once, so completed is not called after a Stop even though
// isDone() is true. The stop flag must be set before job_ is dropped, since the worker and the end
// callback look at it through their own pointers.
void Download::Stop() {
  isDone_ = true;
  if (request_) request_->Abort();
  request_.reset();
  if (job_) job_->stop.store(true);
  job_.reset();
}

}  // namespace Plugins::Tamsor

/*
 * Fetches package zips into the cache folder, hands them to LessonStore for installation and turns
 * technical failures into short texts for the user. Class-list replies fill an index by package
 * id, which UnZip consults through AnnouncedVersion, so a reply has to be handed over before the
 * unpacking if its version is to count. Download and UnZip share no state: the caller takes the
 * path from the first callback and passes it to the second. Both wait on a small shared object
 * that a completion handler marks as done.
 */
#include "packages/lesson_downloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/core/application.h"
#include "packages/lesson_store.h"
#include "packages/package_manifest.h"
#include "platform/log.h"
#include "platform/masker.h"
#include "platform/reachability.h"

namespace packages {
namespace {

QString FailureText() {
  return QString::fromUtf8(platform::Reachability::Current().IsReachable() ? LessonDownloader::kWeakNetwork
                                                                           : LessonDownloader::kNoNetwork);
}

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// A failed transfer as its user is told it.
QString DownloadFailureText(const platform::HttpReply& reply) {
  // Three errors have a text of their own. Whatever else arrives here, such as an HTTP error
  // status without one of them, falls to the network texts.
  switch (reply.error) {
    case platform::HttpError::NoSpace: return Text(LessonDownloader::kNoRoom);
    case platform::HttpError::File: return Text(LessonDownloader::kCannotWrite);
    case platform::HttpError::TooLarge: return Text(LessonDownloader::kDamaged);
    default: return FailureText();
  }
}

QString InstallFailureText(const InstallOutcome& outcome) {
  switch (outcome.failure) {
    case InstallFailure::None: return {};
    case InstallFailure::Damaged: return Text(LessonDownloader::kDamaged);
    case InstallFailure::NoRoom: return Text(LessonDownloader::kNoRoom);
    case InstallFailure::CannotWrite: return Text(LessonDownloader::kCannotWrite);
    case InstallFailure::Busy: return Text(LessonDownloader::kInstallBusy);
    case InstallFailure::Other: break;
  }
  return Text(LessonDownloader::kInstallFailed);
}

// "a.b.math1" gives "math1"; a name without a dot comes back whole.
QString IdOf(const QString& pkgName) { return pkgName.section(QLatin1Char('.'), -1); }

bool AllowedTransport(const QUrl& url) {
  if (url.scheme() == QLatin1String("https")) return true;
  const QString host = url.host();
  return url.scheme() == QLatin1String("http") &&
         (host == QLatin1String("localhost") || host == QLatin1String("::1") || host.startsWith(QLatin1String("127.")));
}

}  // namespace

void DownloadOperation::Abort() {
  // A finished download keeps its reply, so a late cancel cannot turn a success into a failure.
  if (done_) return;
  request_.Abort();
  reply_.error = platform::HttpError::Network;
  // Ends the wait in Download without relying on the transfer's own handler to run after a cancel.
  done_ = true;
}

LessonDownloader& LessonDownloader::Instance() {
  static LessonDownloader instance;
  return instance;
}

void LessonDownloader::LessonListResponse(std::optional<net::LessonListResponse> response) {
  if (!response) return;
  response_ = std::move(response);
  if (lessons_.isEmpty()) lessons_.reserve(50);
  if (!response_->info) return;
  // Entries are merged into the index: an id listed again takes the newer entry, and ids from
  // earlier replies that this one lacks stay.
  for (const Lesson& lesson : response_->info->classList) {
    if (lesson.pkgName.isEmpty()) continue;
    const QString id = IdOf(lesson.pkgName);
    if (!IsValidPackageId(id)) {
      platform::Log::Warning(QStringLiteral("class list entry with unusable package name \"%1\" skipped").arg(lesson.pkgName));
      continue;
    }
    lessons_.insert(id, lesson);
  }
}

QString LessonDownloader::LessonJson(const QString& classId) const {
  const auto found = lessons_.constFind(classId);
  return found == lessons_.constEnd() ? QString() : QString::fromStdString(net::ToJson(*found).dump());
}

// Lesson entries are kept across replies, while the common version comes only from the last reply
// kept. An indexed lesson whose id is "common" wins over the common list.
std::optional<std::int32_t> LessonDownloader::AnnouncedVersion(const QString& id) const {
  if (auto found = lessons_.constFind(id); found != lessons_.constEnd()) return found->classVersion;
  if (id == QLatin1String("common") && response_ && response_->info && !response_->info->commonList.empty()) {
    return response_->info->commonList.front().classVersion;
  }
  return std::nullopt;
}

// The strings are taken by value because the routine outlives the call that started it; references
// could dangle after the first wait.
engine::Routine LessonDownloader::Download(QString url, QString fileName, DownloadCallback callback,
                                           OnDownload onDownload) {
  const QString path = engine::Application::temporaryCachePath() + QStringLiteral("/") + fileName;
  auto operation = std::make_shared<DownloadOperation>();
  // The name comes from a class-list entry; it may only name a file of the cache folder itself.
  const bool plainName = !fileName.isEmpty() && fileName != QLatin1String(".") && fileName != QLatin1String("..") &&
                         !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\')) &&
                         !fileName.contains(QChar(0));
  if (!plainName || !AllowedTransport(QUrl(url))) {
    platform::Log::Warning(
        QStringLiteral("package download refused: %1 as \"%2\"").arg(platform::Masker::Mask(url), fileName));
    if (onDownload) onDownload(operation);
    if (callback) callback(FailureText(), path);
    co_return;
  }
  QFile::remove(path);
  QDir().mkpath(QFileInfo(path).path());
  // No total time: a big package on a slow line may take long, but never without a byte for long.
  const LessonStore::Settings& settings = LessonStore::Instance().GetSettings();
  platform::GetOptions options;
  options.maxBytes = settings.DownloadCap();
  options.idleTimeout = settings.downloadIdleTimeout;
  // The operation owns the request, so handlers with a strong pointer to it could keep both alive
  // for good. With a weak one, a handler that comes after the operation is gone does nothing.
  std::weak_ptr<DownloadOperation> weak = operation;
  operation->request_ = platform::Http::Instance().GetFile(
      nullptr, QUrl(url), path,
      [weak](const platform::HttpReply& reply) {
        if (auto op = weak.lock()) {
          op->reply_ = reply;
          op->done_ = true;
        }
      },
      [weak](qint64 received, qint64 total) {
        if (auto op = weak.lock()) {
          op->received_ = received;
          op->total_ = total;
        }
      },
      options);
  // Handed out only now that request_ is set, so that the receiver may call Abort at once.
  if (onDownload) onDownload(operation);
  engine::Until finished([operation] { return operation->done_; });
  co_await finished;
  const platform::HttpReply& reply = operation->reply_;
  std::optional<QString> error;
  if (!reply.Ok() || reply.status >= 400) {
    error = DownloadFailureText(reply);
    platform::Log::Warning(QStringLiteral("package download %1 as \"%2\" failed: %3 (HTTP status %4)")
                               .arg(platform::Masker::Mask(url), fileName,
                                    reply.errorText.isEmpty() ? QStringLiteral("aborted") : reply.errorText)
                               .arg(reply.status));
  }
  // The receiver of onDownload may keep the operation for long; dropping the request here leaves
  // it just the progress and the result.
  operation->request_ = {};
  if (callback) callback(error, path);
}

engine::Routine LessonDownloader::UnZip(QString filePath, UnZipCallback callback, std::optional<Lesson> record) {
  if (!QFileInfo(filePath).isFile()) {
    if (callback) callback(QString::fromUtf8(kNoFile));
    co_return;
  }
  // Only the last suffix is cut: "math1.zip" gives "math1", "a.b.zip" gives "a.b".
  const QString id = QFileInfo(filePath).completeBaseName();
  struct Result {
    bool done = false;
    QString error;
  };
  // Shared with the store's callback, which may run after this routine was destroyed and must
  // still have somewhere to write.
  auto result = std::make_shared<Result>();
  // The store reports even when this routine is gone, so the failure is logged there.
  LessonStore::Instance().Install(filePath, id, Instance().AnnouncedVersion(id), true,
                                  [result, id](const InstallOutcome& outcome) {
                                    if (!outcome.error.isEmpty()) {
                                      platform::Log::Warning(QStringLiteral("package install %1 failed: %2")
                                                                 .arg(id, outcome.error));
                                    }
                                    // A success gives an empty text, which the last step of the
                                    // routine turns into no error. The text is set before the done
                                    // mark, because the routine reads it once that mark is seen.
                                    result->error = InstallFailureText(outcome);
                                    result->done = true;
                                  },
                                  std::move(record));
  engine::Until finished([result] { return result->done; });
  co_await finished;
  if (callback) callback(result->error.isEmpty() ? std::nullopt : std::optional<QString>(result->error));
}

void LessonDownloader::Delete(const QString& classId) {
  // The id becomes part of a path that is deleted with everything below it, so it is checked
  // before the path is built.
  if (!IsValidPackageId(classId)) {
    platform::Log::Warning(QStringLiteral("not deleting package folder of invalid id \"%1\"").arg(classId));
    return;
  }
  QDir dir(LessonStore::LessonsDir() + QStringLiteral("/") + classId);
  if (dir.exists()) dir.removeRecursively();
}

}  // namespace packages

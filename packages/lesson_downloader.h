#pragma once
// The store's download and unpack steps as the course maps chain them, and the lessons of every
// class list handed over, kept by class id for the lesson launch.
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "engine/core/routine.h"
#include "net/reply_records.h"
#include "platform/http.h"

namespace packages {

// A running download as the maps see it: its progress, and a way to cancel it.
class DownloadOperation {
 public:
  qint64 Received() const { return received_; }
  qint64 Total() const { return total_; }
  // 0 to 1; 0 while the size is not known.
  float Progress() const { return total_ > 0 ? static_cast<float>(received_) / static_cast<float>(total_) : 0.0f; }
  bool IsDone() const { return done_; }
  // Stops the transfer; the download then reports its failure text and leaves no file.
  void Abort();

 private:
  friend class LessonDownloader;
  platform::HttpRequest request_;
  platform::HttpReply reply_;
  qint64 received_ = 0;
  qint64 total_ = 0;
  bool done_ = false;
};

class LessonDownloader {
 public:
  using Lesson = net::LessonListResponse::Lesson;
  using DownloadCallback = std::function<void(std::optional<QString> error, QString path)>;
  using OnDownload = std::function<void(std::shared_ptr<DownloadOperation>)>;
  using UnZipCallback = std::function<void(std::optional<QString> error)>;

  static constexpr char kWeakNetwork[] = "网络信号太弱了~";
  static constexpr char kNoNetwork[] = "网络还没有连接哦~ 请在设置里打开网络";
  static constexpr char kNoFile[] = "文件不存在";
  // What a parent reads when a download or an install fails at the device or at the package; the
  // log keeps the technical reason.
  static constexpr char kNoRoom[] = "存储空间不足，请清理后再试";
  static constexpr char kCannotWrite[] = "文件无法保存，请稍后再试";
  static constexpr char kDamaged[] = "文件已损坏，请重新下载";
  static constexpr char kInstallBusy[] = "正在安装，请稍候";
  static constexpr char kInstallFailed[] = "安装失败，请稍后再试";

  static LessonDownloader& Instance();

  const std::optional<net::LessonListResponse>& LessonListResponse() const { return response_; }
  // Keeps the reply and indexes its class list by the last segment of each package name; entries
  // whose id is not a valid package id are skipped and logged. None keeps the index unchanged.
  void LessonListResponse(std::optional<net::LessonListResponse> response);
  const QHash<QString, Lesson>& Lessons() const { return lessons_; }
  // What the lesson launch asks for: the kept class ids, and one entry as JSON (empty when unknown).
  QStringList LessonIds() const { return lessons_.keys(); }
  QString LessonJson(const QString& classId) const;

  // Downloads url into the temporary cache folder as fileName; the callback gets the path in both
  // cases, and on a failure the text for the child's parent (a network text, or no room, cannot
  // write, a damaged package); the log gets the reason. The caller runs the routine on a component of its choice. Packages travel over https;
  // plain http is accepted only from this machine (the development server).
  static engine::Routine Download(QString url, QString fileName, DownloadCallback callback, OnDownload onDownload);
  // Installs the downloaded zip as the package named by its file name, through the store, and
  // deletes the zip afterwards. A failure reaches the callback as the text for the child's parent
  // and the log with its reason. The old install stays complete until the new one replaces it. With
  // `record` the store records the package once it is in place, whether or not the routine still runs.
  static engine::Routine UnZip(QString filePath, UnZipCallback callback, std::optional<Lesson> record = std::nullopt);
  // Deletes the package folder of classId; an id that is not a valid package id deletes nothing.
  static void Delete(const QString& classId);

  // The version the class lists announce for id: its lesson entry, or the first common entry.
  std::optional<std::int32_t> AnnouncedVersion(const QString& id) const;

 private:
  std::optional<net::LessonListResponse> response_;
  QHash<QString, Lesson> lessons_;
};

}  // namespace packages

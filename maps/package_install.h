#pragma once
// The download-and-install sequence of one package, written once for the lesson nodes of both maps
// and for the common package: fetch the zip with progress, then hand it to the store's install.
// The download runs as a routine of the caller's component and ends with it; the install runs on a
// component that outlives screens, so it completes while the node is hidden. Once this object is
// gone no event reaches its owner, however the download or the install ends.
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "packages/lesson_downloader.h"

namespace maps {

class PackageInstall {
 public:
  struct Events {
    // The transfer runs: the progress display starts at 0.
    std::function<void()> started;
    // Once a frame while the transfer runs, 0 to 1.
    std::function<void(float)> progress;
    // The download failed with the network's text; nothing is left on disk.
    std::function<void(const QString& error)> downloadFailed;
    // The download reported success but left no file.
    std::function<void()> fileMissing;
    // The zip went to the store's install.
    std::function<void()> installing;
    // The install ended: an empty text on success.
    std::function<void(const QString& error)> installed;
  };

  enum class Start { Started, Busy };

  PackageInstall() = default;
  ~PackageInstall();
  PackageInstall(const PackageInstall&) = delete;
  PackageInstall& operator=(const PackageInstall&) = delete;

  // Downloads url as package id and installs it; the store records `record` for id once the
  // package is in place, even when this object is gone by then. Refused (Busy) while this object
  // downloads or installs, and while the store installs the same id for anyone: a second download
  // would overwrite the zip the running install reads.
  Start Begin(engine::Component* host, engine::Component* installHost, const QString& url, const QString& id,
              Events events, std::optional<packages::LessonDownloader::Lesson> record = std::nullopt);
  // Stops a running download and removes its partial file; false when none runs. A running
  // install is never stopped.
  bool Cancel();
  bool IsDownloading() const { return state_->downloading; }
  bool IsInstalling() const { return state_->installing; }
  // Forgets a running install without stopping it (a node shown again no longer shows it); its
  // completion still arrives.
  void ForgetInstall() { state_->installing = false; }

 private:
  struct State {
    bool downloading = false;
    bool installing = false;
    QString zipPath;
    std::optional<packages::LessonDownloader::Lesson> record;
    QPointer<engine::Component> host;
    engine::RoutineHandle download;
    engine::RoutineHandle progressRoutine;
    std::shared_ptr<packages::DownloadOperation> operation;
    Events events;
  };
  static engine::Routine FollowProgress(std::weak_ptr<packages::DownloadOperation> operation,
                                        std::function<void(float)> report);
  static void Downloaded(const std::weak_ptr<State>& weak, QPointer<engine::Component> installHost,
                         const std::optional<QString>& error, const QString& path);

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace maps

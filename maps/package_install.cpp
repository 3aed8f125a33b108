/*
 * Downloads a lesson package to a temporary zip and then unzips it, reporting each step through
 * the caller's events. Begin starts the download on the host component; when it ends, Downloaded
 * checks the file and starts the unzip on the install host, which can be another component. The
 * callbacks share one state object and hold it weakly, so they do nothing once it is gone.
 */
#include "maps/package_install.h"

#include <QFile>
#include <QFileInfo>

#include "engine/core/application.h"
#include "packages/lesson_store.h"

namespace maps {

// Stops a download only; an unzip already started keeps running on its host, and its callback then
// finds no state.
PackageInstall::~PackageInstall() { Cancel(); }

PackageInstall::Start PackageInstall::Begin(engine::Component* host, engine::Component* installHost,
                                            const QString& url, const QString& id, Events events,
                                            std::optional<packages::LessonDownloader::Lesson> record) {
  if (host == nullptr || state_->downloading || state_->installing ||
      packages::LessonStore::Instance().IsInstalling(id)) {
    return Start::Busy;
  }
  state_->downloading = true;
  state_->host = host;
  state_->events = std::move(events);
  state_->record = std::move(record);
  const QString fileName = id + QStringLiteral(".zip");
  state_->zipPath = engine::Application::temporaryCachePath() + QLatin1Char('/') + fileName;
  std::weak_ptr<State> weak = state_;
  // A QPointer, because the install host may be destroyed while the download runs; Downloaded then
  // takes the fileMissing path.
  QPointer<engine::Component> installer = installHost != nullptr ? installHost : host;
  auto onDownload = [weak](std::shared_ptr<packages::DownloadOperation> operation) {
    auto state = weak.lock();
    if (!state || !state->host) return;
    state->operation = operation;
    if (state->events.started) state->events.started();
    state->progressRoutine = state->host->StartRoutine(FollowProgress(operation, [weak](float value) {
      if (auto s = weak.lock(); s && s->events.progress) s->events.progress(value);
    }));
  };
  auto onDone = [weak, installer](std::optional<QString> error, QString path) {
    Downloaded(weak, installer, error, path);
  };
  state_->download = host->StartRoutine(packages::LessonDownloader::Download(url, fileName, onDone, onDownload));
  return Start::Started;
}

engine::Routine PackageInstall::FollowProgress(std::weak_ptr<packages::DownloadOperation> operation,
                                               std::function<void(float)> report) {
  for (;;) {
    auto op = operation.lock();
    if (!op || op->IsDone()) co_return;
    report(op->Progress());
    // Let go before waiting: a strong reference held in the suspended routine would keep the
    // operation alive between frames.
    op.reset();
    co_await engine::EndOfFrame{};
  }
}

void PackageInstall::Downloaded(const std::weak_ptr<State>& weak, QPointer<engine::Component> installHost,
                                const std::optional<QString>& error, const QString& path) {
  auto state = weak.lock();
  if (!state) return;
  // Cleared before any event fires, so a handler already sees the download as over.
  state->downloading = false;
  state->operation.reset();
  if (state->host) state->host->StopRoutine(state->progressRoutine);
  if (error) {
    if (state->events.downloadFailed) state->events.downloadFailed(*error);
    return;
  }
  if (!QFileInfo(path).isFile() || !installHost) {
    if (state->events.fileMissing) state->events.fileMissing();
    return;
  }
  state->installing = true;
  if (state->events.installing) state->events.installing();
  installHost->StartRoutine(packages::LessonDownloader::UnZip(
      path,
      [weak](std::optional<QString> failure) {
        auto s = weak.lock();
        if (!s) return;
        // Cleared before the event, so the handler can call Begin again. No failure arrives as an
        // empty string, which means success.
        s->installing = false;
        if (s->events.installed) s->events.installed(failure.value_or(QString()));
      },
      state->record));
}

// Acts during the download only and returns false during an install or when idle.
bool PackageInstall::Cancel() {
  if (!state_->downloading) return false;
  state_->downloading = false;
  if (state_->operation) state_->operation->Abort();
  state_->operation.reset();
  if (state_->host) {
    state_->host->StopRoutine(state_->progressRoutine);
    state_->host->StopRoutine(state_->download);
  }
  // Comes after the routines are stopped; if no file was written yet, remove just returns false.
  QFile::remove(state_->zipPath);
  return true;
}

}  // namespace maps

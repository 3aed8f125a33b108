/*
 * Turns JSON into compressed text files and back, with one write at a time per path. Save starts a
 * pool task or, while one is running, parks the content in the path's state. The finished task
 * posts back to the main thread, which starts the parked write or drops the state. The state table
 * has no lock, so it is touched on the main thread only.
 */
#include "packages/cache_files.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QSaveFile>
#include <QThreadPool>

#include "packages/json_text.h"
#include "shell/gzip_utils.h"

namespace packages {
namespace {

using com::vantrel::pelmora::utils::GZipUtils;

struct PathState {
  bool writing = false;
  // One slot, not a queue: if B and C are saved while A is being written, C replaces B and B never
  // reaches the disk.
  std::optional<nlohmann::ordered_json> next;
};

QHash<QString, PathState>& States() {
  static QHash<QString, PathState> states;
  return states;
}

void Write(const QString& path, const nlohmann::ordered_json& content) {
  const QByteArray bytes = GZipUtils::GZipCompress(QString::fromStdString(content.dump())).toUtf8();
  QSaveFile file(path);
  // Without commit() QSaveFile discards its temporary file, so a failed write leaves the old file
  // as it was.
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) file.commit();
}

void StartWrite(const QString& path, nlohmann::ordered_json content) {
  States()[path].writing = true;
  QPointer<QObject> main(CacheFiles::MainThread());
  QThreadPool::globalInstance()->start([main, path, content = std::move(content)] {
    Write(path, content);
    QMetaObject::invokeMethod(
        main, [path] {
          PathState& state = States()[path];
          state.writing = false;
          if (state.next) {
            auto next = std::move(*state.next);
            state.next.reset();
            StartWrite(path, std::move(next));
          } else {
            // Idle() tests for an empty table, so a path with nothing left to write must be
            // removed.
            States().remove(path);
          }
        },
        Qt::QueuedConnection);
  });
}

}  // namespace

// Made on whichever thread asks first, and handed to the main thread at once.
QObject* CacheFiles::MainThread() {
  static QObject* object = [] {
    auto* o = new QObject;
    o->moveToThread(QCoreApplication::instance()->thread());
    return o;
  }();
  return object;
}

void CacheFiles::Save(const QString& path, nlohmann::ordered_json content) {
  PathState& state = States()[path];
  if (state.writing) {
    state.next = std::move(content);
    return;
  }
  StartWrite(path, std::move(content));
}

std::optional<nlohmann::ordered_json> CacheFiles::Load(const QString& path, QString* error) {
  QFile file(path);
  // A missing file leaves *error untouched, so pass it in empty to tell this case from a failure.
  if (!file.exists()) return std::nullopt;
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    return std::nullopt;
  }
  const QString text = GZipUtils::GZipDecompress(QString::fromUtf8(file.readAll()));
  if (text.isEmpty()) {
    *error = QStringLiteral("%1 is not a cache file").arg(path);
    return std::nullopt;
  }
  return ParseJson(text.toUtf8(), error);
}

bool CacheFiles::Idle() { return States().isEmpty(); }

}  // namespace packages

/*
 * Searches a short list of paths for the media library, loads the first that yields a function
 * table and hands that table out. The outcome is kept in statics, so a failed search is not
 * repeated: later calls get nullptr and the same reason.
 */
#include "engine/media/media_module.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAudio)

namespace engine {

namespace {

QStringList Candidates() {
  QStringList paths;
  if (!qEnvironmentVariableIsEmpty("PELMORA_MEDIA_MODULE")) paths << qEnvironmentVariable("PELMORA_MEDIA_MODULE");
  // The directory is known only once the application object exists; before that, this path is left
  // out.
  if (QCoreApplication::instance())
    paths << QCoreApplication::applicationDirPath() + QStringLiteral("/libpelmora_media.so");
  paths << QStringLiteral(PELMORA_MEDIA_MODULE_BUILT);
  return paths;
}

}  // namespace

const MediaModule* LoadMediaModule(QString* why) {
  static const MediaModule* module = nullptr;
  // Kept loaded, and held here, for the rest of the run: its players and their threads live as long.
  static QLibrary* library = nullptr;
  static QString failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    QStringList errors;
    for (const QString& path : Candidates()) {
      // A missing path adds nothing to `errors`, so an empty list after the loop means no
      // candidate existed, while a file that failed to load leaves its message.
      if (!QFileInfo::exists(path)) continue;
      auto* candidate = new QLibrary(path);
      using Entry = const MediaModule* (*)();
      auto entry = candidate->load() ? reinterpret_cast<Entry>(candidate->resolve("pelmora_media_module")) : nullptr;
      if (entry && (module = entry())) {
        library = candidate;
        break;
      }
      errors << candidate->errorString();
      delete candidate;
    }
    if (library) qCDebug(lcAudio).noquote() << "media module:" << library->fileName();
    if (!module) {
      failure = errors.isEmpty() ? QStringLiteral("libpelmora_media.so was not found") : errors.join(QStringLiteral("; "));
      qCWarning(lcAudio).noquote() << "no sound or video:" << failure;
    }
  }
  if (!module && why) *why = failure;
  return module;
}

}  // namespace engine

/*
 * Decides whether a lesson may write to a file name: the name is resolved inside the lesson
 * folder, then compared with the package's own files. The manifest is read again on each call.
 */
#include "host/lesson_path.h"

#include <QFile>
#include <QStringList>

#include "packages/package_manifest.h"

namespace com::vantrel::starter {

namespace {
// A manifest is a short list; anything longer is not one the installer wrote.
constexpr qint64 kMaxManifestBytes = 1 << 20;

QStringList PackageFiles(const QString& base) {
  // These three names go in before the manifest is opened, so they stay protected when it is
  // missing, too long or does not parse.
  QStringList names{QString::fromLatin1(packages::kManifestName), QString::fromLatin1(packages::kSignatureName),
                    QDir(base).dirName() + QStringLiteral(".dll")};
  QFile file(base + QLatin1Char('/') + QLatin1String(packages::kManifestName));
  if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxManifestBytes) {
    QString error;
    if (const auto manifest = packages::ParseManifest(file.readAll(), &error))
      for (const auto& f : manifest->files) names << QDir::cleanPath(QString::fromStdString(f.path));
  }
  return names;
}
}  // namespace

QString LessonWritePath(const QString& root, const QString& file, QString* why) {
  const QString target = LessonPath(root, file);
  if (target.isEmpty()) {
    if (why) *why = QStringLiteral("stays inside the lesson folder: ") + file;
    return {};
  }
  const QString base = QDir::cleanPath(QDir(root).absolutePath());
  // The extra 1 skips the slash: base "/l/abc" and target "/l/abc/img/a.png" leave "img/a.png".
  // Both sides are cleaned paths, so "x/../manifest.json" is still caught as "manifest.json".
  const QString relative = target.mid(base.size() + 1);
  for (const QString& name : PackageFiles(base)) {
    if (relative.compare(name, Qt::CaseInsensitive) == 0) {
      if (why) *why = QStringLiteral("does not overwrite a file of the lesson's package: ") + file;
      return {};
    }
  }
  return target;
}

}  // namespace com::vantrel::starter

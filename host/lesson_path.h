#pragma once
// Lesson code names files relative to its own folder and never leaves it.
#include <QDir>
#include <QString>

namespace com::vantrel::starter {

// The full path of `file` inside `root`; empty when the name is absolute, empty or climbs out.
inline QString LessonPath(const QString& root, const QString& file) {
  const QString base = QDir::cleanPath(QDir(root).absolutePath());
  const QString target = QDir::cleanPath(base + QLatin1Char('/') + file);
  if (file.isEmpty() || QDir::isAbsolutePath(file) || !target.startsWith(base + QLatin1Char('/'))) return {};
  return target;
}

// As LessonPath, for a file the lesson writes into its package folder `root`. Also empty for the
// package's own files: its module, manifest.json, manifest.sig and every file the manifest lists,
// which the next launch checks against the signature (one overwritten file and the installed
// lesson no longer starts). Names differing only in case count as the same file, for the file
// systems where they are. `why` gets the reason when the name is refused.
QString LessonWritePath(const QString& root, const QString& file, QString* why);

}  // namespace com::vantrel::starter

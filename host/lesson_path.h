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

}  // namespace com::vantrel::starter

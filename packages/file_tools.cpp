/*
 * Unpacks, packs and copies folder trees, and turns the error strings of the zip functions into
 * exceptions. An empty string from them means success, so one error variable is tested after each
 * step.
 */
#include "packages/file_tools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <stdexcept>

#include "packages/zip_archive.h"

namespace packages {
namespace {

[[noreturn]] void Raise(const QString& error) { throw std::runtime_error(error.toStdString()); }

void CopyInto(const QString& srcDir, const QString& dstDir) {
  const QDir src(srcDir);
  if (!QDir().mkpath(dstDir)) Raise(QStringLiteral("cannot create folder %1").arg(dstDir));
  for (const QString& name : src.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
    CopyInto(src.filePath(name), QDir(dstDir).filePath(name));
  }
  for (const QString& name : src.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
    const QString target = QDir(dstDir).filePath(name);
    if (!QFile::copy(src.filePath(name), target)) Raise(QStringLiteral("cannot copy %1 to %2").arg(src.filePath(name), target));
  }
}

}  // namespace

void FileTools::UnzipFile(const QString& zipFile, const QString& dstDir, const QString&) {
  QString error;
  auto reader = ZipReader::OpenFile(zipFile, &error);
  if (!reader) Raise(error);
  error = ExtractZip(*reader, dstDir, {});
  if (!error.isEmpty()) Raise(error);
}

void FileTools::ZipFile(const QString& srcDir, const QString& zipFile, const QString&) {
  // The old archive goes before anything else is checked, so a later failure does not bring it
  // back.
  QFile::remove(zipFile);
  const QDir root(QDir(srcDir).absolutePath());
  if (!root.exists()) Raise(QStringLiteral("no folder %1").arg(srcDir));
  QString error;
  auto writer = ZipWriter::Create(zipFile, 6, &error);
  if (!writer) Raise(error);
  QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info = it.nextFileInfo();
    // Names are relative to the root: with root /a/b, the file /a/b/c/d.txt becomes "c/d.txt" and
    // its folder "c/". The folder entries keep empty folders in the archive.
    const std::string name = root.relativeFilePath(info.filePath()).toStdString();
    // Tested before isDir(), which follows a link and would answer for its target.
    if (info.isSymLink()) Raise(QStringLiteral("%1 is a link").arg(info.filePath()));
    error = info.isDir() ? writer->AddDir(name + "/") : writer->AddFile(name, info.filePath());
    if (!error.isEmpty()) Raise(error);
  }
  error = writer->Close();
  if (!error.isEmpty()) Raise(error);
}

void FileTools::CopyDir(const QString& srcDir, const QString& dstDir) {
  // Tested before the deletion, so a wrong srcDir leaves dstDir as it was.
  if (!QDir(srcDir).exists()) Raise(QStringLiteral("no folder %1").arg(srcDir));
  // The old copy must go because QFile::copy refuses an existing target. Files no longer in srcDir
  // vanish from dstDir this way too. A failure after this point leaves dstDir incomplete.
  if (QDir(dstDir).exists() && !QDir(dstDir).removeRecursively()) Raise(QStringLiteral("cannot delete %1").arg(dstDir));
  CopyInto(srcDir, dstDir);
}

}  // namespace packages

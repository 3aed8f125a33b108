/*
 * Unpacks zip archives into a folder and packs files and folders into a new one, reporting
 * progress through optional callbacks. The unpacking overloads check their arguments, open a
 * reader and hand it to `Unzip`, which turns the callback into extraction options. `Zip` opens one
 * writer and lets a `Packer` walk each item, adding entries until `Close` writes the archive. A
 * result is passed to `OnFinished` once on each return path, failed argument checks included.
 */
#include "packages/zip_helper.h"

#include <QDir>
#include <QFileInfo>

#include "platform/log.h"

namespace Tool {
namespace {

using packages::ZipEntry;
using packages::ZipReader;
using packages::ZipWriter;

bool Finish(ZipHelper::UnzipCallback* cb, bool result) {
  if (cb) cb->OnFinished(result);
  return result;
}

bool Unzip(std::unique_ptr<ZipReader> reader, const QString& error, const QString& out, const QString& password,
           ZipHelper::UnzipCallback* cb) {
  if (!reader) {
    platform::Log::Error(QStringLiteral("[UnzipFile]: ") + error);
    return Finish(cb, false);
  }
  // Must come before the extraction, since the reader uses a password only from the moment it is
  // set.
  if (!password.isEmpty()) reader->SetPassword(password.toStdString());
  packages::ExtractOptions options;
  options.onUnsafe = packages::UnsafeEntry::Skip;
  // A file entry "a/b.txt" is written only if "a" exists already or an earlier folder entry made
  // it.
  options.createParents = false;
  options.duplicates = packages::DuplicateEntry::LaterReplaces;
  options.limits = ZipHelper::Limits;
  if (cb) {
    options.accept = [cb](const ZipEntry& entry) { return cb->OnPreUnzip(entry); };
    // The empty text means success, so `OnPostUnzip` cannot stop the unpacking. `workers` stays at
    // 1, so several workers never call the callback at once.
    options.onWritten = [cb](const ZipEntry& entry, const std::string&) {
      cb->OnPostUnzip(entry);
      return QString();
    };
  }
  const QString failure = packages::ExtractZip(*reader, out, options);
  if (!failure.isEmpty()) {
    platform::Log::Error(QStringLiteral("[UnzipFile]: ") + failure);
    return Finish(cb, false);
  }
  return Finish(cb, true);
}

// Describes an entry for the packing callbacks; a folder's `path` keeps its trailing "/" here.
ZipEntry Named(const std::string& name, bool isDir, std::int64_t size) {
  ZipEntry entry;
  entry.rawName = name;
  entry.path = name;
  entry.isDir = isDir;
  entry.size = size;
  return entry;
}

class Packer {
 public:
  Packer(ZipWriter& writer, ZipHelper::ZipCallback* cb) : writer_(writer), cb_(cb) {}

  bool File(const QFileInfo& info, const std::string& parent) {
    const ZipEntry entry = Named(parent + info.fileName().toStdString(), false, info.size());
    // A file the callback declines counts as success and gets no `OnPostZip`.
    if (cb_ && !cb_->OnPreZip(entry)) return true;
    if (const QString error = writer_.AddFile(entry.rawName, info.filePath()); !error.isEmpty()) {
      platform::Log::Error(QStringLiteral("[ZipUtility.ZipFile]: ") + error);
      return false;
    }
    if (cb_) cb_->OnPostZip(entry);
    return true;
  }

  // A failing file leaves the rest of the folder to be packed, but the packing has failed.
  bool Folder(const QString& path, const std::string& parent) {
    // The trailing "/" makes this name the prefix for everything inside: folder "docs" gives
    // "docs/", its file "x.txt" becomes "docs/x.txt" and its subfolder "img" becomes "docs/img/".
    const ZipEntry entry = Named(parent + QFileInfo(path).fileName().toStdString() + "/", true, 0);
    // Declining a folder leaves out its whole content, as the walk below is never reached.
    if (cb_ && !cb_->OnPreZip(entry)) return true;
    if (const QString error = writer_.AddDir(entry.rawName); !error.isEmpty()) {
      platform::Log::Error(QStringLiteral("[ZipDirectory]: ") + error);
      return false;
    }
    const QDir dir(path);
    bool ok = true;
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
      // `File` stands first so that it still runs once `ok` is false; swapped, the first failure
      // would skip the remaining files.
      ok = File(file, entry.rawName) && ok;
    }
    // Leaving out links keeps the recursion from looping through a link to a parent folder.
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
      // Unlike a failing file, a failing subfolder ends the walk at once, without `OnPostZip` for
      // this folder.
      if (!Folder(sub.filePath(), entry.rawName)) return false;
    }
    if (cb_) cb_->OnPostZip(entry);
    return ok;
  }

 private:
  ZipWriter& writer_;
  ZipHelper::ZipCallback* cb_;
};

}  // namespace

bool ZipHelper::UnzipFile(const QString& pZipFilePath, const QString& pOutPath, const QString& pPassword,
                          UnzipCallback* pCB) {
  if (pZipFilePath.isEmpty() || pOutPath.isEmpty()) return Finish(pCB, false);
  QString error;
  auto reader = ZipReader::OpenFile(pZipFilePath, &error, packages::ZipNames::RepeatsAllowed);
  return Unzip(std::move(reader), error, pOutPath, pPassword, pCB);
}

bool ZipHelper::UnzipFile(const QByteArray& pFileBytes, const QString& pOutPath, const QString& pPassword,
                          UnzipCallback* pCB) {
  // Only a null array is refused here; an empty but non-null one goes on to `OpenBytes`.
  if (pFileBytes.isNull() || pOutPath.isEmpty()) return Finish(pCB, false);
  QString error;
  auto reader = ZipReader::OpenBytes(pFileBytes, &error, packages::ZipNames::RepeatsAllowed);
  return Unzip(std::move(reader), error, pOutPath, pPassword, pCB);
}

bool ZipHelper::UnzipFile(QIODevice* pInputStream, const QString& pOutPath, const QString& pPassword,
                          UnzipCallback* pCB) {
  if (!pInputStream || pOutPath.isEmpty()) return Finish(pCB, false);
  // Reads from the stream's current position and holds the whole archive in memory; the overload
  // called reports to `OnFinished`.
  return UnzipFile(pInputStream->readAll(), pOutPath, pPassword, pCB);
}

bool ZipHelper::Zip(const QStringList& pFileOrDirArray, const QString& pZipFilePath, const QString& pPassword,
                    ZipCallback* pCB, int pZipLevel) {
  auto finish = [pCB](bool result) {
    if (pCB) pCB->OnFinished(result);
    return result;
  };
  if (pZipFilePath.isEmpty()) return finish(false);
  QString error;
  auto writer = ZipWriter::Create(pZipFilePath, pZipLevel, &error);
  if (!writer) {
    platform::Log::Error(QStringLiteral("[ZipUtility.ZipFile]: ") + error);
    return finish(false);
  }
  // Has to precede the first added file, because the password covers only files added after it.
  writer->SetPassword(pPassword.toStdString());
  Packer packer(*writer, pCB);
  bool ok = true;
  for (const QString& item : pFileOrDirArray) {
    const QFileInfo info(item);
    if (info.isDir() && !info.isSymLink()) {
      ok = packer.Folder(info.absoluteFilePath(), {});
    } else if (info.isFile() && !info.isSymLink()) {
      ok = packer.File(info, {});
    } else {
      platform::Log::Error(QStringLiteral("[ZipUtility.ZipFile]: no file or folder %1").arg(item));
      ok = false;
    }
    if (!ok) break;
  }
  // Returning without `Close` drops the writer, so no partial archive appears and a file already
  // at the target path stays.
  if (!ok) return finish(false);
  if (const QString closeError = writer->Close(); !closeError.isEmpty()) {
    platform::Log::Error(QStringLiteral("[ZipUtility.ZipFile]: ") + closeError);
    return finish(false);
  }
  return finish(true);
}

}  // namespace Tool

#include "packages/file_tool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "platform/log.h"

namespace Tool {
namespace {

[[noreturn]] void Raise(const QString& text) { throw std::runtime_error(text.toStdString()); }

constexpr auto kFiles = QDir::Files | QDir::Hidden | QDir::System;
constexpr auto kDirs = QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot;

// A folder that does not exist lists no entries, so emptying it is no failure.
void Empty(const QString& path, bool safe) {
  const QDir dir(path);
  for (const QString& name : dir.entryList(kDirs)) {
    const QString sub = dir.filePath(name);
    // A link to a folder is listed among the folders. Only the link is removed, because the files
    // it leads to lie outside this tree.
    if (QFileInfo(sub).isSymLink()) {
      if (!QFile::remove(sub) && !safe) Raise(QStringLiteral("cannot delete %1").arg(sub));
      continue;
    }
    if (safe) Empty(sub, true);
    if (!QDir(sub).removeRecursively() && !safe) Raise(QStringLiteral("cannot delete %1").arg(sub));
  }
  for (const QString& name : dir.entryList(kFiles)) {
    if (!QFile::remove(dir.filePath(name)) && !safe) Raise(QStringLiteral("cannot delete %1").arg(dir.filePath(name)));
  }
}

void Copy(const QString& source, const QString& destination, bool safe) {
  if (!QDir().mkpath(destination) && !safe) Raise(QStringLiteral("cannot create %1").arg(destination));
  const QDir src(source);
  for (const QString& name : src.entryList(kFiles)) {
    const QString target = QDir(destination).filePath(name);
    if (!QFile::copy(src.filePath(name), target) && !safe) Raise(QStringLiteral("cannot copy %1 to %2").arg(src.filePath(name), target));
  }
  // Links to folders are left out, so a link to a parent folder cannot make the copy recurse
  // without end.
  for (const QString& name : src.entryList(kDirs | QDir::NoSymLinks)) {
    Copy(src.filePath(name), QDir(destination).filePath(name), safe);
  }
}

// Names are sorted, so the order of visits does not depend on the file system. Links to folders
// are not followed.
void Walk(const QString& path, const std::function<void(const QString&)>& visit) {
  const QDir dir(path);
  for (const QString& name : dir.entryList(kFiles, QDir::Name)) visit(dir.filePath(name));
  for (const QString& name : dir.entryList(kDirs | QDir::NoSymLinks, QDir::Name)) Walk(dir.filePath(name), visit);
}

}  // namespace

void FileTool::CreatFilePath(const QString& filepath) { QDir().mkpath(QFileInfo(filepath).path()); }

void FileTool::CreatPath(const QString& path) { QDir().mkpath(path); }

void FileTool::DeleteDirectory(const QString& path) { Empty(path, false); }

void FileTool::DeleteDirectoryAll(const QString& path) {
  // Tested first because exists() follows a link: here the link goes and its target stays. A path
  // that does not exist is no failure.
  if (QFileInfo(path).isSymLink()) {
    QFile::remove(path);
  } else if (QDir(path).exists() && !QDir(path).removeRecursively()) {
    Raise(QStringLiteral("cannot delete %1").arg(path));
  }
}

void FileTool::CopyDirectory(const QString& sourcePath, const QString& destinationPath) {
  Copy(sourcePath, destinationPath, false);
}

void FileTool::SafeDeleteDirectory(const QString& path) { Empty(path, true); }

void FileTool::SafeCopyDirectory(const QString& sourcePath, const QString& destinationPath) {
  Copy(sourcePath, destinationPath, true);
}

QString FileTool::RemoveExpandName(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // A dot counts only after the last slash: "v1.2/readme" has no extension and comes back whole,
  // while "a/x.tar.gz" gives "a/x.tar".
  return dot < 0 || dot < name.lastIndexOf(QLatin1Char('/')) ? name : name.left(dot);
}

QString FileTool::GetExpandName(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // The result keeps its dot: "a/x.tar.gz" gives ".gz".
  return dot < 0 || dot < name.lastIndexOf(QLatin1Char('/')) ? QString() : name.mid(dot);
}

QString FileTool::GetFileNameByPath(const QString& path) { return QFileInfo(path).fileName(); }

// Without a slash lastIndexOf gives -1, and -1 + 1 takes the whole string. A path ending in a
// slash gives an empty name.
QString FileTool::GetFileNameBySring(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

QString FileTool::GetUpperPath(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : path.left(slash);
}

void FileTool::ChangeFileName(const QString& path, const QString& newName) {
  // newName is a full target path and is not joined to the old folder. A path that is not an
  // existing file is passed over silently, while an existing target makes the rename fail and
  // raises.
  if (!QFileInfo(path).isFile()) return;
  if (!QFile::rename(path, newName)) Raise(QStringLiteral("cannot move %1 to %2").arg(path, newName));
}

bool FileTool::IsUtf8(const QByteArray& data) {
  // Continuation bytes still due for the current character.
  int remaining = 0;
  for (const char c : data) {
    const auto b = static_cast<unsigned char>(c);
    if (remaining == 0) {
      if (b < 0x80) continue;
      int count = 0;
      // Counts the leading one bits, which give the character's length: 0xE4 is 11100100, so count
      // is 3 and two continuation bytes must follow. A count of 1 is a continuation byte where a
      // first byte is due.
      for (unsigned char m = 0x80; m && (b & m); m >>= 1) ++count;
      if (count == 1 || count > 6) return false;
      remaining = count - 1;
    } else {
      if ((b & 0xC0) != 0x80) return false;
      --remaining;
    }
  }
  if (remaining > 0) Raise(QString::fromUtf8("非预期的byte格式"));
  return true;
}

QStringConverter::Encoding FileTool::GetEncodingType(QIODevice& fs) {
  const QByteArray data = fs.readAll();
  // Validity first: a marked file that ends inside a character is a failure, not UTF-8.
  if (IsUtf8(data) || data.startsWith("\xEF\xBB\xBF")) return QStringConverter::Utf8;
  if (data.startsWith(QByteArray("\xFE\xFF\x00", 3))) return QStringConverter::Utf16BE;
  if (data.startsWith("\xFF\xFE\x41")) return QStringConverter::Utf16LE;
  return QStringConverter::Utf8;
}

QStringConverter::Encoding FileTool::GetEncodingType(const QString& FILE_NAME) {
  QFile file(FILE_NAME);
  if (!file.open(QIODevice::ReadOnly)) Raise(QStringLiteral("cannot read %1: %2").arg(FILE_NAME, file.errorString()));
  return GetEncodingType(file);
}

void FileTool::ConvertFileEncoding(const QString& sourceFile, const QString& destFile,
                                   QStringConverter::Encoding targetEncoding) {
  const QStringConverter::Encoding from = GetEncodingType(sourceFile);
  QFile in(sourceFile);
  if (!in.open(QIODevice::ReadOnly)) Raise(QStringLiteral("cannot read %1: %2").arg(sourceFile, in.errorString()));
  // The flag keeps a byte order mark as the first character of the text, so it is encoded again in
  // the target encoding. A file without one gets none.
  QStringDecoder decode(from, QStringConverter::Flag::ConvertInitialBom);
  const QString text = decode(in.readAll());
  // Closed before writing because out may be the same file. By now the whole text is in memory.
  in.close();
  QStringEncoder encode(targetEncoding);
  const QByteArray bytes = encode(text);
  QFile out(destFile.isEmpty() ? sourceFile : destFile);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
    Raise(QStringLiteral("cannot write %1: %2").arg(out.fileName(), out.errorString()));
  }
}

void FileTool::RecursionFileExecute(const QString& path, const std::optional<QString>& expandName,
                                    const FileExecuteHandle& handle) {
  Walk(path, [&](const QString& file) {
    // expandName comes without its dot, "txt" and not ".txt", and the case of letters must match.
    if (expandName && !file.endsWith(QLatin1Char('.') + *expandName)) return;
    try {
      handle(file);
    } catch (const std::exception& e) {
      platform::Log::Error(QStringLiteral("RecursionFileExecute Error :") + file + QStringLiteral(" Exception:") +
                           QString::fromUtf8(e.what()));
    }
  });
}

QStringList FileTool::GetAllFileNamesByPath(const QString& path, const std::optional<QStringList>& expandNames) {
  QStringList files;
  Walk(path, [&](const QString& file) {
    if (!expandNames) {
      files << file;
    } else if (expandNames->isEmpty()) {
      // The whole path is tested, so a file under a folder "v1.2" is left out even when its own
      // name has no dot.
      if (!file.contains(QLatin1Char('.'))) files << file;
    } else {
      for (const QString& ext : *expandNames) {
        if (file.endsWith(QLatin1Char('.') + ext)) {
          files << file;
          // A file that fits two endings is listed once, such as "x.tar.gz" with "gz" and
          // "tar.gz".
          break;
        }
      }
    }
  });
  return files;
}

}  // namespace Tool

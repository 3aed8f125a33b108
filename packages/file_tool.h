#pragma once
// Folder and file helpers for the edu runtime's code. Paths are used as given. Operations that
// fail raise std::runtime_error unless they say otherwise.
#include <QIODevice>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <functional>
#include <optional>

namespace Tool {

using FileExecuteHandle = std::function<void(const QString& fullPath)>;

class FileTool {
 public:
  static void CreatFilePath(const QString& filepath);
  static void CreatPath(const QString& path);
  // Empties the folder; the folder itself stays.
  static void DeleteDirectory(const QString& path);
  static void DeleteDirectoryAll(const QString& path);
  // An existing target file is a failure.
  static void CopyDirectory(const QString& sourcePath, const QString& destinationPath);
  // As DeleteDirectory and CopyDirectory, but a single delete or copy that fails is passed over.
  static void SafeDeleteDirectory(const QString& path);
  static void SafeCopyDirectory(const QString& sourcePath, const QString& destinationPath);

  static QString RemoveExpandName(const QString& name);
  static QString GetExpandName(const QString& name);
  static QString GetFileNameByPath(const QString& path);
  static QString GetFileNameBySring(const QString& path);
  static QString GetUpperPath(const QString& path);
  static void ChangeFileName(const QString& path, const QString& newName);

  // Writes to sourceFile itself when destFile is empty.
  static void ConvertFileEncoding(const QString& sourceFile, const QString& destFile,
                                  QStringConverter::Encoding targetEncoding);
  static QStringConverter::Encoding GetEncodingType(const QString& FILE_NAME);
  static QStringConverter::Encoding GetEncodingType(QIODevice& fs);
  // Throws "非预期的byte格式" when the data ends inside a character.
  static bool IsUtf8(const QByteArray& data);

  // Files of a folder before its sub-folders; a failing handle is logged and the walk goes on.
  static void RecursionFileExecute(const QString& path, const std::optional<QString>& expandName,
                                   const FileExecuteHandle& handle);
  // None takes every file; an empty list only files without "." in their path.
  static QStringList GetAllFileNamesByPath(const QString& path, const std::optional<QStringList>& expandNames);
};

}  // namespace Tool

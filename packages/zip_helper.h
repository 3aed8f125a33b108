#pragma once
// Zip unpacking and packing for the edu runtime's code. Unsafe entries are skipped rather than
// failing the unpacking, and nothing outside the target folder is ever written.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include "packages/zip_archive.h"

namespace Tool {

class ZipHelper {
 public:
  class UnzipCallback {
   public:
    virtual ~UnzipCallback() = default;
    // False skips the entry.
    virtual bool OnPreUnzip(const packages::ZipEntry&) { return true; }
    virtual void OnPostUnzip(const packages::ZipEntry&) {}
    virtual void OnFinished(bool) {}
  };
  class ZipCallback {
   public:
    virtual ~ZipCallback() = default;
    // False skips the entry, and for a folder its whole content.
    virtual bool OnPreZip(const packages::ZipEntry&) { return true; }
    virtual void OnPostZip(const packages::ZipEntry&) {}
    virtual void OnFinished(bool) {}
  };

  // A file entry needs its folder: one made by an earlier folder entry or present before. A folder
  // entry makes its parents; of two entries with one name the later one is written.
  static bool UnzipFile(const QString& pZipFilePath, const QString& pOutPath, const QString& pPassword = {},
                        UnzipCallback* pCB = nullptr);
  static bool UnzipFile(const QByteArray& pFileBytes, const QString& pOutPath, const QString& pPassword = {},
                        UnzipCallback* pCB = nullptr);
  // Reads the stream from its position to its end.
  static bool UnzipFile(QIODevice* pInputStream, const QString& pOutPath, const QString& pPassword = {},
                        UnzipCallback* pCB = nullptr);
  static bool Zip(const QStringList& pFileOrDirArray, const QString& pZipFilePath, const QString& pPassword = {},
                  ZipCallback* pCB = nullptr, int pZipLevel = 6);

  // The caps on what one archive may unpack to; a setting.
  static inline packages::ZipLimits Limits;
};

}  // namespace Tool

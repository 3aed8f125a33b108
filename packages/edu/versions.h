#pragma once
// The registry of installed content groups and the group files in the update folder: the check
// that a group is complete (its index file and every bundle it lists), registration of its
// manifest and index with the asset manager, and the clearing of groups and files.
//
// Group names and file names come from core code and index files: each must be one plain file
// name (Utility::IsPlainName), or nothing is read, written or deleted for it.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

#include "packages/edu/records.h"

namespace Plugins::Tamsor {

class Versions {
 public:
  static inline const QStringList commonstrlist = {QStringLiteral("Common"), QStringLiteral("Login"),
                                                   QStringLiteral("Hall"), QStringLiteral("Data")};
  static inline std::map<QString, BundleContainer> containerDic;

  static void ResetClear() { containerDic.clear(); }
  static bool IsBundleFileExsit(const QString& bundleName);
  static bool IsBundleNeedUpdate(const QString&) { return false; }
  static bool IsBundleZipNeedUpdate(const QString&) { return false; }
  static bool CheckFilesExsit(const QString& zipName);
  static bool CheckCommonFilesExsit();
  static std::optional<BundleContainer> GetBundleInfoByZipName(const QString& zipName);
  static bool AddBundleContainer(const QString& zipName, const BundleContainer& con);
  static void ClearFiles(const QStringList& filenames);
  static void ClearBundlesByZipName(const QString& zipName);
  static void ClearCommonFiles();
  // The written file's path; empty when the name is refused or the disk fails.
  static QString SaveBundleFile(const QString& bundleName, const QByteArray& data);

  // The index file of a group: lower-cased name + "_index.txt".
  static QString IndexFileName(const QString& zipName) { return zipName.toLower() + QStringLiteral("_index.txt"); }
};

}  // namespace Plugins::Tamsor

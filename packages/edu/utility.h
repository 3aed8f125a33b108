#pragma once
// Folders and paths of the edu runtime's content: the update folder in the persistent data folder
// (the core, "coreversion", the content groups), the shipped first content, the download scratch
// folders.
//
// Names that arrive from outside (an index file, the core's code, "coreversion") become file names
// in the update folder only through IsPlainName: one file name, never a path.
#include <QString>

#include <functional>

namespace Plugins::Tamsor {

class Utility {
 public:
  static constexpr const char* AssetBundles = "AssetBundles";
  static constexpr const char* AssetsManifestAsset = "Assets/Manifest.asset";
  // The course-configuration folder on the content storage; a setting.
  static inline QString DefaultDownLoadURL;
  static inline bool assetBundleMode = true;
  // Consulted by GetPlatform when set.
  static inline std::function<QString()> getPlatformDelegate;

  static const QString& dataPath() { return dataPath_; }
  static void setDataPath(const QString& v) { dataPath_ = v; }
  static const QString& downloadURL() { return downloadURL_; }
  static void setDownloadURL(const QString& v) { downloadURL_ = v; }
  static const QString& zipdownloadURL() { return zipdownloadURL_; }
  static void setZipdownloadURL(const QString& v) { zipdownloadURL_ = v; }

  // The persistent data folder + "AssetBundles/" + platform name + "/".
  static QString updatePath();
  // The shipped data folder.
  static QString assetdataPath();
  static QString GetRelativePath4Update(const QString& path);
  static QString GetStreamingAssetsDownLoadURL(const QString& filename);
  static QString GetZipDownLoadURL(const QString& filename);
  static QString GetFirstZipPath();
  static QString GetWebDownLoadPath();
  static QString GetTemporaryCachePath(const QString& fileName);
  static QString GetAssetBundleNameByPath(const QString& path);
  static QString GetDownloadURL(const QString& zipName, const QString& filename);
  // The engine's platform name: "Linux" on the desktop, "Android", ...
  static QString GetPlatformForAssetBundles();
  static QString GetPlatform();

  // One file name: not empty, not "." or "..", no "/", "\" or NUL.
  static bool IsPlainName(const QString& name);
  // A relative path of plain names ("a/b"), "\" counting as a separator; nothing absolute, no "..".
  static bool IsRelativeInside(const QString& path);
  // Whether `path` names the update folder or lies inside it (after resolving "." and "..").
  static bool InsideUpdateFolder(const QString& path);

 private:
  static inline QString dataPath_;
  static inline QString downloadURL_;
  static inline QString zipdownloadURL_;
};

}  // namespace Plugins::Tamsor

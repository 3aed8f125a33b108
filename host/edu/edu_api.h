#pragma once
// What the edu core reaches beyond the bindings it shares with lessons: the asset manager
// (Plugins.Tamsor.Assets, Versions, Download, Utility), the archive, file and hash tools
// (Tool.ZipHelper, Tool.FileTool, Tool.MD5Tool), the hooks of Launch, Tool.ZephyxHelp, the way
// back to "Home" and the hand-off to the app's grown-ups' pages (SceneManager.LoadScene, with the
// preferences "Settings" and "Shopping"). Every call runs under the domain's Guard; texts,
// lists and byte arrays from script are bounded before any work; the file tools work only inside
// the update folder and the temporary cache.
//
// Script callbacks (a download's `completed`, an asset's completion, a hook) are kept through the
// domain, so they are let go of before its engine goes.
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

#include "host/script_callback.h"
#include "host/tool_api.h"
#include "packages/edu/asset.h"
#include "packages/edu/download.h"
#include "platform/script.h"

namespace com::vantrel::starter::edu {

// Bounds on what script hands in.
inline constexpr qsizetype kMaxText = 4096;
inline constexpr qsizetype kMaxList = 100000;
inline constexpr qsizetype kMaxBytes = qsizetype(256) << 20;

// A counted asset as core code holds it; it can be waited for in a routine (`yield asset`).
class AssetHandle : public Hotfix::WaitObject {
  Q_OBJECT
  Q_PROPERTY(QString name READ name)
  Q_PROPERTY(bool isDone READ isDone)
  Q_PROPERTY(double progress READ progress)
  Q_PROPERTY(QString error READ error)
  Q_PROPERTY(QString text READ text)
  Q_PROPERTY(int refCount READ refCount)
  Q_PROPERTY(int loadState READ loadState)
  Q_PROPERTY(QString kind READ kind)
  Q_PROPERTY(bool hasAsset READ hasAsset)
 public:
  // The one handle object of `asset` in the current domain.
  static QJSValue Of(platform::Script& script, const std::shared_ptr<Plugins::Tamsor::Asset>& asset);
  const std::shared_ptr<Plugins::Tamsor::Asset>& asset() const { return asset_; }

  QString name() const { return asset_->name; }
  bool isDone() { return asset_->isDone(); }
  double progress() { return asset_->progress(); }
  QString error() const { return asset_->error(); }
  QString text() const;
  int refCount() const { return asset_->refCount; }
  int loadState() const { return int(asset_->loadState); }
  QString kind() const { return QString::fromLatin1(asset_->kind()); }
  bool hasAsset() const { return asset_->asset != nullptr; }

  Q_INVOKABLE void Require(QObject* object);
  Q_INVOKABLE void Dequire(QObject* object);
  // Runs `fn(asset)` once, when the asset is first seen done by the manager's update.
  Q_INVOKABLE void OnCompleted(const QJSValue& fn);
  // Shows a loaded picture on an Image or RawImage of the core's own; the image keeps it.
  Q_INVOKABLE void ShowOn(QObject* graphic);
  // Gives a loaded sound to an AudioSource of the core's own and plays it.
  Q_INVOKABLE void PlayOn(QObject* source);

 private:
  explicit AssetHandle(std::shared_ptr<Plugins::Tamsor::Asset> asset);
  std::shared_ptr<Plugins::Tamsor::Asset> asset_;
};

class AssetsApi : public QObject {
  Q_OBJECT
 public:
  explicit AssetsApi(platform::Script& script) : script_(script) {}
  Q_INVOKABLE void Initialize(const QJSValue& onSuccess = {}, const QJSValue& onError = {});
  Q_INVOKABLE void ManifestLoad(const QJSValue& onSuccess = {}, const QJSValue& onError = {});
  Q_INVOKABLE bool LoadManifest(const QString& zipName, const QJSValue& con);
  Q_INVOKABLE QJSValue Load(const QString& path, const QString& type = {});
  Q_INVOKABLE QJSValue LoadAsync(const QString& path, const QString& type = {});
  Q_INVOKABLE void Unload(QObject* asset);
  Q_INVOKABLE QJSValue LoadScene(const QString& path, bool async = false, bool addictive = true);
  Q_INVOKABLE void UnloadScene(const QString& path);
  Q_INVOKABLE QJSValue GetAllDependencies(const QString& path);
  Q_INVOKABLE double ProfileTest(int a, double b);

 private:
  platform::Script& script_;
};

class VersionsApi : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList commonstrlist READ commonstrlist)
 public:
  explicit VersionsApi(platform::Script& script) : script_(script) {}
  QStringList commonstrlist() const;
  Q_INVOKABLE void ResetClear();
  Q_INVOKABLE bool IsBundleFileExsit(const QString& bundleName);
  Q_INVOKABLE bool IsBundleNeedUpdate(const QString& bundleName);
  Q_INVOKABLE bool IsBundleZipNeedUpdate(const QString& zipName);
  Q_INVOKABLE bool CheckFilesExsit(const QString& zipName);
  Q_INVOKABLE bool CheckCommonFilesExsit();
  Q_INVOKABLE QJSValue GetBundleInfoByZipName(const QString& zipName);
  Q_INVOKABLE bool AddBundleContainer(const QString& zipName, const QJSValue& con);
  Q_INVOKABLE void ClearFiles(const QJSValue& filenames);
  Q_INVOKABLE void ClearBundlesByZipName(const QString& zipName);
  Q_INVOKABLE void ClearCommonFiles();
  // `data` is a text (written as UTF-8) or an ArrayBuffer.
  Q_INVOKABLE QString SaveBundleFile(const QString& bundleName, const QJSValue& data);

 private:
  platform::Script& script_;
};

class VersionInfoObject : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Key MEMBER Key)
  Q_PROPERTY(QString NetVersion MEMBER NetVersion)
  Q_PROPERTY(QString LocalVersion MEMBER LocalVersion)
  Q_PROPERTY(QString Md5hash MEMBER Md5hash)
 public:
  QString Key, NetVersion, LocalVersion, Md5hash;
  Q_INVOKABLE QString ToSaveString();
  Q_INVOKABLE bool LoadFromString(const QJSValue& value);
};

class DownloadObject : public ScriptObject {
  Q_OBJECT
  Q_PROPERTY(QString url READ url WRITE setUrl)
  Q_PROPERTY(QString path READ path WRITE setPath)
  Q_PROPERTY(QString fileMd5 READ fileMd5 WRITE setFileMd5)
  Q_PROPERTY(QString version READ version WRITE setVersion)
  Q_PROPERTY(QString savePath READ savePath WRITE setSavePath)
  Q_PROPERTY(int fileDownLoadMode READ mode WRITE setMode)
  Q_PROPERTY(double progress READ progress)
  Q_PROPERTY(bool isDone READ isDone)
  Q_PROPERTY(QString error READ error)
  Q_PROPERTY(int state READ state)
  Q_PROPERTY(double maxlen READ zero)
  Q_PROPERTY(double len READ zero)
  Q_PROPERTY(int index READ zeroInt)
  Q_PROPERTY(QJSValue completed READ completed WRITE setCompleted)
  Q_PROPERTY(QJSValue onProgress READ onProgress WRITE setOnProgress)
 public:
  DownloadObject();
  QString url() const { return d_.url; }
  void setUrl(const QString& v) { d_.url = v.left(kMaxText); }
  QString path() const { return d_.path; }
  void setPath(const QString& v) { d_.path = v.left(kMaxText); }
  QString fileMd5() const { return d_.fileMd5; }
  void setFileMd5(const QString& v) { d_.fileMd5 = v.left(kMaxText); }
  QString version() const { return d_.version; }
  void setVersion(const QString& v) { d_.version = v.left(kMaxText); }
  QString savePath() const { return d_.savePath; }
  void setSavePath(const QString& v) { d_.savePath = v.left(kMaxText); }
  int mode() const { return int(d_.fileDownLoadMode); }
  void setMode(int m);
  double progress() const { return d_.progress(); }
  bool isDone() const { return d_.isDone(); }
  QString error() const { return d_.error(); }
  int state() const { return int(d_.state()); }
  double zero() const { return 0; }
  int zeroInt() const { return 0; }
  QJSValue completed() const;
  void setCompleted(const QJSValue& fn);
  QJSValue onProgress() const;
  void setOnProgress(const QJSValue& fn);

  Q_INVOKABLE void Start();
  Q_INVOKABLE void Update();
  Q_INVOKABLE void Stop();

 private:
  Plugins::Tamsor::Download d_;
  std::shared_ptr<platform::Script::Kept> completedFn_, progressFn_;
  Hotfix::ScriptCallback completedCb_, progressCb_;
};

class UtilityApi : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString AssetBundles READ assetBundles CONSTANT)
  Q_PROPERTY(QString AssetsManifestAsset READ assetsManifestAsset CONSTANT)
  Q_PROPERTY(QString DefaultDownLoadURL READ defaultDownLoadURL CONSTANT)
  Q_PROPERTY(bool assetBundleMode READ assetBundleMode CONSTANT)
  Q_PROPERTY(QString updatePath READ updatePath CONSTANT)
  Q_PROPERTY(QString assetdataPath READ assetdataPath CONSTANT)
  Q_PROPERTY(QString dataPath READ dataPath WRITE setDataPath)
  Q_PROPERTY(QString downloadURL READ downloadURL WRITE setDownloadURL)
  Q_PROPERTY(QString zipdownloadURL READ zipdownloadURL WRITE setZipdownloadURL)
 public:
  QString assetBundles() const;
  QString assetsManifestAsset() const;
  QString defaultDownLoadURL() const;
  bool assetBundleMode() const;
  QString updatePath() const;
  QString assetdataPath() const;
  QString dataPath() const;
  void setDataPath(const QString& v);
  QString downloadURL() const;
  void setDownloadURL(const QString& v);
  QString zipdownloadURL() const;
  void setZipdownloadURL(const QString& v);
  Q_INVOKABLE QString GetRelativePath4Update(const QString& path);
  Q_INVOKABLE QString GetStreamingAssetsDownLoadURL(const QString& filename);
  Q_INVOKABLE QString GetZipDownLoadURL(const QString& filename);
  Q_INVOKABLE QString GetFirstZipPath();
  Q_INVOKABLE QString GetWebDownLoadPath();
  Q_INVOKABLE QString GetTemporaryCachePath(const QString& fileName);
  Q_INVOKABLE QString GetAssetBundleNameByPath(const QString& path);
  Q_INVOKABLE QString GetDownloadURL(const QString& zipName, const QString& filename);
  Q_INVOKABLE QString GetPlatform();
};

// Tool.ZipHelper, Tool.FileTool and Tool.MD5Tool, kept to the update folder and the cache.
class ZipHelperApi : public QObject {
  Q_OBJECT
 public:
  explicit ZipHelperApi(platform::Script& script) : script_(script) {}
  // `zip` is a path or an ArrayBuffer.
  Q_INVOKABLE bool UnzipFile(const QJSValue& zip, const QString& pOutPath, const QString& pPassword = {});
  Q_INVOKABLE bool Zip(const QJSValue& pFileOrDirArray, const QString& pZipFilePath, const QString& pPassword = {},
                       int pZipLevel = 6);

 private:
  platform::Script& script_;
};

class FileToolApi : public QObject {
  Q_OBJECT
 public:
  explicit FileToolApi(platform::Script& script) : script_(script) {}
  Q_INVOKABLE void CreatFilePath(const QString& filepath);
  Q_INVOKABLE void CreatPath(const QString& path);
  Q_INVOKABLE void DeleteDirectory(const QString& path);
  Q_INVOKABLE void DeleteDirectoryAll(const QString& path);
  Q_INVOKABLE void CopyDirectory(const QString& sourcePath, const QString& destinationPath);
  Q_INVOKABLE void SafeDeleteDirectory(const QString& path);
  Q_INVOKABLE void SafeCopyDirectory(const QString& sourcePath, const QString& destinationPath);
  Q_INVOKABLE QString RemoveExpandName(const QString& name);
  Q_INVOKABLE QString GetExpandName(const QString& name);
  Q_INVOKABLE QString GetFileNameByPath(const QString& path);
  Q_INVOKABLE QString GetFileNameBySring(const QString& path);
  Q_INVOKABLE QString GetUpperPath(const QString& path);
  Q_INVOKABLE void ChangeFileName(const QString& path, const QString& newName);
  Q_INVOKABLE QStringList GetAllFileNamesByPath(const QString& path, const QJSValue& expandNames = {});
  Q_INVOKABLE void RecursionFileExecute(const QString& path, const QJSValue& expandName, const QJSValue& handle);

  // Whether core code may touch `path`: inside the update folder or the temporary cache, with
  // links followed. Any thread.
  static bool Allowed(const QString& path);

 private:
  QString Need(const QString& path);
  platform::Script& script_;
};

class MD5ToolApi : public QObject {
  Q_OBJECT
 public:
  explicit MD5ToolApi(platform::Script& script) : script_(script) {}
  // `data` is a text (its UTF-8) or an ArrayBuffer.
  Q_INVOKABLE QString GetMD5(const QJSValue& data);
  Q_INVOKABLE QString GetFileMD5(const QString& filePath);
  Q_INVOKABLE QString GetObjectMD5(const QJSValue& obj);
  Q_INVOKABLE QString GetMD5FromString(const QString& value);
  Q_INVOKABLE int GetHashMD5(const QJSValue& data);
  Q_INVOKABLE int GetStringToHash(const QString& content);
  Q_INVOKABLE int ToHash(const QString& content);

 private:
  platform::Script& script_;
};

// Launch's five hooks: `Launch.OnUpdate = function () { ... }`.
class LaunchApi : public QObject {
  Q_OBJECT
  Q_PROPERTY(QJSValue OnUpdate READ onUpdate WRITE setOnUpdate)
  Q_PROPERTY(QJSValue OnLateUpdate READ onLateUpdate WRITE setOnLateUpdate)
  Q_PROPERTY(QJSValue OnFixedUpdate READ onFixedUpdate WRITE setOnFixedUpdate)
  Q_PROPERTY(QJSValue OnApplicationQuitAction READ onQuit WRITE setOnQuit)
  Q_PROPERTY(QJSValue OnEscape READ onEscape WRITE setOnEscape)
 public:
  QJSValue onUpdate() const;
  void setOnUpdate(const QJSValue& fn);
  QJSValue onLateUpdate() const;
  void setOnLateUpdate(const QJSValue& fn);
  QJSValue onFixedUpdate() const;
  void setOnFixedUpdate(const QJSValue& fn);
  QJSValue onQuit() const;
  void setOnQuit(const QJSValue& fn);
  QJSValue onEscape() const;
  void setOnEscape(const QJSValue& fn);
};

class ZephyxHelpApi : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString dllurl READ dllurl)
  Q_PROPERTY(QString curDllName READ curDllName)
 public:
  explicit ZephyxHelpApi(platform::Script& script) : script_(script) {}
  QString dllurl() const;
  QString curDllName() const;
  // Reloads the core into this domain and starts it again; a failure is thrown.
  Q_INVOKABLE void ReSet();

 private:
  platform::Script& script_;
};

// Registered as "SceneManager". The core may leave "t01" for "Home" (single, through the loading
// screen), and it may add the app's hand-off scene "interim" over "t01" (additive), once while that
// scene is loaded or on its way: the app then opens a grown-ups' page and tells the end through the
// preference "Shopping". Every other scene, and either scene in the other mode, is a script error
// and changes nothing.
class EduSceneApi : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kHandOffScene = "interim";

  explicit EduSceneApi(platform::Script& script) : script_(script) {}
  Q_INVOKABLE void LoadScene(const QString& name, bool additive = false);

 private:
  platform::Script& script_;
};

// PlayerPrefs: the few preferences the core reads ("prefs_Lesson", "AppComVersion", "Shopping",
// and its own) and writes (its own: "lastGamePos", "allStarCount", "Settings"). "Shopping" is the
// app's word that a hand-off has ended: the core reads it and deletes it, and never sets it. No
// other key is reachable.
class PrefsApi : public QObject {
  Q_OBJECT
 public:
  explicit PrefsApi(platform::Script& script) : script_(script) {}
  Q_INVOKABLE QString GetString(const QString& key, const QString& fallback = {});
  Q_INVOKABLE int GetInt(const QString& key, int fallback = 0);
  Q_INVOKABLE void SetString(const QString& key, const QString& value);
  Q_INVOKABLE void SetInt(const QString& key, int value);
  Q_INVOKABLE void DeleteKey(const QString& key);

 private:
  platform::Script& script_;
};

// The factories behind `new Plugins.Tamsor.Download()` and `new Plugins.Tamsor.VersionInfo()`.
class EduFactory : public QObject {
  Q_OBJECT
 public:
  explicit EduFactory(platform::Script& script) : script_(script) {}
  Q_INVOKABLE QJSValue NewDownload();
  Q_INVOKABLE QJSValue NewVersionInfo();

 private:
  platform::Script& script_;
};

}  // namespace com::vantrel::starter::edu

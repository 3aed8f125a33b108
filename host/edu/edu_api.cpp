#include "host/edu/edu_api.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <stdexcept>

#include "engine/media/audio_clip.h"
#include "engine/media/audio_source.h"
#include "engine/ui/graphic.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "host/dll_loader.h"
#include "host/edu/launch.h"
#include "host/edu/zephyx_help.h"
#include "host/lesson_sandbox.h"
#include "packages/edu/assets.h"
#include "packages/edu/records.h"
#include "packages/edu/utility.h"
#include "packages/edu/versions.h"
#include "packages/file_tool.h"
#include "packages/md5_tool.h"
#include "packages/zip_helper.h"
#include "platform/json_record.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "shell/loading_controller.h"

namespace com::vantrel::starter::edu {

using Plugins::Tamsor::Asset;
using Plugins::Tamsor::Assets;
using Plugins::Tamsor::BundleContainer;
using Plugins::Tamsor::Utility;
using Plugins::Tamsor::Versions;

namespace {
[[noreturn]] void Fail(const QString& why) { throw std::invalid_argument(why.toStdString()); }

QString Bounded(const QString& text, const char* what) {
  if (text.size() > kMaxText) Fail(QStringLiteral("%1 is too long").arg(QString::fromLatin1(what)));
  return text;
}

// A text as UTF-8, or an ArrayBuffer's bytes.
QByteArray BytesOf(const QJSValue& v) {
  QByteArray bytes;
  if (v.isString()) {
    bytes = v.toString().toUtf8();
  } else {
    const QVariant var = v.toVariant();
    if (var.typeId() != QMetaType::QByteArray) Fail(QStringLiteral("expected a text or an ArrayBuffer"));
    bytes = var.toByteArray();
  }
  if (bytes.size() > kMaxBytes) Fail(QStringLiteral("the data is too large"));
  return bytes;
}

QStringList TextsOf(const QJSValue& v, const char* what) {
  QStringList out;
  if (v.isNull() || v.isUndefined()) return out;
  if (!v.isArray()) Fail(QStringLiteral("%1 must be an array").arg(QString::fromLatin1(what)));
  const qint64 n = v.property(QStringLiteral("length")).toInt();
  if (n < 0 || n > kMaxList) Fail(QStringLiteral("%1 has too many entries").arg(QString::fromLatin1(what)));
  for (qint64 i = 0; i < n; ++i) out << Bounded(v.property(quint32(i)).toString(), what);
  return out;
}

// A script object as an index record, through JSON: nothing but plain data crosses.
BundleContainer ContainerOf(platform::Script& script, const QJSValue& v) {
  const QJSValue stringify = script.engine().globalObject().property(QStringLiteral("JSON")).property(QStringLiteral("stringify"));
  const QJSValue text = stringify.call({v});
  if (text.isError()) Fail(text.toString());
  const QByteArray json = text.toString().toUtf8();
  if (json.size() > kMaxBytes) Fail(QStringLiteral("the index is too large"));
  QString why;
  auto con = BundleContainer::Parse(json, &why);
  if (!con) Fail(QStringLiteral("not an index: ") + why);
  return *con;
}

QJSValue ParseInScript(platform::Script& script, const QByteArray& json) {
  const QJSValue parse = script.engine().globalObject().property(QStringLiteral("JSON")).property(QStringLiteral("parse"));
  return parse.call({QJSValue(QString::fromUtf8(json))});
}

std::function<void()> Action(const QJSValue& fn, const char* what) {
  if (!fn.isCallable()) return {};
  return [cb = Hotfix::ScriptCallback(fn, QString::fromLatin1(what))] { cb(); };
}
std::function<void(QString)> TextAction(const QJSValue& fn, const char* what) {
  if (!fn.isCallable()) return {};
  return [cb = Hotfix::ScriptCallback(fn, QString::fromLatin1(what))](const QString& text) {
    cb([text](platform::Script&) { return QJSValueList{QJSValue(text)}; });
  };
}

std::shared_ptr<Asset> AssetOf(QObject* o) {
  auto* h = qobject_cast<AssetHandle*>(o);
  if (!h) Fail(QStringLiteral("not an asset"));
  return h->asset();
}

// The handle objects of the current domain, one per asset.
QHash<const Asset*, QPointer<AssetHandle>>& Handles() {
  static QHash<const Asset*, QPointer<AssetHandle>> handles;
  return handles;
}

class AssetWait : public engine::YieldInstruction {
 public:
  explicit AssetWait(std::weak_ptr<Asset> asset) : asset_(std::move(asset)) {}
  bool KeepWaiting() override {
    auto a = asset_.lock();
    return a && !a->isDone();
  }

 private:
  std::weak_ptr<Asset> asset_;
};
}  // namespace

// ---- AssetHandle ------------------------------------------------------------------------------------

AssetHandle::AssetHandle(std::shared_ptr<Asset> asset)
    : Hotfix::WaitObject(std::make_shared<AssetWait>(asset)), asset_(std::move(asset)) {}

QJSValue AssetHandle::Of(platform::Script& script, const std::shared_ptr<Asset>& asset) {
  if (!asset) return QJSValue(QJSValue::NullValue);
  auto& handles = Handles();
  for (auto it = handles.begin(); it != handles.end();) it = it.value() ? std::next(it) : handles.erase(it);
  QPointer<AssetHandle>& h = handles[asset.get()];
  if (h && h->asset_ == asset && h->domain().lock().get() == &script) return script.engine().newQObject(h.data());
  h = new AssetHandle(asset);
  return script.engine().newQObject(h.data());
}

QString AssetHandle::text() const {
  if (!asset_->text.isEmpty()) return asset_->text;
  if (asset_->asset && asset_->asset->type == Plugins::Tamsor::AssetType::TextAsset)
    return std::static_pointer_cast<engine::TextAsset>(asset_->asset->value)->text();
  return {};
}

void AssetHandle::Require(QObject* object) {
  Guarded([&] { asset_->Require(Hotfix::NeedReach<QObject>(object)); });
}

void AssetHandle::Dequire(QObject* object) {
  Guarded([&] { asset_->Dequire(object); });
}

void AssetHandle::OnCompleted(const QJSValue& fn) {
  Guarded([&] {
    if (!fn.isCallable()) Fail(QStringLiteral("OnCompleted takes a function"));
    Hotfix::ScriptCallback cb(fn, QStringLiteral("asset completed"));
    asset_->completed.push_back([cb](Asset& a) {
      const auto self = a.shared_from_this();
      cb([self](platform::Script& s) { return QJSValueList{AssetHandle::Of(s, self)}; });
    });
  });
}

void AssetHandle::ShowOn(QObject* graphic) {
  Guarded([&] {
    auto* g = Hotfix::NeedReach<engine::Graphic>(graphic);
    if (!asset_->asset || asset_->asset->type != Plugins::Tamsor::AssetType::Texture) Fail(QStringLiteral("%1 holds no picture").arg(asset_->name));
    auto texture = std::static_pointer_cast<engine::Texture>(asset_->asset->value);
    if (auto* image = qobject_cast<engine::Image*>(g)) image->setTexture(texture);
    else if (auto* raw = qobject_cast<engine::RawImage*>(g)) raw->setTexture(texture);
    else Fail(QStringLiteral("ShowOn takes an Image or a RawImage"));
  });
}

void AssetHandle::PlayOn(QObject* source) {
  Guarded([&] {
    auto* s = Hotfix::NeedReach<engine::AudioSource>(source);
    if (!asset_->asset || asset_->asset->type != Plugins::Tamsor::AssetType::AudioClip) Fail(QStringLiteral("%1 holds no sound").arg(asset_->name));
    s->setClip(std::static_pointer_cast<engine::AudioClip>(asset_->asset->value));
    s->Play();
  });
}

// ---- Assets -----------------------------------------------------------------------------------------

void AssetsApi::Initialize(const QJSValue& onSuccess, const QJSValue& onError) {
  script_.Guard([&] { Assets::Initialize(Action(onSuccess, "Assets.Initialize"), TextAction(onError, "Assets.Initialize")); });
}

void AssetsApi::ManifestLoad(const QJSValue& onSuccess, const QJSValue& onError) {
  script_.Guard([&] { Assets::ManifestLoad(Action(onSuccess, "Assets.ManifestLoad"), TextAction(onError, "Assets.ManifestLoad")); });
}

bool AssetsApi::LoadManifest(const QString& zipName, const QJSValue& con) {
  return script_.Guard([&] { return Assets::LoadManifest(Bounded(zipName, "zipName"), ContainerOf(script_, con)); });
}

QJSValue AssetsApi::Load(const QString& path, const QString& type) {
  return script_.Guard([&] { return AssetHandle::Of(script_, Assets::Load(Bounded(path, "path"), Bounded(type, "type"))); });
}

QJSValue AssetsApi::LoadAsync(const QString& path, const QString& type) {
  return script_.Guard([&] { return AssetHandle::Of(script_, Assets::LoadAsync(Bounded(path, "path"), Bounded(type, "type"))); });
}

void AssetsApi::Unload(QObject* asset) {
  script_.Guard([&] { Assets::Unload(AssetOf(asset)); });
}

QJSValue AssetsApi::LoadScene(const QString& path, bool async, bool addictive) {
  return script_.Guard([&] {
    return AssetHandle::Of(script_, Assets::LoadScene(Bounded(path, "path"), async, addictive));
  });
}

void AssetsApi::UnloadScene(const QString& path) {
  script_.Guard([&] { Assets::UnloadScene(Bounded(path, "path")); });
}

QJSValue AssetsApi::GetAllDependencies(const QString& path) {
  return script_.Guard([&]() -> QJSValue {
    const auto deps = Assets::GetAllDependencies(Bounded(path, "path"));
    if (!deps) return QJSValue(QJSValue::NullValue);
    return script_.engine().toScriptValue(*deps);
  });
}

double AssetsApi::ProfileTest(int a, double b) { return Assets::ProfileTest(a, float(b)); }

// ---- Versions ---------------------------------------------------------------------------------------

QStringList VersionsApi::commonstrlist() const { return Versions::commonstrlist; }
void VersionsApi::ResetClear() { Versions::ResetClear(); }
bool VersionsApi::IsBundleFileExsit(const QString& n) { return script_.Guard([&] { return Versions::IsBundleFileExsit(Bounded(n, "bundleName")); }); }
bool VersionsApi::IsBundleNeedUpdate(const QString& n) { return Versions::IsBundleNeedUpdate(n); }
bool VersionsApi::IsBundleZipNeedUpdate(const QString& n) { return Versions::IsBundleZipNeedUpdate(n); }
bool VersionsApi::CheckFilesExsit(const QString& n) { return script_.Guard([&] { return Versions::CheckFilesExsit(Bounded(n, "zipName")); }); }
bool VersionsApi::CheckCommonFilesExsit() { return script_.Guard([&] { return Versions::CheckCommonFilesExsit(); }); }

QJSValue VersionsApi::GetBundleInfoByZipName(const QString& zipName) {
  return script_.Guard([&]() -> QJSValue {
    const auto con = Versions::GetBundleInfoByZipName(Bounded(zipName, "zipName"));
    if (!con) return QJSValue(QJSValue::NullValue);
    return ParseInScript(script_, QByteArray::fromStdString(platform::WriteJson(*con).dump()));
  });
}

bool VersionsApi::AddBundleContainer(const QString& zipName, const QJSValue& con) {
  return script_.Guard([&] { return Versions::AddBundleContainer(Bounded(zipName, "zipName"), ContainerOf(script_, con)); });
}

void VersionsApi::ClearFiles(const QJSValue& filenames) {
  script_.Guard([&] { Versions::ClearFiles(TextsOf(filenames, "filenames")); });
}

void VersionsApi::ClearBundlesByZipName(const QString& zipName) {
  script_.Guard([&] { Versions::ClearBundlesByZipName(Bounded(zipName, "zipName")); });
}

void VersionsApi::ClearCommonFiles() { script_.Guard([&] { Versions::ClearCommonFiles(); }); }

QString VersionsApi::SaveBundleFile(const QString& bundleName, const QJSValue& data) {
  return script_.Guard([&] { return Versions::SaveBundleFile(Bounded(bundleName, "bundleName"), BytesOf(data)); });
}

QString VersionInfoObject::ToSaveString() {
  Plugins::Tamsor::VersionInfo v{Key, NetVersion, LocalVersion, Md5hash};
  return v.ToSaveString();
}

bool VersionInfoObject::LoadFromString(const QJSValue& value) {
  Plugins::Tamsor::VersionInfo v{Key, NetVersion, LocalVersion, Md5hash};
  const QString text = value.isString() ? value.toString().left(kMaxText) : QString();
  if (!v.LoadFromString(text)) return false;
  Key = v.Key;
  NetVersion = v.NetVersion;
  LocalVersion = v.LocalVersion;
  Md5hash = v.Md5hash;
  return true;
}

// ---- Download ---------------------------------------------------------------------------------------

DownloadObject::DownloadObject() {
  d_.completed = [this](const QString& error) {
    if (!completedCb_.callable()) return;
    completedCb_([error](platform::Script&) { return QJSValueList{error.isEmpty() ? QJSValue(QJSValue::NullValue) : QJSValue(error)}; });
  };
  d_.onProgress = [this](float p) {
    if (progressCb_.callable()) progressCb_([p](platform::Script&) { return QJSValueList{QJSValue(double(p))}; });
  };
}

void DownloadObject::setMode(int m) { d_.fileDownLoadMode = Plugins::Tamsor::Download::DownLoadMode(std::clamp(m, 0, 2)); }

QJSValue DownloadObject::completed() const { return completedFn_ ? completedFn_->value : QJSValue(QJSValue::NullValue); }
void DownloadObject::setCompleted(const QJSValue& fn) {
  completedCb_ = Hotfix::ScriptCallback(fn, QStringLiteral("Download.completed"));
  if (auto s = domain().lock()) completedFn_ = s->Keep(fn);
}
QJSValue DownloadObject::onProgress() const { return progressFn_ ? progressFn_->value : QJSValue(QJSValue::NullValue); }
void DownloadObject::setOnProgress(const QJSValue& fn) {
  progressCb_ = Hotfix::ScriptCallback(fn, QStringLiteral("Download.onProgress"));
  if (auto s = domain().lock()) progressFn_ = s->Keep(fn);
}

void DownloadObject::Start() {
  Guarded([&] {
    if (d_.state() != Plugins::Tamsor::Download::State::HeadRequest) Fail(QStringLiteral("a download starts once"));
    d_.Start();
  });
}
void DownloadObject::Update() { Guarded([&] { d_.Update(); }); }
void DownloadObject::Stop() { Guarded([&] { d_.Stop(); }); }

// ---- Utility ----------------------------------------------------------------------------------------

QString UtilityApi::assetBundles() const { return QString::fromLatin1(Utility::AssetBundles); }
QString UtilityApi::assetsManifestAsset() const { return QString::fromLatin1(Utility::AssetsManifestAsset); }
QString UtilityApi::defaultDownLoadURL() const { return Utility::DefaultDownLoadURL; }
bool UtilityApi::assetBundleMode() const { return Utility::assetBundleMode; }
QString UtilityApi::updatePath() const { return Utility::updatePath(); }
QString UtilityApi::assetdataPath() const { return Utility::assetdataPath(); }
QString UtilityApi::dataPath() const { return Utility::dataPath(); }
void UtilityApi::setDataPath(const QString& v) { Utility::setDataPath(v.left(kMaxText)); }
QString UtilityApi::downloadURL() const { return Utility::downloadURL(); }
void UtilityApi::setDownloadURL(const QString& v) { Utility::setDownloadURL(v.left(kMaxText)); }
QString UtilityApi::zipdownloadURL() const { return Utility::zipdownloadURL(); }
void UtilityApi::setZipdownloadURL(const QString& v) { Utility::setZipdownloadURL(v.left(kMaxText)); }
QString UtilityApi::GetRelativePath4Update(const QString& p) { return Utility::GetRelativePath4Update(p.left(kMaxText)); }
QString UtilityApi::GetStreamingAssetsDownLoadURL(const QString& f) { return Utility::GetStreamingAssetsDownLoadURL(f.left(kMaxText)); }
QString UtilityApi::GetZipDownLoadURL(const QString& f) { return Utility::GetZipDownLoadURL(f.left(kMaxText)); }
QString UtilityApi::GetFirstZipPath() { return Utility::GetFirstZipPath(); }
QString UtilityApi::GetWebDownLoadPath() { return Utility::GetWebDownLoadPath(); }
QString UtilityApi::GetTemporaryCachePath(const QString& f) { return Utility::GetTemporaryCachePath(f.left(kMaxText)); }
QString UtilityApi::GetAssetBundleNameByPath(const QString& p) { return Utility::GetAssetBundleNameByPath(p.left(kMaxText)); }
QString UtilityApi::GetDownloadURL(const QString& z, const QString& f) { return Utility::GetDownloadURL(z, f); }
QString UtilityApi::GetPlatform() { return Utility::GetPlatform(); }

// ---- Tools ------------------------------------------------------------------------------------------

bool FileToolApi::Allowed(const QString& path) {
  if (path.isEmpty() || path.size() > kMaxText || path.contains(QChar(0))) return false;
  // The longest part of the path that exists, with its links followed, then the rest as written.
  QString clean = QDir::cleanPath(QDir(path).absolutePath());
  QString existing = clean;
  QString rest;
  while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
    const qsizetype cut = existing.lastIndexOf(QLatin1Char('/'));
    rest = existing.mid(cut) + rest;
    existing = cut <= 0 ? QString() : existing.left(cut);
  }
  const QString real = (existing.isEmpty() ? QString() : QFileInfo(existing).canonicalFilePath()) + rest;
  for (const QString& root : {Utility::updatePath(), engine::Application::temporaryCachePath()}) {
    const QString base = QFileInfo(root).canonicalFilePath();
    if (!base.isEmpty() && (real == base || real.startsWith(base + QLatin1Char('/')))) return true;
  }
  return false;
}

QString FileToolApi::Need(const QString& path) {
  if (!Allowed(path)) Fail(QStringLiteral("FileTool: %1 is outside the update folder and the cache").arg(path.left(200)));
  return path;
}

void FileToolApi::CreatFilePath(const QString& p) { script_.Guard([&] { Tool::FileTool::CreatFilePath(Need(p)); }); }
void FileToolApi::CreatPath(const QString& p) { script_.Guard([&] { Tool::FileTool::CreatPath(Need(p)); }); }
void FileToolApi::DeleteDirectory(const QString& p) { script_.Guard([&] { Tool::FileTool::DeleteDirectory(Need(p)); }); }
void FileToolApi::DeleteDirectoryAll(const QString& p) { script_.Guard([&] { Tool::FileTool::DeleteDirectoryAll(Need(p)); }); }
void FileToolApi::CopyDirectory(const QString& s, const QString& d) {
  script_.Guard([&] { Tool::FileTool::CopyDirectory(Need(s), Need(d)); });
}
void FileToolApi::SafeDeleteDirectory(const QString& p) { script_.Guard([&] { Tool::FileTool::SafeDeleteDirectory(Need(p)); }); }
void FileToolApi::SafeCopyDirectory(const QString& s, const QString& d) {
  script_.Guard([&] { Tool::FileTool::SafeCopyDirectory(Need(s), Need(d)); });
}
QString FileToolApi::RemoveExpandName(const QString& n) { return Tool::FileTool::RemoveExpandName(n.left(kMaxText)); }
QString FileToolApi::GetExpandName(const QString& n) { return Tool::FileTool::GetExpandName(n.left(kMaxText)); }
QString FileToolApi::GetFileNameByPath(const QString& p) { return Tool::FileTool::GetFileNameByPath(p.left(kMaxText)); }
QString FileToolApi::GetFileNameBySring(const QString& p) { return Tool::FileTool::GetFileNameBySring(p.left(kMaxText)); }
QString FileToolApi::GetUpperPath(const QString& p) { return Tool::FileTool::GetUpperPath(p.left(kMaxText)); }
void FileToolApi::ChangeFileName(const QString& p, const QString& n) {
  script_.Guard([&] { Tool::FileTool::ChangeFileName(Need(p), Need(n)); });
}

QStringList FileToolApi::GetAllFileNamesByPath(const QString& path, const QJSValue& expandNames) {
  return script_.Guard([&] {
    std::optional<QStringList> names;
    if (!expandNames.isNull() && !expandNames.isUndefined()) names = TextsOf(expandNames, "expandNames");
    QStringList all = Tool::FileTool::GetAllFileNamesByPath(Need(path), names);
    if (all.size() > kMaxList) all = all.mid(0, kMaxList);
    return all;
  });
}

void FileToolApi::RecursionFileExecute(const QString& path, const QJSValue& expandName, const QJSValue& handle) {
  script_.Guard([&] {
    if (!handle.isCallable()) Fail(QStringLiteral("RecursionFileExecute takes a function"));
    std::optional<QString> ext;
    if (!expandName.isNull() && !expandName.isUndefined()) ext = Bounded(expandName.toString(), "expandName");
    QJSValue fn = handle;
    qsizetype calls = 0;
    Tool::FileTool::RecursionFileExecute(Need(path), ext, [&](const QString& file) {
      if (++calls > kMaxList) throw std::runtime_error("too many files");
      const QJSValue r = fn.call({QJSValue(file)});
      if (r.isError()) throw std::runtime_error(r.toString().toStdString());
    });
  });
}

bool ZipHelperApi::UnzipFile(const QJSValue& zip, const QString& out, const QString& password) {
  return script_.Guard([&] {
    if (!FileToolApi::Allowed(out)) Fail(QStringLiteral("ZipHelper: the target is outside the update folder and the cache"));
    if (zip.isString()) {
      const QString path = zip.toString();
      if (!FileToolApi::Allowed(path)) Fail(QStringLiteral("ZipHelper: the archive is outside the update folder and the cache"));
      return Tool::ZipHelper::UnzipFile(path, out, Bounded(password, "password"));
    }
    return Tool::ZipHelper::UnzipFile(BytesOf(zip), out, Bounded(password, "password"));
  });
}

bool ZipHelperApi::Zip(const QJSValue& list, const QString& zipPath, const QString& password, int level) {
  return script_.Guard([&] {
    const QStringList items = TextsOf(list, "pFileOrDirArray");
    for (const QString& item : items)
      if (!FileToolApi::Allowed(item)) Fail(QStringLiteral("ZipHelper: %1 is outside the update folder and the cache").arg(item.left(200)));
    if (!FileToolApi::Allowed(zipPath)) Fail(QStringLiteral("ZipHelper: the archive is outside the update folder and the cache"));
    return Tool::ZipHelper::Zip(items, zipPath, Bounded(password, "password"), nullptr, std::clamp(level, 0, 9));
  });
}

QString MD5ToolApi::GetMD5(const QJSValue& data) { return script_.Guard([&] { return Tool::MD5Tool::GetMD5(BytesOf(data)); }); }

QString MD5ToolApi::GetFileMD5(const QString& filePath) {
  return script_.Guard([&] {
    if (!FileToolApi::Allowed(filePath)) Fail(QStringLiteral("MD5Tool: the file is outside the update folder and the cache"));
    return Tool::MD5Tool::GetFileMD5(filePath);
  });
}

QString MD5ToolApi::GetObjectMD5(const QJSValue& obj) {
  return script_.Guard([&]() -> QString {
    if (obj.isNull() || obj.isUndefined()) {
      platform::Log::Error(QStringLiteral("obj is Null !"));
      return {};
    }
    // Script objects serialise as their JSON.
    const QJSValue stringify = script_.engine().globalObject().property(QStringLiteral("JSON")).property(QStringLiteral("stringify"));
    const QByteArray bytes = stringify.call({obj}).toString().toUtf8();
    if (bytes.size() > kMaxBytes) Fail(QStringLiteral("the object is too large"));
    return Tool::MD5Tool::GetMD5(bytes);
  });
}

QString MD5ToolApi::GetMD5FromString(const QString& value) { return Tool::MD5Tool::GetMD5FromString(value); }
int MD5ToolApi::GetHashMD5(const QJSValue& data) { return script_.Guard([&] { return int(Tool::MD5Tool::GetHashMD5(BytesOf(data))); }); }
int MD5ToolApi::GetStringToHash(const QString& content) { return Tool::MD5Tool::GetStringToHash(content); }
int MD5ToolApi::ToHash(const QString& content) { return Tool::MD5Tool::ToHash(content); }

// ---- Launch, ZephyxHelp, scenes, factories -----------------------------------------------------------

QJSValue LaunchApi::onUpdate() const { return Launch::GetHook(Launch::HookKind::OnUpdate); }
void LaunchApi::setOnUpdate(const QJSValue& fn) { Launch::SetHook(Launch::HookKind::OnUpdate, fn); }
QJSValue LaunchApi::onLateUpdate() const { return Launch::GetHook(Launch::HookKind::OnLateUpdate); }
void LaunchApi::setOnLateUpdate(const QJSValue& fn) { Launch::SetHook(Launch::HookKind::OnLateUpdate, fn); }
QJSValue LaunchApi::onFixedUpdate() const { return Launch::GetHook(Launch::HookKind::OnFixedUpdate); }
void LaunchApi::setOnFixedUpdate(const QJSValue& fn) { Launch::SetHook(Launch::HookKind::OnFixedUpdate, fn); }
QJSValue LaunchApi::onQuit() const { return Launch::GetHook(Launch::HookKind::OnApplicationQuitAction); }
void LaunchApi::setOnQuit(const QJSValue& fn) { Launch::SetHook(Launch::HookKind::OnApplicationQuitAction, fn); }
QJSValue LaunchApi::onEscape() const { return Launch::GetHook(Launch::HookKind::OnEscape); }
void LaunchApi::setOnEscape(const QJSValue& fn) { Launch::SetHook(Launch::HookKind::OnEscape, fn); }

QString ZephyxHelpApi::dllurl() const { return Tool::ZephyxHelp::dllurl; }
QString ZephyxHelpApi::curDllName() const { return Tool::ZephyxHelp::curDllName; }
void ZephyxHelpApi::ReSet() {
  script_.Guard([&] {
    const QString error = Tool::ZephyxHelp::ReSet();
    if (!error.isEmpty()) Fail(QStringLiteral("ReSet: ") + error);
  });
}

void EduSceneApi::LoadScene(const QString& name, bool additive) {
  script_.Guard([&] {
    if (name == QLatin1String(Launch::kHomeScene)) {
      if (additive) Fail(QStringLiteral("SceneManager: \"Home\" replaces the edu runtime (single), it is never added beside it"));
      pelmora::LoadingController::LoadAsync(name);
      return;
    }
    if (name != QLatin1String(kHandOffScene))
      Fail(QStringLiteral("SceneManager: the edu runtime may only go back to \"Home\" or add \"interim\", not \"%1\"").arg(name.left(100)));
    if (!additive) Fail(QStringLiteral("SceneManager: \"interim\" is added over the edu runtime (additive), it never replaces it"));
    engine::Engine* e = engine::Engine::Instance();
    if (!e) Fail(QStringLiteral("SceneManager: no scenes"));
    engine::SceneManager& scenes = e->scenes();
    if (scenes.activeSceneName() != QLatin1String(Launch::kSceneName))
      Fail(QStringLiteral("SceneManager: \"interim\" is added only over \"t01\""));
    // One hand-off at a time: a second scene would open a second page over the first.
    if (scenes.GetSceneByName(name) || scenes.Loading(name)) Fail(QStringLiteral("SceneManager: \"interim\" is loaded already"));
    const QString error = scenes.LoadScene(name, engine::LoadSceneMode::Additive);
    if (!error.isEmpty()) Fail(QStringLiteral("SceneManager: \"interim\" did not load: ") + error);
  });
}

namespace {
constexpr const char* kShoppingKey = "Shopping";
const QStringList& OwnKeys() {
  static const QStringList keys = {QStringLiteral("lastGamePos"), QStringLiteral("allStarCount"), QStringLiteral("Settings")};
  return keys;
}
void NeedReadable(const QString& key) {
  if (key == QLatin1String("prefs_Lesson") || key == QLatin1String(Launch::kAppComVersionKey) ||
      key == QLatin1String(kShoppingKey) || OwnKeys().contains(key))
    return;
  Fail(QStringLiteral("PlayerPrefs: \"%1\" is not the edu runtime's").arg(key.left(100)));
}
void NeedWritable(const QString& key) {
  if (!OwnKeys().contains(key)) Fail(QStringLiteral("PlayerPrefs: \"%1\" is not the edu runtime's to write").arg(key.left(100)));
}
}  // namespace

void PrefsApi::DeleteKey(const QString& key) {
  script_.Guard([&] {
    // The end of a hand-off is the app's to tell and the core's to take back.
    if (key != QLatin1String(kShoppingKey)) NeedWritable(key);
    platform::Prefs::Instance().DeleteKey(key);
  });
}

QString PrefsApi::GetString(const QString& key, const QString& fallback) {
  return script_.Guard([&] {
    NeedReadable(key);
    return platform::Prefs::Instance().GetString(key, fallback);
  });
}
int PrefsApi::GetInt(const QString& key, int fallback) {
  return script_.Guard([&] {
    NeedReadable(key);
    return platform::Prefs::Instance().GetInt(key, fallback);
  });
}
void PrefsApi::SetString(const QString& key, const QString& value) {
  script_.Guard([&] {
    NeedWritable(key);
    platform::Prefs::Instance().SetString(key, Bounded(value, "value"));
  });
}
void PrefsApi::SetInt(const QString& key, int value) {
  script_.Guard([&] {
    NeedWritable(key);
    platform::Prefs::Instance().SetInt(key, value);
  });
}

QJSValue EduFactory::NewDownload() {
  return script_.Guard([&] { return script_.engine().newQObject(new DownloadObject()); });
}

QJSValue EduFactory::NewVersionInfo() {
  return script_.Guard([&] { return script_.engine().newQObject(new VersionInfoObject()); });
}

}  // namespace com::vantrel::starter::edu

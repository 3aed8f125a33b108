/*
 * Keeps two static lists of counted handles, bundles and assets, and moves both forward once per
 * frame. Bundle and asset loads hand out an existing entry of the same path with its count raised,
 * while a scene load builds a new entry; unloading just lowers the count. UpdateAll lets finished
 * entries run their handlers, drops those nobody holds and ends with Bundles::Update. A content
 * group has to be registered through LoadManifest before its bundles can load. ManifestLoad
 * rebuilds the path index from nothing, so it belongs before the groups.
 */
#include "packages/edu/assets.h"

#include <QFileInfo>

#include <algorithm>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "packages/edu/utility.h"
#include "packages/edu/versions.h"
#include "platform/log.h"

namespace Plugins::Tamsor {

namespace {
// Compares pointers, not names: two handles of the same path are different items.
template <class T>
bool Contains(const std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}
// Erases by pointer, and an absent item is no error, so callers may try lists that might not hold
// it. Pass an item from another list or a copy: a reference into this same list would change value
// while the erase shifts elements.
template <class T>
void Remove(std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& item) {
  std::erase(list, item);
}

bool IsWebPath(const QString& path) {
  for (const char* prefix : {"http://", "https://", "file://", "ftp://", "jar:file://"})
    if (path.startsWith(QLatin1String(prefix))) return true;
  return false;
}
}  // namespace

// ---- Bundles ----------------------------------------------------------------------------------------

std::shared_ptr<Bundle> Bundles::Load(const QString& name, bool isManifest, bool async) {
  if (name.isEmpty()) {
    platform::Log::Error(QStringLiteral("assetBundleName == null"));
    return nullptr;
  }
  // The name is appended to the update folder below, so anything but a plain file name is refused
  // before a path is built.
  if (!Utility::IsPlainName(name)) {
    platform::Log::Error(QStringLiteral("manifest 文件没有预先加载，检查"));
    platform::Log::Warning(QStringLiteral("bundle name is not a file name: ") + name);
    return nullptr;
  }
  // The part before the first '_' names the group: "math_ui" needs the key "math" in manifestDic,
  // and a name without '_' is refused. AddManifest stores its keys in lower case, so the prefix
  // must be lower case too. Manifest bundles skip this test, since they are what registers a
  // group.
  if (!isManifest) {
    const qsizetype cut = name.indexOf(QLatin1Char('_'));
    if (cut < 0 || !manifestDic.count(name.left(cut))) {
      platform::Log::Error(QStringLiteral("manifest 文件没有预先加载，检查"));
      return nullptr;
    }
  }
  const QString path = Utility::updatePath() + name;
  if (async) platform::Log::Error(QStringLiteral("现在没有异步模式了"));
  // Bundles are told apart by full path. A hit may still be queued or loading, so the caller
  // cannot assume that it is done.
  for (const auto& b : bundles) {
    if (b->name == path) {
      b->Retain();
      return b;
    }
  }
  std::shared_ptr<Bundle> bundle = async ? std::make_shared<BundleAsync>() : std::make_shared<Bundle>();
  bundle->name = path;
  bundles.push_back(bundle);
  // An async bundle just waits here; Bundles::Update calls its Load when a slot is free. A
  // synchronous one loads before this returns, and a failure shows in its error(), not as a null
  // result.
  if (async) ready2Load.push_back(bundle);
  else bundle->Load();
  bundle->Retain();
  return bundle;
}

std::shared_ptr<Bundle> Bundles::Load(const QString& name) { return Load(name, false, false); }
std::shared_ptr<Bundle> Bundles::LoadAsync(const QString& name) { return Load(name, false, true); }

// Gives back one count. The bundle stays listed until Bundles::Update finds it done and unused.
void Bundles::Unload(const std::shared_ptr<Bundle>& bundle) {
  if (bundle) bundle->Release();
}

// The name is compared with the stored one, which Load made from the update folder plus the bundle
// name.
void Bundles::Unload(const QString& name) {
  for (const auto& b : bundles) {
    if (b->name == name) {
      b->Release();
      return;
    }
  }
}

// Asks the platform manifest set by Initialize, not the group manifests in manifestDic.
std::optional<QStringList> Bundles::GetAllDependencies(const QString& name) {
  if (!manifest) return std::nullopt;
  return manifest->GetAllDependencies(name);
}

void Bundles::Initialize(const QString& platform, std::function<void()> onSuccess, std::function<void(QString)> onError) {
  auto bundle = Load(platform, true, true);
  if (!bundle) {
    if (onError) onError(QStringLiteral("assetBundleName == null"));
    return;
  }
  // Load has just queued the bundle, so the handler is in place before a later update starts and
  // finishes the work.
  bundle->completed.push_back([onSuccess, onError](Asset& asset) {
    auto& b = static_cast<Bundle&>(asset);
    if (!b.error().isEmpty()) {
      if (onError) onError(b.error());
      return;
    }
    QString why;
    auto object = b.assetBundle() ? b.assetBundle()->LoadAsset(QString::fromLatin1(BundleFile::kManifestEntry),
                                                               AssetType::AssetBundleManifest, &why)
                                  : nullptr;
    if (!object) {
      if (onError) onError(why);
      b.Release();
      return;
    }
    // The shared pointer keeps the parsed manifest alive, so the bundle's object cache and the
    // count taken by Load can be given back right after.
    manifest = std::static_pointer_cast<BundleManifest>(object->value);
    b.assetBundle()->UnloadObjects();
    b.asset.reset();
    b.Release();
    if (onSuccess) onSuccess();
  });
}

// Loads the group's manifest at once and registers it under its lower-case name; registering the
// same group again replaces the earlier manifest. An empty result means success.
QString Bundles::AddManifest(const QString& name) {
  auto bundle = Load(name, true, false);
  if (!bundle) return QStringLiteral("assetBundleName == null");
  if (!bundle->error().isEmpty()) {
    const QString error = bundle->error();
    bundle->Release();
    return error;
  }
  QString why;
  auto object = bundle->assetBundle()->LoadAsset(QString::fromLatin1(BundleFile::kManifestEntry),
                                                 AssetType::AssetBundleManifest, &why);
  if (!object) {
    bundle->Release();
    return why;
  }
  auto m = std::static_pointer_cast<BundleManifest>(object->value);
  for (const QString& b : m->bundles) platform::Log::Debug(b);
  bundle->assetBundle()->UnloadObjects();
  bundle->asset.reset();
  bundle->Release();
  manifestDic[name.toLower()] = m;
  return {};
}

// Forgets the handles without calling their Unload, which Assets::Initialize does beforehand. The
// platform manifest and activeVariants keep their values.
void Bundles::Reset() {
  manifestDic.clear();
  bundles.clear();
  unusedBundles.clear();
  ready2Load.clear();
  loading.clear();
}

void Bundles::Update() {
  if (!ready2Load.empty() && (MAX_LOAD_SIZE_PERFREME <= 0 || int(loading.size()) < MAX_LOAD_SIZE_PERFREME)) {
    // Free slots are the limit minus what is loading: with a limit of 3, one loading and five
    // waiting, two start now. Without a limit the whole queue starts.
    std::size_t free = MAX_LOAD_SIZE_PERFREME <= 0 ? ready2Load.size() : std::size_t(MAX_LOAD_SIZE_PERFREME) - loading.size();
    // A copy, because Remove changes ready2Load inside the loop.
    auto waiting = ready2Load;
    for (const auto& b : waiting) {
      if (free == 0) break;
      if (b->loadState != LoadState::Init) continue;
      b->Load();
      Remove(ready2Load, b);
      loading.push_back(b);
      --free;
    }
  }
  // Finished or unloaded bundles give their slots back here, for the next update to fill.
  std::erase_if(loading, [](const std::shared_ptr<Bundle>& b) {
    return b->loadState == LoadState::Loaded || b->loadState == LoadState::Unload;
  });
  // A completion handler may load or unload bundles: the walk goes over the list as it was.
  const auto list = bundles;
  for (const auto& b : list) {
    // A handler earlier in the walk may have taken this bundle off the list, for example through
    // Reset.
    if (!Contains(bundles, b)) continue;
    if (b->Update() && b->IsUnused()) {
      unusedBundles.push_back(b);
      // A dependency that drops to zero here goes in this same walk if it is done and stands later
      // in the list; an earlier one waits for the next update.
      for (const auto& d : b->dependencies) d->Release();
      b->dependencies.clear();
    }
  }
  const auto unused = std::move(unusedBundles);
  unusedBundles.clear();
  for (const auto& b : unused) {
    Remove(bundles, b);
    Remove(ready2Load, b);
    Remove(loading, b);
    b->Unload();
  }
}

// ---- Assets -----------------------------------------------------------------------------------------

void Assets::Initialize(std::function<void()> onSuccess, std::function<void(QString)>) {
  if (auto* e = engine::Engine::Instance()) {
    // Inactive nodes are searched too, so a disabled manager node is found instead of getting a
    // double. Without an engine no node is made, and UpdateAll then has to be called by other
    // means.
    engine::Node* node = e->scenes().FindIncludingInactive(QString::fromLatin1(kObjectName));
    if (!node || !node->GetComponent<Assets>()) {
      node = e->CreateNode(QString::fromLatin1(kObjectName));
      node->AddComponent<Assets>();
      e->scenes().DontDestroyOnLoad(node);
    }
  }
  // A data path that is already set wins over the streaming assets folder.
  if (Utility::dataPath().isEmpty()) Utility::setDataPath(engine::Application::streamingAssetsPath());
  for (const auto& b : Bundles::bundles) b->Unload();
  Versions::ResetClear();
  Bundles::Reset();
  bundleAssets.clear();
  assets.clear();
  unusedAssets.clear();
  if (onSuccess) onSuccess();
}

// The index asset cannot be looked up in the index it brings, so its bundle name is derived from
// its path. Other paths must match a key exactly, with case and '/' separators.
QString Assets::GetBundleName(const QString& path) {
  if (path == QLatin1String(Utility::AssetsManifestAsset)) return Utility::GetAssetBundleNameByPath(path).toLower();
  auto it = bundleAssets.find(path);
  return it == bundleAssets.end() ? QString() : it->second;
}

std::shared_ptr<Asset> Assets::Load(const QString& path, const QString& type, bool async) {
  if (path.isEmpty()) {
    platform::Log::Error(QStringLiteral("invalid path"));
    return nullptr;
  }
  // The path alone decides a hit. A path first loaded as "Texture" and then asked for as
  // "TextAsset" returns the texture handle, and type and async are ignored.
  for (const auto& a : assets) {
    if (a->name == path) {
      a->Retain();
      return a;
    }
  }
  std::shared_ptr<Asset> asset;
  const QString bundleName = GetBundleName(path);
  // The index is asked before the web prefixes. A path that is neither becomes a plain Asset,
  // whose Load does nothing and which counts as done at once; async matters for bundle assets
  // alone.
  if (!bundleName.isEmpty()) {
    std::shared_ptr<BundleAsset> b = async ? std::make_shared<BundleAssetAsync>() : std::make_shared<BundleAsset>();
    b->assetBundleName = bundleName;
    asset = b;
  } else if (IsWebPath(path)) {
    asset = std::make_shared<WebAsset>();
  } else {
    asset = std::make_shared<Asset>();
  }
  // Name and type are set before Load so that the handle can use them there.
  asset->name = path;
  asset->typeName = type;
  asset->assetType = AssetTypeByName(type);
  assets.push_back(asset);
  asset->Load();
  asset->Retain();
  return asset;
}

std::shared_ptr<Asset> Assets::Load(const QString& path, const QString& type) { return Load(path, type, false); }
std::shared_ptr<Asset> Assets::LoadAsync(const QString& path, const QString& type) { return Load(path, type, true); }

void Assets::Unload(const std::shared_ptr<Asset>& asset) {
  if (asset) asset->Release();
}

// Does not search for an earlier handle: loading one path twice gives two entries, each with its
// own count.
std::shared_ptr<SceneAsset> Assets::LoadScene(const QString& path, bool async, bool addictive) {
  std::shared_ptr<SceneAsset> scene = async ? std::make_shared<SceneAssetAsync>() : std::make_shared<SceneAsset>();
  scene->name = path;
  scene->assetType = AssetType::Scene;
  scene->typeName = QStringLiteral("Scene");
  scene->additive = addictive;
  scene->sceneName = Utility::GetAssetBundleNameByPath(path);
  scene->assetBundleName = GetBundleName(path);
  scene->Load();
  scene->Retain();
  assets.push_back(scene);
  return scene;
}

// Releases the first entry with this path; the unloading itself happens in UpdateAll.
void Assets::UnloadScene(const QString& path) {
  for (const auto& a : assets) {
    if (a->name == path) {
      Unload(a);
      return;
    }
  }
}

// Null means that the path is in no bundle or no platform manifest is loaded; an empty list means
// that the manifest names no dependencies.
std::optional<QStringList> Assets::GetAllDependencies(const QString& path) {
  const QString bundle = GetBundleName(path);
  if (bundle.isEmpty()) return std::nullopt;
  return Bundles::GetAllDependencies(bundle);
}

// Entries point into dirs and bundles by number. With dirs[1] "ui\icons", bundles[0] "math_ui" and
// an entry of dir 1, bundle 0, name "a.png", the key "ui/icons/a.png" maps to "math_ui". An entry
// out of range is skipped and the rest still go in; a repeated key takes the later bundle.
void Assets::AddNewBundleIndex(const BundleContainer& con) {
  for (const AssetData& e : con.assets) {
    if (e.dir < 0 || std::size_t(e.dir) >= con.dirs.size() || e.bundle < 0 || std::size_t(e.bundle) >= con.bundles.size()) {
      platform::Log::Warning(QStringLiteral("index entry %1 points past its lists").arg(e.name));
      continue;
    }
    QString key = con.dirs[std::size_t(e.dir)] + QLatin1Char('/') + e.name;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    bundleAssets[key] = con.bundles[std::size_t(e.bundle)];
  }
}

// The manifest comes first: if it fails, the index stays untouched and no path leads to a bundle
// of an unregistered group.
bool Assets::LoadManifest(const QString& zipName, const BundleContainer& con) {
  const QString error = Bundles::AddManifest(zipName);
  if (!error.isEmpty()) {
    platform::Log::Error(QStringLiteral("加载manifest出错") + error);
    return false;
  }
  AddNewBundleIndex(con);
  return true;
}

void Assets::ManifestLoad(std::function<void()> onSuccess, std::function<void(QString)> onError) {
  Bundles::Initialize(Utility::GetPlatform(), [onSuccess] {
    auto index = LoadAsync(QString::fromLatin1(Utility::AssetsManifestAsset), QStringLiteral("AssetsManifest"));
    if (!index) return;
    index->completed.push_back([onSuccess](Asset& asset) {
      auto m = asset.asset && asset.asset->type == AssetType::AssetsManifest
                   ? std::static_pointer_cast<AssetsManifest>(asset.asset->value)
                   : nullptr;
      if (!m) {
        platform::Log::Error(QStringLiteral("manifest == null"));
        return;
      }
      // A download address set earlier is kept over the one in the manifest.
      if (Utility::downloadURL().isEmpty()) Utility::setDownloadURL(m->downloadURL);
      Bundles::activeVariants = m->activeVariants;
      bundles = m->bundles;
      BundleContainer con;
      for (const QString& b : m->bundles) con.bundles.push_back(b);
      for (const QString& d : m->dirs) con.dirs.push_back(d);
      for (const auto& e : m->assets) con.assets.push_back({e.bundle, e.dir, e.name});
      // Clears the entries of all groups, so LoadManifest calls made before this point lose their
      // paths.
      bundleAssets.clear();
      AddNewBundleIndex(con);
      if (onSuccess) onSuccess();
      asset.Release();
    });
  }, onError);
}

void Assets::UpdateAll() {
  // Handlers run inside the walk and may load or unload: it goes over the list as it was.
  const auto list = assets;
  for (const auto& a : list) {
    if (!Contains(assets, a)) continue;
    // An asset released while still loading stays until Update reports it done.
    if (a->Update() && a->IsUnused() && !Contains(unusedAssets, a)) unusedAssets.push_back(a);
  }
  const auto unused = std::move(unusedAssets);
  unusedAssets.clear();
  for (const auto& a : unused) {
    // Taken up again by a handler later in the same walk: it stays.
    if (!a->IsUnused()) continue;
    // Off the list before Unload, so a new load of the path builds a fresh handle instead of
    // finding this one.
    Remove(assets, a);
    a->Unload();
  }
  // Runs after the asset pass, so a bundle released during that pass can go in the same call.
  Bundles::Update();
}

}  // namespace Plugins::Tamsor

#pragma once
// The edu runtime's asset manager: per content group the bundle manifest and an index from asset
// path to bundle name; loads of bundles and of the assets inside them, at once or over frames;
// scenes from bundles; and counting, so that whatever nobody holds is unloaded by the next
// per-frame update once it has finished loading. Main thread only.
//
// Bundle names come from index files and core code: each must be one plain file name of the
// update folder, else the load is refused like that of a group that is not registered.
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/scene_document.h"
#include "packages/edu/asset.h"
#include "packages/edu/records.h"

namespace Plugins::Tamsor {

class Bundles {
 public:
  // The most bundles loading asynchronously at once (0 or less starts every load at once).
  static inline int MAX_LOAD_SIZE_PERFREME = 3;

  static inline std::vector<std::shared_ptr<Bundle>> bundles;
  static inline std::vector<std::shared_ptr<Bundle>> unusedBundles;
  static inline std::vector<std::shared_ptr<Bundle>> ready2Load;
  static inline std::vector<std::shared_ptr<Bundle>> loading;
  static inline QStringList activeVariants;
  static inline std::shared_ptr<BundleManifest> manifest;
  static inline std::map<QString, std::shared_ptr<BundleManifest>> manifestDic;

  static void Initialize(const QString& platform, std::function<void()> onSuccess, std::function<void(QString)> onError);
  // The error text, or empty.
  static QString AddManifest(const QString& name);
  static std::shared_ptr<Bundle> Load(const QString& name);
  static std::shared_ptr<Bundle> LoadAsync(const QString& name);
  static void Unload(const std::shared_ptr<Bundle>& bundle);
  static void Unload(const QString& name);
  // Null when no platform manifest is loaded.
  static std::optional<QStringList> GetAllDependencies(const QString& name);
  static void Reset();
  static void Update();

 private:
  static std::shared_ptr<Bundle> Load(const QString& name, bool isManifest, bool async);
};

class Assets : public engine::Component {
  Q_OBJECT
 public:
  static constexpr const char* kObjectName = "Assets";

  static inline QStringList bundles;
  static inline std::map<QString, QString> bundleAssets;
  static inline std::vector<std::shared_ptr<Asset>> assets;
  static inline std::vector<std::shared_ptr<Asset>> unusedAssets;

  // Which component types a bundle scene may hold; none when unset.
  static inline engine::SceneDocument::TypeFilter sceneTypes;
  // Told of every bundle scene as it is built and as it goes (the host's sandbox follows them).
  static inline std::function<void(const QString& sceneName)> onSceneLoaded;
  static inline std::function<void(const QString& sceneName)> onSceneUnloaded;

  static void Initialize(std::function<void()> onSuccess, std::function<void(QString)> onError);
  static void ManifestLoad(std::function<void()> onSuccess, std::function<void(QString)> onError);
  static bool LoadManifest(const QString& zipName, const BundleContainer& con);
  static std::shared_ptr<Asset> Load(const QString& path, const QString& type);
  static std::shared_ptr<Asset> LoadAsync(const QString& path, const QString& type);
  static void Unload(const std::shared_ptr<Asset>& asset);
  static std::shared_ptr<SceneAsset> LoadScene(const QString& path, bool async, bool addictive);
  static void UnloadScene(const QString& path);
  static std::optional<QStringList> GetAllDependencies(const QString& path);
  static float ProfileTest(int a, float b) { return float(a) + b; }

  // The bundle name of an asset path, or empty.
  static QString GetBundleName(const QString& path);
  // The per-frame update (the component runs it every frame).
  static void UpdateAll();

 protected:
  void Update() override { UpdateAll(); }

 private:
  static std::shared_ptr<Asset> Load(const QString& path, const QString& type, bool async);
  static void AddNewBundleIndex(const BundleContainer& con);
};

}  // namespace Plugins::Tamsor

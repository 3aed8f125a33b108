#pragma once
// The counted handles of the edu runtime's asset manager: an asset (a picture, a sound, a text, a
// scene, a web file) and the bundle it lives in. A handle is counted by its holders and unloaded
// by the next per-frame update once nobody holds it and it has finished loading (see Assets).
//
// A handle outlives its unloading: whoever kept it (core code) still has a valid handle, now empty.
// Unloading drops what the handle holds; an engine object that a node shows or plays is shared
// with that node and lives on there.
#include <QByteArray>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/async_operation.h"
#include "packages/edu/bundle_file.h"

namespace Plugins::Tamsor {

class Fetch;

class Reference {
 public:
  virtual ~Reference() = default;
  std::int32_t refCount = 0;
  void Retain() { ++refCount; }
  void Release() { --refCount; }
  bool IsUnused() const { return refCount <= 0; }
};

enum class LoadState { Init = 0, LoadAssetBundle = 1, LoadAsset = 2, Loaded = 3, Unload = 4 };

class Bundle;

class Asset : public Reference, public std::enable_shared_from_this<Asset> {
 public:
  using Completed = std::function<void(Asset&)>;

  std::vector<QPointer<QObject>> _requires;
  bool hasRequires = false;
  AssetType assetType = AssetType::Object;
  QString typeName;
  QString name;
  LoadState loadState = LoadState::Init;
  QString text;
  QByteArray bytes;
  // The loaded object (a bundle's for a bundle).
  std::shared_ptr<BundleObject> asset;
  std::vector<Completed> completed;

  // The iteration step of a routine that waits on the asset: on while not done.
  bool MoveNext() { return !isDone(); }

  virtual bool isDone() { return true; }
  virtual float progress() { return 1.f; }
  virtual QString error() const { return error_; }
  virtual void setError(const QString& e) { error_ = e; }
  virtual void Load() {}
  virtual void Unload() {}

  bool checkRequires() const { return hasRequires; }
  void Require(QObject* object);
  void Dequire(QObject* object);
  // Gives back the references of held objects that have gone; before isDone in every update.
  void UpdateRequires();
  // One update step: true when done (the completion handlers have run).
  bool Update();
  // The kind, for messages and tests.
  virtual const char* kind() const { return "Asset"; }

 protected:
  QString error_;
};

class Bundle : public Asset {
 public:
  std::vector<std::shared_ptr<Bundle>> dependencies;
  std::shared_ptr<BundleFile> assetBundle() const { return file_; }
  void Load() override;
  void Unload() override;
  const char* kind() const override { return "Bundle"; }

 protected:
  std::shared_ptr<BundleFile> file_;
};

class BundleAsync : public Bundle {
 public:
  bool isDone() override;
  float progress() override;
  void Load() override;
  void Unload() override;
  const char* kind() const override { return "BundleAsync"; }

 private:
  struct Job {
    std::atomic<bool> done{false};
    std::shared_ptr<BundleFile> file;
    QString error;
  };
  std::shared_ptr<Job> _request;
};

class BundleAsset : public Asset {
 public:
  QString assetBundleName;
  std::shared_ptr<Bundle> bundle;
  void Load() override;
  void Unload() override;
  const char* kind() const override { return "BundleAsset"; }
};

class BundleAssetAsync : public BundleAsset {
 public:
  bool isDone() override;
  float progress() override;
  void Load() override;
  void Unload() override;
  const char* kind() const override { return "BundleAssetAsync"; }

 private:
  struct Job {
    std::atomic<bool> done{false};
    std::shared_ptr<BundleObject> object;
    QString error;
  };
  std::shared_ptr<Job> _request;
};

class SceneAsset : public Asset {
 public:
  bool additive = false;
  QString sceneName;
  QString assetBundleName;
  std::shared_ptr<Bundle> bundle;
  float progress() override { return 1.f; }
  void Load() override;
  void Unload() override;
  const char* kind() const override { return "SceneAsset"; }

 protected:
  // The scene document of the path in its bundle; empty (with error set) when there is none.
  QByteArray Document();
  void UnloadScene();
};

class SceneAssetAsync : public SceneAsset {
 public:
  bool isDone() override;
  float progress() override;
  void Load() override;
  void Unload() override;
  const char* kind() const override { return "SceneAssetAsync"; }

 private:
  void StartSceneLoad();
  std::shared_ptr<engine::AsyncOperation> _request;
};

class WebAsset : public Asset {
 public:
  // The time a web asset may take.
  static constexpr int kTimeoutMs = 5000;
  bool isDone() override;
  float progress() override;
  QString error() const override;
  void Load() override;
  void Unload() override;
  const char* kind() const override { return "WebAsset"; }

 private:
  std::shared_ptr<Fetch> _www;
};

}  // namespace Plugins::Tamsor

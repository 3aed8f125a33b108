/*
 * Loads bundles, the objects and scenes inside them, and web files, and tracks the objects that
 * need each asset. The asynchronous kinds start their work in Load and then advance by polling:
 * Update calls isDone, which collects a finished step, moves loadState on and may start the next
 * step. Worker jobs write to a shared Job and publish it through its done flag. Assets that live
 * in a bundle get it from Bundles first and give it back in Unload. Once isDone is true, Update
 * runs the completed handlers.
 */
#include "packages/edu/asset.h"

#include <QUrl>

#include <algorithm>
#include <exception>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/worker_pool.h"
#include "engine/media/audio_clip.h"
#include "packages/edu/assets.h"
#include "packages/edu/fetch.h"
#include "platform/log.h"

namespace Plugins::Tamsor {

namespace {
// A QPointer turns null only when its object is deleted, so nodes and components are also asked
// whether they are marked destroyed while the object still exists.
bool Gone(const QPointer<QObject>& object) {
  if (!object) return true;
  if (auto* n = qobject_cast<engine::Node*>(object.data())) return n->destroyed();
  if (auto* c = qobject_cast<engine::Component*>(object.data())) return c->destroyed();
  return false;
}

// Without the app's filter no component type is accepted.
engine::SceneDocument::TypeFilter SceneTypes() {
  if (Assets::sceneTypes) return Assets::sceneTypes;
  return [](const QString&) { return false; };
}

// An object of the type asked for; "Object" takes the type the file name says.
AssetType Concrete(AssetType type, const QString& name) {
  if (type != AssetType::Object) return type;
  // The extension is compared in lower case: "Cat.PNG" gives "png" and so a Texture. An extension
  // not listed here falls through to Bytes.
  const QString ext = name.section(QLatin1Char('.'), -1).toLower();
  if (ext == QLatin1String("png") || ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return AssetType::Texture;
  if (ext == QLatin1String("wav") || ext == QLatin1String("ogg")) return AssetType::AudioClip;
  if (ext == QLatin1String("txt") || ext == QLatin1String("json")) return AssetType::TextAsset;
  return AssetType::Bytes;
}
}  // namespace

// ---- Asset ------------------------------------------------------------------------------------------

void Asset::Require(QObject* object) {
  // Each call adds one entry and one Retain, even for an object already listed, so an object that
  // requires twice must dequire twice.
  hasRequires = true;
  _requires.emplace_back(object);
  Retain();
}

void Asset::Dequire(QObject* object) {
  auto it = std::find_if(_requires.begin(), _requires.end(), [&](const QPointer<QObject>& p) { return p.data() == object; });
  // An object that is not listed must not reach Release, or the count would drop without a
  // matching Retain.
  if (it == _requires.end()) return;
  _requires.erase(it);
  Release();
  if (_requires.empty()) hasRequires = false;
}

void Asset::UpdateRequires() {
  if (!hasRequires) return;
  const auto before = _requires.size();
  std::erase_if(_requires, Gone);
  // One Release for each entry removed: with three entries and two of them gone, Release runs
  // twice and hasRequires stays true for the third.
  for (auto n = before - _requires.size(); n > 0; --n) Release();
  if (_requires.empty()) hasRequires = false;
}

bool Asset::Update() {
  // Runs before the isDone test, so users that vanish during loading are released without waiting
  // for the load to end.
  UpdateRequires();
  if (!isDone()) return false;
  if (!completed.empty()) {
    // Handlers may load, unload or subscribe again; each runs once.
    auto handlers = std::move(completed);
    // A moved-from container has no guaranteed content, so it is emptied explicitly. Handlers
    // added during the loop land here and run at the next Update.
    completed.clear();
    // Keeps the asset alive if a handler drops its last owner. The asset must therefore be held by
    // a shared_ptr, or shared_from_this throws.
    auto self = shared_from_this();
    for (auto& handler : handlers) {
      // Caught per handler, so one that throws does not keep the others from running.
      try {
        if (handler) handler(*self);
      } catch (const std::exception& e) {
        platform::Log::Error(QStringLiteral("%1 completed: %2").arg(name, QString::fromUtf8(e.what())));
      } catch (...) {
        platform::Log::Error(QStringLiteral("%1 completed: unknown failure").arg(name));
      }
    }
  }
  return true;
}

// ---- Bundle -----------------------------------------------------------------------------------------

void Bundle::Load() {
  QString why;
  file_ = BundleFile::Open(name, &why);
  if (!file_) error_ = name + QStringLiteral(" LoadFromFile failed.");
}

void Bundle::Unload() {
  if (file_) file_->UnloadObjects();
  file_.reset();
  asset.reset();
}

void BundleAsync::Load() {
  loadState = LoadState::LoadAssetBundle;
  auto job = std::make_shared<Job>();
  _request = job;
  // The worker gets the Job and a copy of the path but not `this`, so the bundle may be unloaded
  // or destroyed while the file is being opened.
  engine::WorkerPool::Get().start([job, path = name] {
    job->file = BundleFile::Open(path, &job->error);
    // The release store pairs with the acquire loads in isDone and progress: whoever sees true
    // also sees the file and error written before it.
    job->done.store(true, std::memory_order_release);
  });
}

bool BundleAsync::isDone() {
  switch (loadState) {
    case LoadState::Init: return false;
    case LoadState::LoadAssetBundle:
      if (!_request || !_request->done.load(std::memory_order_acquire)) return false;
      // The file is taken over only here, so a bundle whose worker has finished still holds no
      // file until isDone is polled. A failed open also counts as done, with error_ set.
      file_ = _request->file;
      if (!file_) error_ = QStringLiteral("unable to load assetBundle:%1").arg(name);
      loadState = LoadState::Loaded;
      return true;
    case LoadState::Loaded: return true;
    default: return !_request || _request->done.load(std::memory_order_acquire);
  }
}

float BundleAsync::progress() {
  if (!_request) return 0.f;
  return _request->done.load(std::memory_order_acquire) ? 1.f : 0.f;
}

void BundleAsync::Unload() {
  // The worker keeps its own reference to the Job, so a running open finishes harmlessly and its
  // result is dropped with the Job.
  _request.reset();
  loadState = LoadState::Unload;
  Bundle::Unload();
}

// ---- BundleAsset ------------------------------------------------------------------------------------

void BundleAsset::Load() {
  bundle = Bundles::Load(assetBundleName);
  if (!bundle || !bundle->assetBundle()) {
    platform::Log::Warning(QStringLiteral("需要预先加载bundle:%1，如果没有，请先下载").arg(assetBundleName));
    return;
  }
  QString why;
  asset = bundle->assetBundle()->LoadAsset(name, Concrete(assetType, name), &why);
  if (!asset) error_ = why;
}

void BundleAsset::Unload() {
  if (bundle) Bundles::Unload(bundle);
  bundle.reset();
  asset.reset();
}

void BundleAssetAsync::Load() {
  bundle = Bundles::LoadAsync(assetBundleName);
  loadState = LoadState::LoadAssetBundle;
}

bool BundleAssetAsync::isDone() {
  // Any failure counts as done; otherwise a poller would wait for a step that cannot come.
  if (!error_.isEmpty() || !bundle || !bundle->error().isEmpty()) return true;
  switch (loadState) {
    case LoadState::LoadAssetBundle: {
      if (!bundle->isDone()) return false;
      auto file = bundle->assetBundle();
      if (!file) {
        error_ = QStringLiteral("assetBundle == null");
        return true;
      }
      auto job = std::make_shared<Job>();
      _request = job;
      // Only the last part of the name is looked up: "ui/icons/cat.png" becomes "cat.png". The
      // type is worked out here, before the worker starts, so the job needs nothing from this
      // object.
      engine::WorkerPool::Get().start([job, file, fileName = name.section(QLatin1Char('/'), -1),
                                       type = Concrete(assetType, name)] {
        job->object = file->LoadAsset(fileName, type, &job->error);
        job->done.store(true, std::memory_order_release);
      });
      loadState = LoadState::LoadAsset;
      // The object has only been requested, so at least one more poll is needed to collect it.
      return false;
    }
    case LoadState::LoadAsset:
      if (!_request || !_request->done.load(std::memory_order_acquire)) return false;
      asset = _request->object;
      if (!asset) error_ = _request->error;
      loadState = LoadState::Loaded;
      return true;
    default: return true;
  }
}

float BundleAssetAsync::progress() {
  const float b = bundle ? bundle->progress() : 0.f;
  const float r = _request && _request->done.load(std::memory_order_acquire) ? 1.f : 0.f;
  // The bundle counts for 30 percent and the object for 70: with the bundle at 1 and the object
  // still pending this gives 0.3.
  return b * 0.3f + r * 0.7f;
}

void BundleAssetAsync::Unload() {
  _request.reset();
  loadState = LoadState::Unload;
  BundleAsset::Unload();
}

// ---- Scenes -----------------------------------------------------------------------------------------

QByteArray SceneAsset::Document() {
  if (!bundle || !bundle->assetBundle()) return {};
  QString why;
  auto object = bundle->assetBundle()->LoadAsset(name, AssetType::Scene, &why);
  if (!object) {
    error_ = why;
    return {};
  }
  // The value is stored without its type; the cast relies on Scene objects holding a QByteArray,
  // which is why that type is asked for above.
  return *std::static_pointer_cast<QByteArray>(object->value);
}

void SceneAsset::Load() {
  // Only the scenes of bundles load here: the app's own scenes are not the core's to open.
  if (assetBundleName.isEmpty()) {
    error_ = QStringLiteral("%1 is in no bundle").arg(name);
    return;
  }
  bundle = Bundles::Load(assetBundleName);
  const QByteArray doc = Document();
  auto* e = engine::Engine::Instance();
  if (doc.isEmpty() || !e) return;
  const QString failed = e->scenes().LoadScene(sceneName, additive ? engine::LoadSceneMode::Additive : engine::LoadSceneMode::Single,
                                               doc, SceneTypes());
  // LoadScene answers with the reason for a failure, and with an empty text on success.
  if (!failed.isEmpty()) {
    error_ = failed;
    return;
  }
  if (Assets::onSceneLoaded) Assets::onSceneLoaded(sceneName);
}

void SceneAsset::UnloadScene() {
  auto* e = engine::Engine::Instance();
  if (e && e->scenes().GetSceneByName(sceneName)) e->scenes().UnloadSceneAsync(sceneName);
  if (Assets::onSceneUnloaded) Assets::onSceneUnloaded(sceneName);
}

void SceneAsset::Unload() {
  if (bundle) Bundles::Unload(bundle);
  bundle.reset();
  // A load that failed opened no scene, so there is none to take down.
  if (error_.isEmpty()) UnloadScene();
}

void SceneAssetAsync::Load() {
  if (assetBundleName.isEmpty()) {
    error_ = QStringLiteral("%1 is in no bundle").arg(name);
    // Goes straight to Loaded so that isDone reports the end and the error can be read; in the
    // initial state it would answer false forever.
    loadState = LoadState::Loaded;
    return;
  }
  bundle = Bundles::LoadAsync(assetBundleName);
  loadState = LoadState::LoadAssetBundle;
}

void SceneAssetAsync::StartSceneLoad() {
  const QByteArray doc = Document();
  auto* e = engine::Engine::Instance();
  if (doc.isEmpty() || !e) {
    if (error_.isEmpty()) error_ = QStringLiteral("no scene document %1").arg(name);
    return;
  }
  _request = e->scenes().LoadSceneAsync(sceneName, additive ? engine::LoadSceneMode::Additive : engine::LoadSceneMode::Single,
                                        doc, SceneTypes());
  if (Assets::onSceneLoaded) Assets::onSceneLoaded(sceneName);
}

bool SceneAssetAsync::isDone() {
  switch (loadState) {
    case LoadState::LoadAssetBundle:
      if (!bundle || !bundle->error().isEmpty()) return true;
      if (!bundle->isDone()) return false;
      StartSceneLoad();
      loadState = LoadState::LoadAsset;
      // Falls through so that a scene load that could not start, and so left no request, ends in
      // this same poll with its error set.
      [[fallthrough]];
    case LoadState::LoadAsset:
      if (_request && !_request->isDone()) return false;
      if (_request && !_request->error().isEmpty()) error_ = _request->error();
      loadState = LoadState::Loaded;
      return true;
    case LoadState::Loaded: return true;
    default: return false;
  }
}

float SceneAssetAsync::progress() {
  // A finished request counts as 1 whatever its own progress says.
  const float op = _request ? (_request->isDone() ? 1.f : _request->progress()) : 0.f;
  if (assetBundleName.isEmpty()) return op;
  return (bundle ? bundle->progress() : 0.f) * 0.3f + op * 0.7f;
}

void SceneAssetAsync::Unload() {
  // A request exists only if StartSceneLoad got as far as starting the load; unloading before that
  // gives back the bundle alone. It is noted first because the request is dropped below.
  const bool built = _request != nullptr;
  if (bundle) Bundles::Unload(bundle);
  bundle.reset();
  if (built) UnloadScene();
  _request.reset();
}

// ---- WebAsset ---------------------------------------------------------------------------------------

void WebAsset::Load() {
  FetchOptions options;
  options.timeout = std::chrono::milliseconds(kTimeoutMs);
  options.idleTimeout = std::chrono::milliseconds(kTimeoutMs);
  // A web file is held to the same size limit as an entry of a bundle.
  options.maxBytes = BundleFile::kMaxEntryBytes;
  _www = Fetch::Start(QUrl(name), options);
  loadState = LoadState::LoadAsset;
}

bool WebAsset::isDone() {
  if (loadState == LoadState::Init) return false;
  if (loadState != LoadState::LoadAsset) return true;
  if (_www && !_www->done()) return false;
  // A failed fetch skips the decoding and leaves loadState alone; isDone still answers true, and
  // error() passes on the reason from the fetch.
  if (_www && _www->result().error.isEmpty()) {
    const QByteArray& body = _www->result().body;
    QString why;
    const QString fileName = QUrl(name).fileName();
    switch (assetType) {
      case AssetType::Texture:
      case AssetType::AudioClip: {
        auto object = std::make_shared<BundleObject>();
        object->type = assetType;
        object->path = name;
        // Both branches are cast to shared_ptr<void> to give the conditional one type; the pointer
        // still destroys the texture or clip correctly.
        object->value = assetType == AssetType::Texture
                            ? std::static_pointer_cast<void>(engine::Resources::DecodeBytes<engine::Texture>(body, fileName, why))
                            : std::static_pointer_cast<void>(engine::Resources::DecodeBytes<engine::AudioClip>(body, fileName, why));
        if (object->value) asset = object;
        else error_ = why;
        break;
      }
      case AssetType::TextAsset: text = QString::fromUtf8(body); break;
      // The file name is not consulted here, so a request for "Object" gets the raw bytes even
      // when the address ends in ".png".
      default: bytes = body; break;
    }
    // Marks the body as decoded, so later polls return above without decoding it again.
    loadState = LoadState::Loaded;
  }
  return true;
}

float WebAsset::progress() { return _www ? _www->progress() : 0.f; }

QString WebAsset::error() const {
  // The transfer's error comes first; error_ holds the reason when the body arrived but could not
  // be decoded.
  if (_www && _www->done() && !_www->result().error.isEmpty()) return _www->result().error;
  return error_;
}

void WebAsset::Unload() {
  asset.reset();
  _www.reset();
  text.clear();
  bytes.clear();
}

}  // namespace Plugins::Tamsor

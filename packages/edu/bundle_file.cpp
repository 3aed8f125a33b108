/*
 * Reads a bundle, which is a zip archive, and turns its entries into typed objects. LoadAsset
 * finds an entry by a tolerant name match, reads it, decodes it by the wanted type and caches the
 * result under name and type. Manifests are JSON entries that go the same way through the Parse
 * functions. One lock guards the reader and the cache, but decoding runs outside it.
 */
#include "packages/edu/bundle_file.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "engine/core/resources.h"
#include "engine/media/audio_clip.h"
#include "packages/zip_archive.h"

namespace Plugins::Tamsor {

namespace {
// A value that is not an array gives an empty list. An item that is not a string becomes an empty
// text instead of being dropped, so positions hold: ["a", 5, "b"] keeps "b" at 2, which matters
// for lists that index entries address by number.
QStringList Texts(const QJsonValue& v) {
  QStringList out;
  for (const QJsonValue& item : v.toArray()) out << item.toString();
  return out;
}

// On failure the error is written without a null test, so callers must pass a string. Valid JSON
// such as [1] fails as well, because its top level is not an object.
std::optional<QJsonObject> ObjectOf(const QByteArray& json, QString* error) {
  QJsonParseError pe;
  const QJsonDocument d = QJsonDocument::fromJson(json, &pe);
  if (pe.error != QJsonParseError::NoError || !d.isObject()) {
    *error = pe.error != QJsonParseError::NoError ? pe.errorString() : QStringLiteral("not a JSON object");
    return std::nullopt;
  }
  return d.object();
}
}  // namespace

// Names are matched with case. An empty name means Object and an unknown one Bytes; LoadAsset
// gives raw bytes for both.
AssetType AssetTypeByName(const QString& name) {
  if (name == QLatin1String("Texture") || name == QLatin1String("Texture2D") || name == QLatin1String("Sprite"))
    return AssetType::Texture;
  if (name == QLatin1String("AudioClip")) return AssetType::AudioClip;
  if (name == QLatin1String("TextAsset")) return AssetType::TextAsset;
  if (name == QLatin1String("Scene") || name == QLatin1String("SceneAsset")) return AssetType::Scene;
  if (name == QLatin1String("AssetsManifest")) return AssetType::AssetsManifest;
  if (name == QLatin1String("AssetBundleManifest")) return AssetType::AssetBundleManifest;
  if (name == QLatin1String("Object") || name.isEmpty()) return AssetType::Object;
  return AssetType::Bytes;
}

// Returns the list as the file states it, without following it further. An unknown bundle looks
// the same as one without dependencies.
QStringList BundleManifest::GetAllDependencies(const QString& bundle) const {
  auto it = dependencies.find(bundle);
  return it == dependencies.end() ? QStringList() : it->second;
}

// Fails just for broken JSON or a top level that is not an object; missing fields leave empty
// lists.
std::optional<BundleManifest> BundleManifest::Parse(const QByteArray& json, QString* error) {
  const auto o = ObjectOf(json, error);
  if (!o) return std::nullopt;
  BundleManifest m;
  m.bundles = Texts((*o)[QLatin1String("bundles")]);
  const QJsonObject deps = (*o)[QLatin1String("dependencies")].toObject();
  for (auto it = deps.begin(); it != deps.end(); ++it) m.dependencies[it.key()] = Texts(it.value());
  return m;
}

std::optional<AssetsManifest> AssetsManifest::Parse(const QByteArray& json, QString* error) {
  const auto o = ObjectOf(json, error);
  if (!o) return std::nullopt;
  AssetsManifest m;
  m.downloadURL = (*o)[QLatin1String("downloadURL")].toString();
  m.activeVariants = Texts((*o)[QLatin1String("activeVariants")]);
  m.bundles = Texts((*o)[QLatin1String("bundles")]);
  m.dirs = Texts((*o)[QLatin1String("dirs")]);
  // A missing or non-numeric bundle or dir reads as 0, the first item of its list. Ranges are not
  // checked here but in Assets::AddNewBundleIndex.
  for (const QJsonValue& a : (*o)[QLatin1String("assets")].toArray()) {
    const QJsonObject e = a.toObject();
    m.assets.push_back({e[QLatin1String("bundle")].toInt(), e[QLatin1String("dir")].toInt(), e[QLatin1String("name")].toString()});
  }
  return m;
}

std::shared_ptr<BundleFile> BundleFile::Open(const QString& path, QString* error) {
  auto reader = packages::ZipReader::OpenFile(path, error, packages::ZipNames::RepeatsAllowed);
  if (!reader) return nullptr;
  std::shared_ptr<BundleFile> file(new BundleFile());
  file->path_ = path;
  file->reader_ = std::move(reader);
  return file;
}

BundleFile::~BundleFile() = default;

// Takes no lock itself; LoadAsset calls it with lock_ held. An exact path wins, then the first
// path equal but for case, then the first with the same file name in any folder. For "Res/A.png"
// among "x/A.png" and "res/a.png" the second is chosen; without it, "x/A.png" is.
std::optional<std::string> BundleFile::Entry(const QString& name) const {
  const std::string exact = name.toStdString();
  const packages::ZipEntry* byCase = nullptr;
  const packages::ZipEntry* byFile = nullptr;
  const QString fileName = name.section(QLatin1Char('/'), -1);
  for (const auto& e : reader_->Entries()) {
    if (e.isDir || e.path.empty()) continue;
    // The weaker matches are just noted, since an exact one may still follow.
    if (e.path == exact) return e.path;
    const QString p = QString::fromStdString(e.path);
    if (!byCase && p.compare(name, Qt::CaseInsensitive) == 0) byCase = &e;
    if (!byFile && p.section(QLatin1Char('/'), -1) == fileName) byFile = &e;
  }
  if (byCase) return byCase->path;
  if (byFile) return byFile->path;
  return std::nullopt;
}

std::shared_ptr<BundleObject> BundleFile::LoadAsset(const QString& name, AssetType type, QString* error) {
  QByteArray bytes;
  QString entryName;
  {
    // Held for the cache lookup and the read, then dropped at the end of the block so that slow
    // decoding does not hold up other threads.
    QMutexLocker l(&lock_);
    // The key is the name as asked for, not the entry found, and includes the type: one entry
    // loaded as a texture and as text gives two objects.
    if (auto it = objects_.find({name, int(type)}); it != objects_.end()) return it->second;
    const auto entry = Entry(name);
    if (!entry) {
      *error = QStringLiteral("%1 holds no %2").arg(path_, name);
      return nullptr;
    }
    entryName = QString::fromStdString(*entry);
    const auto read = reader_->ReadAll(*entry, kMaxEntryBytes, error);
    if (!read) return nullptr;
    bytes = *read;
  }
  auto object = std::make_shared<BundleObject>();
  object->path = entryName;
  object->type = type;
  QString why;
  switch (type) {
    case AssetType::Texture: object->value = engine::Resources::DecodeBytes<engine::Texture>(bytes, entryName, why); break;
    case AssetType::AudioClip: object->value = engine::Resources::DecodeBytes<engine::AudioClip>(bytes, entryName, why); break;
    case AssetType::TextAsset: object->value = engine::Resources::DecodeBytes<engine::TextAsset>(bytes, entryName, why); break;
    case AssetType::AssetBundleManifest:
      if (auto m = BundleManifest::Parse(bytes, &why)) object->value = std::make_shared<BundleManifest>(std::move(*m));
      break;
    case AssetType::AssetsManifest:
      if (auto m = AssetsManifest::Parse(bytes, &why)) object->value = std::make_shared<AssetsManifest>(std::move(*m));
      break;
    // Raw bytes cannot fail here: even an empty entry gives a non-null value.
    case AssetType::Object:
    case AssetType::Scene:
    case AssetType::Bytes: object->value = std::make_shared<QByteArray>(bytes); break;
  }
  // An empty value is the sign of failure for every case above; nothing is cached then, so a later
  // call tries again.
  if (!object->value) {
    *error = QStringLiteral("%1 in %2: %3").arg(entryName, path_, why);
    return nullptr;
  }
  QMutexLocker l(&lock_);
  // Two threads may have decoded the same asset meanwhile. emplace keeps the first object and both
  // callers get that one.
  auto [it, added] = objects_.emplace(std::pair{name, int(type)}, object);
  return it->second;
}

QStringList BundleFile::GetAllAssetNames() const {
  QMutexLocker l(&lock_);
  QStringList names;
  for (const auto& e : reader_->Entries())
    if (!e.isDir && !e.path.empty()) names << QString::fromStdString(e.path);
  return names;
}

// Empties the cache alone. Objects still held elsewhere live on, and the next LoadAsset reads and
// decodes anew.
void BundleFile::UnloadObjects() {
  QMutexLocker l(&lock_);
  objects_.clear();
}

}  // namespace Plugins::Tamsor

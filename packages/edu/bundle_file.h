#pragma once
// An engine bundle: one zip file in the update folder whose entries are assets by their path
// ("Assets/Sx/pictures/apple.png"), opened once and read entry by entry. The open file stays
// open, so a bundle that a newer download replaces by rename keeps reading its own file.
//
// Objects are decoded from the entries (pictures, sounds, texts, scene documents, the bundle
// manifest of a manifest bundle) and kept until the bundle unloads its objects; a holder of an
// object (an image showing a picture) keeps it alive past that.
#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace packages {
class ZipReader;
}

namespace Plugins::Tamsor {

enum class AssetType { Object, Texture, AudioClip, TextAsset, Bytes, Scene, AssetsManifest, AssetBundleManifest };
// The asset type by the name script code gives ("Texture", "Sprite", "AudioClip", "TextAsset", ...);
// any other name asks for the raw bytes.
AssetType AssetTypeByName(const QString& name);

// What a manifest bundle's "AssetBundleManifest" entry holds: the bundles and what each depends on.
struct BundleManifest {
  QStringList bundles;
  std::map<QString, QStringList> dependencies;
  QStringList GetAllAssetBundles() const { return bundles; }
  QStringList GetAllDependencies(const QString& bundle) const;
  static std::optional<BundleManifest> Parse(const QByteArray& json, QString* error);
};

// The global index "Assets/Manifest.asset".
struct AssetsManifest {
  QString downloadURL;
  QStringList activeVariants, bundles, dirs;
  struct Entry {
    int bundle = 0, dir = 0;
    QString name;
  };
  std::vector<Entry> assets;
  static std::optional<AssetsManifest> Parse(const QByteArray& json, QString* error);
};

// A decoded object of a bundle: which type, and the value (engine::Texture, engine::AudioClip,
// engine::TextAsset, QByteArray for scene documents and bytes, BundleManifest, AssetsManifest).
struct BundleObject {
  AssetType type = AssetType::Bytes;
  QString path;
  std::shared_ptr<void> value;
};

class BundleFile {
 public:
  static constexpr const char* kManifestEntry = "AssetBundleManifest";
  // The largest entry read into memory.
  static constexpr qint64 kMaxEntryBytes = qint64(128) << 20;

  // Any thread. None, with `error`, when the file is missing or not a zip.
  static std::shared_ptr<BundleFile> Open(const QString& path, QString* error);
  ~BundleFile();

  const QString& path() const { return path_; }
  // Any thread. The object at `name` (an entry's path, matched exactly, then ignoring case, then by
  // its file name) decoded as `type`; none with `error`.
  std::shared_ptr<BundleObject> LoadAsset(const QString& name, AssetType type, QString* error);
  QStringList GetAllAssetNames() const;
  // Drops the decoded objects this bundle keeps (their holders keep theirs).
  void UnloadObjects();

 private:
  BundleFile() = default;
  std::optional<std::string> Entry(const QString& name) const;

  QString path_;
  mutable QMutex lock_;
  std::unique_ptr<packages::ZipReader> reader_;
  std::map<std::pair<QString, int>, std::shared_ptr<BundleObject>> objects_;
};

}  // namespace Plugins::Tamsor

#pragma once
// A content group as it arrives: a signed package (manifest.json, manifest.sig and the files it
// lists). Unpacking checks the signature, writes only the listed entries into a scratch folder,
// each checked for size and SHA-256 as it is written, and then brings the listed top-level files
// into the update folder, each written under a temporary name and renamed over the old one, so a
// reader of the old file (an open bundle) keeps it and nobody sees half a file. The manifest and
// its signature stay beside them as <id>.manifest.json and <id>.manifest.sig, so what came with
// the package (the core module) can be checked again whenever it is read.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

#include "packages/package_manifest.h"
#include "packages/package_signing.h"

namespace Plugins::Tamsor {

class GroupPackage {
 public:
  static constexpr const char* kKeptManifestSuffix = ".manifest.json";
  static constexpr const char* kKeptSignatureSuffix = ".manifest.sig";

  // Which keys may sign content groups and the core (a setting shared with lesson packages).
  static void SetTrustedKeys(std::shared_ptr<const packages::TrustedKeys> keys);
  static std::shared_ptr<const packages::TrustedKeys> trustedKeys();

  struct Outcome {
    // Empty on success.
    QString error;
    // The package itself was refused (not a zip, not signed, not what its manifest says), as
    // opposed to a disk that failed under the copy.
    bool refused = false;
    QString id;
    // The top-level files brought into the update folder.
    QStringList copied;
  };

  // Any thread. Unpacks `zip` into `scratch` (which must not exist yet; it is removed again) and
  // brings the top-level files into `target`. Nothing is copied when `stop` is set before the
  // copy starts. A failure of the copy itself throws std::runtime_error.
  static Outcome Unpack(const QByteArray& zip, const QString& scratch, const QString& target,
                        const std::atomic<bool>* stop = nullptr);

  // The kept manifest of package `id` in `folder`, when a trusted key signed it; else none with
  // `error`. Any thread.
  static std::optional<packages::Manifest> KeptManifest(const QString& folder, const QString& id, QString* error);
  // Writes `bytes` to `folder`/`name` by rename from a temporary name in the same folder. Throws
  // std::runtime_error when the disk refuses.
  static void WriteByRename(const QString& folder, const QString& name, const QByteArray& bytes);
  static void CopyByRename(const QString& source, const QString& folder, const QString& name);
  // Moves `source` there when both lie on one file system, else copies it by rename.
  static void MoveByRename(const QString& source, const QString& folder, const QString& name);
};

}  // namespace Plugins::Tamsor

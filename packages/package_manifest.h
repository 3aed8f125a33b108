#pragma once
// The signed contents list at the root of every package: which files it holds, how large each is
// and its SHA-256, under the package's id and version.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace packages {

inline constexpr char kManifestName[] = "manifest.json";
inline constexpr char kSignatureName[] = "manifest.sig";

struct ManifestFile {
  std::string path;
  std::int64_t size = 0;
  std::string sha256;
};

struct Manifest {
  QString id;
  std::int32_t version = 0;
  std::vector<ManifestFile> files;
};

// Letters, digits, "_" and "-", 1 to 64 of them: an id that is safe as one folder name.
bool IsValidPackageId(const QString& id);

// Refuses anything but the exact form: an object with a valid id, a version from 0 up, and files
// with clean relative paths (no duplicates, none named like the manifest or its signature).
std::optional<Manifest> ParseManifest(const QByteArray& json, QString* error);
QByteArray ManifestJson(const Manifest& manifest);

}  // namespace packages

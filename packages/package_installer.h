#pragma once
// Checks and installs one signed package, and builds one. Stateless: callable from any thread,
// one install of a given id at a time (LessonStore keeps to that).
//
// An install unpacks into a staging folder beside the live one and then swaps the two folders in
// one rename, so that a crash or a kill at any moment leaves either the old or the new package
// complete under the live name.
#include <QString>
#include <cstdint>
#include <optional>

#include "packages/package_manifest.h"
#include "packages/package_signing.h"
#include "packages/zip_archive.h"

namespace packages {

struct InstallRequest {
  QString zipPath;
  // The folder holding one folder per package id.
  QString lessonsDir;
  QString expectedId;
  // The version that the class list or the preset file name announced; none skips that check.
  std::optional<std::int32_t> expectedVersion;
};

// What stopped an install, in the terms its user is told; the error text keeps the technical reason.
enum class InstallFailure {
  None,
  Damaged,      // the package itself: not a zip, not signed, not the one announced, not what its manifest says
  NoRoom,       // the disk is full
  CannotWrite,  // the disk refused otherwise
  Busy,         // the same package is being installed already
  Other,        // anything else (the trusted keys cannot be read, ...)
};

// The failure of a disk call by its errno: no room, or no writing.
InstallFailure DiskFailure(int err);

struct InstallOutcome {
  QString error;  // empty on success
  InstallFailure failure = InstallFailure::None;
  std::int32_t version = 0;
};

class PackageInstaller {
 public:
  static InstallOutcome Install(const InstallRequest& request, const TrustedKeys& trusted,
                                const ZipLimits& limits = {});
  // The manifest of a package whose signature a trusted key made; none with `error` otherwise.
  static std::optional<Manifest> Verify(const ZipReader& reader, const TrustedKeys& trusted, QString* error);
  // The version in the installed package's manifest; 0 when nothing readable is installed.
  static std::int32_t InstalledVersion(const QString& lessonsDir, const QString& id);
};

class PackageBuilder {
 public:
  // Packs every file below `srcDir` with a signed manifest. Error text, or empty.
  static QString Pack(const QString& srcDir, const QString& id, std::int32_t version, const SigningKey& key,
                      const QString& zipPath, int level = 6);
};

}  // namespace packages

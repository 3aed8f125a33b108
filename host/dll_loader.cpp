/*
 * Loads a lesson module by checking its whole package before any of its script runs. ReadVerified
 * goes from the manifest's signature to its contents and then to each listed file, and returns the
 * module's bytes. Load evaluates those same bytes, so the file is not read a second time. Failed
 * checks surface as LoadError, script errors as std::runtime_error.
 */
#include "host/dll_loader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "host/script_component.h"
#include "packages/package_manifest.h"

namespace com::vantrel::starter::Hotfix {

namespace {
constexpr qint64 kMaxManifestBytes = 8 * 1024 * 1024;
constexpr qint64 kMaxModuleBytes = 64 * 1024 * 1024;
constexpr qint64 kChunk = 1024 * 1024;

[[noreturn]] void Damaged(const QString& text) { throw LoadError(LoadError::Kind::Damaged, text); }

QByteArray ReadSmall(const QString& path, qint64 cap) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) Damaged(QStringLiteral("cannot read ") + path);
  // The size is tested before readAll, so an oversized file is never pulled into memory.
  if (f.size() > cap) Damaged(path + QStringLiteral(" is too large"));
  return f.readAll();
}

// Whether the file at `path` is exactly `file`: its size first, then its SHA-256, read in chunks.
bool Matches(const QString& path, const packages::ManifestFile& file, QByteArray* keep) {
  QFile f(path);
  if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly) || f.size() != file.size) return false;
  // The module's bytes are kept and hashed from the same buffer, so what is returned is what was
  // compared. A short read fails the size test.
  if (keep) {
    *keep = f.readAll();
    return keep->size() == file.size && packages::Sha256::Of(*keep) == file.sha256;
  }
  packages::Sha256 hash;
  QByteArray chunk;
  qint64 total = 0;
  // read returns an empty array at the end and on an error alike, so the total is compared as well
  // as the hash.
  while (!(chunk = f.read(kChunk)).isEmpty()) {
    hash.Update(chunk.constData(), std::size_t(chunk.size()));
    total += chunk.size();
  }
  return total == file.size && hash.HexDigest() == file.sha256;
}
}  // namespace

DllLoader& DllLoader::Instance() {
  if (!instance_) instance_.reset(new DllLoader());
  return *instance_;
}

void DllLoader::Dispose() {
  // Components that stand for script objects may outlive the lesson by a frame; they must not
  // call into an interpreter that is gone.
  ScriptComponent::ReleaseAll();
  // Destroys the loader, so a reference obtained earlier from Instance must not be used again; the
  // next call to Instance creates a new one.
  instance_.reset();
}

VerifiedModule DllLoader::ReadVerified(const QString& dllPath) {
  const QFileInfo info(dllPath);
  if (!info.isFile()) throw LoadError(LoadError::Kind::Missing, QString::fromLatin1(kMissingText) + dllPath);
  // The package folder holds the manifest that the installer kept with the files.
  const QDir folder = info.dir();
  const QByteArray json = ReadSmall(folder.filePath(QLatin1String(packages::kManifestName)), kMaxManifestBytes);
  const QByteArray signature = ReadSmall(folder.filePath(QLatin1String(packages::kSignatureName)), 64);
  const auto keys = trusted_;
  // The signature covers the raw bytes and is checked before they are parsed. Having no keys
  // counts as a failure, not as permission to skip the check.
  if (!keys || keys->IsEmpty() || !keys->Verify(json, signature))
    Damaged(QStringLiteral("package manifest is not signed by a trusted key: ") + dllPath);
  QString error;
  const auto manifest = packages::ParseManifest(json, &error);
  if (!manifest) Damaged(error);
  // Refuses a correctly signed package that lies in another package's folder.
  if (manifest->id != folder.dirName()) Damaged(QStringLiteral("package id does not match its folder: ") + dllPath);
  // This is the bare file name, so the module must be listed at the top level of its package; an
  // entry such as sub/name does not match.
  const std::string name = info.fileName().toStdString();
  VerifiedModule module{dllPath, {}, {}};
  bool listed = false;
  for (const auto& file : manifest->files) {
    const QString relative = QString::fromStdString(file.path);
    module.files << relative;
    const bool isModule = file.path == name;
    if (isModule) {
      listed = true;
      // Tested before Matches, which reads the module whole into memory.
      if (file.size > kMaxModuleBytes) Damaged(dllPath + QStringLiteral(" is too large"));
    }
    if (!Matches(folder.filePath(relative), file, isModule ? &module.source : nullptr))
      Damaged(QStringLiteral("%1 does not match its manifest: %2").arg(isModule ? QStringLiteral("module") : QStringLiteral("file"),
                                                                      folder.filePath(relative)));
  }
  // Reached with listed still false when the other files match but none is the module, or when the
  // manifest lists no files.
  if (!listed) Damaged(QStringLiteral("module is not in its manifest: ") + dllPath);
  return module;
}

void DllLoader::Load(const VerifiedModule& module) {
  const auto result = script_->Evaluate(module.source, QFileInfo(module.path).fileName());
  if (!result.ok()) throw std::runtime_error(result.error.toStdString());
}

// ReadVerified completes before Load starts, so one damaged file anywhere in the package stops the
// module from running. The second argument is ignored.
void DllLoader::LoadDllSync(const QString& dllPath, const QString&) { Load(ReadVerified(dllPath)); }

}  // namespace com::vantrel::starter::Hotfix

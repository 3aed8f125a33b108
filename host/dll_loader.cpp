/*
 * Reads a lesson's script module from its package folder, checks it against the signed manifest
 * beside it and evaluates it in the interpreter. ReadVerified carries out the checks and returns
 * the bytes, which Load then runs; a failure in either throws std::runtime_error. The loader is a
 * single instance, made on first use and dropped by Dispose.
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

[[noreturn]] void Fail(const QString& text) { throw std::runtime_error(text.toStdString()); }

// The size is tested before reading, so an oversized file is refused without being loaded into
// memory.
QByteArray ReadSmall(const QString& path, qint64 cap) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) Fail(QStringLiteral("cannot read ") + path);
  if (f.size() > cap) Fail(path + QStringLiteral(" is too large"));
  return f.readAll();
}
}  // namespace

DllLoader& DllLoader::Instance() {
  // After Dispose the next call builds a new loader, so references from before must not be kept.
  if (!instance_) instance_.reset(new DllLoader());
  return *instance_;
}

void DllLoader::Dispose() {
  // Components that stand for script objects may outlive the lesson by a frame; they must not
  // call into an interpreter that is gone.
  ScriptComponent::ReleaseAll();
  instance_.reset();
}

VerifiedModule DllLoader::ReadVerified(const QString& dllPath) {
  const QFileInfo info(dllPath);
  if (!info.isFile()) Fail(QString::fromLatin1(kMissingText) + dllPath);
  // The package folder holds the manifest that the installer kept with the files.
  const QDir folder = info.dir();
  const QByteArray json = ReadSmall(folder.filePath(QLatin1String(packages::kManifestName)), kMaxManifestBytes);
  const QByteArray signature = ReadSmall(folder.filePath(QLatin1String(packages::kSignatureName)), 64);
  const auto keys = trusted_;
  // The signature covers the raw bytes, so it is checked before they are parsed. A missing or
  // empty key set fails just like a wrong signature.
  if (!keys || keys->IsEmpty() || !keys->Verify(json, signature))
    Fail(QStringLiteral("package manifest is not signed by a trusted key: ") + dllPath);
  QString error;
  const auto manifest = packages::ParseManifest(json, &error);
  if (!manifest) Fail(error);
  // Keeps a validly signed manifest from being used in another package's folder.
  if (manifest->id != folder.dirName()) Fail(QStringLiteral("package id does not match its folder: ") + dllPath);
  // Only the bare file name is compared, so a manifest path that includes a subfolder does not
  // match.
  const std::string name = info.fileName().toStdString();
  for (const auto& file : manifest->files) {
    if (file.path != name) continue;
    QByteArray bytes = ReadSmall(dllPath, kMaxModuleBytes);
    if (bytes.size() != file.size || packages::Sha256::Of(bytes) != file.sha256)
      Fail(QStringLiteral("module does not match its manifest: ") + dllPath);
    // Returns the very bytes that were hashed; reading the file again later could yield different
    // content.
    return {dllPath, std::move(bytes)};
  }
  Fail(QStringLiteral("module is not in its manifest: ") + dllPath);
}

void DllLoader::Load(const VerifiedModule& module) {
  const auto result = script_->Evaluate(module.source, QFileInfo(module.path).fileName());
  if (!result.ok()) Fail(result.error);
}

void DllLoader::LoadDllSync(const QString& dllPath, const QString&) { Load(ReadVerified(dllPath)); }

}  // namespace com::vantrel::starter::Hotfix

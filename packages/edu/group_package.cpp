/*
 * Verifies a signed package and brings its files into a folder by rename. Unpack checks the
 * signature, extracts the listed entries to scratch with a size and hash check, moves the
 * top-level ones to the target and finally stores the signature and manifest, which KeptManifest
 * later reads and verifies again. Failures found before the moves come back in the Outcome; a
 * failed move or write throws. The trusted keys are the only state shared between calls.
 */
#include "packages/edu/group_package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "packages/package_installer.h"
#include "packages/zip_archive.h"
#include "packages/zip_helper.h"
#include "platform/log.h"

namespace Plugins::Tamsor {

namespace {
QMutex gKeysLock;
std::shared_ptr<const packages::TrustedKeys> gKeys;

constexpr qint64 kMaxManifestBytes = 8 * 1024 * 1024;

// For "a.zip" this gives ".a.zip.part-" and a random hex number, so two writers of one name do not
// share a temporary file. It lies in the target folder because a rename cannot cross file systems.
QString TempName(const QString& folder, const QString& name) {
  return QDir(folder).filePath(QStringLiteral(".") + name + QStringLiteral(".part-") +
                               QString::number(QRandomGenerator::system()->generate64(), 16));
}

void Replace(const QString& temp, const QString& final) {
  // std::rename replaces an existing file, whereas QFile::rename would refuse to.
  if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(final).constData()) != 0) {
    // Saved first, since removing the temporary file can overwrite errno.
    const int err = errno;
    QFile::remove(temp);
    throw std::runtime_error(QStringLiteral("cannot put %1 in place: %2").arg(final, QString::fromLocal8Bit(std::strerror(err))).toStdString());
  }
}

// Both failures write through error, so it must not be null. A file exactly at the cap is still
// read, and an empty file returns empty bytes without setting an error.
QByteArray ReadCapped(const QString& path, qint64 cap, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("cannot read %1").arg(path);
    return {};
  }
  if (f.size() > cap) {
    *error = QStringLiteral("%1 is too large").arg(path);
    return {};
  }
  return f.readAll();
}
}  // namespace

void GroupPackage::SetTrustedKeys(std::shared_ptr<const packages::TrustedKeys> keys) {
  QMutexLocker l(&gKeysLock);
  gKeys = std::move(keys);
}

// The caller gets its own reference, so keys replaced during an unpacking stay alive until it
// ends.
std::shared_ptr<const packages::TrustedKeys> GroupPackage::trustedKeys() {
  QMutexLocker l(&gKeysLock);
  return gKeys;
}

void GroupPackage::WriteByRename(const QString& folder, const QString& name, const QByteArray& bytes) {
  if (!QDir().mkpath(folder)) throw std::runtime_error(QStringLiteral("cannot make %1").arg(folder).toStdString());
  const QString temp = TempName(folder, name);
  QFile f(temp);
  // The flush belongs to the test: a full disk may show only when buffered bytes are written out,
  // and it must show before the rename replaces the old file.
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
    const QString why = f.errorString();
    f.close();
    QFile::remove(temp);
    throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(temp, why).toStdString());
  }
  f.close();
  Replace(temp, QDir(folder).filePath(name));
}

void GroupPackage::MoveByRename(const QString& source, const QString& folder, const QString& name) {
  if (!QDir().mkpath(folder)) throw std::runtime_error(QStringLiteral("cannot make %1").arg(folder).toStdString());
  // On one file system the file moves in one step, replacing the old name at once.
  if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(QDir(folder).filePath(name)).constData()) == 0) return;
  // Only a move between file systems falls back to copying; any other error is final.
  if (errno != EXDEV) {
    const int err = errno;
    throw std::runtime_error(QStringLiteral("cannot put %1 in place: %2").arg(name, QString::fromLocal8Bit(std::strerror(err))).toStdString());
  }
  // The copy leaves the source where it was; in Unpack it goes with the scratch folder.
  CopyByRename(source, folder, name);
}

void GroupPackage::CopyByRename(const QString& source, const QString& folder, const QString& name) {
  if (!QDir().mkpath(folder)) throw std::runtime_error(QStringLiteral("cannot make %1").arg(folder).toStdString());
  const QString temp = TempName(folder, name);
  if (!QFile::copy(source, temp)) {
    QFile::remove(temp);
    throw std::runtime_error(QStringLiteral("cannot copy %1 to %2").arg(source, temp).toStdString());
  }
  Replace(temp, QDir(folder).filePath(name));
}

GroupPackage::Outcome GroupPackage::Unpack(const QByteArray& zip, const QString& scratch, const QString& target,
                                           const std::atomic<bool>* stop) {
  Outcome out;
  // Set up front so that each early return below counts as a refusal; it is cleared only once the
  // contents match the manifest.
  out.refused = true;
  const auto keys = trustedKeys();
  if (!keys || keys->IsEmpty()) {
    out.error = QStringLiteral("no trusted keys for content groups");
    return out;
  }
  auto reader = packages::ZipReader::OpenBytes(zip, &out.error);
  if (!reader) return out;
  const auto manifest = packages::PackageInstaller::Verify(*reader, *keys, &out.error);
  if (!manifest) return out;
  out.id = manifest->id;
  // Points into manifest->files, which must not change while the map is in use. A path listed
  // twice keeps its first entry.
  std::unordered_map<std::string, const packages::ManifestFile*> listed;
  for (const auto& file : manifest->files) listed.emplace(file.path, &file);
  std::atomic<std::size_t> written{0};
  packages::ExtractOptions options;
  options.limits = Tool::ZipHelper::Limits;
  options.hashFiles = true;
  // Entries the manifest does not list are skipped, not treated as an error. The at() in onWritten
  // relies on this filter.
  options.accept = [&](const packages::ZipEntry& e) { return !e.isDir && listed.count(e.path) > 0; };
  options.onWritten = [&](const packages::ZipEntry& e, const std::string& digest) -> QString {
    const packages::ManifestFile& file = *listed.at(e.path);
    if (e.size != file.size || digest != file.sha256)
      return QStringLiteral("%1 does not match the manifest").arg(QString::fromStdString(file.path));
    ++written;
    return {};
  };
  const QString failure = packages::ExtractZip(*reader, scratch, options);
  // From here on the scratch folder is removed on every way out, including a throw from a move.
  struct Cleanup {
    QString dir;
    ~Cleanup() { QDir(dir).removeRecursively(); }
  } cleanup{scratch};
  if (!failure.isEmpty()) {
    out.error = failure;
    return out;
  }
  // Catches what the check per entry cannot see: with five files listed and four in the zip, each
  // written file matches, yet the package is refused.
  if (written != manifest->files.size()) {
    out.error = QStringLiteral("the package lacks files that its manifest lists");
    return out;
  }
  out.refused = false;
  // The last look at the flag: once the moves begin, a stop no longer interrupts them. Stopping is
  // an error but not a refusal.
  if (stop && stop->load()) {
    out.error = QStringLiteral("stopped");
    return out;
  }
  QString ignored;
  // The original bytes are kept, not a rewritten form of the parsed manifest, because the
  // signature covers exactly these bytes.
  const QByteArray json = *reader->ReadAll(packages::kManifestName, kMaxManifestBytes, &ignored);
  const QByteArray sig = *reader->ReadAll(packages::kSignatureName, 64, &ignored);
  for (const auto& file : manifest->files) {
    const QString name = QString::fromStdString(file.path);
    // Only top-level files are moved. A listed "Assets/a.png" is extracted and checked, then
    // removed with the scratch folder.
    if (name.contains(QLatin1Char('/'))) continue;
    MoveByRename(QDir(scratch).filePath(name), target, name);
    out.copied << name;
  }
  // Written after the moves, so a move that throws leaves the earlier kept signature and manifest
  // untouched.
  WriteByRename(target, manifest->id + QLatin1String(kKeptSignatureSuffix), sig);
  WriteByRename(target, manifest->id + QLatin1String(kKeptManifestSuffix), json);
  return out;
}

std::optional<packages::Manifest> GroupPackage::KeptManifest(const QString& folder, const QString& id, QString* error) {
  const QByteArray json = ReadCapped(QDir(folder).filePath(id + QLatin1String(kKeptManifestSuffix)), kMaxManifestBytes, error);
  if (json.isEmpty()) {
    // ReadCapped sets no error for an empty file, so it gets one here.
    if (error->isEmpty()) *error = QStringLiteral("no kept manifest of %1").arg(id);
    return std::nullopt;
  }
  const QByteArray sig = ReadCapped(QDir(folder).filePath(id + QLatin1String(kKeptSignatureSuffix)), 64, error);
  const auto keys = trustedKeys();
  // Verified before parsing, so unsigned text does not reach ParseManifest. The keys are those set
  // now, so a package whose key has since been taken out is no longer accepted.
  if (!keys || keys->IsEmpty() || !keys->Verify(json, sig)) {
    *error = QStringLiteral("the kept manifest of %1 is not signed by a trusted key").arg(id);
    return std::nullopt;
  }
  auto manifest = packages::ParseManifest(json, error);
  // A valid signature does not tie a manifest to its file name: a signed manifest of "b" stored as
  // "a.manifest.json" would pass Verify and is turned away here.
  if (manifest && manifest->id != id) {
    *error = QStringLiteral("the kept manifest of %1 names %2").arg(id, manifest->id);
    return std::nullopt;
  }
  return manifest;
}

}  // namespace Plugins::Tamsor

/*
 * Installs a signed lesson package into its live folder and builds such packages. Install works
 * from cheap checks to costly ones: the id, the archive, the signature over the manifest, the
 * versions, and only then the unpacking, in which ExtractZip hands back each file's size and
 * SHA-256 for comparison with the manifest. The result goes live through one folder swap at the
 * end, so the earlier steps touch just the staging folder. Pack goes the other way: it hashes a
 * source tree, signs the manifest bytes and writes both ahead of the files.
 */
#include "packages/package_installer.h"

#include <QThread>
#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "packages/folder_swap.h"

namespace packages {
namespace {

constexpr std::int64_t kMaxManifestBytes = 8 * 1024 * 1024;
constexpr char kStagingMark[] = ".staging-";
constexpr char kModuleSuffix[] = ".dll";
// Unpacking is bound by inflating and writing; a few workers keep the disk busy, no more than the
// cores the app may run on, where more would only take turns.
int Workers() { return std::clamp(QThread::idealThreadCount(), 1, 4); }

// For the id "math" this gives ".math.staging-". Valid ids hold no dot, so the stale search for
// one id cannot match the staging folder of another.
QString StagingPrefix(const QString& id) { return QStringLiteral(".") + id + QLatin1String(kStagingMark); }

// Folders that an install killed before its end left behind.
void RemoveStaleStaging(const QString& lessonsDir, const QString& id) {
  const QDir dir(lessonsDir);
  // The names start with a dot, so QDir lists them only with the Hidden flag.
  const auto stale = dir.entryList({StagingPrefix(id) + QStringLiteral("*")},
                                   QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
  for (const QString& name : stale) QDir(dir.filePath(name)).removeRecursively();
}

// Into the fresh staging folder; the errno of a failure goes to `err`.
QString WriteSmallFile(const QString& path, const QByteArray& bytes, int* err) {
  // O_EXCL makes an existing file of that name an error instead of overwriting it.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  const char* data = bytes.constData();
  std::size_t left = static_cast<std::size_t>(bytes.size());
  while (ok && left > 0) {
    const ssize_t n = ::write(fd, data, left);
    // A signal may interrupt the write before a byte is taken; the same bytes are then offered
    // again. A short write just moves `data` and `left` on.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) data += n, left -= static_cast<std::size_t>(n);
  }
  if (!ok) *err = errno != 0 ? errno : EIO;
  // Some file systems report a failed write only at close, so its result counts too, unless an
  // earlier error is already held in `err`.
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
    *err = errno;
  }
  if (ok) return {};
  return QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(*err)));
}

}  // namespace

InstallFailure DiskFailure(int err) {
  // A spent quota looks like a full disk to the user, so both errnos give NoRoom.
  return err == ENOSPC || err == EDQUOT ? InstallFailure::NoRoom : InstallFailure::CannotWrite;
}

// The signature is checked over the raw manifest bytes before they are parsed, so ParseManifest
// sees nothing that a trusted key has not signed. The files themselves are not looked at here;
// Install compares them with the returned manifest later.
std::optional<Manifest> PackageInstaller::Verify(const ZipReader& reader, const TrustedKeys& trusted, QString* error) {
  const auto json = reader.ReadAll(kManifestName, kMaxManifestBytes, error);
  if (!json) {
    *error = QStringLiteral("unsigned package: %1").arg(*error);
    return std::nullopt;
  }
  // An Ed25519 signature is 64 bytes long; a larger entry is refused by ReadAll.
  const auto signature = reader.ReadAll(kSignatureName, 64, error);
  if (!signature) {
    *error = QStringLiteral("unsigned package: %1").arg(*error);
    return std::nullopt;
  }
  if (!trusted.Verify(*json, *signature)) {
    *error = QStringLiteral("signature does not match a trusted key");
    return std::nullopt;
  }
  return ParseManifest(*json, error);
}

// A missing, unreadable or unparsable manifest counts as version 0. As package versions start at
// 0, such an install blocks no package.
std::int32_t PackageInstaller::InstalledVersion(const QString& lessonsDir, const QString& id) {
  QFile file(QDir(lessonsDir).filePath(id + QStringLiteral("/") + QLatin1String(kManifestName)));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  QString error;
  const auto manifest = ParseManifest(file.read(kMaxManifestBytes), &error);
  return manifest ? manifest->version : 0;
}

InstallOutcome PackageInstaller::Install(const InstallRequest& request, const TrustedKeys& trusted,
                                         const ZipLimits& limits) {
  InstallOutcome outcome;
  // Until the unpacking starts, every refusal is about the package.
  outcome.failure = InstallFailure::Damaged;
  // The id becomes part of the folder names below, so it is checked before a path is built from
  // it.
  if (!IsValidPackageId(request.expectedId)) {
    outcome.error = QStringLiteral("invalid package id \"%1\"").arg(request.expectedId);
    return outcome;
  }
  auto reader = ZipReader::OpenFile(request.zipPath, &outcome.error);
  if (!reader) return outcome;
  const auto manifest = Verify(*reader, trusted, &outcome.error);
  if (!manifest) return outcome;
  // A good signature proves who made the package, not which one it is: another lesson's signed
  // package would pass Verify.
  if (manifest->id != request.expectedId) {
    outcome.error = QStringLiteral("package id \"%1\" is not the expected \"%2\"").arg(manifest->id, request.expectedId);
    return outcome;
  }
  // The launch loads the package through its module; a package without one would replace a
  // working install with one that can never start.
  const std::string module = request.expectedId.toStdString() + kModuleSuffix;
  // For the id "math" the manifest must list "math.dll", at the package root and in exactly this
  // spelling.
  if (std::none_of(manifest->files.begin(), manifest->files.end(),
                   [&](const ManifestFile& file) { return file.path == module; })) {
    outcome.error = QStringLiteral("package lacks its module %1").arg(QString::fromStdString(module));
    return outcome;
  }
  if (request.expectedVersion && manifest->version != *request.expectedVersion) {
    outcome.error = QStringLiteral("package version %1 is not the expected %2")
                        .arg(manifest->version)
                        .arg(*request.expectedVersion);
    return outcome;
  }
  const std::int32_t installed = InstalledVersion(request.lessonsDir, request.expectedId);
  // Equal versions pass, so a damaged install can be repaired by installing the same package
  // again. With 7 installed, 6 is refused while 7 and 8 go on.
  if (manifest->version < installed) {
    outcome.error = QStringLiteral("package version %1 is below the installed version %2")
                        .arg(manifest->version)
                        .arg(installed);
    return outcome;
  }

  // The pointers lead into `manifest->files`, which must not change while the map is in use. The
  // workers only look entries up, so they need no lock.
  std::unordered_map<std::string, const ManifestFile*> listed;
  for (const ManifestFile& file : manifest->files) listed.emplace(file.path, &file);
  // This would also delete the staging folder of an install of the same id that is still running,
  // hence the rule of one install per id at a time.
  RemoveStaleStaging(request.lessonsDir, request.expectedId);
  const QDir lessons(request.lessonsDir);
  // Staging lies in the same parent folder as the live one because a rename cannot cross file
  // systems.
  const QString staging = lessons.filePath(
      StagingPrefix(request.expectedId) + QString::number(QRandomGenerator::system()->generate64(), 16));
  const QString live = lessons.filePath(request.expectedId);

  // Atomic because `onWritten` is called from several workers.
  std::atomic<std::size_t> extracted{0};
  ExtractOptions options;
  options.limits = limits;
  options.hashFiles = true;
  options.skipCrc = true;  // every file's SHA-256 is checked against the signed manifest
  options.workers = Workers();
  // Entries that the manifest does not list are passed over without an error and do not reach the
  // disk.
  options.accept = [&](const ZipEntry& entry) { return !entry.isDir && listed.count(entry.path) > 0; };
  options.onWritten = [&](const ZipEntry& entry, const std::string& digest) -> QString {
    // `at` finds its key, since `accept` let through only listed paths.
    const ManifestFile& file = *listed.at(entry.path);
    if (entry.size != file.size || digest != file.sha256) {
      return QStringLiteral("%1 does not match the manifest").arg(QString::fromStdString(file.path));
    }
    ++extracted;
    return {};
  };
  int diskErrno = 0;
  outcome.error = ExtractZip(*reader, staging, options, &diskErrno);
  // An errno of 0 means that the archive was at fault, and the failure stays Damaged.
  if (!outcome.error.isEmpty() && diskErrno != 0) outcome.failure = DiskFailure(diskErrno);
  // Files that are in the archive but differ have already failed in `onWritten`; this finds the
  // absent ones. With 5 files listed and 4 in the archive, `extracted` ends at 4.
  if (outcome.error.isEmpty() && extracted != manifest->files.size()) {
    outcome.error = QStringLiteral("package lacks files that its manifest lists");
  }
  // The launch checks the manifest again, so it travels with the files.
  for (const auto& [name, cap] : {std::pair{kManifestName, kMaxManifestBytes}, std::pair{kSignatureName, std::int64_t{64}}}) {
    if (!outcome.error.isEmpty()) break;
    QString ignored;
    // Verify has read both entries from this reader under the same caps, so the optional is
    // dereferenced without a check.
    outcome.error = WriteSmallFile(staging + QStringLiteral("/") + QLatin1String(name),
                                   *reader->ReadAll(name, cap, &ignored), &diskErrno);
    if (!outcome.error.isEmpty()) outcome.failure = DiskFailure(diskErrno);
  }
  if (outcome.error.isEmpty()) {
    outcome.error = SwapFolders(staging, live);
    if (!outcome.error.isEmpty()) outcome.failure = InstallFailure::CannotWrite;
  }
  // After a swap the staging name holds the previous install, after a failure the partial
  // unpacking; either way it goes.
  QDir(staging).removeRecursively();
  if (outcome.error.isEmpty()) {
    outcome.failure = InstallFailure::None;
    outcome.version = manifest->version;
  }
  return outcome;
}

// Hashes the whole tree first, since the signed manifest has to be complete before it is written
// as the first entry. The sources are read again when the writer closes, so the folder must not
// change until Pack returns.
QString PackageBuilder::Pack(const QString& srcDir, const QString& id, std::int32_t version, const SigningKey& key,
                             const QString& zipPath, int level) {
  if (!IsValidPackageId(id)) return QStringLiteral("invalid package id \"%1\"").arg(id);
  if (version < 0) return QStringLiteral("version must not be negative");
  const QDir root(QFileInfo(srcDir).absoluteFilePath());
  if (!root.exists()) return QStringLiteral("no folder %1").arg(srcDir);
  QStringList paths;
  // System also brings up links whose target is gone, so that they are refused below and not
  // silently left out.
  QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info = it.nextFileInfo();
    // Tested before `isFile`, which follows a link and would accept one that leads to a file.
    if (info.isSymLink()) return QStringLiteral("%1 is a link; packages hold files only").arg(info.filePath());
    if (info.isFile()) paths << root.relativeFilePath(info.filePath());
  }
  // A directory is read in no fixed order; sorting gives the same tree the same manifest.
  std::sort(paths.begin(), paths.end());
  Manifest manifest{id, version, {}};
  for (const QString& path : paths) {
    // The whole relative path is compared, so just the two names at the root are reserved.
    if (path == QLatin1String(kManifestName) || path == QLatin1String(kSignatureName)) {
      return QStringLiteral("%1 is a reserved name").arg(path);
    }
    QFile file(root.filePath(path));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    Sha256 hash;
    std::int64_t size = 0;
    while (!file.atEnd()) {
      const QByteArray chunk = file.read(1 << 20);
      if (chunk.isEmpty() && file.error() != QFileDevice::NoError) {
        return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
      }
      hash.Update(chunk.constData(), static_cast<std::size_t>(chunk.size()));
      size += chunk.size();
    }
    manifest.files.push_back({path.toStdString(), size, hash.HexDigest()});
  }
  // The bytes that are signed are the very ones stored; serializing a second time could yield
  // others and break the signature.
  const QByteArray json = ManifestJson(manifest);
  QString error;
  auto writer = ZipWriter::Create(zipPath, level, &error);
  if (!writer) return error;
  if (!(error = writer->AddBytes(kManifestName, json)).isEmpty()) return error;
  if (!(error = writer->AddBytes(kSignatureName, key.Sign(json))).isEmpty()) return error;
  for (const QString& path : paths) {
    if (!(error = writer->AddFile(path.toStdString(), root.filePath(path))).isEmpty()) return error;
  }
  return writer->Close();
}

}  // namespace packages

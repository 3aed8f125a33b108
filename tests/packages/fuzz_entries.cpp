// Entry points for fuzzing the package parsers: the zip reader with extraction into a scratch
// folder, the manifest, and the lesson-list cache files. Each takes any bytes and must neither
// crash nor write outside its scratch folder.
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "packages/json_text.h"
#include "packages/package_manifest.h"
#include "packages/zip_archive.h"
#include "shell/gzip_utils.h"

namespace {

QByteArray Bytes(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

}  // namespace

int FuzzZipReader(const uint8_t* data, size_t size) {
  QString error;
  auto reader = packages::ZipReader::OpenBytes(Bytes(data, size), &error);
  if (!reader) return 0;
  static QTemporaryDir scratch;
  const QString out = scratch.filePath("out");
  packages::ExtractOptions options;
  options.onUnsafe = packages::UnsafeEntry::Skip;
  options.limits = {8 << 20, 1000};
  packages::ExtractZip(*reader, out, options);
  QDir(out).removeRecursively();
  return 0;
}

int FuzzManifest(const uint8_t* data, size_t size) {
  QString error;
  if (auto manifest = packages::ParseManifest(Bytes(data, size), &error)) packages::ManifestJson(*manifest);
  return 0;
}

int FuzzCacheFile(const uint8_t* data, size_t size) {
  const QString text = com::vantrel::pelmora::utils::GZipUtils::GZipDecompress(QString::fromUtf8(Bytes(data, size)));
  QString error;
  packages::ParseJson(text.toUtf8(), &error);
  return 0;
}

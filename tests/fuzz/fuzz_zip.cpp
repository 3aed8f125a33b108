// The package zip reader with extraction into a scratch folder, in the mode that skips unsafe
// entries. Whatever the bytes, nothing may be written outside the scratch folder.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

#include "packages/zip_archive.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
QTemporaryDir* scratch = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pelmora::fuzz::StartApp(false);
  scratch = new QTemporaryDir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QString error;
  auto reader = packages::ZipReader::OpenBytes(
      QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), &error);
  if (!reader) return 0;
  const QString out = scratch->filePath(QStringLiteral("out"));
  packages::ExtractOptions options;
  options.onUnsafe = packages::UnsafeEntry::Skip;
  options.limits = {8 << 20, 1000};
  packages::ExtractZip(*reader, out, options);
  // Only the target folder may have appeared beside it.
  const QStringList beside = QDir(scratch->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
  if (beside.size() > 1 || (beside.size() == 1 && beside.first() != QLatin1String("out")))
    pelmora::fuzz::Violated("an entry was written outside the target folder");
  QDirIterator it(out, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext())
    if (QFileInfo(it.next()).isSymLink()) pelmora::fuzz::Violated("extraction created a symbolic link");
  QDir(out).removeRecursively();
  return 0;
}

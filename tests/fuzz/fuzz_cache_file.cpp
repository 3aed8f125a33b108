// The lesson-list cache files: Base64 of gzip of JSON, read back from disk.
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

#include "packages/cache_files.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
QTemporaryDir* scratch = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pelmora::fuzz::StartApp(false);
  scratch = new QTemporaryDir();
  return 0;
}

// Load takes a path, so each input is written to one scratch file first. Its result and error text
// are ignored: a run only looks for crashes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = scratch->filePath(QStringLiteral("cache"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
  file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  // Closing flushes the buffered bytes, so Load reads the input back from disk.
  file.close();
  QString error;
  packages::CacheFiles::Load(path, &error);
  return 0;
}

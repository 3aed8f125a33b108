// The signed contents list of a package. A manifest that parses must write back to text that
// parses to the same manifest.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "packages/package_manifest.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pelmora::fuzz::StartApp(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QString error;
  const auto manifest =
      packages::ParseManifest(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), &error);
  if (!manifest) return 0;
  const QByteArray written = packages::ManifestJson(*manifest);
  const auto again = packages::ParseManifest(written, &error);
  if (!again || packages::ManifestJson(*again) != written) pelmora::fuzz::Violated("a manifest does not read back");
  return 0;
}

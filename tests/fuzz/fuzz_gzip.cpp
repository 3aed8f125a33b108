// The class-list cache decoder. An even first byte hands the rest over as gzip bytes (Base64 is
// applied here, so the mutations reach the inflater); an odd one hands it over as the cache text
// itself, to reach the Base64 checks. A text that decodes must survive compressing it again.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "shell/gzip_utils.h"
#include "tests/fuzz/fuzz_support.h"

using com::vantrel::pelmora::utils::GZipUtils;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pelmora::fuzz::StartApp(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const QByteArray rest(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  const QString cache = data[0] % 2 == 0 ? QString::fromLatin1(rest.toBase64()) : QString::fromUtf8(rest);
  const QString text = GZipUtils::GZipDecompress(cache);
  if (text.isEmpty()) return 0;
  if (GZipUtils::GZipDecompress(GZipUtils::GZipCompress(text)) != text)
    pelmora::fuzz::Violated("a decoded text does not survive compressing it again");
  return 0;
}

#pragma once
// Text to Base64 of gzip of UTF-8, and back: the encoding of every class-list cache file.
// Pure functions, callable from any thread; every failure is logged and gives the empty text,
// which callers read as "no cached data".
#include <QString>
#include <QtGlobal>

namespace com::vantrel::pelmora::utils {

class GZipUtils {
 public:
  // One gzip member at the default level, with no optional header fields, so every result
  // starts with "H4sIA"; standard padded Base64 without line breaks. The empty text stays empty.
  static QString GZipCompress(const QString& text);
  // A class list is a few megabytes at most; past this a text is refused before it is built, so a
  // small hostile cache file cannot inflate into all of memory.
  static constexpr qsizetype kMaxDecompressedBytes = qsizetype(64) * 1024 * 1024;

  // Accepts gzip from any writer; rejects anything that is not strict Base64 of complete gzip
  // data holding valid UTF-8 of at most kMaxDecompressedBytes.
  static QString GZipDecompress(const QString& text);
};

}  // namespace com::vantrel::pelmora::utils

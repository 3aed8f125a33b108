/*
 * Turns text into Base64 of gzip data and back with zlib. The two public functions wrap
 * CompressText and DecompressText, which check sizes and convert the text, while Compress and
 * Decompress drive the zlib streams. Failures are reported as false or an empty text on the way
 * up, and exceptions stop at the public functions. No state is shared between calls.
 */
#include "shell/gzip_utils.h"

#include <QByteArray>
#include <QStringDecoder>
#include <zlib.h>

#include <exception>
#include <limits>

#include "platform/log.h"

namespace com::vantrel::pelmora::utils {

namespace {

// 15 bits of window plus 16: a gzip wrapper, never zlib's own or raw deflate.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemLevel = 8;
constexpr qsizetype kChunk = 16 * 1024;

void Fail(const char* what, const QString& detail = {}) {
  QString line = QStringLiteral("GZipUtils: ") + QString::fromLatin1(what);
  if (!detail.isEmpty()) line += QStringLiteral(": ") + detail;
  platform::Log::Warning(line);
}

QString ZlibMessage(const z_stream& zs, int rc) {
  // zlib leaves msg null for some errors; zError then supplies the general text for the code.
  return QString::fromLatin1(zs.msg ? zs.msg : zError(rc));
}

bool Compress(const QByteArray& in, QByteArray* out) {
  // The zeroed struct matters: null zalloc, zfree and opaque make zlib use its own allocator.
  z_stream zs{};
  int rc = deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemLevel, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) {
    Fail("compressor failed to start", ZlibMessage(zs, rc));
    return false;
  }
  // deflateBound is the worst-case size, so the single Z_FINISH call below has room to end the
  // stream, and any result but Z_STREAM_END is a failure.
  out->resize(qsizetype(deflateBound(&zs, uLong(in.size()))));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
  zs.avail_in = uInt(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out->data());
  zs.avail_out = uInt(out->size());
  rc = deflate(&zs, Z_FINISH);
  const uLong written = zs.total_out;
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) {
    Fail("compression failed", ZlibMessage(zs, rc));
    return false;
  }
  out->resize(qsizetype(written));
  return true;
}

bool Decompress(const QByteArray& in, QByteArray* out) {
  z_stream zs{};
  int rc = inflateInit2(&zs, kGzipWindowBits);
  if (rc != Z_OK) {
    Fail("decompressor failed to start", ZlibMessage(zs, rc));
    return false;
  }
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
  zs.avail_in = uInt(in.size());
  out->clear();
  char buffer[kChunk];
  bool ok = false;
  for (;;) {
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = uInt(sizeof buffer);
    rc = inflate(&zs, Z_NO_FLUSH);
    const qsizetype produced = qsizetype(sizeof buffer - zs.avail_out);
    // Tested before the append, so the output never passes the limit, and exactly 64 MiB is still
    // accepted. Subtracting from the limit also avoids an overflowing sum.
    if (produced > GZipUtils::kMaxDecompressedBytes - out->size()) {
      Fail("decompressed data exceeds the limit",
           QStringLiteral("%1 bytes").arg(GZipUtils::kMaxDecompressedBytes));
      out->clear();
      break;
    }
    // Appended before rc is examined, because the call that returns Z_STREAM_END can also deliver
    // the last bytes.
    out->append(buffer, produced);
    if (rc == Z_STREAM_END) {
      // A gzip file may hold several members one after another; each is part of the text.
      if (zs.avail_in == 0) {
        ok = true;
        break;
      }
      // The reset keeps next_in and avail_in, so inflate goes on with the byte after the finished
      // member. Trailing bytes that are not gzip therefore fail the whole text.
      rc = inflateReset(&zs);
      if (rc != Z_OK) break;
      continue;
    }
    // Each round offers an empty output buffer, so a call without progress can only mean that the
    // input ran out before the stream ended.
    if (rc == Z_BUF_ERROR) {
      Fail("gzip data is truncated");
      break;
    }
    if (rc != Z_OK) {
      Fail("not gzip data", ZlibMessage(zs, rc));
      break;
    }
  }
  inflateEnd(&zs);
  return ok;
}

QString CompressText(const QString& text) {
  if (text.isEmpty()) return {};
  const QByteArray utf8 = text.toUtf8();
  // Half the range leaves room for deflateBound's larger result, which must fit a uInt as well.
  if (utf8.size() > qsizetype(std::numeric_limits<uInt>::max() / 2)) {
    Fail("text too large to compress");
    return {};
  }
  QByteArray gz;
  if (!Compress(utf8, &gz)) return {};
  return QString::fromLatin1(gz.toBase64());
}

QString DecompressText(const QString& text) {
  if (text.isEmpty()) return {};
  // Padded standard Base64 only; whitespace, other alphabets and stray characters are refused.
  if (text.size() % 4 != 0) {
    // "QQ" stops here with length 2, while the padded "QQ==" goes on to the decoder.
    Fail("not Base64", QStringLiteral("length %1").arg(text.size()));
    return {};
  }
  // Characters outside Latin-1 become '?', which the decoder refuses like any stray character.
  const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) {
    Fail("not Base64");
    return {};
  }
  // avail_in is a uInt, so a larger size would be cut short by the cast in Decompress.
  if (decoded.decoded.size() > qsizetype(std::numeric_limits<uInt>::max())) {
    Fail("gzip data too large");
    return {};
  }
  QByteArray utf8;
  if (!Decompress(decoded.decoded, &utf8)) return {};
  // Stateless makes a character cut off at the end an error instead of keeping it for a next call;
  // ConvertInitialBom keeps a leading byte order mark as a character, so the text comes back
  // unchanged.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  // The QString type forces the conversion here. decode returns a lazy object, so with auto the
  // error check below would run before any decoding.
  QString result = decoder.decode(utf8);
  if (decoder.hasError()) {
    Fail("decompressed data is not UTF-8");
    return {};
  }
  return result;
}

}  // namespace

QString GZipUtils::GZipCompress(const QString& text) {
  try {
    return CompressText(text);
  } catch (const std::exception& e) {
    Fail("compression failed", QString::fromUtf8(e.what()));
  } catch (...) {
    Fail("compression failed");
  }
  return {};
}

QString GZipUtils::GZipDecompress(const QString& text) {
  try {
    return DecompressText(text);
  } catch (const std::exception& e) {
    Fail("decompression failed", QString::fromUtf8(e.what()));
  } catch (...) {
    Fail("decompression failed");
  }
  return {};
}

}  // namespace com::vantrel::pelmora::utils

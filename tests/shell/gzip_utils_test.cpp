/*
 * Checks the coding of text as gzip in Base64 in both directions: a round trip through the
 * utility, streams from other writers, and input that must be refused. The helpers make large
 * input, either text shaped like a class list or zeros packed with zlib directly, so that the cap
 * test does not depend on the packer under test. Refused input and empty input both give an empty
 * QString, so the result alone does not tell them apart.
 */
#include "shell/gzip_utils.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/platform/log_capture.h"

namespace com::vantrel::pelmora::utils {
namespace {

// Appends entries until the text is long enough, then cuts off the excess, so the length is exact
// but the JSON may end in the middle of an entry. The length counts UTF-16 units; in UTF-8 the
// Chinese characters take more bytes than that.
QString ClassListLike(qsizetype bytes) {
  QString out = QStringLiteral("{\"result\":1,\"list\":[");
  for (int i = 0; out.size() < bytes; ++i)
    out += QStringLiteral("{\"classId\":%1,\"className\":\"第%1课 拼音\",\"pkgName\":\"com.vantrel.py%1\",\"classVersion\":3},")
               .arg(i);
  out.chop(out.size() - bytes);
  return out;
}

// One gzip member holding `bytes` zero bytes: a few kilobytes that inflate to any size.
QByteArray GzipOfZeros(qsizetype bytes) {
  z_stream zs{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  EXPECT_EQ(deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  const QByteArray chunk(1 << 20, '\0');
  QByteArray out;
  char buffer[1 << 16];
  for (qsizetype left = bytes;;) {
    const qsizetype n = std::min<qsizetype>(left, chunk.size());
    left -= n;
    // The cast is only needed for zlib's non-const pointer; deflate reads the input and does not
    // change it, so one chunk serves every round.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
    zs.avail_in = uInt(n);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int rc;
    // A full buffer may mean that more output is waiting, so deflate is called again until it
    // leaves space.
    do {
      zs.next_out = reinterpret_cast<Bytef*>(buffer);
      zs.avail_out = sizeof buffer;
      rc = deflate(&zs, flush);
      out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
    } while (zs.avail_out == 0);
    if (rc == Z_STREAM_END || left == 0) break;
  }
  deflateEnd(&zs);
  return out;
}

QByteArray Unbase64(const QString& text) { return QByteArray::fromBase64(text.toLatin1()); }
QString Base64(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

TEST(GZipUtilsTest, RoundTripsAnyTextAndEveryResultIsPlainGzipInBase64) {
  const QString megabyte = ClassListLike(1 << 20);
  struct Case {
    const char* name;
    QString text;
  };
  // The explicit length 6 counts four bytes of emoji, the NUL and the x; without it the text would
  // end at the NUL.
  const Case cases[] = {
      {"ascii", QStringLiteral("{\"classId\":1,\"className\":\"a o e\"}")},
      {"chinese with CRLF", QStringLiteral("拼音第一课\r\n声母 b p m f\r\n\r\n韵母")},
      {"emoji and NUL", QString::fromUtf8("😀\0x", 6)},
      {"1 MB class list", megabyte},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString packed = GZipUtils::GZipCompress(c.text);
    ASSERT_TRUE(packed.startsWith(QStringLiteral("H4sIA"))) << packed.left(20).toStdString();
    EXPECT_FALSE(packed.contains(u'\n'));
    const QByteArray gz = Unbase64(packed);
    // Encoding the decoded bytes again must give the same text, which rules out missing padding or
    // another alphabet.
    EXPECT_EQ(Base64(gz), packed) << "standard padded Base64";
    EXPECT_EQ(uchar(gz[3]), 0) << "no optional header fields";
    EXPECT_EQ(GZipUtils::GZipDecompress(packed), c.text);
  }
  EXPECT_LT(GZipUtils::GZipCompress(megabyte).size(), megabyte.size() / 4);
  // Empty text is not packed at all: the result is empty rather than a gzip member with nothing in
  // it.
  EXPECT_EQ(GZipUtils::GZipCompress(QString()), QString());
  EXPECT_EQ(GZipUtils::GZipCompress(QStringLiteral("")), QString());
  EXPECT_EQ(GZipUtils::GZipDecompress(QString()), QString());
}

// The decoder may not rely on the packer's own header layout: optional header fields have to be
// skipped, and members that follow one another are joined into one text.
TEST(GZipUtilsTest, DecodesOtherWritersGzip) {
  struct Case {
    const char* name;
    QString packed;
    QString text;
  };
  const Case cases[] = {
      // Level 9, a file name in the header, a non-zero time and another system's OS byte.
      {"named member from another OS",
       QStringLiteral("H4sICAC5VWkCC2NsYXNzbGlzdC5qc29uAKtWKkotLs0pUbIy1FHKySwGMqKrlZJzEouLPVOUrMx1IGy/xNxUJSul"
                      "Z917Xs7frJCokK+QqlQbW8vL9XzNmie7el4s7AEAMDQ/kEkAAAA="),
       QStringLiteral("{\"result\":1,\"list\":[{\"classId\":7,\"className\":\"拼音 a o e\"}]}\r\n第二行")},
      {"two members one after another", QStringLiteral("H4sIAAAAAAACA3s+ZRMAiYKuYwMAAAAfiwgAAAAAAAIDcwIAMc/QSgEAAAA="),
       QStringLiteral("甲B")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GZipUtils::GZipDecompress(c.packed), c.text);
  }
}

TEST(GZipUtilsTest, EveryMalformedInputGivesTheEmptyText) {
  const QString good = GZipUtils::GZipCompress(QStringLiteral("第一课 lesson one, lesson one, lesson one"));
  const QByteArray gz = Unbase64(good);
  QByteArray badCrc = gz;
  // The last 8 bytes are the CRC-32 and then the length, 4 bytes each, so the sixth from the end
  // belongs to the CRC. XOR with a non-zero value is sure to change it.
  badCrc[badCrc.size() - 6] = char(badCrc[badCrc.size() - 6] ^ 0x55);
  // More bytes after a member are fine only if they form another member; otherwise the whole input
  // is refused, although the first member would decode.
  QByteArray trailingJunk = gz + QByteArray("junk!");
  struct Case {
    const char* name;
    QString input;
  };
  // The cases go from the outside in: first the Base64 text, where even a space or line break is
  // refused, then the gzip stream and its trailer, and last the UTF-8 inside.
  const Case cases[] = {
      {"plain JSON", QStringLiteral("{\"result\":1}")},
      {"stray character", QStringLiteral("H4sI*AAA")},
      {"space inside", good.left(8) + u' ' + good.mid(8)},
      {"line breaks", good.left(8) + u'\n' + good.mid(8)},
      {"missing padding", QStringLiteral("QUJDRA")},
      {"non-Latin-1 character", QStringLiteral("H4sI拼AAA")},
      {"Base64 of plain text", Base64("hello, this is not compressed")},
      {"zlib stream instead of gzip", QStringLiteral("eJzLSM3JyVeoyslMAgAVlQPm")},
      {"truncated body", Base64(gz.left(gz.size() / 2))},
      {"missing trailer", Base64(gz.left(gz.size() - 8))},
      {"header only", Base64(gz.left(10))},
      {"corrupted checksum", Base64(badCrc)},
      {"junk after the member", Base64(trailingJunk)},
      {"invalid UTF-8 inside", QStringLiteral("H4sIAAAAAAACA8vPVvj/TyEpMQUAjdV36QkAAAA=")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GZipUtils::GZipDecompress(c.input), QString());
  }
}

TEST(GZipUtilsTest, OutputPastTheCapIsRefusedNotAllocated) {
  const qsizetype cap = GZipUtils::kMaxDecompressedBytes;
  struct Case {
    const char* name;
    QByteArray gz;
  };
  // In the second case each member stays below the cap alone, and for an even cap the two add up
  // to one byte more than it, so the count has to run on across members.
  const Case cases[] = {
      {"one member one byte past the cap", GzipOfZeros(cap + 1)},
      {"members that pass the cap together", GzipOfZeros(cap / 2 + 1) + GzipOfZeros(cap / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.gz.size(), cap / 100) << "the input itself is small";
    LogCapture log;
    const QString text = GZipUtils::GZipDecompress(Base64(c.gz));
    EXPECT_TRUE(text.isEmpty()) << text.size() << " characters";
    // The log line tells this refusal from the other reasons for an empty result.
    EXPECT_TRUE(log.Contains(QStringLiteral("GZipUtils: decompressed data exceeds")))
        << log.Lines().join(u'|').toStdString();
  }
}

}  // namespace
}  // namespace com::vantrel::pelmora::utils

/*
 * Turns a WAV or Ogg Vorbis file into a clip by parsing its headers, without decoding a sample.
 * FromFile picks the reader by the first four bytes, not the file extension, and the reader writes
 * length, rate and channels straight into the new clip, which is dropped if the reader fails.
 * FromBytes first writes its data to a temporary file and then takes the same path, so both
 * entries give a clip backed by a real file.
 */
#include "engine/media/audio_clip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <type_traits>

#include "engine/core/application.h"
#include "engine/core/resources.h"

namespace engine {
namespace {

// Little-endian fields of `bytes` at `at`, which the caller has checked to be within it. They are
// read byte by byte through the array rather than from its raw data pointer: optimising builds
// with the sanitizers otherwise take that pointer for the one of an empty array and refuse the
// offsets as out of bounds.
template <class T>
T LittleEndian(const QByteArray& bytes, qsizetype at) {
  using U = std::make_unsigned_t<T>;
  // Built from the highest byte down in the unsigned type: 44 AC 00 00 gives 0xAC44, which is
  // 44100.
  U v = 0;
  for (qsizetype i = qsizetype(sizeof(T)) - 1; i >= 0; --i) v = U(v << 8) | U(quint8(bytes.at(at + i)));
  return T(v);
}
quint16 U16(const QByteArray& bytes, qsizetype at) { return LittleEndian<quint16>(bytes, at); }
quint32 U32(const QByteArray& bytes, qsizetype at) { return LittleEndian<quint32>(bytes, at); }

bool ReadWav(QFile& f, float& length, int& rate, int& channels, QString& error) {
  const QByteArray head = f.read(12);
  if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") {
    error = QStringLiteral("not a WAV file");
    return false;
  }
  quint32 byteRate = 0;
  int format = 0;
  while (!f.atEnd()) {
    const QByteArray ch = f.read(8);
    if (ch.size() < 8) break;
    const quint32 size = U32(ch, 4);
    // Chunks are padded to an even length, so one of 5 bytes is followed by a pad byte. Taken
    // before the body is read, this also skips whatever a longer "fmt " chunk holds after its
    // first 16 bytes.
    const qint64 next = f.pos() + size + (size & 1);
    if (ch.startsWith("fmt ")) {
      const QByteArray fmt = f.read(16);
      if (size < 16 || fmt.size() < 16) break;
      format = U16(fmt, 0);
      channels = U16(fmt, 2);
      rate = int(U32(fmt, 4));
      byteRate = U32(fmt, 8);
    } else if (ch.startsWith("data")) {
      // The format has to come before the samples; this also keeps the division below from a zero
      // byte rate.
      if (!byteRate || channels <= 0 || rate <= 0) break;
      if (format != 1 && format != 3 && format != 0xFFFE) {
        error = QStringLiteral("a WAV file holds PCM samples only (format %1)").arg(format);
        return false;
      }
      // Streamed recordings leave the size open; what the file holds counts then.
      const qint64 available = f.size() - f.pos();
      // With 352800 bytes left in the file and 176400 bytes per second, a larger stated size still
      // gives 2 seconds.
      length = float(double(std::min<qint64>(size, available)) / byteRate);
      return true;
    }
    if (!f.seek(next)) break;
  }
  error = QStringLiteral("a WAV file without a usable format and data chunk");
  return false;
}

// The rate and channels come from the identification header on the first page; the length from
// the granule position (the sample count) of the stream's last page.
bool ReadOgg(QFile& f, float& length, int& rate, int& channels, QString& error) {
  const QByteArray first = f.read(4096);
  if (first.size() < 58 || !first.startsWith("OggS")) {
    error = QStringLiteral("not an Ogg file");
    return false;
  }
  const int segments = quint8(first[26]);
  const int payload = 27 + segments;
  if (first.size() < payload + 16 || first.mid(payload, 7) != QByteArray("\x01vorbis", 7)) {
    error = QStringLiteral("an Ogg file that holds no Vorbis stream");
    return false;
  }
  const quint32 serial = U32(first, 14);
  channels = quint8(first[payload + 11]);
  rate = int(U32(first, payload + 12));
  if (rate <= 0 || channels <= 0) {
    error = QStringLiteral("an Ogg Vorbis header without rate or channels");
    return false;
  }
  // A page takes at most 27 + 255 + 255 * 255 = 65307 bytes, so this tail reaches back to the
  // start of a last page that ends the file.
  const qint64 tail = std::min<qint64>(f.size(), 65536 + 27 + 255);
  f.seek(f.size() - tail);
  const QByteArray end = f.read(tail);
  // Searches backwards, since the last page counts. The serial check passes over other streams and
  // most chance matches of "OggS" inside packet data.
  for (qsizetype at = end.lastIndexOf("OggS"); at >= 0; at = end.lastIndexOf("OggS", at - 1)) {
    if (at + 27 > end.size() || U32(end, at + 14) != serial) {
      // A search from -1 would start again at the end of the array and never finish.
      if (at == 0) break;
      continue;
    }
    const qint64 granule = LittleEndian<qint64>(end, at + 6);
    // A granule of -1 marks a page on which no packet ends, so an earlier page is tried. At 44100
    // Hz, 441000 gives 10 seconds.
    if (granule >= 0) {
      length = float(double(granule) / rate);
      return true;
    }
    if (at == 0) break;
  }
  error = QStringLiteral("an Ogg Vorbis file without a final page");
  return false;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromFile(const QString& file, QString& error) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    error = f.errorString();
    return {};
  }
  auto clip = std::make_shared<AudioClip>();
  // Peeking leaves the position at 0, where both readers expect to begin.
  const QByteArray magic = f.peek(4);
  bool ok = false;
  if (magic == "RIFF") {
    clip->format_ = Format::Wav;
    ok = ReadWav(f, clip->length_, clip->frequency_, clip->channels_, error);
  } else if (magic == "OggS") {
    clip->format_ = Format::OggVorbis;
    ok = ReadOgg(f, clip->length_, clip->frequency_, clip->channels_, error);
  } else {
    error = QStringLiteral("neither a WAV nor an Ogg Vorbis file");
  }
  if (!ok) return {};
  clip->file_ = file;
  const QString base = file.section(QLatin1Char('/'), -1);
  clip->name_ = base.section(QLatin1Char('.'), 0, 0);
  return clip;
}

// Ogg Vorbis is streamed at any length; a WAV of exactly 10 seconds is not.
bool AudioClip::streamed() const { return format_ != Format::Wav || length_ > kStreamAbove; }

std::shared_ptr<AudioClip> AudioClip::FromBytes(const QByteArray& bytes, const QString& name, QString& error) {
  const QString folder = Application::temporaryCachePath().isEmpty() ? QDir::tempPath() : Application::temporaryCachePath();
  auto file = std::make_shared<QTemporaryFile>(folder + QStringLiteral("/clip-XXXXXX.") +
                                               (QFileInfo(name).suffix().isEmpty() ? QStringLiteral("wav") : QFileInfo(name).suffix()));
  // Flushing makes a failed write, such as on a full disk, show up here instead of as a cut-off
  // clip.
  if (!file->open() || file->write(bytes) != bytes.size() || !file->flush()) {
    error = QStringLiteral("cannot keep the sound: %1").arg(file->errorString());
    return {};
  }
  file->close();
  auto clip = FromFile(file->fileName(), error);
  if (!clip) return {};
  // The temporary file is deleted with its object, so the clip must hold it for as long as its
  // path is in use.
  clip->own_ = std::move(file);
  // Replaces the temporary file's name. Only the last suffix goes here, so "a.b.ogg" becomes
  // "a.b", where FromFile would give "a".
  clip->name_ = QFileInfo(name).completeBaseName();
  return clip;
}

void AudioClip::RegisterLoader() {
  Resources::RegisterLoader<AudioClip>({QStringLiteral("wav"), QStringLiteral("ogg")}, &AudioClip::FromFile);
  Resources::RegisterBytesDecoder<AudioClip>(&AudioClip::FromBytes);
}

}  // namespace engine

/*
 * Tests audio clips and sources against files built in memory and, except in the last test,
 * without a sound device. Byte builders make small WAV and Ogg files, which the fixture writes to
 * the temporary assets folder and loads back by resource path. For playback, SetUp installs a
 * backend whose voices write start, stop and loop calls to a shared log, stamped with engine time.
 * Ticking the engine by hand therefore decides when each line must appear.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtEndian>

#include "engine/media/audio_backend.h"
#include "engine/media/audio_source.h"
#include "engine/core/resources.h"
#include "engine/anim/tween.h"
#include "tests/engine/engine_fixture.h"

namespace engine::test {
namespace {

QByteArray Le32(quint32 v) {
  QByteArray b(4, 0);
  qToLittleEndian(v, b.data());
  return b;
}
QByteArray Le16(quint16 v) {
  QByteArray b(2, 0);
  qToLittleEndian(v, b.data());
  return b;
}

// A PCM WAV of a quiet tone.
QByteArray Wav(float seconds, int rate = 8000, int channels = 1, quint16 format = 1) {
  const int bytesPerSample = format == 3 ? 4 : 2;
  // The cast drops a part frame: 0.25 s at 22050 Hz is 5512.5, so 5512 frames are written, 22048
  // bytes in stereo. The header then yields 0.249977 s, inside the 1e-4 that the length test
  // allows.
  const quint32 dataSize = quint32(seconds * rate) * channels * bytesPerSample;
  QByteArray data(dataSize, 0);
  // A sawtooth from 0 to 1950 that repeats every 40 samples, which is 200 Hz in mono at 8000 Hz.
  // Other formats keep their zero bytes.
  if (format == 1)
    for (quint32 i = 0; i + 1 < dataSize; i += 2) qToLittleEndian<qint16>(qint16((i / 2 % 40) * 50), data.data() + i);
  QByteArray fmt = Le16(format) + Le16(channels) + Le32(rate) + Le32(rate * channels * bytesPerSample) +
                   Le16(channels * bytesPerSample) + Le16(bytesPerSample * 8);
  // The LIST chunk sits between fmt and data, so a reader has to step over chunks by their size to
  // reach the samples.
  QByteArray body = "WAVE" + QByteArray("fmt ") + Le32(fmt.size()) + fmt + "LIST" + Le32(4) + "INFO" +
                    "data" + Le32(dataSize) + data;
  // The RIFF size counts what follows it, so the tag and the size field, eight bytes, stay out.
  return "RIFF" + Le32(body.size()) + body;
}

QByteArray OggPage(quint64 granule, quint32 serial, const QByteArray& payload) {
  QByteArray p = "OggS";
  p += char(0);
  p += char(0);
  QByteArray g(8, 0);
  qToLittleEndian(granule, g.data());
  p += g + Le32(serial) + Le32(0) + Le32(0);
  // One segment holds the whole payload. Its length is a single byte, and 255 would mean that the
  // packet goes on, so a payload must stay below that; the longest here is 48.
  p += char(1);
  p += char(payload.size());
  return p + payload;
}

// The pages the header reader looks at: the identification header, then the final page.
QByteArray Ogg(int rate, quint64 samples) {
  QByteArray id("\x01vorbis", 7);
  id += Le32(0);
  id += char(2);
  id += Le32(rate) + Le32(0) + Le32(128000) + Le32(0);
  id += char(0xb8);
  id += char(1);
  // The middle page belongs to another stream, serial 9, at half the position. For 44100 * 83
  // samples the last page gives 3660300 / 44100 = 83 s; taking the middle one would give 41.5 s.
  return OggPage(0, 7, id) + OggPage(samples / 2, 9, QByteArray(40, 'x')) + OggPage(samples, 7, QByteArray(40, 'y'));
}

// Records when the sources ask for sound, in frame time.
class RecordingBackend final : public AudioBackend {
 public:
  // Held jointly by the fixture, the backend and its voices, so the lines stay readable whichever
  // of them goes first.
  struct Log {
    QStringList lines;
  };
  explicit RecordingBackend(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  std::unique_ptr<AudioVoice> CreateVoice(const AudioClipPtr& clip) override {
    return std::make_unique<Voice>(log_, clip->name());
  }
  bool silent() const override { return true; }

 private:
  class Voice final : public AudioVoice {
   public:
    Voice(std::shared_ptr<Log> log, QString name) : log_(std::move(log)), name_(std::move(name)) {}
    void Start(bool loop) override {
      // Two decimals hide the rounding of summed float frame times: three frames of 0.1 s read as
      // 0.30.
      log_->lines << QString("%1 start%2 at %3").arg(name_, loop ? " looping" : "").arg(Time::time(), 0, 'f', 2);
    }
    void Stop() override { log_->lines << QString("%1 stop at %2").arg(name_).arg(Time::time(), 0, 'f', 2); }
    void setVolume(float) override {}
    void setLoop(bool loop) override { log_->lines << QString("%1 loop %2").arg(name_).arg(loop); }
    bool audible() const override { return false; }

   private:
    std::shared_ptr<Log> log_;
    QString name_;
  };
  std::shared_ptr<Log> log_;
};

class AudioTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    QDir().mkpath(assets_.path() + "/Audio/bgm");
    source = engine_->CreateNode("Sound")->AddComponent<AudioSource>();
    log = std::make_shared<RecordingBackend::Log>();
    AudioBackend::SetInstance(std::make_unique<RecordingBackend>(log));
  }
  void TearDown() override {
    // The engine goes first, so a source that still holds a voice is destroyed while the recording
    // backend is installed.
    EngineTest::TearDown();
    AudioBackend::SetInstance(nullptr);
  }
  AudioClipPtr Clip(const QString& path, const QByteArray& bytes) {
    WriteDocument(path, bytes);
    // Resource paths carry no extension: Audio/bgm/homebgm.ogg loads as Audio/bgm/homebgm. Loaded
    // resources are cached by that path, so clips with different bytes need different names within
    // a test.
    return Resources::Load<AudioClip>(QFileInfo(path).path() + "/" + QFileInfo(path).completeBaseName());
  }

  AudioSource* source = nullptr;
  std::shared_ptr<RecordingBackend::Log> log;
};

TEST_F(AudioTest, ClipLengthComesFromTheHeader) {
  struct Case {
    const char* file;
    QByteArray bytes;
    float length;
    int rate, channels;
  };
  const Case cases[] = {
      {"Audio/pcm.wav", Wav(1.5f), 1.5f, 8000, 1},
      {"Audio/stereo.wav", Wav(0.25f, 22050, 2), 0.25f, 22050, 2},
      {"Audio/float.wav", Wav(0.5f, 16000, 1, 3), 0.5f, 16000, 1},
      {"Audio/bgm/homebgm.ogg", Ogg(44100, 44100 * 83), 83.f, 44100, 2},
  };
  for (const Case& c : cases) {
    auto clip = Clip(c.file, c.bytes);
    ASSERT_TRUE(clip) << c.file;
    EXPECT_NEAR(clip->length(), c.length, 1e-4) << c.file;
    EXPECT_EQ(clip->frequency(), c.rate) << c.file;
    EXPECT_EQ(clip->channels(), c.channels) << c.file;
    EXPECT_EQ(clip->name(), QFileInfo(c.file).completeBaseName());
  }
  EXPECT_FALSE(Clip("Audio/short.wav", Wav(1))->streamed());
  EXPECT_TRUE(Clip("Audio/long.wav", Wav(11))->streamed());
  EXPECT_TRUE(Resources::Load<AudioClip>("Audio/bgm/homebgm")->streamed());
}

TEST_F(AudioTest, MusicLoadsInTheBackground) {
  WriteDocument("Audio/bgm/homebgm.ogg", Ogg(22050, 22050 * 30));
  auto request = Resources::LoadAsync<AudioClip>("Audio/bgm/homebgm");
  ASSERT_TRUE(FramesUntil([&] { return request->isDone(); }));
  ASSERT_TRUE(request->asset());
  EXPECT_FLOAT_EQ(request->asset()->length(), 30);
  auto missing = Resources::LoadAsync<AudioClip>("Audio/bgm/none");
  ASSERT_TRUE(FramesUntil([&] { return missing->isDone(); }));
  EXPECT_FALSE(missing->asset());
}

TEST_F(AudioTest, BrokenFilesGiveNoClip) {
  // The cut at 30 bytes falls inside the fmt chunk, whose 16 bytes start at offset 20. The ADPCM
  // file has a whole header but format tag 2, and the Ogg page opens with an Opus header instead
  // of a Vorbis one.
  const std::pair<const char*, QByteArray> cases[] = {
      {"Audio/text.wav", "hello, not a sound"},
      {"Audio/cut.wav", Wav(1).left(30)},
      {"Audio/adpcm.wav", Wav(0.1f, 8000, 1, 2)},
      {"Audio/opus.ogg", OggPage(0, 1, "OpusHead" + QByteArray(40, 0))},
  };
  for (const auto& [file, bytes] : cases) {
    WriteDocument(file, bytes);
    QString error;
    EXPECT_FALSE(AudioClip::FromFile(assets_.path() + "/" + file, error)) << file;
    EXPECT_FALSE(error.isEmpty()) << file;
  }
}

TEST_F(AudioTest, PlayDelayedAndIsPlayingFollowTheClock) {
  source->setClip(Clip("Audio/2.wav", Wav(0.5f)));
  source->PlayDelayed(0.3f);
  EXPECT_TRUE(source->isPlaying());  // waiting for its start counts as playing
  Frames(2, 0.1f);
  EXPECT_TRUE(log->lines.isEmpty());
  Frames(1, 0.1f);
  EXPECT_EQ(log->lines, QStringList{"2 start at 0.30"});
  Frames(4, 0.1f);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.4f, 1e-4);
  Frames(1, 0.1f);  // 0.8 s: the half second has played out
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(log->lines, (QStringList{"2 start at 0.30", "2 stop at 0.80"}));

  source->Play();
  EXPECT_EQ(log->lines.last(), "2 start at 0.80");
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, LoopingPlaysUntilStoppedAndANewClipStopsTheOld) {
  source->setClip(Clip("Audio/bgm/bgm.wav", Wav(0.2f)));
  source->setLoop(true);
  source->Play();
  Frames(20, 0.1f);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_LT(source->time(), 0.2f);
  Frames(1, 0.05f);
  source->setLoop(false);  // the pass that plays ends, 0.15 s later
  // The loop was switched off at 2.05 s, inside the pass that ends at 2.2. The clock reads 2.15
  // after this frame and 2.25 after the next, so the stop is logged at 2.25.
  Frames(1, 0.1f);
  EXPECT_TRUE(source->isPlaying());
  Frames(1, 0.1f);
  EXPECT_FALSE(source->isPlaying());
  source->setLoop(true);
  source->Play();
  source->setClip(Clip("Audio/bgm/szbgm.wav", Wav(0.2f)));
  EXPECT_FALSE(source->isPlaying());
  // The second stop comes from setClip, which does not start the new clip, so szbgm has no line.
  EXPECT_EQ(log->lines, (QStringList{"bgm start looping at 0.00", "bgm loop 0", "bgm stop at 2.25",
                                     "bgm start looping at 2.25", "bgm stop at 2.25"}));
}

TEST_F(AudioTest, VolumeFadesAsATween) {
  source->setVolume(0);
  // Linear easing makes the halfway value plain: 1 s of 2 gives 0.3. The later frames run to 3 s,
  // past the end, and the volume must hold its target.
  DOFade(source, 0.6f, 2.f)->SetEase(QEasingCurve::Linear);
  Frames(4, 0.25f);
  EXPECT_FLOAT_EQ(source->volume(), 0.3f);
  Frames(8, 0.25f);
  EXPECT_FLOAT_EQ(source->volume(), 0.6f);
}

TEST_F(AudioTest, DisablingTheSourceStopsIt) {
  source->setClip(Clip("Audio/2.wav", Wav(1)));
  source->Play();
  source->node()->SetActive(false);
  EXPECT_FALSE(source->isPlaying());
  source->Play();  // refused while inactive
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, TheDeviceBackendMakesSound) {
  AudioBackend::SetInstance(AudioBackend::CreateDevice());
  if (AudioBackend::Instance().silent() || !AudioBackend::HasOutputDevice())
    GTEST_SKIP() << "no audio output device";
  for (const char* name : {"Audio/effect", "Audio/bgm/music"}) {
    // name[6] is the first letter after "Audio/": 'e' gives a clip of 1 s, 'b' one of 11 s, so
    // both a clip that is not streamed and a streamed one are played.
    auto clip = Clip(QString(name) + ".wav", Wav(name[6] == 'e' ? 1.f : 11.f));
    ASSERT_TRUE(clip);
    source->setClip(clip);
    source->setVolume(0.2f);
    source->Play();
    QElapsedTimer t;
    t.start();
    // The engine is not ticked here; the sound comes up in real time while Qt events are handled.
    // The voice is tested first because it may still be null.
    while (!(source->voice() && source->voice()->audible()) && t.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(source->voice() && source->voice()->audible()) << name;
    source->Stop();
  }
}

}  // namespace
}  // namespace engine::test

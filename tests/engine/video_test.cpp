/*
 * Checks a video player's states, events and textures against two backends. The fixture installs a
 * simulated backend whose video advances with engine time, so those tests can compare exact times.
 * Tests that need real decoding clear the factory, which selects Qt Multimedia, and feed it an AVI
 * built in memory by the helpers above the fixture. Player events fill the shared log and
 * lastFrame, and the tests step engine frames and then read both. The backend factory and the
 * source check are static, so whatever a test sets must be cleared again before the next one.
 */
#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>
#include <QStringList>
#include <QtEndian>

#include <optional>

#include "engine/ui/graphic.h"
#include "engine/media/video_player.h"
#include "tests/engine/engine_fixture.h"
#include "tests/platform/log_capture.h"

namespace engine::test {
namespace {

QByteArray U32(quint32 v) {
  QByteArray b(4, 0);
  qToLittleEndian(v, b.data());
  return b;
}
QByteArray U16(quint16 v) {
  QByteArray b(2, 0);
  qToLittleEndian(v, b.data());
  return b;
}
// A RIFF chunk is an id, a little-endian size and the body, padded to an even length. The size
// leaves out the pad byte: a 5-byte body is stored with size 5 but takes 4 + 4 + 5 + 1 = 14 bytes.
QByteArray Chunk(const QByteArray& id, const QByteArray& body) {
  QByteArray c = id + U32(body.size()) + body;
  if (body.size() & 1) c += '\0';
  return c;
}

// A Motion-JPEG AVI of `frames` coloured frames: a real file for the decoder, made without tools.
QByteArray MjpegAvi(int frames, int fps, QSize size) {
  // fps must not be zero, since the header divides by it. The buffer starts with the list type, so
  // wrapping it in a LIST chunk later needs no further prefix.
  QByteArray movi = "movi", index;
  for (int i = 0; i < frames; ++i) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(i * 30 % 360, 200, 200));
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    QImageWriter(&buf, "jpeg").write(img);
    // The entry has to be added before the frame: movi.size() is then the offset of the coming
    // chunk, counted from the "movi" tag. The first is 4; after a 701-byte JPEG the next is 4 + 8
    // + 702 = 714.
    index += "00dc" + U32(0x10) + U32(movi.size()) + U32(jpeg.size());
    movi += Chunk("00dc", jpeg);
  }
  const quint32 w = size.width(), h = size.height();
  QByteArray avih = U32(1000000 / fps) + U32(0) + U32(0) + U32(0x10) + U32(frames) + U32(0) + U32(1) +
                    U32(0) + U32(w) + U32(h) + QByteArray(16, 0);
  // The rate is given as fps over a scale of 1, so 10 frames at 10 fps last one second, the length
  // the decoding test expects.
  QByteArray strh = "vidsMJPG" + U32(0) + U16(0) + U16(0) + U32(0) + U32(1) + U32(fps) + U32(0) + U32(frames) +
                    U32(0) + U32(0xFFFFFFFF) + U32(0) + U16(0) + U16(0) + U16(w) + U16(h);
  // The leading 40 is this structure's own length in bytes, so it must change if a field is added.
  QByteArray strf = U32(40) + U32(w) + U32(h) + U16(1) + U16(24) + "MJPG" + U32(w * h * 3) + QByteArray(16, 0);
  QByteArray hdrl = "hdrl" + Chunk("avih", avih) + Chunk("LIST", "strl" + Chunk("strh", strh) + Chunk("strf", strf));
  QByteArray body = "AVI " + Chunk("LIST", hdrl) + Chunk("LIST", movi) + Chunk("idx1", index);
  return "RIFF" + U32(body.size()) + body;
}

class VideoTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The simulated video lasts 2 seconds with 32x18 frames; the times and texture size expected
    // below follow from these values.
    VideoPlayer::setBackendFactory(VideoBackend::ClockFactory(2.0, {32, 18}));
    Node* n = engine_->CreateNode("Video");
    image = n->AddComponent<RawImage>();
    player = n->AddComponent<VideoPlayer>();
    player->setUrl("startup.mp4");
    player->prepareCompleted.AddListener([this](VideoPlayer* p) {
      log << QString("prepared %1 s at %2").arg(p->length()).arg(Time::time());
    });
    player->loopPointReached.AddListener([this](VideoPlayer*) { log << QString("end at %1").arg(Time::time()); });
    player->frameReady.AddListener([this](VideoPlayer*, qint64 i) { lastFrame = i; });
  }
  void TearDown() override {
    EngineTest::TearDown();
    // The factory outlives the fixture, so it is cleared once the engine has been torn down.
    VideoPlayer::setBackendFactory({});
  }
  RawImage* image = nullptr;
  VideoPlayer* player = nullptr;
  QStringList log;
  // Frame indices start at 0, so -1 means that none has arrived.
  qint64 lastFrame = -1;
};

TEST_F(VideoTest, PreparesThenPlaysToItsEndOnTheFrameClock) {
  player->prepareCompleted.AddListener([](VideoPlayer* p) { p->Play(); });
  player->Prepare();
  EXPECT_FALSE(player->isPrepared());
  // Steps of 0.125 are exact in binary, so the summed times print without rounding and can be
  // compared as text.
  Frames(1, 0.125f);
  EXPECT_TRUE(player->isPrepared());
  EXPECT_TRUE(player->isPlaying());
  // One frame prepares and sixteen play 2 seconds (16 x 0.125). After 1 + 15 frames the clock
  // stands at 2.0 and the end is still one step away.
  Frames(15, 0.125f);
  EXPECT_EQ(log, QStringList{"prepared 2 s at 0.125"});
  Frames(1, 0.125f);
  EXPECT_EQ(log, (QStringList{"prepared 2 s at 0.125", "end at 2.125"}));
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(lastFrame, 15);
  ASSERT_TRUE(image->texture());
  EXPECT_EQ(image->texture(), player->texture());
  EXPECT_EQ(image->texture()->size(), QSize(32, 18));
  // The end must be reported once, not again on each idle frame.
  Frames(4, 0.125f);
  EXPECT_EQ(log.size(), 2);

  player->Play();  // from the start again
  // The clock stood at 2.125 + 4 x 0.125 = 2.625. The player is still prepared, so sixteen frames
  // suffice and the end falls at 4.625.
  Frames(16, 0.125f);
  EXPECT_EQ(log.last(), "end at 4.625");
}

TEST_F(VideoTest, PlayBeforePreparedAndLooping) {
  player->setLooping(true);
  player->Play();
  Frames(1 + 16 * 2, 0.125f);
  EXPECT_EQ(log, (QStringList{"prepared 2 s at 0.125", "end at 2.125", "end at 4.125"}));
  EXPECT_TRUE(player->isPlaying());
  player->Stop();
  // Twenty frames exceed one 16-frame round, so a video still looping would have logged another
  // end.
  Frames(20, 0.125f);
  EXPECT_EQ(log.size(), 3);
}

TEST_F(VideoTest, AnotherUrlUnprepares) {
  player->Prepare();
  Frames(1, 0.125f);
  ASSERT_TRUE(player->isPrepared());
  player->setUrl("other.mp4");
  EXPECT_FALSE(player->isPrepared());
  // Changing the address does not start a new preparation, however many frames pass.
  Frames(2, 0.125f);
  EXPECT_FALSE(player->isPrepared());
  player->setUrl("");
  player->Play();  // nothing to play: logged, no change
  EXPECT_FALSE(player->isPlaying());
}

TEST_F(VideoTest, ARefusedSourceIsNeitherOpenedNorPlayed) {
  VideoPlayer::setSourceCheck([](VideoPlayer&, const QString&) { return std::optional<QString>(); });
  QStringList errors;
  player->errorReceived.AddListener([&](VideoPlayer*, const QString& e) { errors << e; });
  player->Play();
  Frames(3, 0.125f);
  VideoPlayer::setSourceCheck({});
  EXPECT_EQ(errors, QStringList{"this video may not be opened"});
  EXPECT_FALSE(player->isPlaying());
  EXPECT_FALSE(player->isOpen());
  EXPECT_TRUE(log.isEmpty());
}

// Qt Multimedia's player, slow to make, is made once the frame that asked for it has been drawn;
// what was asked of it meanwhile holds.
TEST_F(VideoTest, QtMultimediaIsOpenedAfterTheFrameThatAskedForIt) {
  VideoPlayer::setBackendFactory({});
  WriteDocument("startup.avi", MjpegAvi(10, 10, {64, 48}));
  player->setUrl(assets_.path() + "/startup.avi");
  player->Play();
  // Playing reports what was requested, so it is already true while no backend is open.
  EXPECT_TRUE(player->isPlaying());
  EXPECT_FALSE(player->isOpen());
  Frames(1);
  EXPECT_FALSE(player->isOpen()) << "made before the first frame was drawn";
  Frames(1);
  ASSERT_TRUE(player->isOpen());
  ASSERT_TRUE(FramesUntil([&] {
    QCoreApplication::processEvents();
    // Index 1 or later shows that playback advances beyond its first picture.
    return lastFrame > 0;
  }, 10000));
  EXPECT_TRUE(player->isPlaying());

  // Stopped before it was made, it is made stopped.
  WriteDocument("again.avi", MjpegAvi(10, 10, {64, 48}));
  player->setUrl(assets_.path() + "/again.avi");
  player->Play();
  player->Stop();
  Frames(3);
  EXPECT_TRUE(player->isOpen());
  EXPECT_FALSE(player->isPlaying());
}

TEST_F(VideoTest, QtMultimediaDecodesARealFile) {
  VideoPlayer::setBackendFactory({});
  WriteDocument("startup.avi", MjpegAvi(10, 10, {64, 48}));
  player->setUrl(assets_.path() + "/startup.avi");
  player->prepareCompleted.AddListener([](VideoPlayer* p) { p->Play(); });
  QStringList errors;
  player->errorReceived.AddListener([&](VideoPlayer*, const QString& e) { errors << e; });
  // The capture must exist before Prepare, or output from opening the decoder would be missed.
  LogCapture captured;
  player->Prepare();
  // The decoder reports through Qt's event loop.
  ASSERT_TRUE(FramesUntil([&] {
    QCoreApplication::processEvents();
    // Two entries mean prepared and ended. Stopping on an error as well lets a failed decode
    // report its message without waiting out the limit.
    return log.size() == 2 || !errors.isEmpty();
  }, 10000)) << log.join("; ").toStdString();
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
  EXPECT_NEAR(player->length(), 1.0, 0.05);
  EXPECT_GT(lastFrame, 0);
  ASSERT_TRUE(image->texture());
  EXPECT_EQ(image->texture()->size(), QSize(64, 48));
  // The probing for hardware decoders does not fill the log.
  EXPECT_FALSE(captured.Contains("HW")) << captured.Lines().join("\n").toStdString();
}

TEST_F(VideoTest, AFileThatCannotPlayIsNotPlaying) {
  VideoPlayer::setBackendFactory({});
  WriteDocument("broken.avi", "RIFF, but nothing a decoder takes");
  // A network address is refused as well: sources are local files only.
  for (const QString& url : {assets_.path() + "/missing.avi", assets_.path() + "/broken.avi",
                             QString("http://127.0.0.1:9/startup.avi")}) {
    const std::string name = url.toStdString();
    player->setUrl(url);
    QStringList errors;
    const int id = player->errorReceived.AddListener([&](VideoPlayer*, const QString& e) { errors << e; });
    player->Play();
    // Playing can be true until the backend reports back, so the error has to arrive before the
    // state is checked.
    ASSERT_TRUE(FramesUntil([&] {
      QCoreApplication::processEvents();
      return !errors.isEmpty();
    }, 10000)) << name;
    EXPECT_FALSE(player->isPlaying()) << name;
    // The exact message tells a refusal of the address from a failed connection, which would also
    // raise an error.
    if (url.startsWith("http")) {
      EXPECT_EQ(errors.first(), "only local video files play") << "never fetched";
    }
    // The listener refers to this round's errors, which is gone when the next address is tried.
    player->errorReceived.RemoveListener(id);
  }
}

}  // namespace
}  // namespace engine::test

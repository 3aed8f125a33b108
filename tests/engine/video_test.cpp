#include <QStringList>

#include "engine/ui/graphic.h"
#include "engine/video_player.h"
#include "tests/engine/engine_fixture.h"

namespace engine::test {
namespace {

class VideoTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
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
    VideoPlayer::setBackendFactory({});
  }
  RawImage* image = nullptr;
  VideoPlayer* player = nullptr;
  QStringList log;
  qint64 lastFrame = -1;
};

TEST_F(VideoTest, PreparesThenPlaysToItsEndOnTheFrameClock) {
  player->prepareCompleted.AddListener([](VideoPlayer* p) { p->Play(); });
  player->Prepare();
  EXPECT_FALSE(player->isPrepared());
  Frames(1, 0.125f);
  EXPECT_TRUE(player->isPrepared());
  EXPECT_TRUE(player->isPlaying());
  Frames(15, 0.125f);
  EXPECT_EQ(log, QStringList{"prepared 2 s at 0.125"});
  Frames(1, 0.125f);
  EXPECT_EQ(log, (QStringList{"prepared 2 s at 0.125", "end at 2.125"}));
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(lastFrame, 15);
  ASSERT_TRUE(image->texture());
  EXPECT_EQ(image->texture(), player->texture());
  EXPECT_EQ(image->texture()->size(), QSize(32, 18));
  Frames(4, 0.125f);
  EXPECT_EQ(log.size(), 2);
}

TEST_F(VideoTest, PlayBeforePreparedAndLooping) {
  player->setLooping(true);
  player->Play();
  Frames(1 + 16 * 2, 0.125f);
  EXPECT_EQ(log, (QStringList{"prepared 2 s at 0.125", "end at 2.125", "end at 4.125"}));
  EXPECT_TRUE(player->isPlaying());
  player->Stop();
  Frames(20, 0.125f);
  EXPECT_EQ(log.size(), 3);
}

TEST_F(VideoTest, AnotherUrlUnprepares) {
  player->Prepare();
  Frames(1, 0.125f);
  ASSERT_TRUE(player->isPrepared());
  player->setUrl("other.mp4");
  EXPECT_FALSE(player->isPrepared());
  Frames(2, 0.125f);
  EXPECT_FALSE(player->isPrepared());
  player->setUrl("");
  player->Play();  // nothing to play: logged, no change
  EXPECT_FALSE(player->isPlaying());
}

}  // namespace
}  // namespace engine::test

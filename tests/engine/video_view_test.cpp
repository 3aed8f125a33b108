// Videos on screen keep their aspect: a frame of another shape than its image is fitted inside
// it, centred, and what lies behind shows as bars.
#include "engine/media/video_player.h"
#include "engine/ui/canvas.h"
#include "view_fixture.h"

namespace engine::test {
namespace {

class VideoViewTest : public ViewTest {
 protected:
  void TearDown() override {
    ViewTest::TearDown();
    VideoPlayer::setBackendFactory({});
  }
};

TEST_F(VideoViewTest, FramesFitTheirImageWithBarsInsteadOfStretching) {
  struct Case {
    const char* name;
    QSize frame;
    // Canvas points inside the 400x400 image: one where the picture is, one where a bar is.
    Vec2 picture, bar;
  } cases[] = {
      {"wide frame: bars above and below", {64, 16}, {190, 0}, {0, 190}},
      {"tall frame: bars at the sides", {16, 64}, {0, 190}, {190, 0}},
  };
  const QColor grey(128, 128, 128), red(255, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoPlayer::setBackendFactory(VideoBackend::ClockFactory(10.0, c.frame));
    Node* canvas = engine_->CreateNode("Canvas");
    canvas->AddComponent<Canvas>();
    Node* bg = engine_->CreateNode("Bg", canvas);
    bg->setAnchors({0, 0}, {1, 1});
    bg->AddComponent<Image>()->setColor({1, 0, 0, 1});
    Node* video = engine_->CreateNode("Video", canvas);
    video->setSizeDelta({400, 400});
    video->AddComponent<RawImage>();
    auto* player = video->AddComponent<VideoPlayer>();
    player->setUrl("startup.mp4");
    player->Play();
    ASSERT_TRUE(FramesUntil([&] { return player->frame() >= 1; }));
    Frames(1);
    const QImage img = Grab();
    EXPECT_EQ(img.pixelColor(At(0, 0).toPoint()), grey);
    EXPECT_EQ(img.pixelColor(At(c.picture.x, c.picture.y).toPoint()), grey);
    EXPECT_EQ(img.pixelColor(At(c.bar.x, c.bar.y).toPoint()), red);
    EXPECT_EQ(img.pixelColor(At(-c.bar.x, -c.bar.y).toPoint()), red);
    engine_->Destroy(canvas);
  }
}

}  // namespace
}  // namespace engine::test

// The sample lessons, as built into build/content, installed with the package library and played
// through the host as a child would: tap, trace, collect the reward, leave.
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>

#include "engine/media/video_player.h"
#include "engine/render/scene_mirror.h"
#include "engine/render/scene_view.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "host_fixture.h"
#include "packages/package_installer.h"
#include "tests/platform/log_capture.h"

namespace com::vantrel::starter::test {
namespace {

class SampleLessonTest : public HostTest {
 protected:
  static constexpr int kWidth = 960, kHeight = 540;  // half the reference size

  void SetUp() override {
    HostTest::SetUp();
    QString error;
    auto trusted = packages::TrustedKeys::Load({QStringLiteral(PELMORA_DEV_KEY_PUB)}, &error);
    ASSERT_TRUE(trusted) << error.toStdString();
    for (const char* id : {"common", "l00py001", "l00sz001", "l00sz002", "l00sz003"}) {
      const auto outcome = packages::PackageInstaller::Install(
          {QStringLiteral(PELMORA_CONTENT_OUT "/") + id + ".zip", lessons_, id, 1}, *trusted);
      ASSERT_TRUE(outcome.error.isEmpty()) << id << ": " << outcome.error.toStdString();
    }
    Hotfix::DllLoader::SetTrustedKeys(std::make_shared<packages::TrustedKeys>(*trusted));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    window_ = std::make_unique<QQuickWindow>();
    window_->resize(kWidth, kHeight);
    view_ = new engine::SceneView(window_->contentItem());
    view_->setSize(QSizeF(kWidth, kHeight));
    window_->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    window_.reset();
    HostTest::TearDown();
  }

  // Canvas units (origin at the centre, y up) to window pixels.
  static QPointF At(float x, float y) { return {kWidth / 2.0 + x * 0.5, kHeight / 2.0 - y * 0.5}; }
  void Mouse(QEvent::Type type, QPointF p, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, p, p, window_->mapToGlobal(p), button, held, Qt::NoModifier);
    QGuiApplication::sendEvent(window_.get(), &e);
    engine_->Tick(1.f / 60);
  }
  void Tap(float x, float y) {
    Mouse(QEvent::MouseButtonPress, At(x, y), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, At(x, y), Qt::NoButton);
  }
  // Drags through canvas points given in pixels of the tracing canvas (640 square at (0, -40)).
  void Trace(const std::vector<engine::Vec2>& points) {
    auto unit = [](engine::Vec2 p) { return At(p.x - 320, p.y - 320 - 40); };
    Mouse(QEvent::MouseButtonPress, unit(points.front()), Qt::LeftButton);
    for (std::size_t i = 1; i < points.size(); ++i) {
      const engine::Vec2 a = points[i - 1], b = points[i];
      for (int s = 1; s <= 8; ++s) Mouse(QEvent::MouseMove, unit(a + (b - a) * (s / 8.f)), Qt::LeftButton);
    }
    Mouse(QEvent::MouseButtonRelease, unit(points.back()), Qt::NoButton);
  }
  QString ScreenName(MainMono* mono) { return mono->entry().property("lesson").property("screenName").toString(); }
  void Shot(const QString& name) {
    const QString dir = QStringLiteral(PELMORA_CONTENT_OUT "/screens");
    QDir().mkpath(dir);
    const QImage frame = view_->GrabFrame();
    ASSERT_FALSE(frame.isNull());
    ASSERT_TRUE(frame.save(dir + "/" + name + ".png"));
  }
  std::string Schedules() {
    const auto reply = Receiver().onVexilMessage(R"(getScheduleClassBean::{"uid":"u42"})");
    return reply.text.value_or(reply.error);
  }

  std::unique_ptr<QQuickWindow> window_;
  engine::SceneView* view_ = nullptr;
};

TEST_F(SampleLessonTest, ThePinyinLessonIsTappedTracedRewardedAndWritesItsProgress) {
  // The course map names the current class before the launch.
  pelmora::DataBase::DBUtil::Instance()->ClassId = "l00py001";
  LogCapture log;
  MainMono* mono = Launch(Config("l00py001", true));
  ASSERT_TRUE(mono && mono->hasEntry());
  Frames(3);
  EXPECT_EQ(ScreenName(mono), "find");
  Shot("l00py001_find");
  Tap(460, -120);  // "e": wrong
  EXPECT_EQ(ScreenName(mono), "find");
  Tap(0, -120);  // "a"
  Frames(2);
  ASSERT_EQ(ScreenName(mono), "trace");
  Shot("l00py001_trace_start");
  Trace({{460, 520}, {420, 470}, {320, 500}, {200, 440}, {170, 300}, {240, 170}});
  Frames(1);
  EXPECT_EQ(ScreenName(mono), "trace");
  Shot("l00py001_trace_half");
  Trace({{240, 170}, {380, 170}, {450, 280}, {450, 460}, {460, 130}, {470, 80}});
  Frames(2);
  ASSERT_EQ(ScreenName(mono), "reward");
  Frames(20);
  Shot("l00py001_reward");
  const std::string rows = Schedules();
  EXPECT_NE(rows.find(R"("classId":"l00py001")"), std::string::npos) << rows;
  EXPECT_NE(rows.find(R"("clsIsComp":1)"), std::string::npos) << rows;
  EXPECT_NE(rows.find(R"("clsScoreAvg":80)"), std::string::npos) << rows;
  EXPECT_TRUE(sent_.join("\n").contains("l00py001_complete"));
  Tap(0, -380);  // "返回"
  EXPECT_EQ(returns_, 1);
  // Every bus command the lesson sent was answered.
  EXPECT_FALSE(log.Contains("trySend@")) << log.Lines().join("\n").toStdString();
}

// Pictures that change every frame (the reward's particle canvases, its stars, a video) renew
// their uploads in place: the view keeps what it shows under its bound however long they play.
TEST_F(SampleLessonTest, TheRewardScreenBesideAPlayingVideoKeepsTheViewsPicturesUnderItsBound) {
  pelmora::DataBase::DBUtil::Instance()->ClassId = "l00py001";
  MainMono* mono = Launch(Config("l00py001", true));
  ASSERT_TRUE(mono && mono->hasEntry());
  Frames(3);
  Tap(0, -120);  // "a"
  Frames(2);
  ASSERT_EQ(ScreenName(mono), "trace");
  Trace({{460, 520}, {420, 470}, {320, 500}, {200, 440}, {170, 300}, {240, 170}, {380, 170}, {450, 280},
         {450, 460}, {460, 130}, {470, 80}});
  Frames(2);
  ASSERT_EQ(ScreenName(mono), "reward");

  // The start-up video, looping in a corner above the lesson, on the real decoder.
  engine::Node* top = engine_->CreateNode("VideoCanvas");
  top->AddComponent<engine::Canvas>()->setSortingOrder(10);
  engine::Node* corner = engine_->CreateNode("Video", top);
  corner->setSizeDelta({640, 360});
  corner->setAnchoredPosition({-600, 300});
  corner->AddComponent<engine::RawImage>();
  auto* player = corner->AddComponent<engine::VideoPlayer>();
  player->setUrl(QStringLiteral(PELMORA_ASSETS_DIR "/Video/startup.mp4"));
  player->setLooping(true);
  player->Play();

  const qint64 bound = engine::SceneMirror::cacheLimit();
  qint64 most = 0;
  QElapsedTimer clock;
  for (int frame = 0; frame < 300; ++frame) {
    clock.start();
    QCoreApplication::processEvents();
    engine_->Tick(1.f / 60);
    ASSERT_FALSE(view_->GrabFrame().isNull());
    most = std::max(most, view_->textureCacheBytes());
    ASSERT_LE(view_->textureCacheBytes(), bound) << "after frame " << frame;
    // The decoder runs on its own clock; a frame's time lets it keep up.
    if (clock.elapsed() < 16) QThread::msleep(16 - clock.elapsed());
  }
  EXPECT_GT(player->frame(), 30) << "the video did not play";
  ASSERT_TRUE(player->texture());
  // Three sprays, each drawing into a square at least 420 units wide.
  EXPECT_GT(most, std::int64_t(3) * 420 * 420 * 4) << "the particle canvases were not drawn";
}

TEST_F(SampleLessonTest, TheLiteracyLessonRecordsAWrongPickAndFinishes) {
  pelmora::DataBase::DBUtil::Instance()->ClassId = "l00sz001";
  LogCapture log;
  MainMono* mono = Launch(Config("l00sz001", true));
  ASSERT_TRUE(mono && mono->hasEntry());
  Frames(3);
  Shot("l00sz001_pick");
  Tap(-420, -160);  // 小
  Tap(0, -160);     // 大
  Frames(2);
  ASSERT_EQ(ScreenName(mono), "trace");
  Trace({{100, 400}, {250, 405}, {400, 405}, {540, 400}});
  Frames(2);
  ASSERT_EQ(ScreenName(mono), "reward");
  Frames(20);
  Shot("l00sz001_reward");
  const std::string rows = Schedules();
  EXPECT_NE(rows.find(R"("classId":"l00sz001")"), std::string::npos) << rows;
  EXPECT_NE(rows.find(R"("clsScoreAvg":70)"), std::string::npos) << rows;
  Tap(0, -380);
  EXPECT_EQ(returns_, 1);
  EXPECT_TRUE(log.Contains(R"("unlockExp":"710")"));
  EXPECT_FALSE(log.Contains("trySend@")) << log.Lines().join("\n").toStdString();
}

// The literacy course's next samples: find the character among three, and go back to the map.
TEST_F(SampleLessonTest, TheNextLiteracyLessonsAreFoundAmongThreeAndGoBack) {
  for (const char* id : {"l00sz002", "l00sz003"}) {
    SCOPED_TRACE(id);
    pelmora::DataBase::DBUtil::Instance()->ClassId = id;
    const int before = returns_;
    MainMono* mono = Launch(Config(id, true));
    ASSERT_TRUE(mono && mono->hasEntry());
    Frames(3);
    Shot(QString::fromLatin1(id) + "_pick");
    Tap(-420, -60);  // another character
    Frames(2);
    EXPECT_EQ(ScreenName(mono), "pick");
    Tap(0, -60);
    Frames(20);
    ASSERT_EQ(ScreenName(mono), "reward");
    Shot(QString::fromLatin1(id) + "_reward");
    const std::string rows = Schedules();
    EXPECT_NE(rows.find(std::string(R"("classId":")") + id + "\""), std::string::npos) << rows;
    Tap(0, -380);
    EXPECT_EQ(returns_, before + 1);
  }
}

}  // namespace
}  // namespace com::vantrel::starter::test

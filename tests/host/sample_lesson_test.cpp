// The sample lessons, as built into build/content, installed with the package library and played
// through the host as a child would: tap, trace, collect the reward, leave.
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QQuickWindow>

#include "engine/media/video_player.h"
#include "engine/render/scene_mirror.h"
#include "engine/render/scene_view.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "host_fixture.h"
#include "maps/course_rules.h"
#include "maps/menu.h"
#include "packages/package_installer.h"
#include "tests/platform/log_capture.h"

namespace com::vantrel::starter::test {
namespace {

class SampleLessonTest : public HostTest {
 protected:
  static constexpr int kWidth = 960, kHeight = 540;  // half the reference size
  static constexpr int kPinyinLessons = 77;
  static QString PinyinId(int position) { return QStringLiteral("l00py%1").arg(position, 3, 10, QLatin1Char('0')); }
  // The literacy lessons with packages: the first five units of the textbook.
  static constexpr int kLiteracyLessons = 41;
  static QString LiteracyId(int position) { return QStringLiteral("l00sz%1").arg(position, 3, 10, QLatin1Char('0')); }

  void SetUp() override {
    HostTest::SetUp();
    QString error;
    auto trusted = packages::TrustedKeys::Load({QStringLiteral(PELMORA_DEV_KEY_PUB)}, &error);
    ASSERT_TRUE(trusted) << error.toStdString();
    QStringList ids{QStringLiteral("common")};
    for (int n = 1; n <= kPinyinLessons; ++n) ids << PinyinId(n);
    for (int n = 1; n <= kLiteracyLessons; ++n) ids << LiteracyId(n);
    for (const QString& id : ids) {
      const auto outcome =
          packages::PackageInstaller::Install({QStringLiteral(PELMORA_CONTENT_OUT "/") + id + ".zip", lessons_, id, 1}, *trusted);
      ASSERT_TRUE(outcome.error.isEmpty()) << id.toStdString() << ": " << outcome.error.toStdString();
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
  // The canvas keeps its height; a wider window shows more on either side.
  QPointF At(float x, float y) const { return {width_ / 2.0 + x * 0.5, kHeight / 2.0 - y * 0.5}; }
  void Widen(int width) {
    width_ = width;
    window_->resize(width, kHeight);
    view_->setSize(QSizeF(width, kHeight));
    QCoreApplication::processEvents();
  }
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
  // Drags through canvas points given in pixels of the tracing canvas (`width` by 640 at (0, -40)).
  void Trace(const std::vector<engine::Vec2>& points, float width = 640) {
    auto unit = [this, width](engine::Vec2 p) { return At(p.x - width / 2, p.y - 320 - 40); };
    Mouse(QEvent::MouseButtonPress, unit(points.front()), Qt::LeftButton);
    for (std::size_t i = 1; i < points.size(); ++i) {
      const engine::Vec2 a = points[i - 1], b = points[i];
      for (int s = 1; s <= 8; ++s) Mouse(QEvent::MouseMove, unit(a + (b - a) * (s / 8.f)), Qt::LeftButton);
    }
    Mouse(QEvent::MouseButtonRelease, unit(points.back()), Qt::NoButton);
  }
  QString ScreenName(MainMono* mono) { return LessonObject(mono).property("screenName").toString(); }
  static QJSValue LessonObject(MainMono* mono) { return mono->entry().property("lesson"); }
  // The strokes of the tracing the lesson shows now, in its canvas pixels.
  static std::vector<std::vector<engine::Vec2>> Strokes(MainMono* mono) {
    std::vector<std::vector<engine::Vec2>> out;
    const QJSValue strokes = LessonObject(mono).property("tracing").property("strokes");
    for (int i = 0, n = strokes.property("length").toInt(); i < n; ++i) {
      std::vector<engine::Vec2> points;
      const QJSValue stroke = strokes.property(quint32(i));
      for (int k = 0, m = stroke.property("length").toInt(); k < m; ++k) {
        const QJSValue p = stroke.property(quint32(k));
        points.push_back({float(p.property("x").toNumber()), float(p.property("y").toNumber())});
      }
      out.push_back(std::move(points));
    }
    return out;
  }
  // Plays the lesson shown now to its reward as a child who knows every answer: each screen is
  // answered where the lesson itself says the answer is, each tracing along its own strokes.
  // The screens passed, in order.
  // With `shots`, each screen is kept as a picture named after it the first time it shows.
  QStringList PlayToTheReward(MainMono* mono, const QString& shots = {}) {
    QStringList screens;
    for (int step = 0; step < 40; ++step) {
      const QString screen = ScreenName(mono);
      if (!shots.isEmpty() && !screens.contains(screen)) {
        if (screen == "reward") Frames(20);
        Shot(shots + "_" + screen);
      }
      if (screens.isEmpty() || screens.back() != screen || screen == "quiz") screens << screen;
      if (screen == "reward") return screens;
      if (screen == "trace") {
        const float width = float(LessonObject(mono).property("tracing").property("width").toNumber());
        for (const auto& stroke : Strokes(mono)) Trace(stroke, width);
      } else {
        const QJSValue answer = LessonObject(mono).property("answer");
        if (!answer.isObject()) break;
        Tap(float(answer.property("x").toNumber()), float(answer.property("y").toNumber()));
      }
      Frames(2);
    }
    ADD_FAILURE() << "no reward after " << screens.join(" ").toStdString();
    return screens;
  }
  void LeaveTheLesson() {
    engine_->scenes().UnloadSceneAsync(Starter::kSceneName);
    Frames(3);
  }
  // A class list the development server hands out ("104" pinyin, "102" literacy), as the maps
  // key it.
  static maps::LessonMap DevServerList(const char* type = "104") {
    QFile file(QStringLiteral(DEV_CONTENT_ROOT "/classes.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    maps::LessonMap lessons;
    for (const QJsonValue v : QJsonDocument::fromJson(file.readAll())["classList"][QLatin1String(type)].toArray()) {
      maps::Lesson lesson;
      lesson.pkgName = v["pkgName"].toString();
      lesson.resUrl = v["resUrl"].toString();
      lessons.insert(lesson.pkgName.section(QLatin1Char('.'), -1), lesson);
    }
    return lessons;
  }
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
  int width_ = kWidth;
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
  Tap(0, -380);  // "继续"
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
  Tap(-420, -160);  // 大
  Tap(0, -160);     // 天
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

// The whole pinyin course, lesson after lesson, each played to its end through the real host: each
// writes its progress, and the node after it opens while the one after that stays locked.
TEST_F(SampleLessonTest, EveryPinyinLessonPlaysToItsEndAndOpensTheNextNode) {
  const maps::LessonMap list = DevServerList();
  ASSERT_EQ(list.size(), kPinyinLessons);
  LogCapture log;
  for (int n = 1; n <= kPinyinLessons; ++n) {
    const QString id = PinyinId(n), next = PinyinId(n + 1);
    SCOPED_TRACE(id.toStdString());
    pelmora::DataBase::DBUtil::Instance()->ClassId = id.toStdString();
    EXPECT_EQ(maps::StateFor(&list, id, n, n - 1), maps::LessonStatus::UnlockDownload);
    MainMono* mono = Launch(Config(id, true));
    ASSERT_TRUE(mono && mono->hasEntry());
    Frames(3);
    const bool kept = n == 4 || n == 7 || n == 48 || n == 68 || n == 76;
    const QStringList screens = PlayToTheReward(mono, kept ? id : QString());
    // A test lesson is a run of questions; the others are find, trace, reward.
    if (screens.front() == "quiz") {
      EXPECT_GE(screens.count("quiz"), 3) << screens.join(" ").toStdString();
    } else {
      EXPECT_EQ(screens, (QStringList{"find", "trace", "reward"}));
    }
    const std::string rows = Schedules();
    EXPECT_NE(rows.find(R"("classId":")" + id.toStdString() + R"(","clsIsComp":1)"), std::string::npos) << rows;
    EXPECT_NE(rows.find(R"("clsScoreAvg":100)"), std::string::npos) << rows;
    const int returned = returns_;
    Tap(0, -380);  // "继续" under the reward
    EXPECT_EQ(returns_, returned + 1);
    LeaveTheLesson();

    const maps::StudyRecords records = maps::ReadStudyRecords(QStringLiteral("u42"));
    const int unlock = maps::ComputeUnlockPosition(&records, QStringLiteral("PY"));
    EXPECT_EQ(unlock, n);
    if (n < kPinyinLessons) {
      EXPECT_EQ(maps::StateFor(&list, next, n + 1, unlock), maps::LessonStatus::UnlockDownload);
      EXPECT_TRUE(maps::IsNextLesson(n + 1, unlock));
    }
    if (n + 2 <= kPinyinLessons) {
      EXPECT_EQ(maps::StateFor(&list, PinyinId(n + 2), n + 2, unlock), maps::LessonStatus::Lock);
    }
  }
  EXPECT_FALSE(log.Contains("trySend@")) << log.Lines().join("\n").toStdString();
}

// The literacy map's first units, lesson after lesson through the real host: each lesson is the
// character the textbook table puts at its position (a review at each mark), writes its progress
// and opens the next node.
TEST_F(SampleLessonTest, EveryLiteracyLessonOfTheFirstUnitsTeachesItsCharacterAndOpensTheNextNode) {
  const maps::LessonMap list = DevServerList("102");
  LogCapture log;
  for (int n = 1; n <= kLiteracyLessons; ++n) {
    const QString id = LiteracyId(n), next = LiteracyId(n + 1);
    SCOPED_TRACE(id.toStdString());
    pelmora::DataBase::DBUtil::Instance()->ClassId = id.toStdString();
    MainMono* mono = Launch(Config(id, true));
    ASSERT_TRUE(mono && mono->hasEntry());
    Frames(3);
    if (n > 3) {  // the first three are written by hand
      const char16_t character = maps::Menu::At(n - 1);
      if (character == maps::Menu::kMark) {
        EXPECT_EQ(ScreenName(mono), "quiz") << "a mark of the table is a review";
      } else {
        EXPECT_EQ(ScreenName(mono), "pick");
        EXPECT_EQ(LessonObject(mono).property("word").toString(), QString(QChar(character)));
      }
    }
    const bool kept = n == 4 || n == 8 || n == 33;
    PlayToTheReward(mono, kept ? id : QString());
    const std::string rows = Schedules();
    EXPECT_NE(rows.find(R"("classId":")" + id.toStdString() + R"(","clsIsComp":1)"), std::string::npos) << rows;
    const int returned = returns_;
    Tap(0, -380);
    EXPECT_EQ(returns_, returned + 1);
    LeaveTheLesson();

    const maps::StudyRecords records = maps::ReadStudyRecords(QStringLiteral("u42"));
    const int unlock = maps::ComputeUnlockPosition(&records, QStringLiteral("SZ"));
    EXPECT_EQ(unlock, n);
    if (n < kLiteracyLessons) {
      EXPECT_EQ(maps::StateFor(&list, next, n + 1, unlock), maps::LessonStatus::UnlockDownload);
    }
  }
  EXPECT_FALSE(log.Contains("trySend@")) << log.Lines().join("\n").toStdString();
}

// What every screen of a lesson does for a child who goes wrong or wants out.
TEST_F(SampleLessonTest, AWrongPickShakesAndGreysItsBubbleAndTakesNoSecondTap) {
  pelmora::DataBase::DBUtil::Instance()->ClassId = "l00py002";
  MainMono* mono = Launch(Config("l00py002", true));
  ASSERT_TRUE(mono && mono->hasEntry());
  Frames(3);
  ASSERT_EQ(ScreenName(mono), "find");
  const QJSValue answer = LessonObject(mono).property("answer");
  const float right = float(answer.property("x").toNumber());
  const float wrongX = right == 0 ? 460 : 0;
  const QImage before = view_->GrabFrame();
  Tap(wrongX, -120);
  Frames(2);
  const QImage shaking = view_->GrabFrame();
  Frames(30);
  const QImage after = view_->GrabFrame();
  Shot("l00py002_wrong");
  // Its corner moves while it shakes, and the bubble ends grey where it stood.
  const QPoint corner = At(wrongX - 160, -120 + 160).toPoint(), middle = At(wrongX + 100, -120 - 100).toPoint();
  EXPECT_NE(before.pixelColor(corner), shaking.pixelColor(corner));
  const QColor grey = after.pixelColor(middle);
  EXPECT_LT(grey.hsvSaturation(), 40) << grey.name().toStdString();
  EXPECT_GT(before.pixelColor(middle).hsvSaturation(), 100);
  EXPECT_NE(before.pixelColor(middle), grey);
  EXPECT_EQ(LessonObject(mono).property("wrong").toInt(), 1);
  // The greyed bubble takes no more taps; the right one still answers.
  Tap(wrongX, -120);
  EXPECT_EQ(LessonObject(mono).property("wrong").toInt(), 1);
  Tap(right, -120);
  Frames(2);
  EXPECT_EQ(ScreenName(mono), "trace");
}

// A test lesson scores the share of its questions answered right at the first try: two wrong picks
// on one question cost that question only, and the score goes to the records like any other.
TEST_F(SampleLessonTest, ATestLessonScoresTheQuestionsRightAtTheFirstTry) {
  pelmora::DataBase::DBUtil::Instance()->ClassId = "l00py004";  // a, o and e
  MainMono* mono = Launch(Config("l00py004", true));
  ASSERT_TRUE(mono && mono->hasEntry());
  Frames(3);
  ASSERT_EQ(ScreenName(mono), "quiz");
  const float right = float(LessonObject(mono).property("answer").property("x").toNumber());
  for (const float x : {-460.f, 0.f, 460.f}) {
    if (x != right) Tap(x, -100);
  }
  EXPECT_EQ(LessonObject(mono).property("question").toInt(), 0) << "a wrong pick moves nothing on";
  EXPECT_EQ(LessonObject(mono).property("wrong").toInt(), 2);
  const QStringList screens = PlayToTheReward(mono);
  EXPECT_EQ(screens.count("quiz"), 3);
  const std::string rows = Schedules();
  EXPECT_NE(rows.find(R"("classId":"l00py004","clsIsComp":1)"), std::string::npos) << rows;
  EXPECT_NE(rows.find(R"("clsScoreAvg":67)"), std::string::npos) << rows;
}

TEST_F(SampleLessonTest, ATraceThatLeavesItsStrokeStartsThatStrokeOverWithTheVoicePrompt) {
  pelmora::DataBase::DBUtil::Instance()->ClassId = "l00py015";  // "b": a stem, then its bowl
  MainMono* mono = Launch(Config("l00py015", true));
  ASSERT_TRUE(mono && mono->hasEntry());
  Frames(3);
  const QJSValue answer = LessonObject(mono).property("answer");
  Tap(float(answer.property("x").toNumber()), float(answer.property("y").toNumber()));
  Frames(2);
  ASSERT_EQ(ScreenName(mono), "trace");
  int voices = 0;
  Receiver().RegisterHandler("SingSound/start", [&voices](pelmora::DataBase::Argument) -> pelmora::DataBase::Reply {
    ++voices;
    return std::string("1");
  });
  const auto strokes = Strokes(mono);
  ASSERT_EQ(strokes.size(), 2u);
  const QJSValue tracing = LessonObject(mono).property("tracing");
  Trace(strokes[0]);
  EXPECT_EQ(tracing.property("stroke").toInt(), 1);
  // Half way down the bowl, then far off to the right.
  const std::vector<engine::Vec2> bowl = strokes[1];
  Trace({bowl[0], bowl[1], bowl[2], {bowl[2].x + 250, bowl[2].y}});
  EXPECT_EQ(tracing.property("restarts").toInt(), 1);
  Shot("l00py015_off_path");
  const int voicesBefore = voices;
  Frames(50);  // the moment before the stroke starts over
  Shot("l00py015_restarted");
  EXPECT_EQ(voices, voicesBefore + 1);
  EXPECT_EQ(tracing.property("stroke").toInt(), 1);
  EXPECT_EQ(tracing.property("reached").toNumber(), 0);
  EXPECT_FALSE(tracing.property("waiting").toBool());
  // The stem stays done; the bowl traced from its start finishes the lesson.
  Trace(bowl);
  Frames(2);
  EXPECT_EQ(ScreenName(mono), "reward");
}

// On a screen wider than the lessons' 16:9 the canvas keeps its whole reference area in view:
// the way out and the widest tracing (four letters) are there and answer as before.
TEST_F(SampleLessonTest, OnAWiderScreenTheWayOutAndTheWidestTracingStayInView) {
  Widen(1260);  // 21:9
  pelmora::DataBase::DBUtil::Instance()->ClassId = "l00py068";  // "yuan"
  MainMono* mono = Launch(Config("l00py068", true));
  ASSERT_TRUE(mono && mono->hasEntry());
  Frames(3);
  const QJSValue answer = LessonObject(mono).property("answer");
  Tap(float(answer.property("x").toNumber()), float(answer.property("y").toNumber()));
  Frames(2);
  ASSERT_EQ(ScreenName(mono), "trace");
  Shot("l00py068_trace_wide");
  const QImage frame = view_->GrabFrame();
  const QColor back = frame.pixelColor(At(-820 + 80, 465).toPoint());  // the button, beside its word
  EXPECT_GT(back.red(), 200);
  EXPECT_LT(back.green(), 110);
  // Both ends of the tracing canvas are on the screen and white.
  const float half = float(LessonObject(mono).property("tracing").property("width").toNumber()) / 2;
  for (const float x : {-half + 4, half - 4}) EXPECT_EQ(frame.pixelColor(At(x, -40).toPoint()), QColor(Qt::white)) << x;
  Tap(-820, 465);
  EXPECT_EQ(returns_, 1);
}

TEST_F(SampleLessonTest, EveryScreenHasAWayOutAtTheTopLeftThatAsksNothing) {
  struct Case {
    const char* id;
    int answers;  // taps and traces before the screen to leave from
  };
  for (const Case c : {Case{"l00py001", 0}, Case{"l00py001", 1}, Case{"l00py004", 1}, Case{"l00sz001", 0}}) {
    SCOPED_TRACE(std::string(c.id) + " after " + std::to_string(c.answers));
    pelmora::DataBase::DBUtil::Instance()->ClassId = c.id;
    const int returned = returns_;
    MainMono* mono = Launch(Config(c.id, true));
    ASSERT_TRUE(mono && mono->hasEntry());
    Frames(3);
    for (int i = 0; i < c.answers; ++i) {
      const QJSValue answer = LessonObject(mono).property("answer");
      Tap(float(answer.property("x").toNumber()), float(answer.property("y").toNumber()));
      Frames(2);
    }
    if (c.answers == 1 && QString::fromLatin1(c.id) == "l00py001") Shot("l00py001_trace_back");
    Tap(-820, 465);
    EXPECT_EQ(returns_, returned + 1);
    // Leaving is not finishing: no progress is written.
    EXPECT_EQ(Schedules().find(std::string(R"("classId":")") + c.id + R"(","clsIsComp":1)"), std::string::npos);
    LeaveTheLesson();
  }
}

}  // namespace
}  // namespace com::vantrel::starter::test

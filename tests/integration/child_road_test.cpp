// The child's main road through the real binary against the development server: signed in, Home,
// the subject wheel turned round to the pinyin island, the pinyin map, the first lesson downloaded,
// installed and played to its end, its progress in the study database, the map back, Home again.
#include <QColor>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <optional>

#include "desktop_session.h"
#include "platform/prefs.h"

namespace {

using integration::kHeight;
using integration::kWidth;

// Places on the canvas (reference 1080 high, origin at the centre, y up). The map and its home
// button keep to the left and top edges, which sit at -kWidth / 2 / scale and 540.
constexpr float kLeft = -0.5f * kWidth * 1080 / kHeight;
const QPointF kWheelSign{350, 127};
const QPointF kIslandLabel{-100, -74};  // on the name plate, clear of its text
const QPointF kFirstNode{kLeft + 160, 5};
const QPointF kFirstNodeRim{kLeft + 130, 20};  // inside the disc, clear of its number
const QPointF kMapHome{kLeft + 110, 430};
const QPointF kLetterA{0, -120};
const QPointF kLessonBack{0, -380};
// The literacy map's places: its first two lessons (its content starts at the left edge), its
// buttons along the top, the word-card dialog and the volume selector.
const QPointF kRzFirst{kLeft + 300, 37.5};
// A ball's face, clear of its character.
const QPointF kRzFace{-42, -10};
const QPointF kRzMenuHome{kLeft + 110, 430};
const QPointF kRzLevelButton{kLeft + 270, 430};
const QPointF kRzCardButton{kLeft + 430, 430};
const QPointF kRzVolume2{kLeft + 200 + 328 + 155, 340 - 82};
const QPointF kRzFirstCardTile{165, 165};   // the edge of the first character card
const QPointF kRzTreasureTab{-440, 70};
const QPointF kRzDialogClose{620, 380};
const QPointF kRzPickDa{0, -160};
const QPointF kPinyinCardButton{kLeft + 280, 430};

// The first page of the map: lesson n sits at x = 160 + (n - 1) * 175.8 from the left edge and
// y = 260 sin((n - 1) * 0.9), as the map's scene generator lays out the meadow.
QPointF Node(int n) { return {kLeft + 160 + (n - 1) * 175.8, 5 + 260 * std::sin((n - 1) * 0.9)}; }
QPointF NodeRim(int n) { return Node(n) + QPointF(-30, 15); }
// The middle of the star a completed node wears at its upper right.
QPointF NodeStar(int n) { return Node(n) + QPointF(57, 52); }
// A stroke given in pixels of the 640 square tracing canvas (y up, centred at (0, -40)), as
// canvas points.
std::vector<QPointF> Stroke(std::initializer_list<QPointF> pixels) {
  std::vector<QPointF> out;
  for (const QPointF p : pixels) out.push_back(p - QPointF(320, 360));
  return out;
}

class ChildRoadIntegration : public integration::DesktopSession {
 protected:
  void SetUp() override {
    content_ = QStringLiteral(DEV_CONTENT_ROOT);
    // The shipped common package that the build signs; the app installs it from there.
    qputenv("PELMORA_STREAMING_ASSETS", QByteArrayLiteral(DEV_STREAMING_ASSETS));
    DesktopSession::SetUp();
  }

  QColor At(const QImage& img, QPointF canvas) {
    const QPoint p = Pixel(float(canvas.x()), float(canvas.y()));
    return img.pixelColor(p);
  }
  QColor Now(QPointF canvas) { return At(Screen(), canvas); }
  // With PELMORA_ROAD_MEMORY naming a file, the app's memory at each stop of the road is appended
  // there ("stop KiB" lines) for bench/road_memory.sh; "peak" is the most it held on the way.
  void Memory(const char* stop) {
    const QString file = qEnvironmentVariable("PELMORA_ROAD_MEMORY");
    if (file.isEmpty()) return;
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::Append));
    const char* field = qstrcmp(stop, "peak") == 0 ? "VmHWM" : "VmRSS";
    out.write(QByteArray(stop) + ' ' + QByteArray::number(AppMemory(field)) + '\n');
  }
  // The pinyin island's label is orange; the other subjects have other colours.
  static bool Orange(QColor c) { return c.red() > 220 && c.green() > 150 && c.green() < 200 && c.blue() < 90; }
  void Keep(const QString& name) {
    const QString dir = QStringLiteral(ROAD_SHOTS_DIR);
    QDir().mkpath(dir);
    EXPECT_TRUE(Screen().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
  }
  // The completion flag of the class in the user's study records; none without a row.
  static std::optional<int> Completed(const QString& dbFile, const QString& uid, const char* classId) {
    sqlite3* db = nullptr;
    std::optional<int> out;
    if (sqlite3_open_v2(dbFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT u_cls_is_comp FROM update_class WHERE uid = ?1 AND u_cls_id = ?2", -1, &st,
                             nullptr) == SQLITE_OK) {
        const QByteArray u = uid.toUtf8();
        sqlite3_bind_text(st, 1, u.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, classId, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) out = sqlite3_column_int(st, 0);
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
  }
  // Signed in, the wheel turned to the pinyin island, its map opened and the first lesson
  // downloaded and installed. The data folder.
  QString MapWithTheFirstLessonInstalled() {
    const QString data = AgreedDataDir();
    StartApp(data);
    if (SignIn(QStringLiteral("13800138000")).isEmpty()) return {};
    if (!Within(10000, [&] { return Screen().pixelColor(kWidth - 10, 10) == kHomeSky; })) return {};
    QThread::msleep(1500);
    Memory("home");

    // Home opens on the pinyin island; the sign turns the wheel one subject on, and round again.
    EXPECT_TRUE(Orange(Now(kIslandLabel)));
    Click(float(kWheelSign.x()), float(kWheelSign.y()));
    QThread::msleep(2000);
    EXPECT_FALSE(Orange(Now(kIslandLabel))) << "the wheel did not turn";
    for (int i = 0; i < 8 && !Orange(Now(kIslandLabel)); ++i) {
      Click(float(kWheelSign.x()), float(kWheelSign.y()));
      QThread::msleep(2000);
    }
    if (!Orange(Now(kIslandLabel))) return {};

    Click(float(kIslandLabel.x()), float(kIslandLabel.y()));
    if (!Within(15000, [&] { return OnTheMap(); })) return {};
    // The first lesson is in the list with its address: a node waiting for its download.
    if (!Within(15000, [&] { return Now(kFirstNodeRim) == kNotInstalled; })) return {};
    Click(float(kFirstNode.x()), float(kFirstNode.y()));
    if (!Within(20000, [&] { return Now(kFirstNodeRim) == kInstalled; })) {
      ADD_FAILURE() << AppLog();
      return {};
    }
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/lessons/l00py001/l00py001.dll")));
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/lessons/common/common.dll")));
    QThread::msleep(1000);
    Memory("map");
    return data;
  }
  bool OnTheMap() { return Screen().pixelColor(size_.width() - 10, 10) == kMapSky; }
  // The literacy map's sky at the top right corner, bright or under the guide hand's dark layer.
  QColor Corner() { return Screen().pixelColor(size_.width() - 10, 10); }
  bool OnTheLiteracyMap() { return Near(Corner(), kRzSky, 10) || Near(Corner(), kRzSkyDark, 10); }
  bool Darkened() { return Near(Corner(), kRzSkyDark, 10); }
  QColor Face(QPointF ball) { return Now(ball + kRzFace); }
  static bool Near(QColor c, QColor want, int tolerance) {
    return std::abs(c.red() - want.red()) <= tolerance && std::abs(c.green() - want.green()) <= tolerance &&
           std::abs(c.blue() - want.blue()) <= tolerance;
  }
  // The literacy island's label is red.
  static bool Red(QColor c) { return c.red() > 220 && c.green() < 120 && c.blue() < 120; }
  // A ball: blue when its lesson is installed, grey while it waits.
  static bool Blue(QColor c) { return c.blue() > 200 && c.red() < 120; }
  static bool Grey(QColor c) { return std::abs(c.red() - c.blue()) < 40 && c.red() > 90 && c.red() < 190 && c.green() > 90; }
  bool InTheLesson() { return Screen().pixelColor(size_.width() / 2, 10) == kLessonSky; }
  // The shell's toast: a dark box over the bottom of the screen.
  bool ToastShown() {
    const QImage img = Screen();
    int dark = 0, all = 0;
    for (float x = -150; x <= 150; x += 10, ++all) {
      const QColor c = At(img, {x, -540 + 200 + 24});
      dark += c.lightness() < 70 ? 1 : 0;
    }
    return dark * 2 > all;
  }

  // The gold of the star.
  static bool Gold(QColor c) { return c.red() > 230 && c.green() > 180 && c.blue() < 120; }
  // Downloads and installs node n with a tap unless it is installed, enters it with another, plays it with `play` and
  // leaves it from its reward; true when its completion is in the study database and the map is back.
  bool PlayNode(int n, const QString& db, const QString& uid, const std::function<void()>& play) {
    const QByteArray id = QStringLiteral("l00py%1").arg(n, 3, 10, QLatin1Char('0')).toLatin1();
    if (Now(NodeRim(n)) != kInstalled) Click(float(Node(n).x()), float(Node(n).y()));
    if (!Within(20000, [&] { return Now(NodeRim(n)) == kInstalled; })) {
      ADD_FAILURE() << id.constData() << " was not installed: " << AppLog();
      return false;
    }
    Click(float(Node(n).x()), float(Node(n).y()));
    if (!Within(15000, [&] { return InTheLesson(); })) {
      ADD_FAILURE() << id.constData() << " did not start: " << AppLog();
      return false;
    }
    QThread::msleep(1000);
    play();
    QThread::msleep(1000);
    Keep(QString::fromLatin1(id) + QStringLiteral("_reward"));
    if (!Within(5000, [&] { return Completed(db, uid, id.constData()) == 1; })) {
      ADD_FAILURE() << id.constData() << " wrote no completion: " << AppLog();
      return false;
    }
    Click(float(kLessonBack.x()), float(kLessonBack.y()));
    return Within(15000, [&] { return OnTheMap(); });
  }

  static inline const QColor kHomeSky{0x5E, 0xC4, 0xFF};
  static inline const QColor kRzSky{0x7F, 0xD3, 0xFF};
  static inline const QColor kRzCardTile{0xFF, 0x8A, 0x3D};
  static inline const QColor kRzSkyDark{0x33, 0x54, 0x66};
  static inline const QColor kHandSkin{0xFF, 0xE0, 0xC2};
  static inline const QColor kMapSky{0x4F, 0xB8, 0xFF};  // the top of the map's day sky
  static inline const QColor kLessonSky{0xFF, 0xF4, 0xD6};
  static inline const QColor kNotInstalled{0x8C, 0x8C, 0x8C};
  static inline const QColor kInstalled{Qt::white};
};

// The road goes on past the first lesson: each lesson played opens the next node, which the child
// downloads and plays in turn, up to lesson 5 with the test lesson 4 on the way. The unlock
// position moves with her: a node one beyond the next stays locked with its toast, and every
// lesson played wears its star on the map.
TEST_F(ChildRoadIntegration, SignedInTheChildPlaysTheFirstFivePinyinLessonsAndComesBackToTheMapAndHome) {
  const QString data = MapWithTheFirstLessonInstalled();
  ASSERT_FALSE(data.isEmpty());
  const QColor mapSky = kMapSky, homeSky = kHomeSky, installed = kInstalled;

  // Lesson 2 is locked while lesson 1 is not played.
  Click(float(Node(2).x()), float(Node(2).y()));
  EXPECT_TRUE(Within(5000, [&] { return ToastShown(); }));
  EXPECT_FALSE(Gold(Now(NodeStar(1))));
  QThread::msleep(2500);  // the toast fades

  // The second tap enters it: the lesson's first screen, then its tracing screen.
  Click(float(kFirstNode.x()), float(kFirstNode.y()));
  ASSERT_TRUE(Within(15000, [&] { return InTheLesson(); })) << AppLog();
  QThread::msleep(1000);
  Keep(QStringLiteral("l00py001_find"));
  Click(float(kLetterA.x()), float(kLetterA.y()));
  QThread::msleep(1000);
  Keep(QStringLiteral("l00py001_trace"));
  // The path of the "a", in pixels of the 640 square tracing canvas centred at (0, -40).
  std::vector<QPointF> path;
  for (const QPointF p : {QPointF(460, 520), QPointF(420, 470), QPointF(320, 500), QPointF(200, 440), QPointF(170, 300),
                          QPointF(240, 170), QPointF(380, 170), QPointF(450, 280), QPointF(450, 460), QPointF(460, 130),
                          QPointF(470, 80)})
    path.push_back(p - QPointF(320, 360));
  Drag(path);
  QThread::msleep(1000);
  Keep(QStringLiteral("l00py001_reward"));
  QThread::msleep(2000);
  Memory("reward");
  // The confetti flies below the words "真棒！" (and their English line) and above the button:
  // none of its blue or green pieces among the words.
  {
    const QImage reward = Screen();
    const QPoint from = Pixel(-300, 470), to = Pixel(300, 232);
    int confetti = 0;
    for (int y = from.y(); y <= to.y(); ++y)
      for (int x = from.x(); x <= to.x(); ++x) {
        const QColor c = reward.pixelColor(x, y);
        const bool blue = c.blue() > 200 && c.red() < 80;
        const bool green = c.green() > 180 && c.red() < 140 && c.blue() < 120;
        confetti += blue || green;
      }
    EXPECT_EQ(confetti, 0) << "confetti among the words of the reward";
  }

  // The reward has written the class's progress through the bus into the study database.
  const QString uid = platform::Prefs(data + QStringLiteral("/prefs.sqlite3")).GetString(QStringLiteral("pelmora_userid"));
  ASSERT_FALSE(uid.isEmpty());
  const QString db = data + QStringLiteral("/vantrel0.db");
  EXPECT_TRUE(Within(5000, [&] { return Completed(db, uid, "l00py001") == 1; })) << AppLog();

  // Leaving the lesson brings the kept map back, the lesson shown installed and done.
  Click(float(kLessonBack.x()), float(kLessonBack.y()));
  ASSERT_TRUE(Within(15000, [&] { return Screen().pixelColor(kWidth - 10, 10) == mapSky; }));
  EXPECT_TRUE(Within(5000, [&] { return Now(kFirstNodeRim) == installed; }));
  Keep(QStringLiteral("map_after_lesson"));
  QThread::msleep(4000);  // past the time a picture no longer drawn is kept
  Memory("map again");
  EXPECT_TRUE(Within(5000, [&] { return Gold(Now(NodeStar(1))); })) << "no star on the lesson played";

  // Lessons 2 to 5 as their screens ask: the answer's bubble, then its letter's strokes. The
  // bubbles stand at x -460, 0 and 460; the lesson at position n has its answer at n % 3.
  const auto tap = [this](float x, float y) { Click(x, y); };
  const std::vector<std::function<void()>> lessons = {
      [&] {  // o
        tap(460, -120);
        Drag(Stroke({{320, 520}, {221, 469}, {180, 345}, {221, 221}, {320, 170}, {419, 221}, {460, 345}, {419, 469},
                     {330, 519}}));
      },
      [&] {  // e
        tap(-460, -120);
        Drag(Stroke({{190, 345}, {320, 345}, {450, 345}, {430, 460}, {320, 520}, {210, 450}, {180, 330}, {230, 210},
                     {330, 170}, {440, 220}}));
      },
      [&] {  // the test over a, o and e: three questions, the answers at 1, 2 and 0
        tap(0, -100);
        Keep(QStringLiteral("l00py004_second_question"));
        tap(460, -100);
        tap(-460, -100);
      },
      [&] {  // i: its stem, then its dot
        tap(460, -120);
        Drag(Stroke({{320, 520}, {320, 345}, {320, 170}}));
        Drag(Stroke({{320, 605}, {320, 585}, {320, 565}}));
      },
  };
  for (int n = 2; n <= 5; ++n) {
    SCOPED_TRACE("lesson " + std::to_string(n));
    ASSERT_TRUE(PlayNode(n, db, uid, lessons[std::size_t(n - 2)])) << AppLog();
    EXPECT_TRUE(Within(5000, [&] { return Gold(Now(NodeStar(n))); })) << "no star on the lesson played";
    EXPECT_FALSE(Gold(Now(NodeStar(n + 1))));
  }
  Keep(QStringLiteral("map_after_five_lessons"));

  // Lesson 6 is open for its download, lesson 7 is not.
  Click(float(Node(7).x()), float(Node(7).y()));
  EXPECT_TRUE(Within(5000, [&] { return ToastShown(); }));
  QThread::msleep(2500);
  Click(float(Node(6).x()), float(Node(6).y()));
  EXPECT_TRUE(Within(20000, [&] { return Now(NodeRim(6)) == kInstalled; })) << AppLog();
  EXPECT_NE(Now(NodeRim(7)), kInstalled);
  for (int n = 1; n <= 5; ++n) {
    const QByteArray id = QStringLiteral("l00py%1").arg(n, 3, 10, QLatin1Char('0')).toLatin1();
    EXPECT_EQ(Completed(db, uid, id.constData()), 1) << id.constData();
  }

  Click(float(kMapHome.x()), float(kMapHome.y()));
  EXPECT_TRUE(Within(15000, [&] { return Screen().pixelColor(kWidth - 10, 10) == homeSky; }));
  Keep(QStringLiteral("home_after_lesson"));
  Memory("peak");
}

// A lesson that goes wrong sends the child back to the map with a word, and the app goes on: a
// damaged install is offered for download again, and a lesson whose frame never ends is ended.
TEST_F(ChildRoadIntegration, AFaultyLessonBringsTheChildBackToTheMapWithAToast) {
  const QString data = MapWithTheFirstLessonInstalled();
  ASSERT_FALSE(data.isEmpty());
  const QString lesson = data + QStringLiteral("/lessons/l00py001");

  // One byte of a picture changed on disk.
  QDir pictures(lesson + QStringLiteral("/pictures"));
  const QStringList names = pictures.entryList(QDir::Files);
  ASSERT_FALSE(names.isEmpty());
  {
    QFile f(pictures.filePath(names.first()));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(f.size() / 2);
    char byte = 0;
    f.getChar(&byte);
    f.seek(f.size() / 2);
    f.putChar(char(byte ^ 0x5A));
  }
  Click(float(kFirstNode.x()), float(kFirstNode.y()));
  ASSERT_TRUE(Within(10000, [&] { return OnTheMap() && ToastShown(); })) << AppLog();
  Keep(QStringLiteral("damaged_lesson_toast"));
  // The map offers it for download again, and the download brings it back whole.
  ASSERT_TRUE(Within(10000, [&] { return Now(kFirstNodeRim) == kNotInstalled; }));
  Click(float(kFirstNode.x()), float(kFirstNode.y()));
  ASSERT_TRUE(Within(20000, [&] { return Now(kFirstNodeRim) == kInstalled; })) << AppLog();

  // The installed lesson replaced by one, signed like any other, whose every frame runs away.
  QTemporaryDir hostile;
  ASSERT_TRUE(hostile.isValid());
  {
    QFile module(hostile.filePath(QStringLiteral("l00py001.dll")));
    ASSERT_TRUE(module.open(QIODevice::WriteOnly));
    module.write("var com = globalThis.com || (globalThis.com = {}); com.vantrel = com.vantrel || {};\n"
                 "com.vantrel.common = com.vantrel.common || {};\n"
                 "com.vantrel.common.Entry = class { Update() { for (;;) {} } };\n");
  }
  const QString zip = hostile.filePath(QStringLiteral("hostile.zip"));
  QProcess pack;
  pack.start(QStringLiteral(LESSON_PACK), {QStringLiteral("pack"), hostile.path(), QStringLiteral("--id"), QStringLiteral("l00py001"),
                                           QStringLiteral("--version"), QStringLiteral("99"), QStringLiteral("--key"),
                                           QStringLiteral(DEV_KEY), QStringLiteral("--out"), zip});
  ASSERT_TRUE(pack.waitForFinished(10000) && pack.exitCode() == 0) << pack.readAllStandardError().toStdString();
  QProcess install;
  install.start(QStringLiteral(LESSON_PACK), {QStringLiteral("install"), zip, QStringLiteral("--into"), data + QStringLiteral("/lessons"),
                                              QStringLiteral("--trusted"), QStringLiteral(DEV_KEY ".pub"), QStringLiteral("--id"),
                                              QStringLiteral("l00py001")});
  ASSERT_TRUE(install.waitForFinished(10000) && install.exitCode() == 0) << install.readAllStandardError().toStdString();

  Click(float(kFirstNode.x()), float(kFirstNode.y()));
  ASSERT_TRUE(Within(15000, [&] { return OnTheMap() && ToastShown(); })) << AppLog();
  Keep(QStringLiteral("runaway_lesson_toast"));
  EXPECT_EQ(app_.state(), QProcess::Running);

  // The app answers as before: Home is a tap away.
  Click(float(kMapHome.x()), float(kMapHome.y()));
  EXPECT_TRUE(Within(15000, [&] { return Screen().pixelColor(kWidth - 10, 10) == kHomeSky; })) << AppLog();
  Keep(QStringLiteral("home_after_faulty_lessons"));
}

// The literacy road: Home, the literacy island, the map at the next lesson under the guide hand;
// the first lesson fetched, played and left; the map back where it was with the next lesson open;
// the word cards and the treasures; the jump to the second volume; and on the pinyin map, the card
// panel.
TEST_F(ChildRoadIntegration, TheChildOpensTheLiteracyMapPlaysItsFirstLessonAndLooksAtItsCards) {
  const QString data = AgreedDataDir();
  StartApp(data);
  ASSERT_FALSE(SignIn(QStringLiteral("13800138001")).isEmpty());
  ASSERT_TRUE(Within(10000, [&] { return Screen().pixelColor(kWidth - 10, 10) == kHomeSky; }));
  QThread::msleep(1500);
  for (int i = 0; i < 6 && !Red(Now(kIslandLabel)); ++i) {
    Click(float(kWheelSign.x()), float(kWheelSign.y()));
    QThread::msleep(2000);
  }
  ASSERT_TRUE(Red(Now(kIslandLabel))) << "no literacy island on the wheel";
  Click(float(kIslandLabel.x()), float(kIslandLabel.y()));

  // The map opens at the next lesson; a first visit darkens it and the hand points at that lesson.
  ASSERT_TRUE(Within(15000, [&] { return OnTheLiteracyMap(); })) << app_.readAll().toStdString();
  ASSERT_TRUE(Within(8000, [&] { return Darkened(); }));
  QThread::msleep(1500);
  Keep(QStringLiteral("literacy_hand"));
  // Its press ends the hand and fetches the lesson with the common package.
  Click(float(kRzFirst.x()), float(kRzFirst.y()));
  ASSERT_TRUE(Within(6000, [&] { return !Darkened(); }));
  ASSERT_TRUE(Within(25000, [&] { return Blue(Face(kRzFirst)); })) << app_.readAll().toStdString();
  Keep(QStringLiteral("literacy_installed"));
  EXPECT_TRUE(QFile::exists(data + QStringLiteral("/lessons/l00sz001/l00sz001.dll")));

  // A little to the left, held still before the release so that the map does not fling on; then
  // into the lesson: 天 picked and its stroke traced.
  const float moved = 160;
  const QPointF end(200 - moved, -300);
  Drag({QPointF(200, -300), QPointF(200 - moved / 2, -300), end, end, end, end});
  QThread::msleep(1500);
  // Where the first lesson stands now: about where the drag took it.
  std::optional<QPointF> found;
  {
    const QImage img = Screen();
    for (float dx = -50; dx <= 50 && !found; dx += 5) {
      const QPointF at(kRzFirst.x() - moved + dx, kRzFirst.y());
      if (Blue(At(img, at + kRzFace)) && Blue(At(img, at + kRzFace + QPointF(8, 0)))) found = at + QPointF(4, 0);
    }
  }
  ASSERT_TRUE(found) << "the map did not follow the drag";
  const QPointF first = *found;
  Click(float(first.x()), float(first.y()));
  ASSERT_TRUE(Within(25000, [&] { return InTheLesson(); })) << app_.readAll().toStdString();
  QThread::msleep(1000);
  Click(float(kRzPickDa.x()), float(kRzPickDa.y()));
  QThread::msleep(1000);
  Drag({QPointF(-220, 40), QPointF(-70, 45), QPointF(80, 45), QPointF(220, 40)});
  QThread::msleep(1500);
  Keep(QStringLiteral("literacy_lesson_reward"));
  Click(float(kLessonBack.x()), float(kLessonBack.y()));

  // Back on the map where it was left: the lesson done, the next one open and lit.
  ASSERT_TRUE(Within(15000, [&] { return OnTheLiteracyMap(); })) << app_.readAll().toStdString();
  QThread::msleep(1500);
  Keep(QStringLiteral("literacy_back"));
  EXPECT_FALSE(Darkened()) << "the hand shows once";
  EXPECT_TRUE(Blue(Face(first))) << "the map is where it was left";
  const QPointF second(first.x() + 150, 101.5);
  EXPECT_TRUE(Within(5000, [&] { return Grey(Face(second)); })) << "the next lesson: open, to be fetched";

  // The word cards: the first unit's cards; the treasures on the other tab.
  Click(float(kRzCardButton.x()), float(kRzCardButton.y()));
  QThread::msleep(1200);
  Keep(QStringLiteral("literacy_word_cards"));
  EXPECT_TRUE(Near(Now(kRzFirstCardTile), kRzCardTile, 30));
  Click(float(kRzTreasureTab.x()), float(kRzTreasureTab.y()));
  QThread::msleep(800);
  Keep(QStringLiteral("literacy_treasures"));
  EXPECT_FALSE(Near(Now(kRzFirstCardTile), kRzCardTile, 30)) << "the treasures cover the cards";
  Click(float(kRzDialogClose.x()), float(kRzDialogClose.y()));
  QThread::msleep(800);

  // The second volume, by the selector.
  Click(float(kRzLevelButton.x()), float(kRzLevelButton.y()));
  QThread::msleep(800);
  Keep(QStringLiteral("literacy_selector"));
  Click(float(kRzVolume2.x()), float(kRzVolume2.y()));
  QThread::msleep(1500);
  Keep(QStringLiteral("literacy_volume2"));
  // Its first lesson stands 500 units from the left edge.
  EXPECT_TRUE(Grey(Face({kLeft + 500, -183.5}))) << "volume 2's first lesson";

  // The unlock position is kept for the next visit.
  Click(float(kRzMenuHome.x()), float(kRzMenuHome.y()));
  ASSERT_TRUE(Within(15000, [&] { return Screen().pixelColor(kWidth - 10, 10) == kHomeSky; }));
  const platform::Prefs prefs(data + QStringLiteral("/prefs.sqlite3"));
  const QString uid = prefs.GetString(QStringLiteral("pelmora_userid"));
  EXPECT_EQ(prefs.GetInt(uid + QStringLiteral("#UnlockPosition"), -1), 1);

  // The pinyin map's card panel.
  QThread::msleep(1500);
  for (int i = 0; i < 6 && !Orange(Now(kIslandLabel)); ++i) {
    Click(float(kWheelSign.x()), float(kWheelSign.y()));
    QThread::msleep(2000);
  }
  ASSERT_TRUE(Orange(Now(kIslandLabel)));
  Click(float(kIslandLabel.x()), float(kIslandLabel.y()));
  ASSERT_TRUE(Within(15000, [&] { return OnTheMap(); }));
  Click(float(kPinyinCardButton.x()), float(kPinyinCardButton.y()));
  QThread::msleep(1200);
  Keep(QStringLiteral("pinyin_card_panel"));
  EXPECT_TRUE(Near(Now({0, -440}), QColor(0xFF, 0xFD, 0xF5), 12)) << "the panel over the map";
}

// The literacy map, its guide hand, its dialog's two sides and the volume selector in the windows
// of a desktop screen and of a wide phone: the map's buttons keep to the left edge wherever it is.
class LiteracyShapes : public ChildRoadIntegration, public ::testing::WithParamInterface<QSize> {
 protected:
  void SetUp() override {
    size_ = GetParam();
    ChildRoadIntegration::SetUp();
  }
  QString Shot(const char* name) const {
    return QStringLiteral("%1_%2x%3").arg(QLatin1String(name)).arg(size_.width()).arg(size_.height());
  }
};

TEST_P(LiteracyShapes, TheMapItsDialogAndTheSelectorFitTheWindow) {
  const float left = -0.5f * float(size_.width()) * 1080 / float(size_.height());
  StartApp(AgreedDataDir());
  ASSERT_FALSE(SignIn(QStringLiteral("13800138001")).isEmpty());
  ASSERT_TRUE(Within(10000, [&] { return Corner() == kHomeSky; }));
  QThread::msleep(1500);
  for (int i = 0; i < 6 && !Red(Now(kIslandLabel)); ++i) {
    Click(float(kWheelSign.x()), float(kWheelSign.y()));
    QThread::msleep(2000);
  }
  ASSERT_TRUE(Red(Now(kIslandLabel))) << "no literacy island on the wheel";
  Click(float(kIslandLabel.x()), float(kIslandLabel.y()));

  ASSERT_TRUE(Within(15000, [&] { return OnTheLiteracyMap(); })) << AppLog();
  ASSERT_TRUE(Within(8000, [&] { return Darkened(); }));
  const QPointF first(left + 300, 37.5);
  // The hand comes for a moment every few seconds: its skin over the first lesson.
  const auto handShown = [&] {
    const QImage img = Screen();
    int skin = 0;
    for (float dx = -150; dx <= 150; dx += 6)
      for (float dy = -150; dy <= 150; dy += 6) skin += Near(At(img, first + QPointF(dx, dy)), kHandSkin, 12) ? 1 : 0;
    return skin >= 20;
  };
  EXPECT_TRUE(Within(6000, handShown)) << "no hand over the first lesson";
  Keep(Shot("literacy_hand"));
  EXPECT_TRUE(Grey(Face(first))) << "the first lesson at the left edge";
  Click(float(first.x()), float(first.y()));
  ASSERT_TRUE(Within(6000, [&] { return !Darkened(); }));
  QThread::msleep(800);
  Keep(Shot("literacy_map"));

  Click(left + 430, 430);  // the card button
  QThread::msleep(1200);
  Keep(Shot("literacy_word_cards"));
  EXPECT_TRUE(Near(Now(kRzFirstCardTile), kRzCardTile, 30)) << "the first unit's cards";
  Click(float(kRzTreasureTab.x()), float(kRzTreasureTab.y()));
  QThread::msleep(800);
  Keep(Shot("literacy_treasures"));
  EXPECT_FALSE(Near(Now(kRzFirstCardTile), kRzCardTile, 30)) << "the treasures cover the cards";
  Click(float(kRzDialogClose.x()), float(kRzDialogClose.y()));
  QThread::msleep(800);

  Click(left + 270, 430);  // the volume selector
  QThread::msleep(800);
  Keep(Shot("literacy_selector"));
  Click(left + 200 + 328 + 155, 340 - 82);
  QThread::msleep(1500);
  Keep(Shot("literacy_volume2"));
  EXPECT_TRUE(Grey(Face({left + 500, -183.5}))) << "volume 2's first lesson";
}

INSTANTIATE_TEST_SUITE_P(Windows, LiteracyShapes, ::testing::Values(QSize(1920, 1080), QSize(2400, 1080)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                           return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });


}  // namespace

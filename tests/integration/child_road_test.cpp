// The child's main road through the real binary against the development server: signed in, Home,
// the subject wheel turned round to the pinyin island, the pinyin map, the first lesson downloaded,
// installed and played to its end, its progress in the study database, the map back, Home again.
#include <QColor>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>
#include <sqlite3.h>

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
};

TEST_F(ChildRoadIntegration, SignedInTheChildPlaysTheFirstPinyinLessonAndComesBackToTheMapAndHome) {
  const QString data = AgreedDataDir();
  StartApp(data);
  ASSERT_FALSE(SignIn(QStringLiteral("13800138000")).isEmpty());
  const QColor homeSky(0x5E, 0xC4, 0xFF);
  ASSERT_TRUE(Within(10000, [&] { return Screen().pixelColor(kWidth - 10, 10) == homeSky; }));
  QThread::msleep(1500);

  // Home opens on the pinyin island; the sign turns the wheel one subject on, and round again.
  ASSERT_TRUE(Orange(Now(kIslandLabel)));
  Click(float(kWheelSign.x()), float(kWheelSign.y()));
  QThread::msleep(2000);
  EXPECT_FALSE(Orange(Now(kIslandLabel))) << "the wheel did not turn";
  for (int i = 0; i < 8 && !Orange(Now(kIslandLabel)); ++i) {
    Click(float(kWheelSign.x()), float(kWheelSign.y()));
    QThread::msleep(2000);
  }
  ASSERT_TRUE(Orange(Now(kIslandLabel)));

  Click(float(kIslandLabel.x()), float(kIslandLabel.y()));
  const QColor mapSky(0x4F, 0xB8, 0xFF);  // the top of the map's day sky
  ASSERT_TRUE(Within(15000, [&] { return Screen().pixelColor(kWidth - 10, 10) == mapSky; }));
  // The first lesson is in the list with its address: a node waiting for its download.
  const QColor notInstalled(0x8C, 0x8C, 0x8C), installed(Qt::white);
  ASSERT_TRUE(Within(15000, [&] { return Now(kFirstNodeRim) == notInstalled; }));

  Click(float(kFirstNode.x()), float(kFirstNode.y()));
  ASSERT_TRUE(Within(20000, [&] { return Now(kFirstNodeRim) == installed; })) << app_.readAll().toStdString();
  EXPECT_TRUE(QFile::exists(data + QStringLiteral("/lessons/l00py001/l00py001.dll")));
  EXPECT_TRUE(QFile::exists(data + QStringLiteral("/lessons/common/common.dll")));

  // The second tap enters it: the lesson's first screen, then its tracing screen.
  Click(float(kFirstNode.x()), float(kFirstNode.y()));
  const QColor lessonSky(0xFF, 0xF4, 0xD6);
  ASSERT_TRUE(Within(15000, [&] { return Screen().pixelColor(kWidth / 2, 10) == lessonSky; })) << app_.readAll().toStdString();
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

  // The reward has written the class's progress through the bus into the study database.
  const QString uid = platform::Prefs(data + QStringLiteral("/prefs.sqlite3")).GetString(QStringLiteral("pelmora_userid"));
  ASSERT_FALSE(uid.isEmpty());
  const QString db = data + QStringLiteral("/vantrel0.db");
  EXPECT_TRUE(Within(5000, [&] { return Completed(db, uid, "l00py001") == 1; }));

  // Leaving the lesson brings the kept map back, the lesson shown installed and done.
  Click(float(kLessonBack.x()), float(kLessonBack.y()));
  ASSERT_TRUE(Within(15000, [&] { return Screen().pixelColor(kWidth - 10, 10) == mapSky; }));
  EXPECT_TRUE(Within(5000, [&] { return Now(kFirstNodeRim) == installed; }));
  Keep(QStringLiteral("map_after_lesson"));

  Click(float(kMapHome.x()), float(kMapHome.y()));
  EXPECT_TRUE(Within(15000, [&] { return Screen().pixelColor(kWidth - 10, 10) == homeSky; }));
  Keep(QStringLiteral("home_after_lesson"));
}

}  // namespace

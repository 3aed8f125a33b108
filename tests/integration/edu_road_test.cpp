// The edu runtime through the real binary against the development server: from Home the wheel is
// turned to the maths, thinking and English islands in turn; the first entry unpacks the shipped
// core, each subject downloads its content group and shows the core's screen, the back key leads
// home; a later entry unpacks nothing, and with the server gone the installed subject still opens.
// The grown-ups' button of the core's screen opens a page in the app, whose back brings the screen
// back.
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include "desktop_session.h"

namespace {

const QPointF kWheelSign{350, 127};
const QPointF kIslandLabel{-100, -74};

class EduRoadIntegration : public integration::DesktopSession {
 protected:
  void SetUp() override {
    content_ = QStringLiteral(DEV_CONTENT_ROOT);
    qputenv("PELMORA_STREAMING_ASSETS", QByteArrayLiteral(DEV_STREAMING_ASSETS));
    DesktopSession::SetUp();
  }
  QColor Corner() { return Screen().pixelColor(size_.width() - 10, 10); }
  // The subject whose screen shows, from its backdrop; empty for any other screen.
  static QString Subject(const QColor& c) {
    if (c == QColor(0xFF, 0xE8, 0xB0)) return QStringLiteral("Sx");
    if (c == QColor(0xDD, 0xF3, 0xD5)) return QStringLiteral("Sw");
    if (c == QColor(0xD9, 0xEC, 0xFF)) return QStringLiteral("En");
    return {};
  }
  bool Home() { return Corner() == kHomeSky; }
  void Keep(const QString& name) {
    const QString dir = QStringLiteral(ROAD_SHOTS_DIR);
    QDir().mkpath(dir);
    EXPECT_TRUE(Screen().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
  }
  void Back() {
    ASSERT_TRUE(Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}));
    QThread::msleep(600);
  }
  // Home's wheel stands on the window's bottom edge: a point of it given for the reference area
  // (1080 units high) lies as far above the bottom in a window of any shape.
  void ClickWheel(const QPointF& at) {
    const float bottom = -size_.height() / Scale() / 2;
    Click(float(at.x()), bottom + 540 + float(at.y()));
  }
  // The wheel turns one island on per tap of its sign: pinyin, literacy, maths, thinking, English.
  void Turn(int times) {
    for (int i = 0; i < times; ++i) {
      ClickWheel(kWheelSign);
      QThread::msleep(2000);
    }
  }
  // Taps the island in front and waits for `subject`'s screen (after its download, if any).
  // A tap that a loaded machine lost leaves Home showing: it is given again, at most twice.
  bool Open(const QString& subject) {
    for (int tap = 0; tap < 3; ++tap) {
      ClickWheel(kIslandLabel);
      QElapsedTimer waited;
      waited.start();
      Within(30000, [&] { return Subject(Corner()) == subject || (waited.elapsed() > 6000 && Home()); });
      if (Subject(Corner()) == subject) return true;
      if (!Home()) return false;
    }
    return false;
  }
  bool BackHome() {
    Back();
    const bool home = Within(15000, [&] { return Home(); });
    QThread::msleep(1200);
    return home;
  }

  static inline const QColor kHomeSky{0x5E, 0xC4, 0xFF};
};

TEST_F(EduRoadIntegration, EachEduIslandDownloadsItsSubjectAndTheInstalledOneOpensWithoutTheServer) {
  const QString data = AgreedDataDir();
  StartApp(data);
  ASSERT_FALSE(SignIn(QStringLiteral("13800138001")).isEmpty());
  ASSERT_TRUE(Within(10000, [&] { return Home(); }));
  QThread::msleep(1500);
  const QString updates = data + QStringLiteral("/AssetBundles/Linux/");

  // Home opens on the pinyin island; the literacy island comes next, then maths.
  Turn(2);
  ASSERT_TRUE(Open(QStringLiteral("Sx"))) << AppLog();
  // The first entry unpacked the shipped core.
  ASSERT_TRUE(QFile::exists(updates + QStringLiteral("coreversion")));
  const QDateTime unpacked = QFileInfo(updates + QStringLiteral("core.manifest.json")).lastModified();
  EXPECT_TRUE(QFile::exists(updates + QStringLiteral("sx_main")));
  QThread::msleep(800);
  Keep(QStringLiteral("edu_sx"));
  ASSERT_TRUE(BackHome());

  // A second entry: the installed core is the shipped one, nothing is unpacked again.
  ASSERT_TRUE(Open(QStringLiteral("Sx")));
  EXPECT_EQ(QFileInfo(updates + QStringLiteral("core.manifest.json")).lastModified(), unpacked);
  ASSERT_TRUE(BackHome());

  for (const char* subject : {"Sw", "En"}) {
    SCOPED_TRACE(subject);
    Turn(1);
    ASSERT_TRUE(Open(QString::fromLatin1(subject))) << AppLog();
    EXPECT_TRUE(QFile::exists(updates + QString::fromLatin1(subject).toLower() + QStringLiteral("_main")));
    QThread::msleep(800);
    Keep(QStringLiteral("edu_") + QString::fromLatin1(subject).toLower());
    ASSERT_TRUE(BackHome());
  }

  // Without the server the installed subject still opens: round past pinyin and literacy.
  server_.terminate();
  ASSERT_TRUE(server_.waitForFinished(10000));
  Turn(3);
  ASSERT_TRUE(Open(QStringLiteral("Sx")));
  Keep(QStringLiteral("edu_sx_offline"));
  ASSERT_TRUE(BackHome());
  EXPECT_EQ(AppLog().find("did not start"), std::string::npos) << AppLog();
}

// Each subject in the window of a wide phone and of a tall tablet: the canvas shows its whole
// reference area, so the wheel and the islands are where they always are, and the screen of the
// core fills the window.
class EduShapes : public EduRoadIntegration, public ::testing::WithParamInterface<QSize> {
 protected:
  void SetUp() override {
    size_ = GetParam();
    EduRoadIntegration::SetUp();
  }
};

TEST_P(EduShapes, EachEduIslandOpensAndLeadsHome) {
  StartApp(AgreedDataDir());
  ASSERT_FALSE(SignIn(QStringLiteral("13800138001")).isEmpty());
  ASSERT_TRUE(Within(10000, [&] { return Home(); }));
  QThread::msleep(1500);
  const QString shape = QStringLiteral("%1x%2").arg(size_.width()).arg(size_.height());
  Turn(2);
  for (const char* subject : {"Sx", "Sw", "En"}) {
    SCOPED_TRACE(subject);
    if (QByteArray(subject) != "Sx") Turn(1);
    ASSERT_TRUE(Open(QString::fromLatin1(subject))) << AppLog();
    QThread::msleep(800);
    Keep(QStringLiteral("edu_%1_%2").arg(QString::fromLatin1(subject).toLower(), shape));
    ASSERT_TRUE(BackHome());
  }
}

// The grown-ups' button of the core's screen: the customer-service page opens inside the app over
// the edu screen, the page's own back button closes it, and the edu screen comes back and answers
// (the button opens the page again, the back key leads home). In the window of a desktop screen
// and of a tall tablet.
class EduGrownUps : public EduShapes {
 protected:
  // The button stands at the canvas's top-right corner, which is the window's.
  void ClickGrownups() { Click(size_.width() / Scale() / 2 - 130, size_.height() / Scale() / 2 - 95); }
};

TEST_P(EduGrownUps, TheGrownUpsPageOpensInTheAppAndItsBackBringsTheEduScreenBack) {
  StartApp(AgreedDataDir());
  ASSERT_FALSE(SignIn(QStringLiteral("13800138001")).isEmpty());
  ASSERT_TRUE(Within(10000, [&] { return Home(); }));
  QThread::msleep(1500);
  const QString shape = QStringLiteral("%1x%2").arg(size_.width()).arg(size_.height());
  Turn(2);
  ASSERT_TRUE(Open(QStringLiteral("Sx"))) << AppLog();
  QThread::msleep(800);
  Keep(QStringLiteral("edu_grownups_%1_screen").arg(shape));
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    // The second round opens only when the core has seen the end of the first.
    ClickGrownups();
    ASSERT_TRUE(Within(30000, [&] { return ShowingPage(); })) << AppLog();
    QThread::msleep(1000);
    if (round == 1) Keep(QStringLiteral("edu_grownups_%1_page").arg(shape));
    TapPageBack();
    ASSERT_TRUE(Within(10000, [&] { return Subject(Corner()) == QStringLiteral("Sx"); })) << AppLog();
  }
  Keep(QStringLiteral("edu_grownups_%1_back").arg(shape));
  // The core waits no more (a core still waiting keeps the back key for the page).
  ASSERT_TRUE(BackHome()) << AppLog();
}

INSTANTIATE_TEST_SUITE_P(Windows, EduGrownUps, ::testing::Values(QSize(1920, 1080), QSize(1200, 1600)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                           return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

INSTANTIATE_TEST_SUITE_P(Windows, EduShapes, ::testing::Values(QSize(2400, 1080), QSize(1200, 1600)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                           return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

}  // namespace

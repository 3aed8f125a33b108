// The pelmora binary, headless, against the development server on an ephemeral port: what the
// start-up road shows, read from its screenshots.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/prefs.h"

namespace {

class StartupRoadIntegration : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    server_.start(QStringLiteral(DEVSERVER_EXECUTABLE),
                  {QStringLiteral("--data"), dir_.filePath(QStringLiteral("server")), QStringLiteral("--port"),
                   QStringLiteral("0")});
    ASSERT_TRUE(server_.waitForStarted(5000));
    ASSERT_TRUE(server_.waitForReadyRead(10000)) << server_.readAllStandardError().toStdString();
    const QByteArray line = server_.readLine().trimmed();
    ASSERT_TRUE(line.startsWith("port=")) << line.toStdString();
    server = QStringLiteral("http://127.0.0.1:%1/").arg(QString::fromLatin1(line.mid(5)));
  }
  void TearDown() override {
    server_.terminate();
    server_.waitForFinished(10000);
  }

  QString Data() const { return dir_.filePath(QStringLiteral("data")); }

  // Runs the app for `frames` frames and reads the last one.
  QImage Shot(int frames) {
    const QString shot = dir_.filePath(QStringLiteral("shot.png"));
    QProcess app;
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(PELMORA_BINARY), {QStringLiteral("--headless"), QStringLiteral("--data-dir"), Data(),
                                               QStringLiteral("--server"), server, QStringLiteral("--screenshot"), shot,
                                               QStringLiteral("--frames"), QString::number(frames)});
    EXPECT_TRUE(app.waitForFinished(60000));
    const QByteArray output = app.readAll();
    EXPECT_EQ(app.exitCode(), 0) << output.toStdString();
    return QImage(shot);
  }
  static bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 && std::abs(a.blue() - b.blue()) <= 6;
  }

  QTemporaryDir dir_;
  QProcess server_;
  QString server;
};

TEST_F(StartupRoadIntegration, AFirstStartShowsTheConsentDialog) {
  const QImage img = Shot(10);
  ASSERT_EQ(img.size(), QSize(1280, 720));
  // The dialog's panel in the middle, its consent button lower right, the scene dimmed around it.
  EXPECT_TRUE(Near(img.pixelColor(640, 200), QColor(0xFF, 0xF8, 0xEB))) << img.pixelColor(640, 200).name().toStdString();
  EXPECT_TRUE(Near(img.pixelColor(740, 527), QColor(0xFF, 0x9F, 0x2E))) << img.pixelColor(740, 527).name().toStdString();
  const QColor outside = img.pixelColor(20, 20);
  EXPECT_LT(outside.lightness(), QColor(0xFF, 0xE9, 0xB8).lightness() - 60) << outside.name().toStdString();
}

TEST_F(StartupRoadIntegration, WithConsentStoredTheRoadReachesTheSignInScene) {
  {
    platform::Prefs prefs(Data() + QStringLiteral("/prefs.sqlite3"));
    prefs.SetInt(QStringLiteral("is_ok_agreement"), 1);
    ASSERT_TRUE(prefs.Save());
  }
  // Both videos (1.6 s and 4 s) and the scene switches fit well inside ten seconds.
  const QImage img = Shot(600);
  ASSERT_EQ(img.size(), QSize(1280, 720));
  EXPECT_TRUE(Near(img.pixelColor(20, 20), QColor(0xFF, 0xD2, 0x7F))) << img.pixelColor(20, 20).name().toStdString();
  // The edition's title is drawn in the middle.
  int ink = 0;
  for (int y = 230; y < 330; ++y)
    for (int x = 540; x < 740; ++x) ink += img.pixelColor(x, y).lightness() < 120;
  EXPECT_GT(ink, 500);
}

TEST_F(StartupRoadIntegration, AStudyDatabaseThatCannotOpenIsToldOnScreen) {
  {
    platform::Prefs prefs(Data() + QStringLiteral("/prefs.sqlite3"));
    prefs.SetInt(QStringLiteral("is_ok_agreement"), 1);
    ASSERT_TRUE(prefs.Save());
  }
  // The database's name leads into a folder that does not exist, so no file can be made there.
  ASSERT_TRUE(QFile::link(Data() + QStringLiteral("/no/such/folder/vantrel0.db"), Data() + QStringLiteral("/vantrel0.db")));
  const QImage img = Shot(40);
  ASSERT_EQ(img.size(), QSize(1280, 720));
  // The toast's dark band, low in the middle, over the splash video.
  const QColor toast = img.pixelColor(560, 587);
  EXPECT_LT(toast.lightness(), 60) << toast.name().toStdString();
}

}  // namespace

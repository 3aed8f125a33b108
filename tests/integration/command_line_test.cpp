// The pelmora binary as a user starts it from a terminal: what it prints and how it ends when
// the command line or the machine does not let it start, and how it stops on a signal.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <signal.h>

#include "platform/prefs.h"

namespace {

// The code starts at -1, which no check below accepts. The two streams stay apart because the
// tests check which of them a message went to.
struct Outcome {
  int code = -1;
  QString out, err;
};

// Blocks until the program ends or 60 seconds pass. Its checks are EXPECTs, since ASSERT cannot be
// used in a function that returns a value; after a failure the Outcome still comes back and the
// caller's checks run too.
Outcome Pelmora(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess app;
  app.setProcessEnvironment(env);
  app.start(QStringLiteral(PELMORA_BINARY), args);
  EXPECT_TRUE(app.waitForFinished(60000)) << args.join(' ').toStdString();
  // An exit code means something only after a normal exit, so a run ended by a signal, such as an
  // abort, fails here.
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << args.join(' ').toStdString();
  return {app.exitCode(), QString::fromLocal8Bit(app.readAllStandardOutput()),
          QString::fromLocal8Bit(app.readAllStandardError())};
}

// QT_QPA_PLATFORM goes too, because a value such as "offscreen" would let Qt start with no display
// at all.
QProcessEnvironment WithoutDisplay() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QLatin1String(name));
  return env;
}

TEST(PelmoraCommandLine, HelpAndVersionGoToStandardOutput) {
  const Outcome help = Pelmora({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(help.out.startsWith("Usage: pelmora")) << help.out.toStdString();
  EXPECT_TRUE(help.out.contains("--server-mode")) << help.out.toStdString();
  EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
  const Outcome version = Pelmora({"--version"});
  EXPECT_EQ(version.code, 0);
  // The two literals join at compile time, so PELMORA_VERSION must be a string literal; trimmed()
  // drops the line end.
  EXPECT_EQ(version.out.trimmed(), QStringLiteral("pelmora " PELMORA_VERSION));
}

TEST(PelmoraCommandLine, RefusesBadStartsBeforeAnyDisplayIsNeeded) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // An ordinary file serves two cases: as the data folder itself, and as the parent of one. No
  // folder can be made below a file, even by root, so the second does not depend on permissions.
  QFile file(dir.filePath("a-file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  struct Case {
    QStringList args;
    const char* message;
  };
  // No display in any case: each mistake must be found first, and none may abort inside Qt.
  const Case cases[] = {
      {{"--colour"}, "Unknown option 'colour'"},
      {{"--server", "ftp://127.0.0.1/"}, "--server needs an http or https address"},
      {{"--screenshot", dir.filePath("shot.xyz")}, "--screenshot cannot write"},
      {{"--edition", "com.qov.unknown"}, "--edition is one of com.qov."},
      {{"--data-dir", dir.filePath("a-file")}, "is a file, not a folder"},
      {{"--data-dir", dir.filePath("a-file/below")}, "cannot create the data folder"},
      {{"--data-dir", dir.filePath("data")}, "no display to open a window on"},
  };
  // The last case has nothing wrong in its arguments, so its run gets as far as the missing
  // display. The messages are fragments, as the full text may hold a temporary path.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Outcome run = Pelmora(c.args, WithoutDisplay());
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.err.startsWith("pelmora: ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
  }
}

// A copy of the binary away from the build tree has no assets beside it: it says where it looked,
// and starts once $PELMORA_ASSETS names them.
TEST(PelmoraCommandLine, WithoutItsAssetsTheBinarySaysWhereItLookedAndStartsNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(QDir().mkpath(dir.filePath("bin")));
  const QString copy = dir.filePath("bin/pelmora");
  // QFile::copy carries the permissions over, so the copy can be executed.
  ASSERT_TRUE(QFile::copy(QStringLiteral(PELMORA_BINARY), copy));
  const QStringList args = {"--headless", "--data-dir", dir.filePath("data"), "--server", "http://127.0.0.1:9/",
                            "--screenshot", dir.filePath("shot.png")};
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // A value inherited from the caller's shell would let the first run find assets.
  env.remove("PELMORA_ASSETS");
  QProcess app;
  app.setProcessEnvironment(env);
  app.start(copy, args);
  ASSERT_TRUE(app.waitForFinished(60000));
  const QString err = QString::fromLocal8Bit(app.readAllStandardError());
  EXPECT_EQ(app.exitCode(), 2) << err.toStdString();
  EXPECT_TRUE(err.startsWith("pelmora: no assets to run with: " + dir.filePath("bin/assets"))) << err.toStdString();
  // Both paths were on the command line, so their absence shows that the refusal came before
  // anything was written there.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("data")));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("shot.png")));

  env.insert("PELMORA_ASSETS", QStringLiteral(PELMORA_ASSETS_DIR));
  // QProcess holds its own copy of the environment, so the changed one must be set again before
  // the second start.
  app.setProcessEnvironment(env);
  app.start(copy, args);
  ASSERT_TRUE(app.waitForFinished(60000));
  EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
  // An image that is missing or cannot be decoded has size 0 x 0, so this covers those failures
  // too.
  EXPECT_EQ(QImage(dir.filePath("shot.png")).size(), QSize(1280, 720));
}

TEST(PelmoraCommandLine, TheScreenshotTakesTheFormatItsNameAsksFor) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::pair<const char*, const char*> cases[] = {{"shot.jpg", "jpeg"}, {"shot.bmp", "bmp"}, {"shot.png", "png"}};
  for (const auto& [name, format] : cases) {
    SCOPED_TRACE(name);
    const QString shot = dir.filePath(QLatin1String(name));
    const Outcome run = Pelmora({"--headless", "--data-dir", dir.filePath("data"), "--server", "http://127.0.0.1:9/",
                             "--screenshot", shot, "--frames", "2"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QImageReader reader(shot);
    // The format is judged by the bytes, not the extension: PNG data in shot.jpg would give "png"
    // and fail.
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), QByteArray(format));
    EXPECT_EQ(reader.size(), QSize(1280, 720));
  }
}

TEST(PelmoraCommandLine, SigtermQuitsThroughTheAppAndKeepsItsPreferences) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString data = dir.filePath("data");
  {
    // The inner scope destroys this Prefs before the app starts on the same file.
    platform::Prefs prefs(data + "/prefs.sqlite3");
    prefs.SetInt("is_ok_agreement", 1);
    ASSERT_TRUE(prefs.Save());
  }
  QProcess app;
  app.setProcessChannelMode(QProcess::MergedChannels);
  app.start(QStringLiteral(PELMORA_BINARY), {"--headless", "--data-dir", data, "--server", "http://127.0.0.1:9/"});
  ASSERT_TRUE(app.waitForStarted(10000));
  // Output gathers across reads because a word may arrive split, "resu" and then "med". The loop
  // ends on the match, or when 10 seconds bring nothing new or the app exits.
  QByteArray output;
  while (!output.contains("resumed") && app.waitForReadyRead(10000)) output += app.readAll();
  ASSERT_TRUE(output.contains("resumed")) << output.toStdString();
  // Long enough for the splash to store the lesson it starts with.
  QThread::msleep(2500);
  ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
  ASSERT_TRUE(app.waitForFinished(20000));
  output += app.readAll();
  // SIGTERM's default action would count as a crash exit, so a normal exit with code 0 means the
  // app handled the signal itself.
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << output.toStdString();
  EXPECT_EQ(app.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("pelmora.app: quit")) << output.toStdString();
  platform::Prefs prefs(data + "/prefs.sqlite3");
  EXPECT_EQ(prefs.GetInt("is_ok_agreement"), 1);
  // The test never sets this key, so the value comes from the app's own run.
  EXPECT_EQ(prefs.GetString("lessonId"), "Sz");
}

}  // namespace

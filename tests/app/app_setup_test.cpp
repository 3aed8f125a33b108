// The binary's own start-up pieces that need no window.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <csignal>
#include <optional>

#include "app/app_setup.h"
#include "app/command_line.h"
#include "app/stop_signals.h"
#include "engine/core/engine.h"
#include "engine/render/scene_mirror.h"

namespace {

TEST(DeviceId, IsStableAndNeverTheMachinesOwnId) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString id = app::DeviceId(dir.path());
  // 32 lowercase hexadecimal digits is also the form of a Linux machine id, so this check alone
  // could not tell the two apart; the one below does.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch()) << id.toStdString();
  // The same folder gives the same id again, so a later start with the same data folder keeps it.
  EXPECT_EQ(app::DeviceId(dir.path()), id);
  // The machine id identifies the host to anyone who reads it; it must not travel as it is.
  const QString machine = QString::fromLatin1(QSysInfo::machineUniqueId());
  // Qt gives an empty id where the system has none, and every text contains the empty text, so the
  // check would fail there without cause.
  if (!machine.isEmpty()) {
    EXPECT_FALSE(id.contains(machine, Qt::CaseInsensitive));
  }
}

TEST(Settings, SizesInMebibytesFromTheEnvironment) {
  // A whole positive number is shifted left by 20, so "64" gives 67108864 bytes. Signs, units and
  // fractions are not read in part: "12MB" is 0, not 12. "1048577" is one more than 2 to the power
  // of 20 and is refused as too large.
  struct Case {
    const char* value;
    std::int64_t bytes;
  } cases[] = {{"", 0}, {"64", std::int64_t(64) << 20}, {"1", std::int64_t(1) << 20}, {"0", 0}, {"-5", 0},
               {"12MB", 0}, {"1.5", 0}, {"1048577", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    qputenv("PELMORA_TEST_SIZE_MB", c.value);
    EXPECT_EQ(app::MebibytesSetting("PELMORA_TEST_SIZE_MB"), c.bytes);
  }
  // An unset variable reads like an empty one, as 0.
  qunsetenv("PELMORA_TEST_SIZE_MB");
  EXPECT_EQ(app::MebibytesSetting("PELMORA_TEST_SIZE_MB"), 0);
  qputenv("PELMORA_TEXTURE_CACHE_MB", "40");
  EXPECT_EQ(app::TextureCacheLimit(), std::int64_t(40) << 20);
  qunsetenv("PELMORA_TEXTURE_CACHE_MB");
  // With no setting the cache gets its default limit, not a limit of 0 bytes.
  EXPECT_EQ(app::TextureCacheLimit(), engine::SceneMirror::kDefaultCacheLimit);
}

using Outcome = app::CommandLine::Outcome;

// Names the assets folder in $PELMORA_ASSETS for its lifetime: this test program has none beside it.
class AssetsNamed {
 public:
  // The variable belongs to the whole process, so two of these must not overlap: the first to go
  // would unset it for the other.
  explicit AssetsNamed(const QString& folder) { qputenv("PELMORA_ASSETS", folder.toLocal8Bit()); }
  ~AssetsNamed() { qunsetenv("PELMORA_ASSETS"); }
};

TEST(CommandLine, ReadsEveryOptionInBothSpellings) {
  app::Options o;
  // The first item is the program's name, as in argv. Values come both as the next item and after
  // "=", and the upper-case "JPG" passes the check of the picture format and is kept as typed.
  const app::CommandLine line = app::ParseOptions(
      {"pelmora", "--headless", "--data-dir", "/tmp/d", "--edition=com.qov.pinyin", "--scene", "Home",
       "--screenshot", "shot.JPG", "--frames=5", "--server=http://127.0.0.1:8123", "--server-mode", "debug"},
      o);
  ASSERT_EQ(line.outcome, Outcome::Run) << line.text.toStdString();
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.dataDir, "/tmp/d");
  EXPECT_EQ(o.edition, "com.qov.pinyin");
  EXPECT_EQ(o.scene, "Home");
  EXPECT_EQ(o.screenshot, "shot.JPG");
  EXPECT_EQ(o.frames, 5);
  EXPECT_EQ(o.server, "http://127.0.0.1:8123");
  EXPECT_EQ(o.serverMode, "debug");
}

TEST(CommandLine, HelpNamesEditionsScenesAndServerModes) {
  // Has to live while ParseOptions builds the help, since scene names such as "Login2" come from
  // the assets folder.
  const AssetsNamed assets(QStringLiteral(PELMORA_ASSETS_DIR));
  app::Options o;
  const app::CommandLine help = app::ParseOptions({"pelmora", "--help"}, o);
  ASSERT_EQ(help.outcome, Outcome::Help);
  for (const char* word : {"Usage: pelmora", "com.qov.shizi", "com.qov.yy", "Agreement", "Login2", "Release", "debug",
                           "png", "jpg"})
    EXPECT_TRUE(help.text.contains(QLatin1String(word))) << word;
  // Qt's parser brings "--help-all" along with its own help option; the usage shown here must
  // leave it out.
  EXPECT_FALSE(help.text.contains(QLatin1String("help-all")));
  // Help and version come back as an outcome with text, so parsing neither prints nor ends the
  // process, and the test can go on to the next call.
  const app::CommandLine version = app::ParseOptions({"pelmora", "--version"}, o);
  EXPECT_EQ(version.outcome, Outcome::Version);
  EXPECT_TRUE(version.text.contains(QLatin1String(PELMORA_VERSION)));
}

TEST(CommandLine, RefusesMistakesWithTheReasonAndTheUsage) {
  struct Case {
    QStringList args;
    const char* reason;
  };
  // The less obvious refusals: "-platform" is read as one long name and not as single letters, a
  // server address may carry no query, editions and modes are compared with their case, and an
  // "--edition=" without a value is a mistake, not the same as leaving it out. A screenshot name
  // needs an extension that names a known picture format.
  const Case cases[] = {
      {{"--colour"}, "colour"},
      {{"-platform", "xcb"}, "Unknown option 'platform'"},
      {{"--data-dir"}, "data-dir"},
      {{"stray"}, "stray"},
      {{"--frames", "0"}, "--frames"},
      {{"--frames", "many"}, "--frames"},
      {{"--server", "ftp://127.0.0.1/"}, "http or https"},
      {{"--server", "http://127.0.0.1/?x=1"}, "http or https"},
      {{"--server-mode", "Debug"}, "--server-mode"},
      {{"--edition", "com.qov.chess"}, "--edition is one of com.qov.shizi, com.qov.pinyin, com.qov.ss"},
      {{"--edition", "COM.QOV.PINYIN"}, "not \"COM.QOV.PINYIN\""},
      {{"--edition="}, "--edition is one of"},
      {{"--screenshot", "shot.xyz"}, "shot.xyz"},
      {{"--screenshot", "shot"}, "--screenshot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    // Fresh options for each case, so nothing read from an earlier command line carries over.
    app::Options o;
    const app::CommandLine line = app::ParseOptions(QStringList{"pelmora"} + c.args, o);
    EXPECT_EQ(line.outcome, Outcome::Error);
    EXPECT_TRUE(line.text.contains(QLatin1String(c.reason))) << line.text.toStdString();
    EXPECT_TRUE(line.text.contains(QLatin1String("Usage: pelmora"))) << line.text.toStdString();
  }
}

TEST(ShippedAssets, ComeFromTheNamedFolderOrFromBesideTheBinaryAndHoldScenes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(QDir().mkpath(dir.filePath("bare")));
  const QString binary = QCoreApplication::applicationDirPath();
  struct Case {
    QString named;  // $PELMORA_ASSETS; empty: unset
    QString found;  // empty: none
    QStringList looked;
  };
  // A folder that exists but holds no scenes ("bare") counts as not found, just like a missing
  // one. The error has to name each folder that was looked in.
  const Case cases[] = {
      {PELMORA_ASSETS_DIR, PELMORA_ASSETS_DIR, {}},
      {dir.filePath("bare"), "", {dir.filePath("bare")}},
      {dir.filePath("missing"), "", {dir.filePath("missing")}},
      // This program lies in the build tree with no assets beside it, and none in an install's place.
      {"", "", {binary + "/assets", QDir::cleanPath(binary + "/" PELMORA_INSTALLED_ASSETS)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named.toStdString());
    // Lives for one round and unsets the variable at its end. In the last case it stays empty, so
    // the search falls back to the places near the binary.
    std::optional<AssetsNamed> named;
    if (!c.named.isEmpty()) named.emplace(c.named);
    QString error;
    EXPECT_EQ(app::ShippedAssetsFolder(&error), c.found);
    // Exactly one of the two is given: a folder, or a reason why there is none.
    EXPECT_EQ(error.isEmpty(), !c.found.isEmpty()) << error.toStdString();
    for (const QString& folder : c.looked) EXPECT_TRUE(error.contains(folder)) << error.toStdString();
  }
}

TEST(DataFolder, IsCreatedOrRefusedWithItsPath) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A plain file stands where a folder is wanted, once as the data folder itself and once as its
  // parent.
  QFile file(dir.filePath("a-file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  struct Case {
    QString path;
    const char* reason;  // empty: usable
  };
  const Case cases[] = {
      {dir.filePath("new/nested"), ""},
      {dir.filePath("a-file"), "is a file"},
      {dir.filePath("a-file/below"), "cannot create"},
      // Not even root may create files here.
      {"/sys", "cannot write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    app::Options o;
    o.dataDir = c.path;
    QString error;
    const bool ok = app::PrepareDataFolder(o, error);
    // An empty reason marks a usable folder. The text check after it then holds trivially, as
    // every text contains the empty one.
    EXPECT_EQ(ok, *c.reason == 0) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    if (!ok) {
      EXPECT_TRUE(error.contains(c.path)) << error.toStdString();
    }
  }
  // Both missing levels were created, not just approved.
  EXPECT_TRUE(QFileInfo(dir.filePath("new/nested")).isDir());
}

TEST(Display, IsMissingOnlyWhenEveryPlatformTriedNeedsOneThatIsNotSet) {
  struct Case {
    const char* platforms;
    bool x11, wayland;
    const char* missing;  // empty: a window can open
  };
  // An empty platform list leaves the choice open, so either display will do. In a list one usable
  // entry is enough: "wayland;xcb" with X11 alone can open a window. When none is usable the
  // variables are named in the order tried. What follows a colon, as in "vnc:size=800x600", is a
  // parameter and not part of the name.
  const Case cases[] = {
      {"", false, false, "DISPLAY or WAYLAND_DISPLAY"},
      {"", true, false, ""},
      {"", false, true, ""},
      {"xcb", false, true, "DISPLAY"},
      {"wayland", true, false, "WAYLAND_DISPLAY"},
      {"wayland-egl;xcb", false, false, "WAYLAND_DISPLAY or DISPLAY"},
      {"wayland;xcb", true, false, ""},
      {"offscreen", false, false, ""},
      {"vnc:size=800x600", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.platforms);
    const QString problem = app::MissingDisplay(QLatin1String(c.platforms), c.x11, c.wayland);
    EXPECT_EQ(problem.isEmpty(), *c.missing == 0) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QLatin1String(c.missing))) << problem.toStdString();
  }
}

TEST(Window, OpensLandscapeAndKeepsALandscapeMinimum) {
  // Made before the shell and so destroyed after it, because the shell is built on a reference to
  // it.
  engine::Engine engine;
  app::Options o;
  o.headless = true;
  app::Shell shell(engine, o);
  QQuickWindow* window = shell.window();
  EXPECT_EQ(window->size(), app::Shell::kDefaultSize);
  EXPECT_EQ(window->minimumSize(), app::Shell::kMinimumSize);
  EXPECT_GT(window->minimumWidth(), window->minimumHeight());
  EXPECT_GE(window->minimumWidth(), 960);
}

sighandler_t Disposition(int signal) {
  // The word struct is needed because a function of the same name hides the type. Passing no new
  // action makes the call below a plain query.
  struct sigaction current = {};
  ::sigaction(signal, nullptr, &current);
  return current.sa_handler;
}

TEST(StopSignals, EachSignalBecomesOneCallOnTheEventLoopAndTheDefaultsComeBack) {
  int stops = 0;
  {
    // The inner scope ends the watch, so the checks after it see what the destructor put back.
    app::StopSignals watch([&] { ++stops; });
    for (int signal : {SIGTERM, SIGINT}) {
      const int before = stops;
      // raise returns after the handler has run in this thread, so a call made by the handler
      // itself would already show in the count.
      ASSERT_EQ(::raise(signal), 0);
      // The handler itself calls nothing; the call comes from the event loop.
      EXPECT_EQ(stops, before);
      QElapsedTimer clock;
      clock.start();
      while (stops == before && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      // Exactly one more: a signal may not be lost, nor reported twice.
      EXPECT_EQ(stops, before + 1) << signal;
    }
  }
  EXPECT_EQ(Disposition(SIGTERM), SIG_DFL);
  EXPECT_EQ(Disposition(SIGINT), SIG_DFL);
}

TEST(StopSignals, ASignalTheShellIgnoresStaysIgnored) {
  // A shell starts some background jobs with SIGINT ignored, and a program that took the signal
  // back would stop at a Ctrl-C meant for another.
  std::signal(SIGINT, SIG_IGN);
  {
    app::StopSignals watch([] {});
    EXPECT_EQ(Disposition(SIGINT), SIG_IGN);
    // The two signals are judged apart: SIGTERM is watched although SIGINT is left alone.
    EXPECT_NE(Disposition(SIGTERM), SIG_DFL);
  }
  EXPECT_EQ(Disposition(SIGINT), SIG_IGN);
  // The watch left SIGINT ignored, so the default is put back by hand for the tests that follow in
  // this process.
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace

// The installed tree on its own: `cmake --install` into a temporary prefix, the prefix moved to
// another folder, and the installed binary started headless with the source and build folders
// covered by empty file systems in a private mount namespace, so that any read of them fails.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/prefs.h"

namespace {

struct Ran {
  int code = -1;
  QString output;
};

// Covers each folder given before the program, deepest first, with an empty read-only tmpfs; then
// runs the program from the working folder given after them. 97: a folder could not be covered.
constexpr char kHide[] = R"sh(n=$1; shift
while [ "$n" -gt 0 ]; do
  mount -t tmpfs -o ro,size=4k pelmora-hidden "$1" || exit 97
  [ -z "$(ls -A "$1")" ] || exit 97
  shift; n=$((n - 1))
done
cd "$1" || exit 97
shift
exec "$@")sh";

bool Near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 && std::abs(a.blue() - b.blue()) <= 6;
}

bool Inside(const QString& path, const QString& folder) {
  return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

class InstalledTree : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    hidden_ = {QDir(QStringLiteral(PELMORA_SOURCE_DIR)).canonicalPath(),
               QDir(QStringLiteral(PELMORA_BUILD_DIR)).canonicalPath()};
    std::sort(hidden_.begin(), hidden_.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    const QString root = QDir(dir_.path()).canonicalPath();
    for (const QString& folder : hidden_)
      ASSERT_FALSE(Inside(root, folder)) << "the temporary folder " << root.toStdString() << " lies in "
                                         << folder.toStdString() << ", which the test hides";
    for (const char* name : {"cwd", "data", "cache", "config", "share"}) ASSERT_TRUE(QDir().mkpath(Path(name)));
  }

  QString Path(const char* name) const { return dir_.filePath(QLatin1String(name)); }

  static Ran Execute(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(120000)) {
      process.kill();
      process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
  }

  // The environment of a user's shell, minus what points the app at other assets, with the
  // user's folders in the temporary one.
  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"PELMORA_ASSETS", "PELMORA_STREAMING_ASSETS", "DISPLAY", "WAYLAND_DISPLAY"})
      env.remove(QLatin1String(name));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), Path("cache"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path("config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Path("share"));
    return env;
  }

  // `program args` with the source and build folders out of reach.
  Ran Hidden(const QString& program, const QStringList& args) const {
    QStringList wrapped = {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                           QStringLiteral("sh"), QStringLiteral("-c"), QLatin1String(kHide), QStringLiteral("sh"),
                           QString::number(hidden_.size())};
    wrapped << hidden_ << Path("cwd") << program << args;
    return Execute(QStringLiteral("unshare"), wrapped, Environment());
  }

  // Installs the build into a prefix, then moves the prefix, so the tree can name neither.
  void Install() {
    const QString first = Path("first");
    prefix_ = Path("moved");
    const Ran install =
        Execute(QStringLiteral(CMAKE_COMMAND_PATH),
              {QStringLiteral("--install"), QStringLiteral(PELMORA_BUILD_DIR), QStringLiteral("--prefix"), first},
              QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(install.code, 0) << install.output.toStdString();
    ASSERT_TRUE(QDir().rename(first, prefix_));
    ASSERT_TRUE(QFileInfo(Pelmora()).isExecutable()) << Pelmora().toStdString();
  }
  QString Pelmora() const { return prefix_ + QStringLiteral("/" INSTALLED_BINARY); }

  // The installed binary, headless, against a closed loopback port, keeping its last frame in `shot`.
  Ran Launch(const QString& data, const QString& shot, int frames, const QStringList& more = {}) const {
    return Hidden(Pelmora(), QStringList{"--headless", "--data-dir", data, "--server", "http://127.0.0.1:9/",
                                         "--screenshot", shot, "--frames", QString::number(frames)} +
                                 more);
  }

  QTemporaryDir dir_;
  QStringList hidden_;
  QString prefix_;
};

TEST_F(InstalledTree, RunsFromAnotherFolderWithTheSourceAndBuildFoldersOutOfReach) {
  ASSERT_NO_FATAL_FAILURE(Install());
  const Ran probe = Hidden(QStringLiteral("true"), {});
  if (probe.code != 0)
    GTEST_SKIP() << "this machine cannot hide folders in a private mount namespace: " << probe.output.toStdString();

  // A first start reaches the consent dialog: its panel in the middle, its consent button lower right.
  const QString data = Path("data");
  Ran run = Launch(data, Path("first.png"), 10);
  ASSERT_EQ(run.code, 0) << run.output.toStdString();
  EXPECT_FALSE(run.output.contains(QLatin1String("no resource"))) << run.output.toStdString();
  const QImage img(Path("first.png"));
  ASSERT_EQ(img.size(), QSize(1280, 720));
  for (const auto& [at, colour] : {std::pair{QPoint(640, 200), QColor(0xFF, 0xF8, 0xEB)},
                                   std::pair{QPoint(740, 527), QColor(0xFF, 0x9F, 0x2E)}})
    EXPECT_TRUE(Near(img.pixelColor(at), colour)) << img.pixelColor(at).name().toStdString();

  // With consent given, the splash installs the shipped common package, signed with a key the
  // tree trusts.
  {
    platform::Prefs prefs(data + QStringLiteral("/prefs.sqlite3"));
    prefs.SetInt(QStringLiteral("is_ok_agreement"), 1);
    ASSERT_TRUE(prefs.Save());
  }
  run = Launch(data, Path("splash.png"), 240);
  ASSERT_EQ(run.code, 0) << run.output.toStdString();
  EXPECT_TRUE(QFile::exists(data + QStringLiteral("/lessons/common/common.dll"))) << run.output.toStdString();

  // Every shipped scene finds every picture, sound and document it names, the generated ones too.
  const QDir scenes(prefix_ + QStringLiteral("/" INSTALLED_ASSETS "/scenes"));
  const QStringList names = scenes.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
  EXPECT_TRUE(names.contains(QStringLiteral("Home.json"))) << names.join(u' ').toStdString();
  for (const QString& name : names) {
    const QString scene = QFileInfo(name).completeBaseName();
    SCOPED_TRACE(scene.toStdString());
    run = Launch(Path("data-") + scene, Path("scene.png"), 20, {QStringLiteral("--scene"), scene});
    EXPECT_EQ(run.code, 0) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QLatin1String("no resource"))) << run.output.toStdString();
  }
}

}  // namespace

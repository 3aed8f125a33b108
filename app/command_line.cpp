/*
 * Settles what the user or the machine can get wrong at start-up: the assets, the options, the
 * data folder and the display. Nothing here prints or exits; each check hands its message back, so
 * the caller decides what to show and how to leave. ParseOptions only reads and checks values, and
 * PrepareDataFolder then touches the disk and replaces the data folder in the same Options with
 * its absolute path. The asset lookup also works before the application object exists, and it
 * supplies the scene names for the help text.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "net/server_address.h"
#include "shell/app_entry.h"

namespace app {

namespace {

// What the desktop host answers as the build mode; only "debug" selects the test servers.
const QStringList kServerModes = {QStringLiteral("Release"), QStringLiteral("debug")};

// Used for the help text only. Without assets the list is empty rather than an error, so the help
// can still be shown.
QStringList SceneNames() {
  QStringList names;
  const QString assets = ShippedAssetsFolder();
  if (assets.isEmpty()) return names;
  const QDir scenes(assets + QStringLiteral("/scenes"));
  for (const QFileInfo& file : scenes.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
    names << file.completeBaseName();
  return names;
}

// Qt answers from the image plugins it finds, so the list can differ between machines.
QStringList WritableImageSuffixes() {
  QStringList suffixes;
  for (const QByteArray& format : QImageWriter::supportedImageFormats()) suffixes << QString::fromLatin1(format);
  return suffixes;
}

QString HelpText(const QCommandLineParser& parser) {
  // The parser names the program after argv[0], or a placeholder before the application object
  // exists; the usage line names it as users type it.
  QString text = parser.helpText();
  // Counted from 0, the index of the first line break is the length of the usage line, so that
  // line is replaced and the break after it stays.
  text.replace(0, text.indexOf(u'\n'), QStringLiteral("Usage: pelmora [options]"));
  return text;
}

}  // namespace

// PELMORA_ASSETS replaces the search instead of adding to it: a wrong value gives an error, not a
// fallback to the folders near the binary. The first folder with a "scenes" folder inside wins,
// and `error` is written only when none has one.
QString ShippedAssetsFolder(QString* error) {
  QStringList looked;
  if (!qEnvironmentVariableIsEmpty("PELMORA_ASSETS")) {
    looked << qEnvironmentVariable("PELMORA_ASSETS");
  } else {
    // applicationDirPath needs the application object; before that, the link /proc/self/exe leads
    // to the binary.
    const QString binaryFolder =
        QCoreApplication::instance()
            ? QCoreApplication::applicationDirPath()
            : QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    // The build tree keeps the assets beside the binary, an installed tree in its data folder.
    looked << binaryFolder + QStringLiteral("/assets")
           << QDir::cleanPath(binaryFolder + QStringLiteral("/" PELMORA_INSTALLED_ASSETS));
  }
  for (const QString& folder : looked)
    if (QFileInfo(folder + QStringLiteral("/scenes")).isDir()) return folder;
  if (error)
    *error = QStringLiteral("no assets to run with: %1 %2 no scenes folder")
                 .arg(looked.join(QLatin1String(" and ")),
                      looked.size() > 1 ? QStringLiteral("have") : QStringLiteral("has"));
  return {};
}

// Help and version are answered before any value is checked, so "--help" works beside a bad
// "--edition". Values are stored as they are read, so after an error `o` may be partly filled and
// must not be used. An empty CommandLine means the app can go on.
CommandLine ParseOptions(const QStringList& args, Options& o) {
  using com::vantrel::pelmora::AppEntry;
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Pelmora, early learning for children."));
  // "-platform xcb" then reads as one unknown option, not eight unknown letters.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // Not addHelpOption(): its "--help-all" lists Qt's own options, which this app does not take.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit."));
  parser.addOption(help);
  const QCommandLineOption version = parser.addVersionOption();
  const QCommandLineOption headless(QStringLiteral("headless"),
                                    QStringLiteral("Run without a display: offscreen, drawn in software."));
  const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                   QStringLiteral("Folder of the app's stored data (created when missing; default: %1).")
                                       .arg(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)),
                                   QStringLiteral("DIR"));
  const QCommandLineOption edition(
      QStringLiteral("edition"),
      QStringLiteral("The edition to start as: %1 (the first is the default).").arg(AppEntry::EditionIds().join(u", ")),
      QStringLiteral("ID"));
  const QCommandLineOption scene(
      QStringLiteral("scene"),
      QStringLiteral("The scene to open first instead of the consent scene: %1.").arg(SceneNames().join(u", ")),
      QStringLiteral("NAME"));
  const QCommandLineOption screenshot(
      QStringLiteral("screenshot"),
      QStringLiteral("Save the last of --frames frames to FILE and quit; the name's suffix picks the format: %1.")
          .arg(WritableImageSuffixes().join(u", ")),
      QStringLiteral("FILE"));
  const QCommandLineOption frames(QStringLiteral("frames"),
                                  QStringLiteral("Frames to run before the screenshot (default 1)."), QStringLiteral("N"));
  const QCommandLineOption server(QStringLiteral("server"),
                                  QStringLiteral("Base address (http or https) of the API server and the page host, "
                                                 "such as the development server's."),
                                  QStringLiteral("URL"));
  const QCommandLineOption serverMode(
      QStringLiteral("server-mode"),
      QStringLiteral("What the desktop host answers as the build mode: Release (production servers, the default) "
                     "or debug (the test servers)."),
      QStringLiteral("MODE"));
  parser.addOptions({headless, dataDir, edition, scene, screenshot, frames, server, serverMode});

  auto fail = [&](const QString& error) {
    return CommandLine{CommandLine::Outcome::Error, error + QStringLiteral("\n\n") + HelpText(parser)};
  };
  // parse() only reports, whereas process() would print the message and end the program itself.
  if (!parser.parse(args)) return fail(parser.errorText());
  if (parser.isSet(help)) return {CommandLine::Outcome::Help, HelpText(parser)};
  if (parser.isSet(version))
    return {CommandLine::Outcome::Version, QStringLiteral("pelmora %1\n").arg(QStringLiteral(PELMORA_VERSION))};
  if (!parser.positionalArguments().isEmpty())
    return fail(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().constFirst()));

  // The flag is stored either way; the options below are written only when given, so the defaults
  // in Options survive.
  o.headless = parser.isSet(headless);
  if (parser.isSet(dataDir)) o.dataDir = parser.value(dataDir);
  if (parser.isSet(edition)) {
    o.edition = parser.value(edition);
    if (!AppEntry::EditionIds().contains(o.edition))
      return fail(QStringLiteral("--edition is one of %1, not \"%2\"").arg(AppEntry::EditionIds().join(u", "), o.edition));
  }
  // The name is not checked here; an unknown scene shows up when Shell::Start fails to load it.
  if (parser.isSet(scene)) o.scene = parser.value(scene);
  if (parser.isSet(frames)) {
    bool ok = false;
    o.frames = parser.value(frames).toInt(&ok);
    // Text such as "2.5" or a number too large for int clears `ok`. The least is 1 because
    // Shell::OnFrame returns at once on a count of 0 or less and would never take the picture or
    // quit.
    if (!ok || o.frames < 1) return fail(QStringLiteral("--frames needs a whole number of at least 1"));
  }
  if (parser.isSet(screenshot)) {
    o.screenshot = parser.value(screenshot);
    // "shot.PNG" gives "png"; a name without a suffix gives an empty string and is refused.
    // Checking now spares a run that would fail only after its last frame.
    const QString suffix = QFileInfo(o.screenshot).suffix().toLower();
    if (!WritableImageSuffixes().contains(suffix))
      return fail(QStringLiteral("--screenshot cannot write \"%1\": its name must end in one of .%2")
                      .arg(o.screenshot, WritableImageSuffixes().join(u", .")));
  }
  if (parser.isSet(server)) {
    QString error;
    // The head is worked out only to test the address. The text is stored as typed, and
    // WireServices derives the head from it again.
    if (net::ServerAddress::HeadOf(parser.value(server), &error).isEmpty()) return fail(error);
    o.server = parser.value(server);
  }
  if (parser.isSet(serverMode)) {
    o.serverMode = parser.value(serverMode);
    // The comparison minds case, so "Debug" and "release" are refused.
    if (!kServerModes.contains(o.serverMode))
      return fail(QStringLiteral("--server-mode is one of %1, not \"%2\"").arg(kServerModes.join(u", "), o.serverMode));
  }
  return {};
}

// On failure `o` stays as it was and `error` holds the reason.
bool PrepareDataFolder(Options& o, QString& error) {
  // A relative folder is resolved against the working directory once, here, so a later change of
  // directory cannot move the data.
  const QString path = o.dataDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                           : QDir(o.dataDir).absolutePath();
  const QFileInfo info(path);
  // Checked ahead of mkpath, which would fail as well but without telling the user that a file is
  // in the way.
  if (info.exists() && !info.isDir()) {
    error = QStringLiteral("the data folder %1 is a file, not a folder").arg(path);
    return false;
  }
  if (!QDir().mkpath(path)) {
    error = QStringLiteral("cannot create the data folder %1").arg(path);
    return false;
  }
  // Creating a real file shows whether writing works, which mkpath does not: it also succeeds on
  // an existing read-only folder. The X's become a unique name, so two starts do not collide, and
  // the file is removed when the function returns.
  QTemporaryFile probe(path + QStringLiteral("/.write-check-XXXXXX"));
  if (!probe.open()) {
    error = QStringLiteral("cannot write in the data folder %1: %2").arg(path, probe.errorString());
    return false;
  }
  o.dataDir = path;
  return true;
}

// An empty result means there is nothing to object to. One usable platform in the list is enough:
// "xcb;wayland" with only Wayland present notes DISPLAY, then returns empty at the second entry.
// With neither present the message names "DISPLAY or WAYLAND_DISPLAY".
QString MissingDisplay(const QString& platforms, bool hasX11, bool hasWayland) {
  // Qt tries the listed platforms in turn; the default on this desktop is X11, then Wayland.
  const QString tried = platforms.isEmpty() ? QStringLiteral("xcb;wayland") : platforms;
  QStringList needed;
  for (const QString& entry : tried.split(u';', Qt::SkipEmptyParts)) {
    // An entry may carry arguments after a colon, which are not part of the name.
    const QString name = entry.section(u':', 0, 0);
    if (name == QLatin1String("xcb")) {
      if (hasX11) return {};
      needed << QStringLiteral("DISPLAY");
    } else if (name.startsWith(QLatin1String("wayland"))) {
      if (hasWayland) return {};
      needed << QStringLiteral("WAYLAND_DISPLAY");
    } else {
      // Other platforms, such as offscreen, depend on neither variable, so the start is not held
      // up.
      return {};
    }
  }
  if (needed.isEmpty()) return {};
  // Entries such as "wayland;wayland-egl" would otherwise name WAYLAND_DISPLAY twice.
  needed.removeDuplicates();
  return QStringLiteral("no display to open a window on: %1 is not set. Start with --headless to run without one.")
      .arg(needed.join(QLatin1String(" or ")));
}

}  // namespace app

#pragma once
// The pelmora command line and the checks that can refuse a start before any window exists: a
// mistake is reported on the terminal with exit code 2, never as a window that dies.
#include <QString>
#include <QStringList>

namespace app {

struct Options {
  bool headless = false;
  QString dataDir;                            // empty: the platform's app data folder
  QString edition = QStringLiteral("com.qov.shizi");
  QString screenshot;                         // save the last of `frames` frames here, then quit
  int frames = 1;
  QString scene;                              // empty: the consent scene (filled in by WireServices)
  QString server;                             // the API server's base address; empty: the built-in one
  QString serverMode = QStringLiteral("Release");  // what the desktop host answers as the build mode
};

struct CommandLine {
  enum class Outcome { Run, Help, Version, Error };
  Outcome outcome = Outcome::Run;
  // Help: the help text; Version: the version line; Error: the mistake, then the help text.
  QString text;
};

// Reads `args` (the program name first) into `options`. Values are checked as far as that needs
// no display: numbers, the server address, the server mode and the screenshot's image format.
CommandLine ParseOptions(const QStringList& args, Options& options);

// Makes `options.dataDir` an absolute path to a folder that exists and can be written, creating
// it when missing; false with the reason in `error` when it cannot be used.
bool PrepareDataFolder(Options& options, QString& error);

// Why no window can open on `platforms` (a QT_QPA_PLATFORM value; empty is the default), given
// whether an X11 or Wayland display is set; empty when one can, or the platform needs none.
QString MissingDisplay(const QString& platforms, bool hasX11, bool hasWayland);

// The folder of the shipped content, the one of these that has a scenes folder: $PELMORA_ASSETS
// when set, else "assets" beside the binary (the build tree), else the installed tree's data folder
// relative to the binary. Empty, with the folders looked at in `error`, when none has.
QString ShippedAssetsFolder(QString* error = nullptr);

}  // namespace app

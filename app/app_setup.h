#pragma once
// Start-up of the pelmora binary: command line, folders and identity, the window and the frame
// loop. main() only strings these together, so further services are wired in here.
#include <QString>
#include <QStringList>
#include <memory>

class QQuickWindow;

namespace engine {
class Engine;
class SceneView;
}  // namespace engine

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

// Reads the options; false with `error` for an unknown or incomplete option.
bool ParseOptions(const QStringList& args, Options& options, QString& error);
// Must run before the application object exists: platform plugin and media backend.
void PrepareEnvironment(int argc, char** argv);
// Folders, identifier, version, platform and device id for engine::Application.
void ConfigureApplication(const Options& options);
// The stable id of this device, 32 hex digits: a keyed hash of the machine id, else one made once
// and kept in `dataDir`.
QString DeviceId(const QString& dataDir);

// The window with its SceneView, driven by the engine's clock; owns neither.
class Shell {
 public:
  Shell(engine::Engine& engine, const Options& options);
  ~Shell();
  // Opens the start scene and starts the clock; false (with a message logged) when it cannot.
  bool Start();

 private:
  void OnFrame();
  engine::Engine& engine_;
  Options options_;
  std::unique_ptr<QQuickWindow> window_;
  engine::SceneView* view_ = nullptr;
  int framesLeft_ = 0;
  int hook_ = 0;
};

}  // namespace app

#pragma once
// Start-up of the pelmora binary: folders and identity, the window and the frame loop. main()
// only strings these together, so further services are wired in here.
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>

#include "app/command_line.h"

class QQuickWindow;

namespace engine {
class Engine;
class SceneView;
}  // namespace engine

namespace app {

// The memory budget of scripts in bytes: $PELMORA_SCRIPT_MEMORY_MB, else 0 for the default. A
// value that is not a positive number of MiB is said on standard error and ignored.
std::int64_t ScriptMemoryBudget();
// Must run before the application object exists: platform plugin and media backend.
void PrepareEnvironment(const Options& options);
// Folders, identifier, version, platform and device id for engine::Application; the data folder
// is the one PrepareDataFolder settled.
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
  QQuickWindow* window() const { return window_.get(); }

  // Landscape, as on phones: the default size, and the least that keeps the scenes readable.
  static constexpr QSize kDefaultSize{1280, 720};
  static constexpr QSize kMinimumSize{960, 540};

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

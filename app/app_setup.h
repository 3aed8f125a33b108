#pragma once
// Start-up of the pelmora binary: folders and identity, the window and the frame loop. main()
// only strings these together, so further services are wired in here.
#include <QQuickItem>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>

#include "app/command_line.h"
#include "platform/hook.h"

class QQuickWindow;

namespace engine {
class Engine;
class SceneView;
}  // namespace engine

namespace platform {
class WebViewHost;
}

namespace app {

// A size setting from the environment: $`name` as a positive whole number of MiB, in bytes; 0 when
// it is not set. A value that is not one is said on standard error and ignored (0).
std::int64_t MebibytesSetting(const char* name);
// The memory budget of scripts in bytes: $PELMORA_SCRIPT_MEMORY_MB, else 0 for the default.
std::int64_t ScriptMemoryBudget();
// The bytes of pictures the views keep uploaded: $PELMORA_TEXTURE_CACHE_MB, else the engine's default.
std::int64_t TextureCacheLimit();
// Must run before the application object exists: platform plugin and media backend.
void PrepareEnvironment(const Options& options);
// Folders, identifier, version, platform and device id for engine::Application; the data folder
// is the one PrepareDataFolder settled.
void ConfigureApplication(const Options& options);
// The browser module: beside the binary, or $PELMORA_WEBVIEW_MODULE.
QString WebViewModule();
// The stable id of this device, 32 hex digits: a keyed hash of the machine id, else one made once
// and kept in `dataDir`.
QString DeviceId(const QString& dataDir);

// The window, driven by the engine's clock: the scenes' view at the bottom, the web pages above
// it, and the shell's overlays in a view of their own on top, so toasts and dialogs cover a page.
// Owns neither the engine nor the services.
class Shell {
 public:
  Shell(engine::Engine& engine, const Options& options);
  ~Shell();
  // Opens the start scene and starts the clock; false (with a message logged) when it cannot.
  bool Start();
  QQuickWindow* window() const { return window_.get(); }
  // The display whose view lies above the pages; the shell draws its overlays there.
  static constexpr int kOverlayDisplay = 1;

  // Landscape, as on phones: the default size, and the least that keeps the scenes readable.
  static constexpr QSize kDefaultSize{1280, 720};
  static constexpr QSize kMinimumSize{960, 540};

 private:
  void OnFrame();
  engine::Engine& engine_;
  Options options_;
  std::unique_ptr<QQuickWindow> window_;
  engine::SceneView* view_ = nullptr;
  QQuickItem* pages_ = nullptr;
  engine::SceneView* overlayView_ = nullptr;
  // Loaded with the first page.
  std::unique_ptr<platform::WebViewHost> webViews_;
  platform::HookToken webViewsHook_;
  int framesLeft_ = 0;
  int hook_ = 0;
};

}  // namespace app

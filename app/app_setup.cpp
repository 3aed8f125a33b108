/*
 * Turns the parsed options into an environment, an application identity and a running window, and
 * the order matters: Qt reads the environment when the application object is made, and the folders
 * and identity must stand before a scene loads. Shell stacks the scene view, the web pages and the
 * overlays in one window and keeps them the same size. Once Start has opened the scene, the
 * engine's clock drives the frames, while Qt's activation and window-close signals are passed to
 * the engine as pause and quit. A screenshot run adds a render hook that counts frames down, saves
 * the last one and ends the run.
 */
#include "app/app_setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMessageAuthenticationCode>
#include <QQuickWindow>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>

#include <cstdio>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/render/scene_mirror.h"
#include "engine/render/scene_view.h"
#include "engine/core/scene_manager.h"
#include "platform/webview.h"
#include "shell/public.h"

Q_LOGGING_CATEGORY(lcApp, "pelmora.app")

namespace app {

namespace {
// Fixed for this app, so its device id stays the same across installs on one machine.
const QByteArray kDeviceIdKey = QByteArrayLiteral("pelmora-device-id-1b7c");
}  // namespace

// The shift by 20 turns MiB into bytes, so 256 gives 268435456. The limit of 1048576 MiB still
// passes and gives 2^40, far below overflow. A value of "0" is reported like any other unusable
// text, so callers can read 0 as "use the default".
std::int64_t MebibytesSetting(const char* name) {
  const QByteArray text = qgetenv(name);
  if (text.isEmpty()) return 0;
  bool ok = false;
  const qlonglong mib = text.toLongLong(&ok);
  // Past 1 TiB it is no size this app means.
  if (ok && mib > 0 && mib <= (qlonglong(1) << 20)) return std::int64_t(mib) << 20;
  std::fprintf(stderr, "pelmora: %s=%s is not a number of MiB; the default is used\n", name, text.constData());
  return 0;
}

std::int64_t ScriptMemoryBudget() { return MebibytesSetting("PELMORA_SCRIPT_MEMORY_MB"); }

std::int64_t TextureCacheLimit() {
  const std::int64_t set = MebibytesSetting("PELMORA_TEXTURE_CACHE_MB");
  return set > 0 ? set : engine::SceneMirror::kDefaultCacheLimit;
}

// Headless replaces a platform that is already set, while the media backend is filled in only
// where none is set.
void PrepareEnvironment(const Options& options) {
  if (options.headless) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

// Both roads give 32 hex digits: the first 16 bytes of the hash, or a UUID written without braces
// and dashes. The file is used only where the system reports no machine id.
QString DeviceId(const QString& dataDir) {
  // The machine id names the host to everyone who sees it, so only a keyed hash of it leaves
  // the machine: stable for this app, and useless for linking the host across apps.
  const QByteArray machine = QSysInfo::machineUniqueId();
  if (!machine.isEmpty())
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(machine, kDeviceIdKey, QCryptographicHash::Sha256).left(16).toHex());
  const QString path = dataDir + QStringLiteral("/device_id");
  QFile f(path);
  if (f.open(QIODevice::ReadOnly)) {
    const QString kept = QString::fromLatin1(f.readAll()).trimmed();
    // An empty or blank file counts as missing, so a new id is made and written over it.
    if (!kept.isEmpty()) return kept;
  }
  const QString made = QUuid::createUuid().toString(QUuid::Id128);
  QDir().mkpath(dataDir);
  // QSaveFile puts the new content in place only on commit, so an interrupted write leaves no half
  // id for the next start to accept. An id that could not be kept is still returned, but lasts for
  // this run only.
  QSaveFile out(path);
  if (out.open(QIODevice::WriteOnly)) {
    out.write(made.toLatin1());
    if (!out.commit()) qCWarning(lcApp) << "could not keep the device id in" << path;
  }
  return made;
}

void ConfigureApplication(const Options& o) {
  using engine::Application;
  Application::setAssetsPath(ShippedAssetsFolder());
  Application::setPersistentDataPath(o.dataDir);
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  QDir().mkpath(cache);
  Application::setTemporaryCachePath(cache);
  // The default is built from the assets path, so that one must be set first.
  Application::setStreamingAssetsPath(qEnvironmentVariableIsEmpty("PELMORA_STREAMING_ASSETS")
                                          ? Application::assetsPath() + QStringLiteral("/StreamingAssets")
                                          : qEnvironmentVariable("PELMORA_STREAMING_ASSETS"));
  Application::setIdentifier(o.edition);
  Application::setVersion(QStringLiteral(PELMORA_VERSION));
  // On Linux productType names the distribution, so everything but "android" is reported as Linux.
  Application::setPlatform(QSysInfo::productType() == QLatin1String("android") ? QStringLiteral("Android")
                                                                              : QStringLiteral("Linux"));
  Application::setDeviceUniqueIdentifier(DeviceId(o.dataDir));
}

QString WebViewModule() {
  if (!qEnvironmentVariableIsEmpty("PELMORA_WEBVIEW_MODULE")) return qEnvironmentVariable("PELMORA_WEBVIEW_MODULE");
  return QCoreApplication::applicationDirPath() + QStringLiteral("/libpelmora_webview.so");
}

// ---- Shell ----------------------------------------------------------------------------------------

Shell::Shell(engine::Engine& engine, const Options& options) : engine_(engine), options_(options) {
  engine::SceneMirror::setCacheLimit(TextureCacheLimit());
  // Qt takes the graphics API only before the first QQuickWindow is constructed.
  if (options.headless) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  window_ = std::make_unique<QQuickWindow>();
  window_->setTitle(QStringLiteral("Pelmora"));
  window_->setMinimumSize(kMinimumSize);
  window_->resize(kDefaultSize);
  // Sibling items are painted in the order they are added, so the order of these three lines puts
  // pages above scenes and overlays above both.
  view_ = new engine::SceneView(window_->contentItem());
  pages_ = new QQuickItem(window_->contentItem());
  overlayView_ = new engine::SceneView(window_->contentItem());
  overlayView_->setDisplay(kOverlayDisplay);
  overlayView_->setPassesEmptyPresses(true);
  com::vantrel::pelmora::Public::OverlayDisplay = kOverlayDisplay;
  // The module is loaded on the first request for a page. A failed load leaves webViews_ null, so
  // the caller gets no view and the next request tries again.
  webViewsHook_ = platform::WebViews::Create.Set([this]() -> std::unique_ptr<platform::WebView> {
    if (!webViews_) {
      QString why;
      webViews_ = platform::LoadWebViewHost(WebViewModule(), pages_, view_, &why);
      if (!webViews_) {
        qCCritical(lcApp).noquote() << "no browser for the pages:" << why;
        return nullptr;
      }
    }
    return webViews_->Create();
  });
  auto fit = [this] {
    for (QQuickItem* layer : {static_cast<QQuickItem*>(view_), pages_, static_cast<QQuickItem*>(overlayView_)})
      layer->setSize(window_->size());
  };
  QObject::connect(window_.get(), &QWindow::widthChanged, view_, fit);
  QObject::connect(window_.get(), &QWindow::heightChanged, view_, fit);
  // The window got its size before the signals were connected, so the layers need this first call.
  fit();
  view_->forceActiveFocus();

  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &engine_, [this](Qt::ApplicationState s) {
    // Inactive counts as paused too, so merely losing the focus pauses the engine.
    const bool paused = s != Qt::ApplicationActive;
    qCInfo(lcApp) << (paused ? "paused" : "resumed");
    engine_.Pause(paused);
  });
  engine_.setQuitHandler([] {
    qCInfo(lcApp) << "quit";
    QCoreApplication::quit();
  });
  // Closing the window quits through the engine, so components hear OnApplicationQuit.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &engine_, [this] {
    // The window may close while a quit is already under way; the check keeps that from starting a
    // second one.
    if (!engine_.quitting()) engine_.Quit();
  });
}

Shell::~Shell() {
  // Goes first, so that no page can be asked for through a Shell that is being taken apart. The
  // members follow in reverse order of declaration, which destroys webViews_ before the window
  // whose items it was given.
  webViewsHook_.Reset();
  com::vantrel::pelmora::Public::OverlayDisplay = 0;
  engine_.RemovePhaseHook(hook_);
  engine_.StopRealClock();
}

// The scene is loaded before the window is shown, so a failed start never flashes an empty window.
bool Shell::Start() {
  const QString& scene = options_.scene;
  const QString error = engine_.scenes().LoadScene(scene);
  if (!error.isEmpty()) {
    qCCritical(lcApp).noquote() << "cannot open scene" << scene << ":" << error;
    return false;
  }
  window_->show();
  if (!options_.screenshot.isEmpty()) {
    framesLeft_ = options_.frames;
    hook_ = engine_.AddPhaseHook(engine::Phase::Render, [this] { OnFrame(); });
  }
  engine_.setTargetFrameRate(engine::Application::targetFrameRate());
  engine_.StartRealClock();
  return true;
}

void Shell::OnFrame() {
  // With 3 frames the first two calls leave 2 and 1 and return; the third reaches 0 and goes on.
  // Later calls find 0 and return, so only one picture is taken.
  if (framesLeft_ <= 0 || --framesLeft_ > 0) return;
  // After the last frame's updates: draw it, keep it, leave.
  QMetaObject::invokeMethod(
      view_,
      [this] {
        // Queued, so the grab runs from the event loop after the engine has left the render phase,
        // not inside the hook.
        const QImage frame = view_->GrabFrame();
        if (frame.isNull() || !frame.save(options_.screenshot)) {
          qCCritical(lcApp) << "could not save the screenshot to" << options_.screenshot;
          // Leaves with code 1 so that a script notices; the engine's quit handler would end the
          // run with 0.
          QCoreApplication::exit(1);
          return;
        }
        engine_.Quit();
      },
      Qt::QueuedConnection);
}

}  // namespace app

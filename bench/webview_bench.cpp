// From the tap to the first paint of a page: the page controller opening the devserver's
// customer-service page in a fresh view, as a tap on Home does (address, view, load, first frame
// that shows the page), beside a bare WebEngineView loading the same address in the same window.
// The browser itself starts before the first repetition on both sides.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <memory>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/engine_components.h"
#include "net/server_address.h"
#include "parent/parent_components.h"
#include "parent/webview_controller.h"
#include "platform/prefs.h"
#include "platform/reachability.h"
#include "platform/webview.h"
#include "shell/shell_components.h"
#include "tools/devserver/dev_server.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// Runs the event loop until done() holds; false after ten seconds.
template <class F>
bool Until(F done, engine::Engine* engine = nullptr) {
  // The condition is tested before any event runs, so one that already holds returns true at once.
  // The time limit is checked only between passes, so a single long event handler can overrun it.
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > 10000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Each pass advances the engine by a fixed sixtieth of a second, however long the pass really
    // took, so engine time here counts passes and not the clock.
    if (engine) engine->Tick(1.f / 60);
  }
  return true;
}

// What both benchmarks share: a running server, the page's address and one window to show it in.
// Members are destroyed in reverse order, so the window goes before the server and the temporary
// folder.
struct Stage {
  QTemporaryDir dir;
  std::unique_ptr<devserver::DevServer> server;
  QString page;
  QQuickWindow window;
  QQuickItem* pages = nullptr;

  Stage() {
    devserver::Options options;
    options.dataDir = dir.filePath(QStringLiteral("server")).toStdString();
    options.contentDir = dir.filePath(QStringLiteral("content")).toStdString();
    QDir().mkpath(dir.filePath(QStringLiteral("content")));
    server = std::make_unique<devserver::DevServer>(options);
    std::string error;
    // A failed start leaves page empty and pages null, and the window is never shown; callers must
    // check ok() before using them.
    if (!server->Start(&error)) return;
    const QString head = QStringLiteral("http://127.0.0.1:%1/").arg(server->Port());
    net::ServerAddress::SetPageHeads(head, head);
    net::ServerAddress::SetSiteHead(head);
    page = head + QStringLiteral("cs/index.html");
    window.resize(kWidth, kHeight);
    pages = new QQuickItem(window.contentItem());
    pages->setSize(QSizeF(kWidth, kHeight));
    window.show();
  }
  bool ok() const { return !page.isEmpty(); }
};

// Built on the first call, which must come after main has created the application object, as a
// QQuickWindow needs one. Every repetition gets the same stage, and a failed start is kept, not
// retried.
Stage& TheStage() {
  static Stage stage;
  return stage;
}

void BM_ControllerTapToFirstPaint(benchmark::State& state) {
  Stage& s = TheStage();
  if (!s.ok()) {
    state.SkipWithError("the devserver did not start");
    return;
  }
  engine::Application::setPersistentDataPath(s.dir.path());
  platform::Prefs::SetInstanceFile(s.dir.filePath(QStringLiteral("prefs.sqlite")));
  platform::ScriptedReachability online;
  platform::Reachability::SetCurrent(&online);
  engine::RegisterEngineComponents();
  com::vantrel::pelmora::RegisterShellComponents();
  parent::RegisterParentComponents();
  QString why;
  std::unique_ptr<platform::WebViewHost> browser =
      platform::LoadWebViewHost(QStringLiteral(PELMORA_WEBVIEW_MODULE), s.pages, s.window.contentItem(), &why);
  if (!browser) {
    state.SkipWithError(why.toStdString().c_str());
    return;
  }
  bool painted = false;
  // The factory holds browser and painted by reference; both are declared before the token and so
  // outlive it.
  platform::HookToken made = platform::WebViews::Create.Set([&] {
    std::unique_ptr<platform::WebView> view = browser->Create();
    // Connected before the view is handed over, so its first paint cannot be missed. A null view
    // is passed on and leaves painted false.
    if (view) QObject::connect(view.get(), &platform::WebView::FirstPaint, [&painted] { painted = true; });
    return view;
  });
  {
    engine::Engine engine;
    engine.scenes().CreateScene(QStringLiteral("Home"));
    engine::Node* canvas = engine.CreateNode(QStringLiteral("Canvas"));
    canvas->AddComponent<engine::Canvas>();
    engine::Node* holder = engine.CreateNode(QStringLiteral("WebviewController"), canvas);
    holder->setAnchors({0, 0}, {1, 1});
    auto* web = holder->AddComponent<com::vantrel::pelmora::WebviewController>();
    engine.Tick(1.f / 60);
    auto once = [&] {
      // Cleared before opening, or the previous page's paint would end the wait at once.
      painted = false;
      return web->Open(QStringLiteral("cs/index.html")) && Until([&] { return painted; }, &engine);
    };
    // The browser's own start.
    if (!once()) {
      state.SkipWithError("no first paint of the first page");
      return;
    }
    web->OnBackClick(QString());
    for (auto _ : state) {
      if (!once()) {
        state.SkipWithError("no first paint");
        break;
      }
      // Closing the page and the 100 ms of settling stay out of the measured time.
      state.PauseTiming();
      web->OnBackClick(QString());
      // The closed view is freed by the event loop.
      QElapsedTimer settle;
      settle.start();
      while (settle.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      state.ResumeTiming();
    }
  }
  platform::Reachability::SetCurrent(nullptr);
}

// The bare side: the load's end marks the page, and the next frame the window shows holds it.
constexpr char kBareView[] = R"(
import QtQuick
import QtWebEngine
WebEngineView {
  property bool done: false
  onLoadingChanged: function(info) { if (info.status === WebEngineView.LoadSucceededStatus) done = true }
}
)";

void BM_BareWebEngineView(benchmark::State& state) {
  Stage& s = TheStage();
  if (!s.ok()) {
    state.SkipWithError("the devserver did not start");
    return;
  }
  QQmlEngine qml;
  QQmlComponent component(&qml);
  component.setData(QByteArray(kBareView), QUrl());
  QQuickItem* current = nullptr;
  bool painted = false;
  QMetaObject::Connection frames = QObject::connect(&s.window, &QQuickWindow::frameSwapped, [&] {
    if (current && current->property("done").toBool()) painted = true;
  });
  auto once = [&] {
    painted = false;
    std::unique_ptr<QObject> made(component.create());
    // Null both when creation failed and when the root is not an item; either way there is nothing
    // to wait for.
    current = qobject_cast<QQuickItem*>(made.get());
    if (!current) return false;
    // This sets only the visual parent; made still owns the item and deletes it when once returns.
    current->setParentItem(s.pages);
    current->setSize(QSizeF(kWidth, kHeight));
    // Set last, so the load starts with the view already in the window at its full size.
    current->setProperty("url", QUrl(s.page));
    const bool ok = Until([&] { return painted; });
    // The item leaves the scene and current is cleared before made deletes it, so the frame
    // handler never reads a deleted item.
    current->setParentItem(nullptr);
    current = nullptr;
    return ok;
  };
  if (!once()) {
    state.SkipWithError(component.errorString().toStdString().c_str());
    QObject::disconnect(frames);
    return;
  }
  for (auto _ : state) {
    if (!once()) {
      state.SkipWithError("no first paint");
      break;
    }
  }
  // The window outlives this function, while the handler refers to its locals; left connected, a
  // later frame would touch variables that are gone.
  QObject::disconnect(frames);
}

// Needs at least one value, since it dereferences the result of min_element. Repetitions of 40,
// 42, 39, 41 and 55 ms give 39.
double Least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Each repetition runs the whole function again, its untimed first page included: 11 pages a
// repetition, 55 in all, of which 50 are timed.
BENCHMARK(BM_ControllerTapToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)
    ->ComputeStatistics("min", Least)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareWebEngineView)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)
    ->ComputeStatistics("min", Least)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // Stays ahead of QGuiApplication, because Qt WebEngine has to be set up before the application
  // object exists.
  platform::PrepareWebViews();
  // The application's constructor reads this variable, so it is set beforehand, and only when
  // empty, so that a platform chosen by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

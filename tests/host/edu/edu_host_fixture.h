/*
 * Sets up an engine, the shell and a signing key over temporary folders, so that a test can ship
 * or install a core, enter the scene and watch what the host does with the script. A test usually
 * calls Ship or Install first, then Enter, then Frames or PressBack, and reads the outcome through
 * CoreLog, CoreMark, Toast and AnyHook. Paths, hooks, trusted keys, preferences and the loader are
 * process-wide, so SetUp sets them for each test and TearDown clears those that would reach into
 * the next.
 */
#pragma once
// Scene "t01" from the shipped documents over temporary folders: the shipped data with its
// "appversion" and "Zip/Linux/common.zip" (a signed package of the core), the update folder, and
// the shell's overlays for the toast. Cores are small scripts written on the fly.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <map>

#include "engine/anim/anim_types.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/core/scene_document.h"
#include "engine/core/scene_manager.h"
#include "engine/core/worker_pool.h"
#include "engine/media/media_types.h"
#include "engine/ui/engine_components.h"
#include "engine/ui/text.h"
#include "host/dll_loader.h"
#include "host/edu/launch.h"
#include "host/host_components.h"
#include "packages/edu/assets.h"
#include "packages/edu/dispatcher.h"
#include "packages/edu/fetch.h"
#include "packages/edu/group_package.h"
#include "packages/edu/utility.h"
#include "packages/package_installer.h"
#include "platform/prefs.h"
#include "shell/loading_controller.h"
#include "shell/public.h"
#include "shell/shell_components.h"

namespace com::vantrel::starter::edu::test {

using Files = std::map<QString, QByteArray>;
using Plugins::Tamsor::Utility;

// A core that records what the host does with it in `globalThis.log`, and sets every hook.
inline QByteArray RecordingCore(const QByteArray& mark = "shipped") {
  // The script is two raw strings with `mark` spliced in between as a quoted literal, so a mark
  // must not contain quotes or backslashes. `log` and `mark` are globals because CoreLog and
  // CoreMark read them by evaluating those names.
  return R"(
globalThis.log = [];
globalThis.mark = ")" + mark + R"(";
globalThis.CoreHotfix = { HotfixLaunch: { Start: function (b) {
  log.push("Start:" + b);
  Launch.OnUpdate = function () { log.push("U"); };
  Launch.OnLateUpdate = function () { log.push("L"); };
  Launch.OnFixedUpdate = function () { log.push("F"); };
  Launch.OnEscape = function () { log.push("E"); };
  Launch.OnApplicationQuitAction = function () { log.push("Q"); };
} } };
)";
}

class EduHostTest : public ::testing::Test {
 public:
  // A failed ASSERT leaves SetUp early, and TearDown still runs, so TearDown has to cope with an
  // engine that was never made.
  void SetUp() override {
    ASSERT_TRUE(dirs_.isValid());
    engine::Application::setAssetsPath(QStringLiteral(PELMORA_ASSETS_DIR));
    engine::Application::setPersistentDataPath(dirs_.filePath("persistent"));
    engine::Application::setTemporaryCachePath(dirs_.filePath("cache"));
    engine::Application::setStreamingAssetsPath(dirs_.filePath("shipped"));
    // Fixed whatever the machine, to match the "Zip/Linux" folder that Ship writes to.
    engine::Application::setPlatform("Linux");
    // The tests' servers are development servers on this machine.
    Plugins::Tamsor::Fetch::allowLoopbackHttp = true;
    QDir().mkpath(dirs_.filePath("cache"));
    QDir().mkpath(Utility::updatePath());
    engine::RegisterAnimTypes();
    engine::RegisterMediaTypes();
    engine::RegisterEngineComponents();
    RegisterHostComponents();
    pelmora::RegisterShellComponents();
    platform::Prefs::SetInstanceFile(dirs_.filePath("prefs.sqlite3"));
    platform::Prefs::Instance().DeleteAll();
    engine_ = std::make_unique<engine::Engine>();
    // The shell is made in a scene of its own and then kept across loads, so its toast is still
    // there after Enter has loaded "t01".
    engine_->scenes().CreateScene("Home");
    shell_ = engine::SceneDocument::InstantiatePrefab(QStringLiteral("Prefabs/Public"), nullptr);
    ASSERT_TRUE(shell_);
    engine_->scenes().DontDestroyOnLoad(shell_);
    Frames(1);
    auto keys = std::make_shared<packages::TrustedKeys>();
    QString error;
    ASSERT_TRUE(keys->AddPem(key_.PublicPem(), &error));
    // Group packages and the loader hold their trusted keys separately; both must know the test's
    // key.
    Plugins::Tamsor::GroupPackage::SetTrustedKeys(keys);
    Hotfix::DllLoader::SetTrustedKeys(keys);
    Launch::SetFrameBudget(0.5);
  }
  // The engine goes first, so no component is ticked or destroyed after the hooks are cleared and
  // the loader is disposed of. The trusted keys are dropped only after the dispatcher has been
  // drained and pumped.
  void TearDown() override {
    Plugins::Tamsor::Fetch::allowLoopbackHttp = false;
    engine_.reset();
    Launch::ClearHooks();
    Hotfix::DllLoader::Dispose();
    Plugins::Tamsor::Dispatcher::Drain();
    Plugins::Tamsor::Dispatcher::Pump();
    Plugins::Tamsor::GroupPackage::SetTrustedKeys(nullptr);
    Hotfix::DllLoader::SetTrustedKeys(nullptr);
    engine::WorkerPool::Drain();
  }

  // Adds no separator, so it relies on updatePath() ending in one. Without a name it gives the
  // folder itself.
  QString Update(const QString& name = {}) const { return Utility::updatePath() + name; }
  // A file that cannot be opened reads as empty, the same as an empty file.
  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Makes missing parent folders. The ASSERT returns from this function only, so the caller
  // carries on after a failed write.
  static void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // The signed package of `files` (id "core", `version`), as bytes.
  QByteArray CorePackage(const Files& files, int version, const QString& id = "core") {
    const QString src = dirs_.filePath("src-%1").arg(made_);
    // made_ goes up after both names are formed, so source and package share a number: src-0 and
    // pkg-0.zip, then src-1 and pkg-1.zip.
    const QString out = dirs_.filePath("pkg-%1.zip").arg(made_++);
    for (const auto& [name, bytes] : files) Write(src + "/" + name, bytes);
    const QString error = packages::PackageBuilder::Pack(src, id, version, key_, out);
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return Read(out);
  }
  // Ships core `version` with `source` as "common.zip", and "appversion" = `appversion`.
  void Ship(int version, const QByteArray& source, const QByteArray& appversion, Files extra = {}) {
    // These two entries replace any of the same name in `extra`. Version 3 gives "coreversion"
    // holding 3 and the script as "3.dll".
    extra["coreversion"] = QByteArray::number(version);
    extra[QString::number(version) + ".dll"] = source;
    Write(dirs_.filePath("shipped/Zip/Linux/common.zip"), CorePackage(extra, version));
    // A null array leaves the "appversion" file as it is, while an empty but non-null one writes
    // an empty file.
    if (!appversion.isNull()) Write(dirs_.filePath("shipped/appversion"), appversion);
  }
  // Installs core `version` with `source` into the update folder, as an unpacked common.zip leaves it.
  void Install(int version, const QByteArray& source) {
    const QByteArray zip = CorePackage({{"coreversion", QByteArray::number(version)}, {QString::number(version) + ".dll", source}}, version);
    // Goes through the host's own unpacking with a numbered work folder, so repeated installs do
    // not meet each other's leftovers.
    const auto outcome = Plugins::Tamsor::GroupPackage::Unpack(zip, dirs_.filePath("cache/install-%1").arg(made_++), Update());
    ASSERT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
  }

  void Frames(int n) {
    // Engine time moves by a fixed step, however long the loop really takes.
    for (int i = 0; i < n; ++i) engine_->Tick(1.f / 60);
  }
  // Loads "t01" and ticks until the core has started or the start failed.
  Launch* Enter(int ms = 8000) {
    // LoadScene returns an error text, empty on success. The wait is bounded by real time, as work
    // outside the frame loop needs time to finish.
    EXPECT_TRUE(engine_->scenes().LoadScene("t01").isEmpty());
    QElapsedTimer t;
    t.start();
    Launch* launch = nullptr;
    while (t.elapsed() < ms) {
      engine_->Tick(1.f / 60);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      engine::Node* node = engine_->scenes().Find("Launch");
      launch = node ? node->GetComponent<Launch>() : nullptr;
      // Returns on failure too, so the caller must check which of the two happened. On a timeout
      // the pointer may be null.
      if (launch && (launch->coreStarted() || launch->failed())) return launch;
      QThread::msleep(1);
    }
    ADD_FAILURE() << "the edu runtime neither started nor failed";
    return launch;
  }
  // One tick between press and release lets a frame see the key down; the second lets one see it
  // up.
  void PressBack() {
    engine_->input().KeyPressed(engine::Key::Escape);
    engine_->Tick(1.f / 60);
    engine_->input().KeyReleased(engine::Key::Escape);
    engine_->Tick(1.f / 60);
  }
  // The core's log, "" when no core runs.
  QString CoreLog() {
    auto domain = Hotfix::DllLoader::HasInstance() ? Hotfix::DllLoader::Instance().domain() : nullptr;
    if (!domain) return {};
    // typeof keeps a core without a `log` from raising an error whose text would be taken for the
    // log. Entries are joined as in "U,L".
    return domain->engine().evaluate("typeof log === 'undefined' ? '' : log.join(',')").toString();
  }
  QString CoreMark() {
    auto domain = Hotfix::DllLoader::HasInstance() ? Hotfix::DllLoader::Instance().domain() : nullptr;
    return domain ? domain->engine().evaluate("typeof mark === 'undefined' ? '' : mark").toString() : QString();
  }
  QString Toast() const {
    engine::Node* toast = pelmora::Public::Instance()->node()->Find(QStringLiteral("Toast"));
    auto* text = toast ? toast->Find(QStringLiteral("Text"))->GetComponent<engine::Text>() : nullptr;
    // The text counts only while the toast is active; a hidden one may still hold its last
    // message.
    return toast && toast->activeInHierarchy() && text ? text->text() : QString();
  }
  bool AnyHook() const {
    // Goes through the kinds by number, so Count must stay last and the values must run from 0
    // without gaps.
    for (int k = 0; k < int(Launch::HookKind::Count); ++k)
      if (Launch::HasHook(Launch::HookKind(k))) return true;
    return false;
  }

  // Declared first and therefore destroyed last, after the members that may still use files in it.
  QTemporaryDir dirs_;
  packages::SigningKey key_ = packages::SigningKey::Generate();
  std::unique_ptr<engine::Engine> engine_;
  engine::Node* shell_ = nullptr;
  // Shared by CorePackage and Install, so their folder numbers may skip but do not repeat within a
  // test.
  int made_ = 0;
};

}  // namespace com::vantrel::starter::edu::test

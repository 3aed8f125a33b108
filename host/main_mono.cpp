/*
 * Runs one lesson from launch to teardown. Start() copies the configuration and starts the Load()
 * routine, which binds the host into the script domain, loads the modules in turn and has
 * FinishLoad() construct the entry object. From then on the engine's callbacks go through
 * CallEntry(), which tells apart success, an error to log at a limited rate, and a runaway call
 * that ends the lesson. OnDestroy() stops the routines and releases what the others set up.
 */
#include "host/main_mono.h"

#include <QDateTime>
#include <QVariantMap>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "host/dll_loader.h"
#include "host/i_platform.h"
#include "host/starter.h"
#include "platform/log.h"
#include "shell/thread_util.h"

namespace com::vantrel::starter {

using Hotfix::DllLoader;
using Hotfix::VerifiedModule;

QString MainMono::EntryTypeName(bool needCommon, const QString& classId) {
  // For classId "math01" this gives "com.vantrel.math01.Entry"; with the common module the name is
  // the same for each lesson.
  return needCommon ? QStringLiteral("com.vantrel.common.Entry") : QStringLiteral("com.vantrel.") + classId + QStringLiteral(".Entry");
}

void MainMono::Start() {
  const StartConfig& cfg = Starter::config();
  classId_ = cfg.classId;
  pathRoot_ = cfg.pathRoot;
  platform::Log::Debug(QStringLiteral("启动：") + classId_);
  platform::Log::Debug(QStringLiteral("资源路径：") + pathRoot_);
  StartRoutine(Load());
}

// The path is taken by value because callers pass a temporary, which is gone when the coroutine
// resumes.
engine::Routine MainMono::LoadModule(QString path) {
  // Shared with the lambdas, so the worker still has somewhere to write if this routine is stopped
  // while the job runs.
  auto module = std::make_shared<VerifiedModule>();
  auto error = std::make_shared<std::optional<QString>>();
  std::function<void()> task = [path, module] { *module = DllLoader::ReadVerified(path); };
  JobCallback report = [error](std::optional<QString> e) { *error = std::move(e); };
  engine::Routine job = ThreadUtil::WaitForJob(std::move(task), std::move(report));
  co_await job;
  // A failure is logged and not passed on: Load() continues, and a missing module shows up again
  // in FinishLoad() as a missing entry type.
  if (*error) {
    platform::Log::Error(QStringLiteral("加载失败：") + **error);
    co_return;
  }
  try {
    DllLoader::Instance().Load(*module);
  } catch (const std::exception& e) {
    platform::Log::Error(QStringLiteral("加载失败：") + path + QLatin1Char('\n') + QString::fromUtf8(e.what()));
  }
}

engine::Routine MainMono::Load() {
  const bool needCommon = Starter::config().needCommon;
  // The domain exists, with the host's names registered, before any module runs its top level.
  platform::Script& domain = DllLoader::Instance().appdomain();
  domain.SetBudget(frameBudget_);
  bindings_ = Hotfix::Bindings::Bind(domain, this, pathRoot_ + QLatin1Char('/') + classId_);
  // Must come before FinishLoad() wraps this object with newQObject; otherwise the script's
  // garbage collector could delete a component that the engine owns.
  QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
  if (needCommon) {
    platform::Log::Debug(QStringLiteral("加载common.dll"));
    engine::Routine common = LoadModule(pathRoot_ + QStringLiteral("/common/common.dll"));
    co_await common;
  }
  platform::Log::Debug(QStringLiteral("加载") + classId_ + QStringLiteral(".dll"));
  // With root "/data" and class "math01" the path is "/data/math01/math01.dll".
  engine::Routine lesson = LoadModule(pathRoot_ + QLatin1Char('/') + classId_ + QLatin1Char('/') + classId_ + QStringLiteral(".dll"));
  co_await lesson;
  FinishLoad();
  try {
    // Sent even when FinishLoad() made no entry, so a lesson that failed to load does not stay
    // behind the splash.
    IPlatform::Instance().SendMessage(QString::fromLatin1(kHideSplash));
  } catch (const SendMessageError& e) {
    platform::Log::Warning(QString::fromLatin1(kHideSplash) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
  }
  loaded_ = true;
}

void MainMono::FinishLoad() {
  platform::Script& domain = DllLoader::Instance().appdomain();
  const QString typeName = EntryTypeName(Starter::config().needCommon, classId_);
  const QJSValue type = domain.Find(typeName);
  if (!type.isCallable()) {
    platform::Log::Error(QStringLiteral("没有找到入口类型：") + typeName);
    return;
  }
  const auto made = domain.Construct(type, {domain.engine().newQObject(this)});
  if (!made.ok() || !made.value.isObject()) {
    platform::Log::Error(QStringLiteral("入口创建失败：") + typeName + QLatin1Char('\n') + made.error);
    if (made.interrupted) EndAfterRunaway("constructor", made.error);
    return;
  }
  entry_ = made.value;
  // The methods are looked up once; a function the script later assigns to entry.Update is not
  // picked up.
  update_.fn = platform::Script::Method(entry_, QStringLiteral("Update"));
  lateUpdate_.fn = platform::Script::Method(entry_, QStringLiteral("LateUpdate"));
  fixedUpdate_.fn = platform::Script::Method(entry_, QStringLiteral("FixedUpdate"));
  onAppPause_.fn = platform::Script::Method(entry_, QStringLiteral("OnAppPause"));
  onMsg_.fn = platform::Script::Method(entry_, QStringLiteral("OnMsg"));
  Method init{platform::Script::Method(entry_, QStringLiteral("Init"))};
  // An Init that throws is logged and still counts as launched; an interrupted one has ended the
  // lesson, so no record is sent.
  if (!CallEntry(init, "Init", {QJSValue(classId_), QJSValue(pathRoot_)})) return;
  SendLaunchRecord();
}

void MainMono::SendLaunchRecord() {
  const StartConfig& cfg = Starter::config();
  QVariantMap record{
      {QStringLiteral("eventId"), QString::fromLatin1(kLauncherOk)},
      {QStringLiteral("uuid"), cfg.Uuid},
      {QStringLiteral("time"), QDateTime::currentDateTime().toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"))},
      {QStringLiteral("classId"), classId_},
      {QStringLiteral("uid"), cfg.userId},
  };
  // Broadcast, not only the active scene: the persistent receiver acknowledges it.
  if (auto* e = engine::Engine::Instance()) e->Broadcast("SendUmEvent", record);
}

bool MainMono::CallEntry(Method& method, const char* name, const QJSValueList& args) {
  // True means that the lesson goes on, not that the method ran: a missing method or an ended
  // lesson is skipped quietly.
  if (ended_ || !method.fn.isCallable() || !DllLoader::HasInstance()) return true;
  const auto result = DllLoader::Instance().appdomain().Call(method.fn, entry_, args);
  if (result.ok()) return true;
  if (result.interrupted) {
    EndAfterRunaway(name, result.error);
    return false;
  }
  // A method that throws every frame would flood the log; one entry a second says as much.
  const float now = engine::Time::time();
  // After an entry at 10.0 s, failures at 10.3 and 10.7 are counted, and one at 11.0 is logged
  // with "2 more". The very negative initial lastLogged lets the first failure through at once.
  if (now - method.lastLogged < kErrorLogInterval) {
    ++method.suppressed;
    return true;
  }
  QString line = QStringLiteral("%1.%2: %3").arg(classId_, QString::fromLatin1(name), result.error);
  if (method.suppressed > 0) line += QStringLiteral("\n(%1 more since the last report)").arg(method.suppressed);
  platform::Log::Error(line);
  method.lastLogged = now;
  method.suppressed = 0;
  return true;
}

void MainMono::EndAfterRunaway(const char* name, const QString& error) {
  // Set before Exit(), so that neither a callback it triggers nor a later frame enters the runaway
  // code again.
  ended_ = true;
  platform::Log::Error(QStringLiteral("%1.%2: %3").arg(classId_, QString::fromLatin1(name), error));
  try {
    IPlatform::Instance().Exit();
  } catch (const SendMessageError& e) {
    platform::Log::Error(QStringLiteral("exit: ") + QString::fromUtf8(e.what()));
  }
}

void MainMono::Update() {
  if (entry_.isObject()) CallEntry(update_, "Update");
  auto* e = engine::Engine::Instance();
  // Stands outside the entry check, so the back key also works while modules load or after the
  // entry failed.
  if (e && e->input().BackPressed()) {
    if (const auto& onReturn = Starter::config().onReturn) onReturn();
  }
}

void MainMono::LateUpdate() {
  if (entry_.isObject()) CallEntry(lateUpdate_, "LateUpdate");
}

void MainMono::FixedUpdate() {
  if (entry_.isObject()) CallEntry(fixedUpdate_, "FixedUpdate");
}

void MainMono::OnApplicationPause(bool paused) {
  if (entry_.isObject()) CallEntry(onAppPause_, "OnAppPause", {QJSValue(paused)});
}

void MainMono::OnMsg(const QString& message) {
  // A message that arrives before the entry exists is dropped, not queued.
  if (entry_.isObject()) CallEntry(onMsg_, "OnMsg", {QJSValue(message)});
}

void MainMono::OnDestroy() {
  if (entry_.isObject() && DllLoader::HasInstance()) {
    Method onDestroy{platform::Script::Method(entry_, QStringLiteral("OnDestroy"))};
    // After a runaway the flag would make CallEntry() skip this call; clearing it gives the entry
    // its OnDestroy in that case too.
    ended_ = false;
    CallEntry(onDestroy, "OnDestroy");
  }
  ended_ = true;
  // A Load() still waiting for its job must not resume after this point, as DllLoader::Instance()
  // would create a new domain.
  StopAllRoutines();
  // Without the check, Instance() would create a platform just to drop it.
  if (IPlatform::HasInstance()) IPlatform::Instance().Dispose();
  // Script values go before their engine does.
  entry_ = QJSValue();
  update_ = lateUpdate_ = fixedUpdate_ = onAppPause_ = onMsg_ = Method{};
  bindings_.reset();
  DllLoader::Dispose();
}

}  // namespace com::vantrel::starter

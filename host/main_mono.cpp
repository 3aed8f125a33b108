/*
 * Carries one lesson from launch to teardown. Start makes a fresh script domain, the sandbox and
 * the bindings; a routine then reads each module in a job and runs it in the domain, and
 * FinishLoad builds the entry object and looks up its methods. From then on the engine's callbacks
 * reach the lesson through CallEntry, which needs Live to hold. Load faults, failed starts and
 * overruns go to End, which closes the domain once and asks the platform to leave. OnDestroy frees
 * what remains, in a fixed order.
 */
#include "host/main_mono.h"

#include <QDateTime>
#include <QDir>
#include <QVariantMap>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "host/dll_loader.h"
#include "host/i_platform.h"
#include "host/starter.h"
#include "packages/lesson_prefs.h"
#include "packages/package_manifest.h"
#include "platform/log.h"
#include "platform/script_stack.h"
#include "shell/public.h"
#include "shell/thread_util.h"

namespace com::vantrel::starter {

using Hotfix::DllLoader;
using Hotfix::LoadError;
using Hotfix::VerifiedModule;

// With classId "math01" this gives "com.vantrel.math01.Entry"; with the common module it is
// "com.vantrel.common.Entry" whatever the class.
QString MainMono::EntryTypeName(bool needCommon, const QString& classId) {
  return needCommon ? QStringLiteral("com.vantrel.common.Entry") : QStringLiteral("com.vantrel.") + classId + QStringLiteral(".Entry");
}

void MainMono::Start() {
  const StartConfig& cfg = Starter::config();
  classId_ = cfg.classId;
  pathRoot_ = cfg.pathRoot;
  platform::Log::Debug(QStringLiteral("启动：") + classId_);
  platform::Log::Debug(QStringLiteral("资源路径：") + pathRoot_);
  // Every launch gets an empty domain, whatever an earlier lesson left behind.
  DllLoader::Dispose();
  // The host keeps its own share of the domain, which lets OnDestroy tell whether the loader still
  // holds this one or a successor.
  domain_ = DllLoader::Instance().domain();
  domain_->SetBudget(frameBudget_);
  Hotfix::LessonLog::Reset();
  const QString folder = pathRoot_ + QLatin1Char('/') + classId_;
  // Constructing the sandbox also makes it current, so it must stand before lesson code calls a
  // binding and before Live can be true.
  sandbox_ = std::make_unique<Hotfix::LessonSandbox>(node()->root()->scene(), node(), folder, cfg.returnScene);
  // The domain exists, with the host's names registered, before any module runs its top level.
  bindings_ = Hotfix::Bindings::Bind(*domain_, this, folder);
  StartRoutine(Load());
}

// False before Start, after End or OnDestroy, once the domain is closed, and once another sandbox
// has become current.
bool MainMono::Live() const { return !ended_ && domain_ && !domain_->closed() && sandbox_ && Hotfix::LessonSandbox::Current() == sandbox_.get(); }

// Reads and verifies a module in a job, then runs it from this routine. Failure is left in
// loadFault_ for Load to act on. The parameters are taken by value because the routine is
// suspended and resumed after the call that made it has returned.
engine::Routine MainMono::LoadModule(QString id, QString path) {
  struct Outcome {
    VerifiedModule module;
    std::optional<LoadError> refused;
  };
  // Shared with the task, so the job still has somewhere to write if this routine is dropped while
  // it waits.
  auto outcome = std::make_shared<Outcome>();
  std::function<void()> task = [path, outcome] {
    try {
      outcome->module = DllLoader::ReadVerified(path);
    } catch (const LoadError& e) {
      // Kept as a LoadError and not just as text, because its kind decides below whether there is
      // a package to remove.
      outcome->refused = e;
    }
  };
  auto failed = std::make_shared<std::optional<QString>>();
  JobCallback report = [failed](std::optional<QString> e) { *failed = std::move(e); };
  engine::Routine job = ThreadUtil::WaitForJob(std::move(task), std::move(report));
  co_await job;
  // The lesson may have ended during the wait, and a closed domain must not be given a module.
  if (loadFault_ != Fault::None || !Live()) co_return;
  if (*failed || outcome->refused) {
    loadFault_ = Fault::Damaged;
    faultPackage_ = id;
    faultText_ = outcome->refused ? QString::fromUtf8(outcome->refused->what()) : **failed;
    // Nothing to remove where nothing is installed.
    if (outcome->refused && outcome->refused->kind == LoadError::Kind::Missing) faultPackage_.clear();
    co_return;
  }
  // Only the lesson's own file list is kept; the files of the common module do not become package
  // files of the sandbox.
  if (id == classId_) lessonFiles_ = outcome->module.files;
  try {
    // A module that throws as it runs counts as Failed, not Damaged: its files passed
    // verification, so they stay on the device.
    DllLoader::Instance().Load(outcome->module);
  } catch (const std::exception& e) {
    loadFault_ = Fault::Failed;
    faultText_ = path + QLatin1Char('\n') + QString::fromUtf8(e.what());
  }
}

// The common module goes first, and a fault in it skips the lesson module, so faultText_ describes
// the first failure.
engine::Routine MainMono::Load() {
  const bool needCommon = Starter::config().needCommon;
  if (needCommon) {
    platform::Log::Debug(QStringLiteral("加载common.dll"));
    engine::Routine common = LoadModule(QStringLiteral("common"), pathRoot_ + QStringLiteral("/common/common.dll"));
    co_await common;
  }
  if (loadFault_ == Fault::None) {
    platform::Log::Debug(QStringLiteral("加载") + classId_ + QStringLiteral(".dll"));
    engine::Routine lesson = LoadModule(classId_, pathRoot_ + QLatin1Char('/') + classId_ + QLatin1Char('/') + classId_ + QStringLiteral(".dll"));
    co_await lesson;
  }
  loaded_ = true;
  if (loadFault_ != Fault::None) {
    End(loadFault_, QStringLiteral("加载失败：") + faultText_);
    co_return;
  }
  // The list must be in place before FinishLoad, since the entry's constructor and Init may
  // already ask for package scenes.
  sandbox_->SetPackageFiles(lessonFiles_);
  FinishLoad();
  // FinishLoad reports a failure only by ending the lesson, so Live is the test of success here.
  if (!Live()) co_return;
  try {
    IPlatform::Instance().SendMessage(QString::fromLatin1(kHideSplash));
  } catch (const SendMessageError& e) {
    platform::Log::Warning(QString::fromLatin1(kHideSplash) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
  }
}

// The function is looked up once and kept, so a script that later replaces the method on its entry
// object does not change what is called.
void MainMono::Look(Method& method, const char* name) { method.fn = domain_->Keep(domain_->Method(entry_->value, QString::fromLatin1(name))); }

void MainMono::FinishLoad() {
  // A lookup can run script code through getters but returns no error for an overrun, so the
  // interrupt count is compared before and after.
  const int overruns = domain_->interrupts();
  const QString typeName = EntryTypeName(Starter::config().needCommon, classId_);
  const QJSValue type = domain_->Find(typeName);
  if (domain_->interrupts() != overruns) {
    End(Fault::Failed, QStringLiteral("入口类型查找超时：") + typeName);
    return;
  }
  if (!type.isCallable()) {
    End(Fault::Failed, QStringLiteral("没有找到入口类型：") + typeName);
    return;
  }
  const auto made = domain_->Construct(type, {domain_->engine().newQObject(bindings_->host())});
  if (!made.ok() || !made.value.isObject()) {
    End(Fault::Failed, QStringLiteral("入口创建失败：") + typeName + QLatin1Char('\n') + made.error);
    return;
  }
  entry_ = domain_->Keep(made.value);
  Look(update_, "Update");
  Look(lateUpdate_, "LateUpdate");
  Look(fixedUpdate_, "FixedUpdate");
  Look(onAppPause_, "OnAppPause");
  Look(onMsg_, "OnMsg");
  // Init is called once, so its handle is local; the handles looked up above stay for later calls.
  Method init;
  Look(init, "Init");
  // A getter or proxy that runs away while its methods are looked up leaves no lesson to run.
  if (domain_->interrupts() != overruns) {
    End(Fault::Failed, QStringLiteral("%1: the entry's methods overran while being looked up").arg(classId_));
    return;
  }
  // An entry without Init is allowed and counts as started.
  if (init.fn->value.isCallable()) {
    const auto result = domain_->Call(init.fn->value, entry_->value, {QJSValue(classId_), QJSValue(pathRoot_)});
    if (!result.ok()) {
      End(Fault::Failed, QStringLiteral("%1.Init: %2").arg(classId_, result.error));
      return;
    }
  }
  // From here on End tells the child that the lesson broke, no longer that it could not be opened.
  running_ = true;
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
  // To the objects of this scene, no receiver required.
  std::vector<QPointer<engine::Node>> nodes;
  // The pointers are weak, as a receiver of the message may destroy nodes that are still waiting
  // in the list.
  for (engine::Node* root : node()->root()->scene()->roots()) nodes.emplace_back(root);
  // This walks breadth-first over a list that grows on the way. It goes by index because appending
  // can move the vector's storage and would invalidate iterators.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i] || nodes[i]->destroyed()) continue;
    for (engine::Node* child : nodes[i]->children()) nodes.emplace_back(child);
    nodes[i]->SendMessage("SendUmEvent", record);
  }
}

bool MainMono::CallEntry(Method& method, const char* name, const QJSValueList& args) {
  // entry_ stays set after End until OnDestroy, so hasEntry alone would let calls through to a
  // closed domain.
  if (!Live() || !entry_ || !method.fn || !method.fn->value.isCallable()) return false;
  const auto result = domain_->Call(method.fn->value, entry_->value, args);
  if (result.ok()) return true;
  // An overrun ends the lesson at once, while an ordinary exception is logged and the method is
  // called again the next time.
  if (result.interrupted) {
    End(Fault::Failed, QStringLiteral("%1.%2: %3").arg(classId_, QString::fromLatin1(name), result.error));
    return false;
  }
  Hotfix::LessonLog::Error(method.log, QStringLiteral("%1.%2: %3").arg(classId_, QString::fromLatin1(name), result.error));
  return false;
}

void MainMono::End(Fault fault, const QString& why) {
  if (ended_) return;
  // Set before the steps below, so a further fault raised by one of them returns at the top and
  // the exit is requested once.
  ended_ = true;
  platform::Log::Error(why);
  // Nothing of the lesson runs from now on: not its components, callbacks or routines.
  if (domain_) domain_->Close();
  // The id becomes part of a path that is deleted with all its contents, so it has to be a valid
  // package id first.
  if (fault == Fault::Damaged && packages::IsValidPackageId(faultPackage_)) {
    // Taken off the device, so that the map offers it for download again. At once, as the map's
    // own delete does: a removal still running on a worker could take a fresh install with it.
    packages::LessonPrefs::DeleteVersion(faultPackage_);
    QDir(pathRoot_ + QLatin1Char('/') + faultPackage_).removeRecursively();
  }
  pelmora::Public::ShowToast(QString::fromUtf8(fault == Fault::Damaged ? kDamagedText : running_ ? kFailedText : kFailedStartText));
  try {
    IPlatform::Instance().Exit();
  } catch (const SendMessageError& e) {
    platform::Log::Error(QStringLiteral("exit: ") + QString::fromUtf8(e.what()));
  }
}

// Counts frames, not overruns: two overruns in one frame add one. Interrupt counts of 1, 2, 3 in
// successive frames end the lesson at the third, while 1, 2, 2 sets the run back to zero. Called
// at the start of Update, it judges what has happened since the previous one.
void MainMono::WatchOverruns() {
  if (!Live()) return;
  const int seen = domain_->interrupts();
  if (seen == overrunsSeen_) {
    overrunFrames_ = 0;
    return;
  }
  overrunsSeen_ = seen;
  ++overrunFrames_;
  // A stop for memory is not given further frames.
  if (domain_->lastStop() == platform::Script::Stop::Memory) {
    End(Fault::Failed, classId_ + QStringLiteral(": ") + QString::fromLatin1(platform::Script::kMemoryText));
  } else if (overrunFrames_ >= kMaxOverrunFrames) {
    End(Fault::Failed, QStringLiteral("%1: overran the frame budget in %2 frames in a row").arg(classId_).arg(overrunFrames_));
  }
}

void MainMono::Update() {
  // A host that is not the current lesson's has nothing to drive.
  if (!sandbox_ || Hotfix::LessonSandbox::Current() != sandbox_.get()) return;
  WatchOverruns();
  if (hasEntry()) CallEntry(update_, "Update");
  auto* e = engine::Engine::Instance();
  // This stands outside the entry check, so the back button works while the lesson is loading and
  // after it has ended.
  if (e && e->input().BackPressed()) {
    if (const auto& onReturn = Starter::config().onReturn) onReturn();
  }
}

void MainMono::LateUpdate() {
  if (hasEntry()) CallEntry(lateUpdate_, "LateUpdate");
}

void MainMono::FixedUpdate() {
  if (hasEntry()) CallEntry(fixedUpdate_, "FixedUpdate");
}

void MainMono::OnApplicationPause(bool paused) {
  if (hasEntry()) CallEntry(onAppPause_, "OnAppPause", {QJSValue(paused)});
}

// A message that arrives before the entry exists is dropped, not queued.
void MainMono::OnMsg(const QString& message) {
  if (hasEntry()) CallEntry(onMsg_, "OnMsg", {QJSValue(message)});
}

void MainMono::OnDestroy() {
  // The lesson's own OnDestroy may overrun and so end the lesson, which is why Live is asked again
  // before the routines are closed.
  if (hasEntry() && Live()) {
    Method onDestroy;
    Look(onDestroy, "OnDestroy");
    CallEntry(onDestroy, "OnDestroy");
  }
  // The routines go while the domain still answers: a stopped generator is closed.
  if (bindings_ && Live()) bindings_->scene().CloseRoutines();
  StopAllRoutines();
  if (IPlatform::HasInstance()) IPlatform::Instance().Dispose();
  // What the lesson started that its scene does not own ends with it.
  sandbox_.reset();
  bindings_.reset();
  // The handles into the domain are let go while the domain still exists.
  entry_.reset();
  update_ = lateUpdate_ = fixedUpdate_ = onAppPause_ = onMsg_ = Method{};
  if (domain_) domain_->Close();
  // A later host may already have put its own domain in the loader, so the loader is disposed of
  // only if it still holds this one.
  const bool current = DllLoader::HasInstance() && DllLoader::Instance().domain() == domain_;
  domain_.reset();
  if (current) DllLoader::Dispose();
  platform::ReleaseScriptStack();
}

}  // namespace com::vantrel::starter

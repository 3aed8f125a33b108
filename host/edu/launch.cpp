#include "host/edu/launch.h"

#include <QFile>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "host/dll_loader.h"
#include "host/edu/edu_bindings.h"
#include "host/edu/zephyx_help.h"
#include "host/lesson_sandbox.h"
#include "packages/edu/assets.h"
#include "packages/edu/fetch.h"
#include "packages/edu/utility.h"
#include "packages/edu/versions.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/script_stack.h"
#include "shell/loading_controller.h"
#include "shell/public.h"

namespace com::vantrel::starter::edu {

using Hotfix::DllLoader;
using Plugins::Tamsor::Utility;
using Plugins::Tamsor::Versions;

namespace {
struct HookSlot {
  std::shared_ptr<platform::Script::Kept> fn;
  std::weak_ptr<platform::Script> domain;
};
std::array<HookSlot, size_t(Launch::HookKind::Count)>& Hooks() {
  static std::array<HookSlot, size_t(Launch::HookKind::Count)> hooks;
  return hooks;
}
const char* HookName(Launch::HookKind kind) {
  static const char* names[] = {"OnUpdate", "OnLateUpdate", "OnFixedUpdate", "OnApplicationQuitAction", "OnEscape"};
  return names[size_t(kind)];
}

std::optional<qint64> ParseLong(const QString& text) {
  bool ok = false;
  const qint64 v = text.trimmed().toLongLong(&ok);
  return ok ? std::optional<qint64>(v) : std::nullopt;
}

void GoHome() { pelmora::LoadingController::LoadAsync(QString::fromLatin1(Launch::kHomeScene)); }
}  // namespace

Launch::Launch() = default;
Launch::~Launch() = default;

void Launch::SetHook(HookKind kind, const QJSValue& fn) {
  HookSlot& slot = Hooks()[size_t(kind)];
  auto domain = DllLoader::HasInstance() ? DllLoader::Instance().domain() : nullptr;
  if (!domain || fn.isNull() || fn.isUndefined()) {
    slot = {};
    return;
  }
  slot.fn = domain->Keep(fn);
  slot.domain = domain;
}

QJSValue Launch::GetHook(HookKind kind) {
  const HookSlot& slot = Hooks()[size_t(kind)];
  if (!slot.fn || slot.domain.expired()) return QJSValue(QJSValue::NullValue);
  return slot.fn->value;
}

bool Launch::HasHook(HookKind kind) {
  const HookSlot& slot = Hooks()[size_t(kind)];
  return slot.fn && slot.fn->value.isCallable() && !slot.domain.expired();
}

void Launch::ClearHooks() {
  for (HookSlot& slot : Hooks()) slot = {};
}

void Launch::UpdateSlider(engine::Slider* slider, engine::Text* text, float value) {
  if (!slider || !text) return;
  slider->setValue(value);
  text->setText(QStringLiteral("%1%").arg(int(std::trunc(double(slider->value()) * 100.0))));
}

void Launch::Start() {
  // The screen the child came from is gone; what it decoded and nobody holds need not stay.
  engine::Resources::UnloadUnused();
  fakeCount = 0;
  engine::Application::setSleepTimeout(engine::Application::kNeverSleep);
  if (loading_) loading_->SetActive(true);
  StartRoutine(CheckLocalFiles());
}

engine::Routine Launch::CheckLocalFiles() {
  auto fetch = Plugins::Tamsor::Fetch::Start(QUrl::fromLocalFile(Utility::GetStreamingAssetsDownLoadURL(QStringLiteral("appversion"))));
  engine::Until done([fetch] { return fetch->done(); });
  co_await done;
  const auto& result = fetch->result();
  if (!result.error.isEmpty()) {
    platform::Log::Error(QStringLiteral("CheckLocalFiles Error:") + result.error);
  } else {
    const QString text = QString::fromUtf8(result.body);
    const QStringList parts = text.split(QLatin1Char('_'));
    if (parts.size() >= 2) platform::Prefs::Instance().SetString(QString::fromLatin1(kAppComVersionKey), parts[1]);
    platform::Log::Debug(QStringLiteral("cur v:") + text);
    const QString versionPath = Utility::updatePath() + QLatin1String(Tool::ZephyxHelp::kCoreVersionFile);
    if (const auto installed = Tool::ZephyxHelp::ReadCoreVersion()) {
      const auto local = ParseLong(*installed);
      const auto shipped = ParseLong(parts[0]);
      if (local && shipped) {
        if (*local < *shipped) {
          QFile::remove(versionPath);
          const QString dll = *installed + QStringLiteral(".dll");
          if (Utility::IsPlainName(dll)) QFile::remove(Utility::updatePath() + dll);
          Versions::ClearCommonFiles();
          platform::Log::Debug(QStringLiteral("delete old"));
        } else {
          platform::Log::Debug(QStringLiteral("same version"));
        }
      }
    } else {
      Versions::ClearCommonFiles();
      platform::Log::Debug(QStringLiteral("No Local file:") + versionPath);
    }
  }
  fakeCount = std::max(fakeCount, 0.3f);
  QPointer<Launch> self(this);
  Plugins::Tamsor::Assets::Initialize([self] { if (self) self->ZephyxStart(); },
                                      [](const QString& e) { platform::Log::Error(QStringLiteral("Assets.Initialize") + e); });
}

void Launch::ZephyxStart() {
  if (ZephyxCodeLoadMethod != StreamingAsset) {
    platform::Log::Error(QString::fromUtf8(kEditorOnlyText));
    FailStart(QString::fromUtf8(kEditorOnlyText), false);
    return;
  }
  QPointer<Launch> self(this);
  StartRoutine(Tool::ZephyxHelp::LoadZephyx(
      [self](platform::Script& domain) {
        if (self) self->Bind(domain);
      },
      [self] {
        if (self) self->OnZephyxInitialized();
      },
      [self](Tool::ZephyxHelp::Failure f) {
        if (self) self->FailStart(f.logged, f.damaged);
      }));
}

void Launch::Bind(platform::Script& domain) {
  domain.SetBudget(frameBudget_);
  Hotfix::LessonLog::Reset();
  bindings_.reset();
  sandbox_.reset();
  sandbox_ = std::make_unique<Hotfix::LessonSandbox>(node()->root()->scene(), node(), Utility::updatePath(),
                                                     QString::fromLatin1(kHomeScene));
  sandbox_->AllowTypes(EduBindings::ComponentTypes());
  Hotfix::LessonSandbox* sandbox = sandbox_.get();
  Plugins::Tamsor::Assets::sceneTypes = [](const QString& type) { return Hotfix::LessonSandbox::MayUseType(type); };
  Plugins::Tamsor::Assets::onSceneLoaded = [sandbox](const QString& name) {
    if (Hotfix::LessonSandbox::Current() == sandbox) sandbox->AddScene(name);
  };
  Plugins::Tamsor::Assets::onSceneUnloaded = [sandbox](const QString& name) {
    if (Hotfix::LessonSandbox::Current() == sandbox) sandbox->RemoveScene(name);
  };
  bindings_ = EduBindings::Bind(domain, this);
}

void Launch::OnZephyxInitialized() {
  fakeCount = 1;
  auto domain = DllLoader::HasInstance() ? DllLoader::Instance().domain() : nullptr;
  if (!domain || domain->closed()) return;
  const QString error = Tool::ZephyxHelp::StartCore(*domain);
  if (!error.isEmpty()) {
    FailStart(QStringLiteral("CoreHotfix.HotfixLaunch.Start: ") + error, false);
    return;
  }
  started_ = true;
  overrunsSeen_ = domain->interrupts();
  if (loading_) loading_->SetActive(false);
}

void Launch::FailStart(const QString& why, bool damaged) {
  if (failed_) return;
  failed_ = true;
  failure_ = why;
  platform::Log::Error(QStringLiteral("edu runtime did not start: ") + why);
  ClearHooks();
  if (auto domain = DllLoader::HasInstance() ? DllLoader::Instance().domain() : nullptr) domain->Close();
  if (damaged) {
    // The next start unpacks the shipped core again.
    QFile::remove(Utility::updatePath() + QLatin1String(Tool::ZephyxHelp::kCoreVersionFile));
  }
  pelmora::Public::ShowToast(QString::fromUtf8(damaged ? kDamagedText : kFailedStartText));
}

void Launch::End(const QString& why) {
  if (ended_) return;
  ended_ = true;
  failure_ = why;
  platform::Log::Error(why);
  ClearHooks();
  if (auto domain = DllLoader::HasInstance() ? DllLoader::Instance().domain() : nullptr) domain->Close();
  pelmora::Public::ShowToast(QString::fromUtf8(kFailedText));
  GoHome();
}

bool Launch::CallHook(HookKind kind) {
  const HookSlot slot = Hooks()[size_t(kind)];
  // The domain is held for the whole call: code of the core that replaces it runs to its end first.
  const auto domain = slot.domain.lock();
  if (!slot.fn || !domain || domain->closed() || !slot.fn->value.isCallable()) return false;
  const auto result = domain->Call(slot.fn->value, QJSValue(), {});
  if (result.ok()) return true;
  if (result.interrupted) {
    End(QStringLiteral("Launch.%1: %2").arg(QString::fromLatin1(HookName(kind)), result.error));
    return false;
  }
  Hotfix::LessonLog::Error(logs_[size_t(kind)], QStringLiteral("Launch.%1: %2").arg(QString::fromLatin1(HookName(kind)), result.error));
  return false;
}

void Launch::WatchOverruns() {
  if (!started_ || ended_) return;
  auto domain = DllLoader::HasInstance() ? DllLoader::Instance().domain() : nullptr;
  if (!domain || domain->closed()) return;
  const int seen = domain->interrupts();
  if (seen == overrunsSeen_) {
    overrunFrames_ = 0;
    return;
  }
  overrunsSeen_ = seen;
  ++overrunFrames_;
  if (domain->lastStop() == platform::Script::Stop::Memory) {
    End(QStringLiteral("edu core: ") + QString::fromLatin1(platform::Script::kMemoryText));
  } else if (overrunFrames_ >= kMaxOverrunFrames) {
    End(QStringLiteral("edu core: overran the frame budget in %1 frames in a row").arg(overrunFrames_));
  }
}

void Launch::Update() {
  WatchOverruns();
  CallHook(HookKind::OnUpdate);
  if (loading_ && loading_->activeSelf()) {
    fakeCount = std::min(1.f, fakeCount + engine::Time::deltaTime() / 3.f);
    UpdateSlider(slider_, text_, fakeCount);
  }
  auto* e = engine::Engine::Instance();
  if (e && e->input().BackPressed()) {
    if (HasHook(HookKind::OnEscape)) CallHook(HookKind::OnEscape);
    else if (failed_) GoHome();
  }
}

void Launch::LateUpdate() { CallHook(HookKind::OnLateUpdate); }

void Launch::FixedUpdate() { CallHook(HookKind::OnFixedUpdate); }

void Launch::OnApplicationQuit() {
  CallHook(HookKind::OnApplicationQuitAction);
  if (ZephyxCodeLoadMethod == StreamingAsset) Tool::ZephyxHelp::Dispose();
  ClearHooks();
}

void Launch::Release() {
  ClearHooks();
  Plugins::Tamsor::Assets::onSceneLoaded = nullptr;
  Plugins::Tamsor::Assets::onSceneUnloaded = nullptr;
  const bool live = DllLoader::HasInstance() && !DllLoader::Instance().domain()->closed();
  if (bindings_ && live) bindings_->CloseRoutines();
  StopAllRoutines();
  sandbox_.reset();
  bindings_.reset();
  if (DllLoader::HasInstance()) {
    DllLoader::Instance().domain()->Close();
    DllLoader::Dispose();
  }
  platform::ReleaseScriptStack();
}

void Launch::OnDestroy() { Release(); }

}  // namespace com::vantrel::starter::edu

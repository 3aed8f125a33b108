/*
 * Forwards engine callbacks to the methods of one script object. Bind stores the object and runs
 * "Awake"; later callbacks go through Call, which looks a method up on first use and logs a
 * failure. Every component is listed in live_ from constructor to destructor, so ReleaseAll can
 * drop the kept script values, after which callbacks do nothing.
 */
#include "host/script_component.h"

#include <algorithm>
#include <utility>

#include "host/lesson_sandbox.h"
#include "platform/log.h"

namespace com::vantrel::starter::Hotfix {

ScriptComponent::ScriptComponent() { live_.push_back(this); }

ScriptComponent::~ScriptComponent() { std::erase(live_, this); }

void ScriptComponent::Release() {
  instance_.reset();
  awake_.fn.reset();
  start_.fn.reset();
  update_.fn.reset();
  trigger_.fn.reset();
  // Cleared together with the functions: a later Bind would otherwise make Call use an empty fn.
  awake_.looked = start_.looked = update_.looked = trigger_.looked = false;
  domain_.reset();
}

void ScriptComponent::ReleaseAll() {
  for (ScriptComponent* c : live_) c->Release();
}

void ScriptComponent::Bind(const QJSValue& instance, const std::shared_ptr<platform::Script>& domain) {
  domain_ = domain;
  instance_ = domain->Keep(instance);
  Call(awake_, "Awake");
}

void ScriptComponent::Call(Forward& f, const char* name, const QJSValueList& args) {
  const auto domain = domain_.lock();
  if (!domain || !instance_ || !instance_->value.isObject()) return;
  // A missing method is remembered as well, so a class without "Update" costs no lookup each
  // frame.
  if (!f.looked) {
    f.fn = domain->Keep(domain->Method(instance_->value, QString::fromLatin1(name)));
    f.looked = true;
  }
  if (!f.fn->value.isCallable()) return;
  const auto result = domain->Call(f.fn->value, instance_->value, args);
  if (!result.ok()) LessonLog::Error(f.log, QStringLiteral("%1.%2: %3").arg(objectName(), QString::fromLatin1(name), result.error));
}

void ScriptComponent::Start() { Call(start_, "Start"); }

void ScriptComponent::Update() { Call(update_, "Update"); }

void ScriptComponent::OnTriggerEnter(QObject* other) {
  const auto domain = domain_.lock();
  if (!domain || !instance_ || !instance_->value.isObject()) return;
  // Lesson code gets only what it may touch: a contact with an object of the app stays unseen.
  const LessonSandbox* sandbox = LessonSandbox::Current();
  if (!sandbox || !sandbox->Reaches(other)) return;
  // Used up only by a contact that passed the sandbox check.
  const bool first = std::exchange(firstTrigger_, false);
  if (first) platform::Log::Debug(QStringLiteral("OnTriggerEnter 1"));
  // Looked up ahead of Call so that the log line below can show the function.
  if (!trigger_.looked) {
    trigger_.fn = domain->Keep(domain->Method(instance_->value, QStringLiteral("OnTriggerEnter")));
    trigger_.looked = true;
  }
  if (first) platform::Log::Debug(QStringLiteral("OnTriggerEnter ") + domain->Text(trigger_.fn->value));
  // Without this, newQObject could give a parentless object to the script's garbage collector,
  // which would then delete it.
  QJSEngine::setObjectOwnership(other, QJSEngine::CppOwnership);
  Call(trigger_, "OnTriggerEnter", {domain->engine().newQObject(other)});
}

}  // namespace com::vantrel::starter::Hotfix

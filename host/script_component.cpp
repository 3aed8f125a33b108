/*
 * Forwards engine callbacks to a bound script object, through one shared Call that finds each
 * method once and logs its errors. Components enter a static list when constructed and leave it
 * when destroyed, so ReleaseAll can reach them before the script domain goes.
 */
#include "host/script_component.h"

#include <algorithm>
#include <utility>

#include "platform/log.h"
#include "platform/script.h"

namespace com::vantrel::starter::Hotfix {

ScriptComponent::ScriptComponent() { live_.push_back(this); }

ScriptComponent::~ScriptComponent() { std::erase(live_, this); }

// Components stay alive and listed, but with a null domain their later callbacks return at once.
void ScriptComponent::ReleaseAll() {
  for (ScriptComponent* c : live_) {
    c->instance_ = QJSValue();
    c->awake_ = c->start_ = c->update_ = c->trigger_ = Forward{};
    c->domain_ = nullptr;
  }
}

void ScriptComponent::Bind(QJSValue instance, platform::Script* domain) {
  instance_ = std::move(instance);
  domain_ = domain;
  Call(awake_, "Awake");
}

void ScriptComponent::Call(Forward& f, const char* name, const QJSValueList& args) {
  if (!domain_ || !instance_.isObject()) return;
  // A missing method is remembered too, so an object without "Update" costs no lookup per frame. A
  // method replaced on the object later is not noticed.
  if (!f.looked) {
    f.fn = platform::Script::Method(instance_, QString::fromLatin1(name));
    f.looked = true;
  }
  if (!f.fn.isCallable()) return;
  const auto result = domain_->Call(f.fn, instance_, args);
  if (!result.ok()) platform::Log::Error(QStringLiteral("%1.%2: %3").arg(objectName(), QString::fromLatin1(name), result.error));
}

void ScriptComponent::Start() { Call(start_, "Start"); }

void ScriptComponent::Update() { Call(update_, "Update"); }

void ScriptComponent::OnTriggerEnter(QObject* other) {
  if (!domain_ || !instance_.isObject()) return;
  // Traces the first contact alone, to keep the log short.
  const bool first = std::exchange(firstTrigger_, false);
  if (first) platform::Log::Debug(QStringLiteral("OnTriggerEnter 1"));
  // Looked up ahead of Call so that the trace can print it; Call then reuses it.
  if (!trigger_.looked) {
    trigger_.fn = platform::Script::Method(instance_, QStringLiteral("OnTriggerEnter"));
    trigger_.looked = true;
  }
  if (first) platform::Log::Debug(QStringLiteral("OnTriggerEnter ") + trigger_.fn.toString());
  QJSEngine::setObjectOwnership(other, QJSEngine::CppOwnership);
  Call(trigger_, "OnTriggerEnter", {domain_->engine().newQObject(other)});
}

}  // namespace com::vantrel::starter::Hotfix

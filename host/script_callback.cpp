/*
 * Holds a script function through its domain and calls it for the engine, turning a failed call
 * into a log entry and an undefined result.
 */
#include "host/script_callback.h"

#include <utility>

#include "host/dll_loader.h"

namespace com::vantrel::starter::Hotfix {

ScriptCallback::ScriptCallback(const QJSValue& fn, QString what) : what_(std::move(what)) {
  if (!DllLoader::HasInstance()) return;
  const auto& domain = DllLoader::Instance().domain();
  domain_ = domain;
  fn_ = domain->Keep(fn);
}

QJSValue ScriptCallback::operator()(const Args& args) const {
  // The locked handle keeps the domain alive until the call returns; args builds its values only
  // after both checks.
  const auto script = domain_.lock();
  if (!script || !callable()) return {};
  const auto result = script->Call(fn_->value, QJSValue(), args ? args(*script) : QJSValueList{});
  if (result.ok()) return result.value;
  LessonLog::Error(*log_, what_ + QStringLiteral(": ") + result.error);
  return {};
}

}  // namespace com::vantrel::starter::Hotfix

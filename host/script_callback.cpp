/*
 * Binds a script function to the domain current at construction and calls it while that domain
 * lives.
 */
#include "host/script_callback.h"

#include <utility>

#include "host/dll_loader.h"
#include "platform/log.h"

namespace com::vantrel::starter::Hotfix {

ScriptCallback::ScriptCallback(QJSValue fn, QString what)
    : fn_(std::move(fn)), what_(std::move(what)), domain_(DllLoader::Instance().weakDomain()) {}

QJSValue ScriptCallback::operator()(const Args& args) const {
  const auto script = domain_.lock();
  if (!script || !fn_.isCallable()) return {};
  // `args` runs only after the checks, so argument values are made in a live domain.
  const auto result = script->Call(fn_, QJSValue(), args ? args(*script) : QJSValueList{});
  if (result.ok()) return result.value;
  platform::Log::Error(what_ + QStringLiteral(": ") + result.error);
  return {};
}

}  // namespace com::vantrel::starter::Hotfix

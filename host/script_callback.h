#pragma once
// A script function handed to the engine as a callback. The engine may call it after the lesson's
// domain is gone, and a script error must never travel up through engine code, so the call goes
// through the domain's weak handle and a failure is logged under `what` and swallowed.
#include <QJSValue>
#include <QString>

#include <functional>
#include <memory>

#include "platform/script.h"

namespace com::vantrel::starter::Hotfix {

class ScriptCallback {
 public:
  using Args = std::function<QJSValueList(platform::Script&)>;

  ScriptCallback() = default;
  ScriptCallback(QJSValue fn, QString what);

  bool callable() const { return fn_.isCallable(); }
  // The function's result; undefined when it failed, is not callable or its domain has gone.
  QJSValue operator()(const Args& args = {}) const;

 private:
  QJSValue fn_;
  QString what_;
  std::weak_ptr<platform::Script> domain_;
};

}  // namespace com::vantrel::starter::Hotfix

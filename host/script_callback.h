#pragma once
// A script function handed to the engine as a callback. The engine may call it after the lesson's
// domain is gone, and a script error must never travel up through engine code, so the call goes
// through the domain's weak handle and a failure is logged under `what` (at most once a second)
// and swallowed. The function is kept through the domain, which lets go of it before its engine
// goes: the callback may outlive the lesson.
#include <QJSValue>
#include <QString>

#include <functional>
#include <memory>

#include "host/lesson_log.h"
#include "platform/script.h"

namespace com::vantrel::starter::Hotfix {

class ScriptCallback {
 public:
  using Args = std::function<QJSValueList(platform::Script&)>;

  ScriptCallback() = default;
  ScriptCallback(const QJSValue& fn, QString what);

  bool callable() const { return fn_ && fn_->value.isCallable(); }
  // The function's result; undefined when it failed, is not callable or its domain has gone.
  QJSValue operator()(const Args& args = {}) const;

 private:
  std::shared_ptr<platform::Script::Kept> fn_;
  QString what_;
  std::weak_ptr<platform::Script> domain_;
  std::shared_ptr<LessonLog::Source> log_ = std::make_shared<LessonLog::Source>();
};

}  // namespace com::vantrel::starter::Hotfix

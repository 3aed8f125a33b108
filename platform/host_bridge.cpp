/*
 * Carries calls from the app to its host platform and callbacks back. Outgoing calls go through
 * the bridge given by `Current`: the desktop one answers a few system queries and fails the rest,
 * while the scripted one replays prepared results and records each call. Incoming callbacks are
 * registered under an object and method name; `Deliver` queues a payload, and `Dispatch` later
 * finds the route and runs it on the bridge's thread. Failures travel as results or log lines, not
 * as exceptions.
 */
#include "platform/host_bridge.h"

#include "platform/log.h"

#include <QMetaObject>

#include <exception>

namespace platform {

namespace {

HostBridge* g_current = nullptr;

// The control character keeps pairs apart that a dot would merge: "a.b" with "c" and "a" with
// "b.c" would both read "a.b.c".
QString RouteKey(const QString& object, const QString& method) { return object + QChar(0x1f) + method; }

QString Member(const QString& className, const QString& member) { return className + u'.' + member; }

QString Unavailable(const QString& className, const QString& member) {
  return QStringLiteral("%1 is not available on this platform").arg(Member(className, member));
}

}  // namespace

HostBridge::~HostBridge() {
  // Only the installed bridge clears the pointer, so destroying another one leaves the current one
  // in place. Afterwards `Current` falls back to the desktop host.
  if (g_current == this) g_current = nullptr;
}

// Gives the readable form of a call: class "A", method "b" and arguments "x" and 5 become "A.b(x,
// 5)". Strings are not quoted, so the text "5" and the number 5 look alike.
QString HostBridge::Describe(const QString& className, const QString& method, const HostArgs& args) {
  QStringList parts;
  for (const HostArg& arg : args)
    parts << (std::holds_alternative<QString>(arg) ? std::get<QString>(arg) : QString::number(std::get<qint64>(arg)));
  return Member(className, method) + u'(' + parts.join(QStringLiteral(", ")) + u')';
}

QString HostBridge::CallStaticOr(const QString& className, const QString& method, const HostArgs& args,
                                 const QString& fallback) {
  const HostResult result = CallStatic(className, method, args);
  // Success alone decides: an empty value from a successful call is returned as it is, not
  // replaced by the fallback.
  if (result.ok) return result.value;
  Log::Warning(QStringLiteral("host call %1 failed: %2; using \"%3\"")
                   .arg(Member(className, method), result.error, fallback));
  return fallback;
}

void HostBridge::RegisterCallback(const QString& object, const QString& method, QObject* receiver, Callback callback) {
  // A second registration for the same pair replaces the first. The flag records whether a
  // receiver was given at all, which a null `receiver` alone could not tell from one that has
  // since gone.
  routes_.insert(RouteKey(object, method), Route{receiver, receiver != nullptr, std::move(callback)});
}

void HostBridge::UnregisterCallback(const QString& object, const QString& method) {
  routes_.remove(RouteKey(object, method));
}

bool HostBridge::IsRegistered(const QString& object, const QString& method) const {
  const auto it = routes_.constFind(RouteKey(object, method));
  return it != routes_.cend() && (!it->hasReceiver || it->receiver);
}

// The lambda holds its own copies of the strings, as the caller's may be gone when it runs. The
// route is looked up only then, so a callback unregistered in the meantime is dropped. With the
// bridge as context, Qt discards the queued call if the bridge is destroyed first.
void HostBridge::Deliver(const QString& object, const QString& method, const QString& payload) {
  // Always queued, so that a callback never runs inside the host call that caused it.
  QMetaObject::invokeMethod(this, [this, object, method, payload] { Dispatch(object, method, payload); },
                            Qt::QueuedConnection);
}

void HostBridge::Dispatch(const QString& object, const QString& method, const QString& payload) {
  const auto it = routes_.constFind(RouteKey(object, method));
  if (it == routes_.cend() || (it->hasReceiver && !it->receiver)) {
    Log::Warning(QStringLiteral("host callback %1 is not registered and was dropped").arg(Member(object, method)));
    return;
  }
  // Runs a copy, because the callback may unregister or replace its own route, which would destroy
  // the function while it is still running.
  const Callback callback = it->callback;
  // Nothing may escape from here: Qt's event loop, which makes this call, does not support
  // exceptions passing through it.
  try {
    callback(payload);
  } catch (const std::exception& e) {
    Log::Error(QStringLiteral("host callback %1 failed: %2").arg(Member(object, method), QString::fromUtf8(e.what())));
  } catch (...) {
    Log::Error(QStringLiteral("host callback %1 failed").arg(Member(object, method)));
  }
}

HostBridge& HostBridge::Current() {
  if (g_current) return *g_current;
  // Built on the first call that finds no bridge installed, then kept for later ones.
  static DesktopHost desktop;
  return desktop;
}

void HostBridge::SetCurrent(HostBridge* bridge) { g_current = bridge; }

DesktopHost::DesktopHost(Options options) : options_(std::move(options)) {}

// Accepts "--server-mode x" and "--server-mode=x"; the last one given wins. The flag as the final
// argument, with no value after it, changes nothing, and without the flag `base` comes back as
// passed in.
DesktopHost::Options DesktopHost::OptionsFromArguments(const QStringList& arguments, Options base) {
  const QString flag = QStringLiteral("--server-mode");
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == flag && i + 1 < arguments.size())
      base.serverMode = arguments[++i];
    else if (arguments[i].startsWith(flag + u'='))
      base.serverMode = arguments[i].mid(flag.size() + 1);
  }
  return base;
}

HostResult DesktopHost::CallStatic(const QString& className, const QString& method, const HostArgs& args) {
  if (className == QLatin1String(kSystemInfoBridge)) {
    // The argument count is part of the match, so a known method called with the wrong number of
    // arguments ends in the failure below.
    if (method == u"nativeMode" && args.empty()) return HostResult::Value(options_.serverMode);
    if (method == u"getChannel" && args.empty()) return HostResult::Value(options_.channel);
    // A fixed answer: the argument is not read and nothing is launched.
    if (method == u"launchOtherApp" && args.size() == 1) return HostResult::Value(QStringLiteral("0"));
  }
  return HostResult::Failure(Unavailable(className, method));
}

HostResult DesktopHost::GetStaticField(const QString& className, const QString& field) {
  return HostResult::Failure(Unavailable(className, field));
}

std::shared_ptr<HostObject> DesktopHost::GetObject(const QString& className, const QString& member, QString* error) {
  if (error) *error = Unavailable(className, member);
  return nullptr;
}

// The script keeps one result per method and does not use it up: it answers every later call until
// another `Answer` or `Fail` replaces it.
void ScriptedHostObject::Answer(const QString& method, const QString& value) {
  script_.insert(method, HostResult::Value(value));
}

void ScriptedHostObject::Fail(const QString& method, const QString& error) {
  script_.insert(method, HostResult::Failure(error));
}

HostResult ScriptedHostObject::Call(const QString& method, const HostArgs& args) {
  // With an empty class name `Describe` yields ".run(1)", and `mid(1)` cuts the leading dot. The
  // call is recorded before the lookup, so unscripted calls show up too.
  calls_ << HostBridge::Describe(QString(), method, args).mid(1);
  return script_.value(method, HostResult::Failure(QStringLiteral("%1 is not scripted").arg(method)));
}

void ScriptedHost::Answer(const QString& className, const QString& member, const QString& value) {
  script_.insert(Member(className, member), HostResult::Value(value));
}

void ScriptedHost::Fail(const QString& className, const QString& member, const QString& error) {
  script_.insert(Member(className, member), HostResult::Failure(error));
}

void ScriptedHost::SetObject(const QString& className, const QString& member, std::shared_ptr<HostObject> object) {
  objects_.insert(Member(className, member), std::move(object));
}

// Methods and fields share one key, so a result scripted for "A.b" answers both a call and a field
// read of that name.
HostResult ScriptedHost::Scripted(const QString& className, const QString& member, const HostArgs& args) {
  calls_ << Describe(className, member, args);
  const QString key = Member(className, member);
  return script_.value(key, HostResult::Failure(QStringLiteral("%1 is not scripted").arg(key)));
}

HostResult ScriptedHost::CallStatic(const QString& className, const QString& method, const HostArgs& args) {
  return Scripted(className, method, args);
}

HostResult ScriptedHost::GetStaticField(const QString& className, const QString& field) {
  return Scripted(className, field, {});
}

std::shared_ptr<HostObject> ScriptedHost::GetObject(const QString& className, const QString& member, QString* error) {
  const QString key = Member(className, member);
  calls_ << Describe(className, member, {});
  // A registered object wins over any scripted result, and `error` is then left untouched. A null
  // object counts as none and falls through to the error text.
  if (auto object = objects_.value(key)) return object;
  if (error) *error = script_.value(key, HostResult::Failure(QStringLiteral("%1 is not scripted").arg(key))).error;
  return nullptr;
}

}  // namespace platform

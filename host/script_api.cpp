/*
 * Passes what lesson code asks of the host on to the C++ side. Requests to the platform run on the
 * IPlatform instance, nearly all inside the script's Guard; configuration fields are read and
 * written straight through Starter::config(), with no copy held here; log lines are cut and sent
 * to platform::Log.
 */
#include "host/script_api.h"

#include <QJSValueIterator>

#include "host/i_platform.h"
#include "host/starter.h"
#include "platform/log.h"

namespace com::vantrel::starter {

QString PlatformObject::GetStartParam(const QString& key) {
  return script_.Guard([&] { return IPlatform::Instance().GetStartParam(key); });
}

QJSValue PlatformObject::SendMessage(const QString& msg) {
  // The fallback is spelled out because a default QJSValue is undefined, while the caller is
  // promised null.
  return script_.Guard(
      [&]() -> QJSValue {
        const auto reply = IPlatform::Instance().SendMessage(msg);
        // An empty reply text stays a text; only a missing reply becomes null.
        return reply ? QJSValue(*reply) : QJSValue(QJSValue::NullValue);
      },
      QJSValue(QJSValue::NullValue));
}

void PlatformObject::Exit() {
  script_.Guard([] { IPlatform::Instance().Exit(); });
}

bool PlatformObject::isMX20() {
  return script_.Guard([] { return IPlatform::Instance().isMX20(); });
}

void PlatformObject::Dispose() {
  // With no platform instance there is nothing to dispose of, and the call does nothing.
  if (IPlatform::HasInstance()) IPlatform::Instance().Dispose();
}

void IPlatformObject::Analytics(const QString& eventId, const QJSValue& attributes) {
  QVariantMap map;
  // Anything but an object, the default undefined included, sends the event with an empty map.
  if (attributes.isObject()) {
    QJSValueIterator it(attributes);
    while (it.hasNext()) {
      it.next();
      const QJSValue v = it.value();
      // Arrays and functions count as objects too. {a: 3, b: true} is sent as "3" and "true", but
      // {a: 3, b: [1]} sends nothing, although a is already in the map.
      if (v.isObject()) {
        // throwError only records the error for the script and C++ runs on, so the return is what
        // stops the event from being sent.
        script_.engine().throwError(QStringLiteral("Analytics: the attribute \"%1\" must be a text").arg(it.name().left(100)));
        return;
      }
      map.insert(it.name(), v.toString());
    }
  }
  script_.Guard([&] { IPlatform::Analytics(eventId, map); });
}

QString StartConfigObject::classId() const { return Starter::config().classId; }
void StartConfigObject::setClassId(const QString& v) { Starter::config().classId = v; }
QString StartConfigObject::userId() const { return Starter::config().userId; }
void StartConfigObject::setUserId(const QString& v) { Starter::config().userId = v; }
QString StartConfigObject::pathRoot() const { return Starter::config().pathRoot; }
bool StartConfigObject::needCommon() const { return Starter::config().needCommon; }
bool StartConfigObject::isDebug() const { return Starter::config().isDebug; }
bool StartConfigObject::isFromQ4e() const { return Starter::config().isFromQ4e; }
bool StartConfigObject::isMX20() const { return Starter::config().isMX20; }
QString StartConfigObject::Uuid() const { return Starter::config().Uuid; }
QVariantMap StartConfigObject::others() const {
  QVariantMap map;
  const auto& others = Starter::config().others;
  // Built anew on each read, so a change to the returned map does not reach the configuration.
  for (auto it = others.begin(); it != others.end(); ++it) map.insert(it.key(), it.value());
  return map;
}

void LogObject::Write(int level, const QString& message, const QString& stack) {
  // A log line, not a dump: a lesson can log megabytes.
  const auto cut = [](const QString& text) {
    const int most = platform::Script::kMaxErrorPart;
    return text.size() > most ? text.left(most) + QStringLiteral("...") : text;
  };
  // The two parts are cut separately, so a huge message cannot push the stack out of the entry.
  const QString entry = cut(message) + QLatin1Char('\n') + cut(stack);
  switch (level) {
    case 2:
      platform::Log::Error(entry);
      break;
    case 1:
      platform::Log::Warning(entry);
      break;
    default:
      platform::Log::Debug(entry);
  }
}

}  // namespace com::vantrel::starter

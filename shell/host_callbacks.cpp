/*
 * Carries calls from the app to the host's sign-in manager and messages from the host back to
 * listeners. InitAndroidHost fetches the manager that the Android calls share; until then they do
 * nothing. In the other direction, HostCallbackReceiver registers its method names with the bridge
 * under its node's name, and each message is invoked on it by name. The callback functions of
 * HostCallbacks parse or log the text where needed and pass it to the matching action.
 */
#include "shell/host_callbacks.h"

#include <charconv>
#include <exception>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/persistent_instance.h"
#include "platform/log.h"
#include "platform/masker.h"
#include "shell/public.h"

namespace com::vantrel::pelmora {

using platform::HostBridge;
using platform::Log;

// Null until InitAndroidHost obtains it, and again after ResetAuthSDKManager; every manager call
// checks for that.
std::shared_ptr<platform::HostObject> HostCallbacks::authSDKManager_;

namespace {

// Digits left readable at the end of a long run in a log line.
constexpr qsizetype kKeptDigits = 4;

// Strict parse of ASCII digits with an optional leading minus. A plus sign, spaces, digits of
// other scripts and values outside T all give nullopt, so a caller never sees a partly read
// number.
template <class T>
std::optional<T> ParseDecimal(QStringView text) {
  // The limit keeps the copy inside the buffer; the longest 64-bit value without leading zeros,
  // -9223372036854775808, takes 20 characters.
  if (text.isEmpty() || text.size() > 24) return std::nullopt;
  char buffer[24];
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    const bool digit = c >= u'0' && c <= u'9';
    if (!digit && !(c == u'-' && i == 0)) return std::nullopt;
    buffer[i] = char(c);
  }
  T value{};
  const auto [end, ec] = std::from_chars(buffer, buffer + text.size(), value);
  // A lone "-" passes the loop above and is refused here, as is a value out of range: "2147483648"
  // fails for a 32-bit int but parses as qint64.
  if (ec != std::errc() || end != buffer + text.size()) return std::nullopt;
  return value;
}

bool IsAndroid() { return engine::Application::platform() == QLatin1String("Android"); }

}  // namespace

std::optional<int> HostCallbacks::ParseInt(QStringView text) { return ParseDecimal<int>(text); }

std::optional<qint64> HostCallbacks::ParseInt64(QStringView text) { return ParseDecimal<qint64>(text); }

// Runs the text through Masker, then shortens each digit run that is still longer than four. A
// remaining run 12345678 becomes ***5678, while 1234 stays as it is. The result is for log lines;
// listeners get the original text.
QString HostCallbacks::MaskForLog(QStringView text) {
  const QString masked = platform::Masker::Mask(text);
  QString out;
  out.reserve(masked.size());
  qsizetype i = 0;
  while (i < masked.size()) {
    if (!masked[i].isDigit()) {
      out.append(masked[i++]);
      continue;
    }
    qsizetype end = i;
    while (end < masked.size() && masked[end].isDigit()) ++end;
    const qsizetype length = end - i;
    if (length > kKeptDigits) {
      // A tail that the masker kept already stands after its "***".
      if (!out.endsWith(QLatin1String(platform::Masker::kMask))) out.append(QLatin1String(platform::Masker::kMask));
      out.append(QStringView(masked).mid(end - kKeptDigits, kKeptDigits));
    } else {
      out.append(QStringView(masked).mid(i, length));
    }
    i = end;
  }
  return out;
}

// ---- Calls into the host ----------------------------------------------------------------------------

void HostCallbacks::InitAndroidHost() {
  // On other platforms the manager stays unset, so the Android calls below return their empty or
  // false result.
  if (!IsAndroid()) return;
  HostBridge& host = HostBridge::Current();
  QString error;
  if (auto application = host.GetObject(QLatin1String(HostBridge::kQovApplication), QStringLiteral("application"), &error)) {
    const platform::HostResult init = application->Call(QStringLiteral("Init"));
    // A failed Init is only logged; the sign-in manager is still requested afterwards.
    if (!init.ok) Log::Error(QStringLiteral("host layer Init failed: %1").arg(init.error));
  } else {
    Log::Error(QStringLiteral("host application unavailable: %1").arg(error));
  }
  // The same string serves both requests, so it is emptied to keep the first failure out of the
  // second message.
  error.clear();
  authSDKManager_ = host.GetObject(QLatin1String(HostBridge::kAuthSdkManager), QStringLiteral("getInstance"), &error);
  if (!authSDKManager_) Log::Error(QStringLiteral("sign-in manager unavailable: %1").arg(error));
}

bool HostCallbacks::HasAuthSDKManager() { return authSDKManager_ != nullptr; }

// From here on the manager calls do nothing until InitAndroidHost runs again.
void HostCallbacks::ResetAuthSDKManager() { authSDKManager_.reset(); }

// Returns the error text of a failed call. An empty result means success or that there is no
// manager, so a caller that must tell them apart asks HasAuthSDKManager first. The value the host
// returns is dropped.
QString HostCallbacks::ManagerCall(const char* method, const platform::HostArgs& args) {
  if (!authSDKManager_) return {};
  const platform::HostResult result = authSDKManager_->Call(QLatin1String(method), args);
  return result.ok ? QString() : result.error;
}

// False covers three cases: no manager, a failed call and an answer other than "true". *error is
// written only for the failed call, so the caller should pass in an empty string.
bool HostCallbacks::AndroidCheckAuthEnvEnable(QString* error) {
  if (!authSDKManager_) return false;
  const platform::HostResult result = authSDKManager_->Call(QStringLiteral("checkAuthEnvEnable"));
  if (!result.ok) {
    if (error) *error = result.error;
    return false;
  }
  // The answer arrives as text and is compared exactly; "True" or "1" counts as false.
  return result.value == u"true";
}

QString HostCallbacks::AndroidGetAuthToken(int timeout) { return ManagerCall("getAuthToken", {qint64(timeout)}); }

QString HostCallbacks::AndroidGetLoginToken(int timeout) { return ManagerCall("getLoginToken", {qint64(timeout)}); }

QString HostCallbacks::AndroidShowDatePicker(qint64 msSince1970) { return ManagerCall("showDatePicker", {msSince1970}); }

QString HostCallbacks::AndroidPreLogin(int timeout) { return ManagerCall("preLogin", {qint64(timeout)}); }

QString HostCallbacks::AndroidQuitAuthActivity() { return ManagerCall("quitAuthActivity"); }

// Only stores the listener; OnDatePicked runs it when the host reports a date. The start date is
// not used here.
void HostCallbacks::ShowDatePicker(qint64 /*msSince1970*/, QObject* owner, std::function<void(qint64)> onDateResult) {
  onDatePicked.Set(owner, std::move(onDateResult));
}

// ---- Callbacks from the host ------------------------------------------------------------------------

void HostCallbacks::OnLoginNumber(const QString& text) { OnLoginNumberAction.Invoke(text); }

void HostCallbacks::OnLoginTokenWithController(const QString& text) { OnLoginTokenWithControllerAction.Invoke(text); }

void HostCallbacks::OnCheckGetewayResult(const QString& text) {
  const std::optional<int> result = ParseInt(text);
  // Text that is not a number leaves GetewayResult at its previous value and reaches no listener.
  if (!result) {
    Log::Error(QStringLiteral("OnCheckGetewayResult: not a decimal integer: \"%1\"").arg(MaskForLog(text)));
    return;
  }
  // Stored before the action runs, so a listener that reads GetewayResult sees the new value. The
  // action itself receives the text, not the number.
  GetewayResult = *result;
  OnCheckGetewayResultAction.Invoke(text);
}

void HostCallbacks::OnTokenCallback(const QString& text) {
  // "#" brings an error text and "@" a cancel; anything else is the token itself.
  const bool token = !text.startsWith(u'#') && !text.startsWith(u'@');
  // A token is replaced by the mask so that it stays out of the log; the listener still receives
  // it whole.
  Log::Info(QStringLiteral("OnTokenCallbackAction#") + (token ? QLatin1String(platform::Masker::kMask) : text));
  OnTokenCallbackAction.Invoke(text);
}

void HostCallbacks::OnAndroidCheckAuthCallback(const QString& text) {
  Log::Info(QStringLiteral("OnAndroidCheckAuthCallbackAction#") + MaskForLog(text));
  OnAndroidCheckAuthCallbackAction.Invoke(text);
}

void HostCallbacks::AndroidDatePickerCallback(const QString& text) { OnAndroidDatePickerCallbackAction.Invoke(text); }

void HostCallbacks::OnDatePicked(const QString& text) {
  const std::optional<qint64> ms = ParseInt64(text);
  // A malformed date returns before the listener is touched, so it keeps waiting for the next
  // message.
  if (!ms) {
    Log::Error(QStringLiteral("OnDatePicked: not a decimal 64-bit integer: \"%1\"").arg(MaskForLog(text)));
    return;
  }
  if (!onDatePicked.IsSet()) {
    onDatePicked.Clear();
    return;
  }
  // Cleared before it runs, so that a listener may wait for the next date by setting itself again.
  HostListener<qint64> listener = onDatePicked;
  onDatePicked.Clear();
  listener.Invoke(*ms);
}

void HostCallbacks::PreLoginCallback(const QString& text) {
  Log::Info(QStringLiteral("PreLoginCallback#") + MaskForLog(text));
  PreLoginCallbackAction.Invoke(text);
}

void HostCallbacks::OnLoginToken(const QString& text) { OnLoginTokenAction.Invoke(text); }

void HostCallbacks::OnLoginNumber2(const QString& text) { OnLoginNumber2Action.Invoke(text); }

void HostCallbacks::OnIOSWxStandByCallback(const QString& text) { OnIOSWxStandByCallbackAction.Invoke(text); }

void HostCallbacks::OnAndroidPresetCopyFinish(const QString& /*text*/) {
  Public* shell = Public::Instance();
  // The pass needs a live Public object to work on as well as a hook to run, so either one missing
  // ends the call with a warning.
  if (!shell || !Public::OnWakePresetPass.IsSet()) {
    Log::Warning(QStringLiteral("OnAndroidPresetCopyFinish: no preset pass to run"));
    return;
  }
  Public::OnWakePresetPass(*shell);
}

// This overload only records that the copy has finished; the one taking a text runs the preset
// pass.
void HostCallbacks::OnAndroidPresetCopyFinish() { IsAndroidCopyFinish = true; }

// ---- Receiver -----------------------------------------------------------------------------------------

void RegisterHostCallbacks(const QString& object, const QStringList& methods, engine::Component* component) {
  HostBridge& host = HostBridge::Current();
  // Held weakly, because the bridge may keep the callback longer than the component lives.
  const QPointer<engine::Component> target(component);
  for (const QString& method : methods) {
    // Converted once per method and captured by value, since the callback runs after this loop has
    // ended.
    const QByteArray name = method.toUtf8();
    host.RegisterCallback(object, method, component, [target, name](const QString& payload) {
      // Covers both a component already deleted and one marked destroyed whose object still
      // exists.
      if (!target || target->destroyed()) return;
      // A null payload becomes an invalid QVariant while an empty one stays an empty string, so
      // the invoked method's side can tell "no argument" from "empty text".
      engine::Engine::InvokeMethod(target, name, payload.isNull() ? QVariant() : QVariant(payload));
    });
  }
}

HostCallbackReceiver* HostCallbackReceiver::Instance() {
  return engine::PersistentInstance<HostCallbackReceiver>::Instance();
}

const QStringList& HostCallbackReceiver::Methods() {
  // These strings are both the names the host sends to and the methods invoked on the receiver, so
  // the spelling, "Geteway" included, must match on both sides. The list is built once, on first
  // use.
  static const QStringList methods = {
      QStringLiteral("OnLoginNumber"),         QStringLiteral("OnLoginTokenWithController"),
      QStringLiteral("OnCheckGetewayResult"),  QStringLiteral("OnTokenCallback"),
      QStringLiteral("OnAndroidCheckAuthCallback"), QStringLiteral("AndroidDatePickerCallback"),
      QStringLiteral("OnDatePicked"),          QStringLiteral("PreLoginCallback"),
      QStringLiteral("OnLoginToken"),          QStringLiteral("OnLoginNumber2"),
      QStringLiteral("OnIOSWxStandByCallback"), QStringLiteral("OnAndroidPresetCopyFinish"),
  };
  return methods;
}

void HostCallbackReceiver::Awake() {
  // A second receiver fails the claim and registers nothing, so it does not take over the host's
  // messages.
  if (!engine::PersistentInstance<HostCallbackReceiver>::Claim(this)) return;
  // The node's name is read once, here; it is the object name the host has to address.
  RegisterHostCallbacks(node()->name(), Methods(), this);
}

void HostCallbackReceiver::OnDestroy() { engine::PersistentInstance<HostCallbackReceiver>::Release(this); }

}  // namespace com::vantrel::pelmora

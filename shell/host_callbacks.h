#pragma once
// Both directions of the exchange with the Android host layer, as the shell sees it.
//
// Calls into the host go through platform::HostBridge::Current(). The sign-in manager is obtained
// once at start-up on Android; every manager call is skipped when there is none (the desktop has
// none), and an error the host reports on a manager call is handed to the caller as an error text.
//
// Callbacks come back by name on the shell object. `HostCallbacks` holds their state and their
// listener fields, which the shell class exposes by deriving from it; `HostCallbackReceiver` is the
// component on the shell object that the host's callbacks reach (its methods are also callable by
// name through SendMessage).
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

#include "engine/core/component.h"
#include "platform/host_bridge.h"

namespace com::vantrel::pelmora {

// A listener that a screen sets on the shell. A screen may die before the host answers, so a
// listener set with an owner stays silent once that owner is destroyed (destroy requested or
// deleted), and is forgotten then.
template <class Arg>
class HostListener {
 public:
  using Action = std::function<void(Arg)>;

  void Set(QObject* owner, Action action) {
    owner_ = owner;
    hasOwner_ = owner != nullptr;
    action_ = std::move(action);
  }
  // A listener that belongs to no screen (services that live as long as the app).
  void Set(Action action) { Set(nullptr, std::move(action)); }
  void Clear() { Set(nullptr, Action()); }

  // Set, and its owner (when it has one) still alive.
  bool IsSet() const { return action_ && !(hasOwner_ && OwnerGone()); }

  // Runs the listener when it is set; returns whether it ran. A listener whose owner died is
  // cleared here.
  bool Invoke(const Arg& value) {
    if (!IsSet()) {
      if (hasOwner_) Clear();
      return false;
    }
    // A copy, so that a listener that clears or replaces itself does not destroy what runs.
    const Action action = action_;
    action(value);
    return true;
  }

 private:
  bool OwnerGone() const {
    if (!owner_) return true;
    auto* component = qobject_cast<engine::Component*>(owner_.data());
    return component && component->destroyed();
  }

  Action action_;
  QPointer<QObject> owner_;
  bool hasOwner_ = false;
};

class HostCallbacks {
 public:
  // The scene object the host addresses the shell's callbacks to.
  static constexpr const char* kShellObject = "Public";

  // ---- State ------------------------------------------------------------------------------------

  // Last operator-gateway check result.
  static inline int GetewayResult = 0;
  // The shipped lesson zips have been copied by the host layer.
  static inline bool IsAndroidCopyFinish = false;

  // ---- Listeners (set by the screens that wait for an answer) -----------------------------------

  static inline HostListener<QString> OnLoginNumberAction;
  static inline HostListener<QString> OnLoginTokenWithControllerAction;
  static inline HostListener<QString> OnCheckGetewayResultAction;
  static inline HostListener<QString> OnTokenCallbackAction;
  static inline HostListener<QString> OnAndroidCheckAuthCallbackAction;
  static inline HostListener<QString> OnAndroidDatePickerCallbackAction;
  static inline HostListener<QString> PreLoginCallbackAction;
  static inline HostListener<QString> OnLoginTokenAction;
  static inline HostListener<QString> OnLoginNumber2Action;
  static inline HostListener<QString> OnIOSWxStandByCallbackAction;
  static inline HostListener<qint64> onDatePicked;

  // ---- Calls into the host ----------------------------------------------------------------------

  // Android only: the host application's "Init", then the sign-in manager. Failures are logged and
  // start-up goes on without the manager.
  static void InitAndroidHost();
  static bool HasAuthSDKManager();
  static std::shared_ptr<platform::HostObject> AuthSDKManager() { return authSDKManager_; }
  // Forgets the sign-in manager (the app's shutdown and tests).
  static void ResetAuthSDKManager();

  // False without the manager; a host error also gives false and is reported in `error`.
  static bool AndroidCheckAuthEnvEnable(QString* error = nullptr);
  // The answers arrive later as callbacks. Each returns the host's error text, empty on success
  // or when skipped for want of a manager.
  static QString AndroidGetAuthToken(int timeout);
  static QString AndroidGetLoginToken(int timeout);
  static QString AndroidShowDatePicker(qint64 msSince1970);
  static QString AndroidPreLogin(int timeout);
  static QString AndroidQuitAuthActivity();

  // Waits for the next picked date. It opens nothing: the picker is opened by whoever asks for it.
  static void ShowDatePicker(qint64 msSince1970, QObject* owner, std::function<void(qint64)> onDateResult);

  // ---- Callbacks from the host ------------------------------------------------------------------

  static void OnLoginNumber(const QString& text);
  static void OnLoginTokenWithController(const QString& text);
  static void OnCheckGetewayResult(const QString& text);
  static void OnTokenCallback(const QString& text);
  static void OnAndroidCheckAuthCallback(const QString& text);
  static void AndroidDatePickerCallback(const QString& text);
  static void OnDatePicked(const QString& text);
  static void PreLoginCallback(const QString& text);
  static void OnLoginToken(const QString& text);
  static void OnLoginNumber2(const QString& text);
  static void OnIOSWxStandByCallback(const QString& text);
  // With a text: the shipped zips are copied; run the shell's preset pass again.
  static void OnAndroidPresetCopyFinish(const QString& text);
  // Without an argument: only record that the copy finished.
  static void OnAndroidPresetCopyFinish();

  // ---- Helpers ----------------------------------------------------------------------------------

  // A decimal integer: an optional "-" and digits, nothing else, in range.
  static std::optional<int> ParseInt(QStringView text);
  static std::optional<qint64> ParseInt64(QStringView text);
  // A host payload as it may appear in the log: credentials masked, and every run of more than
  // four digits (a phone number in any form) cut to "***" and its last four digits.
  static QString MaskForLog(QStringView text);

 private:
  static std::shared_ptr<platform::HostObject> authSDKManager_;
  static QString ManagerCall(const char* method, const platform::HostArgs& args = {});
};

// The component on the shell object that the host's callbacks reach. The first one to wake claims
// the callbacks on its object's name and survives scene switches; a copy in a later scene is
// destroyed with its object.
class HostCallbackReceiver : public engine::Component {
  Q_OBJECT

 public:
  static HostCallbackReceiver* Instance();

  // Every method the host may call on the shell object.
  static const QStringList& Methods();

  Q_INVOKABLE void OnLoginNumber(const QString& text) { HostCallbacks::OnLoginNumber(text); }
  Q_INVOKABLE void OnLoginTokenWithController(const QString& text) { HostCallbacks::OnLoginTokenWithController(text); }
  Q_INVOKABLE void OnCheckGetewayResult(const QString& text) { HostCallbacks::OnCheckGetewayResult(text); }
  Q_INVOKABLE void OnTokenCallback(const QString& text) { HostCallbacks::OnTokenCallback(text); }
  Q_INVOKABLE void OnAndroidCheckAuthCallback(const QString& text) { HostCallbacks::OnAndroidCheckAuthCallback(text); }
  Q_INVOKABLE void AndroidDatePickerCallback(const QString& text) { HostCallbacks::AndroidDatePickerCallback(text); }
  Q_INVOKABLE void OnDatePicked(const QString& text) { HostCallbacks::OnDatePicked(text); }
  Q_INVOKABLE void PreLoginCallback(const QString& text) { HostCallbacks::PreLoginCallback(text); }
  Q_INVOKABLE void OnLoginToken(const QString& text) { HostCallbacks::OnLoginToken(text); }
  Q_INVOKABLE void OnLoginNumber2(const QString& text) { HostCallbacks::OnLoginNumber2(text); }
  Q_INVOKABLE void OnIOSWxStandByCallback(const QString& text) { HostCallbacks::OnIOSWxStandByCallback(text); }
  Q_INVOKABLE void OnAndroidPresetCopyFinish(const QString& text) { HostCallbacks::OnAndroidPresetCopyFinish(text); }
  Q_INVOKABLE void OnAndroidPresetCopyFinish() { HostCallbacks::OnAndroidPresetCopyFinish(); }

 protected:
  void Awake() override;
  void OnDestroy() override;
};

// Allows the host's calls of `methods` on the object named `object` and routes them to
// `component` by method name, until the component is destroyed. The host sends no text for a
// callback without argument (a null text); that reaches the method's form without parameter.
void RegisterHostCallbacks(const QString& object, const QStringList& methods, engine::Component* component);

}  // namespace com::vantrel::pelmora

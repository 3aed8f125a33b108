#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace platform {

// An argument of a host call: text or an integer (time-outs, milliseconds since 1970).
using HostArg = std::variant<QString, qint64>;
using HostArgs = std::vector<HostArg>;

// The answer of a host call: its text form, or the host's failure.
struct HostResult {
  bool ok = false;
  QString value;
  QString error;

  static HostResult Value(QString value) { return {true, std::move(value), {}}; }
  static HostResult Failure(QString error) { return {false, {}, std::move(error)}; }
};

// An object the host layer handed out (the sign-in manager, the application, the activity).
class HostObject {
 public:
  virtual ~HostObject() = default;
  virtual HostResult Call(const QString& method, const HostArgs& args = {}) = 0;
};

// The seam to the Android host layer: classes and members called by name, and callbacks that come
// back as (object name, method name, one text). Callbacks are delivered on the thread the bridge
// lives in (the main thread), whichever thread sent them, and only to the (object, method) pairs
// the app registered; anything else is logged and dropped.
class HostBridge : public QObject {
 public:
  static constexpr const char* kSystemInfoBridge = "com.qov.utils.SystemInfoBridge";
  static constexpr const char* kQovApplication = "com.qov.utils.QovApplication";
  static constexpr const char* kAuthSdkManager = "com.qov.utils.AuthSDKManager";
  static constexpr const char* kXiaomiTtManager = "com.qov.utils.XiaomiTTManager";
  static constexpr const char* kBuild = "android.os.Build";

  using Callback = std::function<void(const QString& payload)>;

  ~HostBridge() override;

  virtual HostResult CallStatic(const QString& className, const QString& method, const HostArgs& args = {}) = 0;
  virtual HostResult GetStaticField(const QString& className, const QString& field) = 0;
  // An object reached through a static method or field of a class ("getInstance", "application");
  // null, with the reason in error, when the host has none.
  virtual std::shared_ptr<HostObject> GetObject(const QString& className, const QString& member, QString* error) = 0;
  // The activity the app runs in; null off Android.
  virtual std::shared_ptr<HostObject> CurrentActivity() = 0;

  // A guarded static call: the answer, or fallback with a logged warning.
  QString CallStaticOr(const QString& className, const QString& method, const HostArgs& args, const QString& fallback);

  // Allows the pair and routes it to callback until receiver (when given) is destroyed.
  void RegisterCallback(const QString& object, const QString& method, QObject* receiver, Callback callback);
  void UnregisterCallback(const QString& object, const QString& method);
  bool IsRegistered(const QString& object, const QString& method) const;
  // Any thread.
  void Deliver(const QString& object, const QString& method, const QString& payload);

  // The app's bridge: the desktop one unless the app or a test installed another.
  static HostBridge& Current();
  // Installs a bridge (not owned); null brings back the default.
  static void SetCurrent(HostBridge* bridge);

  static QString Describe(const QString& className, const QString& method, const HostArgs& args);

 private:
  struct Route {
    QPointer<QObject> receiver;
    bool hasReceiver = false;
    Callback callback;
  };

  void Dispatch(const QString& object, const QString& method, const QString& payload);

  QHash<QString, Route> routes_;
};

struct DesktopHostOptions {
  QString serverMode = QStringLiteral("Release");
  QString channel = QStringLiteral("qov");
};

// Stands in for the Android host layer on the desktop, where no host layer exists: it answers like
// a device without the vendor SDKs. The server mode comes from the command line ("--server-mode",
// "Release" by default), the channel from a setting ("qov" by default); launching another app
// answers "0"; there is no sign-in manager, no store-account sign-in and no activity.
class DesktopHost : public HostBridge {
 public:
  using Options = DesktopHostOptions;

  explicit DesktopHost(Options options = {});
  // Reads "--server-mode MODE" or "--server-mode=MODE" over base.
  static Options OptionsFromArguments(const QStringList& arguments, Options base = {});

  HostResult CallStatic(const QString& className, const QString& method, const HostArgs& args = {}) override;
  HostResult GetStaticField(const QString& className, const QString& field) override;
  std::shared_ptr<HostObject> GetObject(const QString& className, const QString& member, QString* error) override;
  std::shared_ptr<HostObject> CurrentActivity() override { return nullptr; }

 private:
  Options options_;
};

// Stands in for a host object in tests: scripted answers and failures, and the calls it received.
class ScriptedHostObject : public HostObject {
 public:
  void Answer(const QString& method, const QString& value);
  void Fail(const QString& method, const QString& error);
  HostResult Call(const QString& method, const HostArgs& args = {}) override;
  const QStringList& Calls() const { return calls_; }

 private:
  QHash<QString, HostResult> script_;
  QStringList calls_;
};

// Stands in for the Android host layer in tests: every class member answers as scripted, an
// unscripted one fails, and every call is logged as "class.member(arguments)".
class ScriptedHost : public HostBridge {
 public:
  void Answer(const QString& className, const QString& member, const QString& value);
  void Fail(const QString& className, const QString& member, const QString& error);
  void SetObject(const QString& className, const QString& member, std::shared_ptr<HostObject> object);
  void SetActivity(std::shared_ptr<HostObject> activity) { activity_ = std::move(activity); }

  HostResult CallStatic(const QString& className, const QString& method, const HostArgs& args = {}) override;
  HostResult GetStaticField(const QString& className, const QString& field) override;
  std::shared_ptr<HostObject> GetObject(const QString& className, const QString& member, QString* error) override;
  std::shared_ptr<HostObject> CurrentActivity() override { return activity_; }

  const QStringList& Calls() const { return calls_; }

 private:
  HostResult Scripted(const QString& className, const QString& member, const HostArgs& args);

  QHash<QString, HostResult> script_;
  QHash<QString, std::shared_ptr<HostObject>> objects_;
  std::shared_ptr<HostObject> activity_;
  QStringList calls_;
};

}  // namespace platform

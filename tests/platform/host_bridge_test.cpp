/*
 * Tests calls to named host methods and the callbacks that come back from the host. The desktop
 * host answers some methods and fails others with an error text, while the scripted host replies
 * with what a test loaded into it and keeps a list of the calls made. Callbacks are registered
 * under an object name and a method name, and a delivery reaches them through the Qt event loop,
 * so the tests spin that loop after Deliver.
 */
#include "platform/host_bridge.h"

#include "tests/platform/log_capture.h"
#include "tests/platform/loopback_server.h"

#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using platform::DesktopHost;
using platform::HostArgs;
using platform::HostBridge;
using platform::ScriptedHost;
using platform::ScriptedHostObject;

namespace {

const QString kBridge = QLatin1String(HostBridge::kSystemInfoBridge);
const QString kAuth = QLatin1String(HostBridge::kAuthSdkManager);

}  // namespace

TEST(DesktopHost, AnswersLikeADeviceWithoutVendorSdks) {
  DesktopHost host;
  struct Case {
    QString className;
    QString method;
    HostArgs args;
    bool ok;
    QString value;
  };
  // A row with ok set expects a value and no error text; a row without it expects an empty value
  // and some error text. That lets the loop derive the error check from ok alone.
  const Case cases[] = {
      {kBridge, QStringLiteral("nativeMode"), {}, true, QStringLiteral("Release")},
      {kBridge, QStringLiteral("getChannel"), {}, true, QStringLiteral("qov")},
      {kBridge, QStringLiteral("launchOtherApp"), {QStringLiteral("com.tencent.mm")}, true, QStringLiteral("0")},
      {QLatin1String(HostBridge::kXiaomiTtManager), QStringLiteral("Login"), {}, false, {}},
      {kBridge, QStringLiteral("unknown"), {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(HostBridge::Describe(c.className, c.method, c.args).toStdString());
    const auto result = host.CallStatic(c.className, c.method, c.args);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.value, c.value);
    EXPECT_EQ(result.error.isEmpty(), c.ok);
  }
  QString error;
  // With no SDK present the caller gets null together with a filled error, so the null result
  // always comes with a reason to log.
  EXPECT_EQ(host.GetObject(kAuth, QStringLiteral("getInstance"), &error), nullptr);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(host.CurrentActivity(), nullptr);
  EXPECT_FALSE(host.GetStaticField(QLatin1String(HostBridge::kBuild), QStringLiteral("DISPLAY")).ok);
}

TEST(DesktopHost, TakesTheServerModeFromTheCommandLine) {
  using Args = QStringList;
  // Both spellings are accepted, a separate argument and one joined by an equals sign, and the
  // case of the value is kept: Debug is not turned into debug.
  EXPECT_EQ(DesktopHost::OptionsFromArguments(Args{"pelmora", "--server-mode", "debug"}).serverMode, QStringLiteral("debug"));
  EXPECT_EQ(DesktopHost::OptionsFromArguments(Args{"pelmora", "--server-mode=Debug"}).serverMode, QStringLiteral("Debug"));
  // An unrelated switch leaves the default mode in place.
  EXPECT_EQ(DesktopHost::OptionsFromArguments(Args{"pelmora", "--headless"}).serverMode, QStringLiteral("Release"));
  // The second argument supplies starting options that the command line then overrides: the mode
  // becomes debug, while store7 survives because no switch touches the channel.
  DesktopHost host(DesktopHost::OptionsFromArguments(Args{"pelmora", "--server-mode", "debug"}, {.channel = "store7"}));
  EXPECT_EQ(host.CallStatic(kBridge, QStringLiteral("nativeMode")).value, QStringLiteral("debug"));
  EXPECT_EQ(host.CallStatic(kBridge, QStringLiteral("getChannel")).value, QStringLiteral("store7"));
}

TEST(ScriptedHost, FailuresFallBackAndEveryCallIsLogged) {
  ScriptedHost host;
  host.Answer(kBridge, QStringLiteral("getChannel"), QStringLiteral("huawei"));
  host.Fail(kBridge, QStringLiteral("nativeMode"), QStringLiteral("ClassNotFoundException"));
  auto manager = std::make_shared<ScriptedHostObject>();
  manager->Answer(QStringLiteral("checkAuthEnvEnable"), QStringLiteral("true"));
  host.SetObject(kAuth, QStringLiteral("getInstance"), manager);

  LogCapture capture;
  // The caller sees just the fallback, so the log line checked next is where the cause of the
  // failure remains visible.
  EXPECT_EQ(host.CallStaticOr(kBridge, QStringLiteral("nativeMode"), {}, QStringLiteral("Release")), QStringLiteral("Release"));
  EXPECT_TRUE(capture.Contains(QStringLiteral("ClassNotFoundException")));
  // The fallback qov is offered but must lose to the scripted answer huawei.
  EXPECT_EQ(host.CallStaticOr(kBridge, QStringLiteral("getChannel"), {}, QStringLiteral("qov")), QStringLiteral("huawei"));
  // Nothing was scripted for this method, so the call has to fail and not pass as an empty
  // success.
  EXPECT_FALSE(host.CallStatic(kBridge, QStringLiteral("launchOtherApp"), {QStringLiteral("com.tencent.mm")}).ok);

  QString error;
  auto object = host.GetObject(kAuth, QStringLiteral("getInstance"), &error);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->Call(QStringLiteral("checkAuthEnvEnable")).value, QStringLiteral("true"));
  EXPECT_FALSE(object->Call(QStringLiteral("getLoginToken"), {qint64(10)}).ok);
  EXPECT_EQ(host.GetObject(QLatin1String(HostBridge::kQovApplication), QStringLiteral("application"), &error), nullptr);
  EXPECT_FALSE(error.isEmpty());

  // Failed calls are listed too, in call order, as class, method and arguments in parentheses.
  // Calls made on the returned object go to that object's own list, checked below.
  EXPECT_EQ(host.Calls(), (QStringList{kBridge + ".nativeMode()", kBridge + ".getChannel()",
                                       kBridge + ".launchOtherApp(com.tencent.mm)", kAuth + ".getInstance()",
                                       QLatin1String(HostBridge::kQovApplication) + ".application()"}));
  EXPECT_EQ(manager->Calls(), (QStringList{"checkAuthEnvEnable()", "getLoginToken(10)"}));
}

TEST(HostCallbacks, ArriveOnTheMainThreadEvenFromAWorker) {
  ScriptedHost host;
  QObject receiver;
  QThread* deliveredOn = nullptr;
  QString payload;
  // The lambda writes the locals without a lock, which holds because it is expected to run on the
  // same thread that reads them.
  host.RegisterCallback(QStringLiteral("Public"), QStringLiteral("OnTokenCallback"), &receiver, [&](const QString& text) {
    deliveredOn = QThread::currentThread();
    payload = text;
  });
  std::thread worker([&] { host.Deliver(QStringLiteral("Public"), QStringLiteral("OnTokenCallback"), QStringLiteral("#超时")); });
  // This thread runs no events while it waits here, so Deliver has to queue the callback and
  // return; a hand-over that waited for the callback would hang the join.
  worker.join();
  ASSERT_TRUE(SpinUntil([&] { return deliveredOn != nullptr; }));
  EXPECT_EQ(deliveredOn, QThread::currentThread());
  EXPECT_EQ(payload, QStringLiteral("#超时"));
}

TEST(HostCallbacks, UnknownOrOrphanedCallbacksAreLoggedAndDropped) {
  ScriptedHost host;
  int calls = 0;
  // Held by pointer so that the test can destroy the receiver between registration and delivery.
  auto receiver = std::make_unique<QObject>();
  host.RegisterCallback(QStringLiteral("Public"), QStringLiteral("OnDatePicked"), receiver.get(), [&](const QString&) { ++calls; });
  // A null receiver ties the callback to no object's lifetime, so this one is still registered
  // after the other receiver has gone.
  host.RegisterCallback(QStringLiteral("MainMono"), QStringLiteral("OnMsg"), nullptr, [&](const QString&) { ++calls; });

  LogCapture capture;
  host.Deliver(QStringLiteral("Public"), QStringLiteral("OnMsg"), QStringLiteral("x"));
  host.Deliver(QStringLiteral("Stranger"), QStringLiteral("OnDatePicked"), QStringLiteral("x"));
  // Destroying the receiver withdraws its registration, so the next delivery is logged just like
  // one for a name that was never registered.
  receiver.reset();
  host.Deliver(QStringLiteral("Public"), QStringLiteral("OnDatePicked"), QStringLiteral("1700000000000"));
  host.Deliver(QStringLiteral("MainMono"), QStringLiteral("OnMsg"), QStringLiteral("hello"));
  // The first wait ends as soon as one callback has run; the extra 20 ms gives a wrongly delivered
  // second one time to show up and raise calls to 2.
  SpinUntil([&] { return calls > 0; }, 1000);
  SpinFor(20);
  // Of four deliveries one counts: the unknown method, the unknown object and the dead receiver
  // are dropped, which leaves MainMono.OnMsg.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(capture.Contains(QStringLiteral("Public.OnMsg is not registered")));
  EXPECT_TRUE(capture.Contains(QStringLiteral("Stranger.OnDatePicked is not registered")));
  EXPECT_TRUE(capture.Contains(QStringLiteral("Public.OnDatePicked is not registered")));
  EXPECT_FALSE(host.IsRegistered(QStringLiteral("Public"), QStringLiteral("OnDatePicked")));
}

TEST(HostCallbacks, AThrowingCallbackIsLoggedAndContained) {
  ScriptedHost host;
  host.RegisterCallback(QStringLiteral("XiaomiTTGO"), QStringLiteral("OnLoginCallback"), nullptr,
                        [](const QString&) { throw std::runtime_error("bad payload"); });
  LogCapture capture;
  // The callback runs from Qt's event loop, which does not support exceptions passing through it,
  // so the throw has to be caught around the callback and turned into a log line.
  host.Deliver(QStringLiteral("XiaomiTTGO"), QStringLiteral("OnLoginCallback"), QStringLiteral("{}"));
  EXPECT_TRUE(SpinUntil([&] { return capture.Contains(QStringLiteral("bad payload")); }, 1000));
}

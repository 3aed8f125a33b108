/*
 * Plays the Android host against the shell's static callbacks. A test puts a shell node in the
 * scene, lets the scripted host deliver a method name with a text payload, and checks which
 * listener heard it, what was recorded and what reached the log. The listeners, the recorded
 * results and the current bridge are static and outlive a test, so the fixture resets them on both
 * sides. The later tests go the other way, from the shell to scripted manager objects, and cover
 * the store sign-in object, which creates its own node and loses it with its scene.
 */
#include "shell/host_callbacks.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "platform/host_bridge.h"
#include "shell/public.h"
#include "shell/xiaomi_tt.h"
#include "tests/engine/engine_fixture.h"
#include "tests/platform/log_capture.h"

using com::vantrel::pelmora::HostCallbackReceiver;
using com::vantrel::pelmora::HostCallbacks;
using com::vantrel::pelmora::Public;
using com::vantrel::pelmora::XiaomiTT;
using platform::HostBridge;
using platform::ScriptedHost;
using platform::ScriptedHostObject;

// A screen that waits for the host's answers.
class WaitingScreen : public engine::Component {
  Q_OBJECT

 public:
  QStringList received;
  // Nothing here registers the screen with the sign-in object, yet the store tests expect its
  // answer to arrive. Q_INVOKABLE makes the method callable by name through Qt's meta-object
  // system, so renaming it can break delivery without a compile error.
  Q_INVOKABLE void OnXiaomiLoginResult(const QString& text) { received << text; }
};

namespace {

// Most tests set lambdas that capture their locals by reference. A listener left in these statics
// would write into a finished stack frame when a later test delivers the same callback.
void ClearListeners() {
  HostCallbacks::OnLoginNumberAction.Clear();
  HostCallbacks::OnCheckGetewayResultAction.Clear();
  HostCallbacks::OnTokenCallbackAction.Clear();
  HostCallbacks::OnAndroidCheckAuthCallbackAction.Clear();
  HostCallbacks::PreLoginCallbackAction.Clear();
  HostCallbacks::onDatePicked.Clear();
  HostCallbacks::GetewayResult = 0;
  HostCallbacks::IsAndroidCopyFinish = false;
  HostCallbacks::ResetAuthSDKManager();
}

class HostCallbacksTest : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    HostBridge::SetCurrent(&host_);
    ClearListeners();
  }
  // host_ is a member and dies with the fixture, so the bridge must let go of it here. The
  // platform is put back because one test switches it to Android, which would make later shells
  // call the host.
  void TearDown() override {
    EngineTest::TearDown();
    ClearListeners();
    HostBridge::SetCurrent(nullptr);
    engine::Application::setPlatform(QStringLiteral("Linux"));
  }

  // A shell object as a scene holds it; a copy destroys itself while waking.
  QPointer<engine::Node> AddShell() {
    // The result is a QPointer because a second shell deletes its own node; the caller can then
    // see the pointer turn null instead of holding a dangling one.
    QPointer<engine::Node> shell = engine_->CreateNode(QLatin1String(HostCallbacks::kShellObject));
    shell->AddComponent<Public>();
    return shell;
  }
  // The host answers on the main thread through the event loop.
  void HostSends(const QString& object, const QString& method, const QString& payload) {
    host_.Deliver(object, method, payload);
    // Running the posted events here means the callback has finished when this returns, so tests
    // can check its effects on the next line without running a frame.
    QCoreApplication::sendPostedEvents();
  }
  void ShellGets(const QString& method, const QString& payload) {
    HostSends(QLatin1String(HostCallbacks::kShellObject), method, payload);
  }

  ScriptedHost host_;
  platform::HookTokens hooks_;
};

}  // namespace

// The whole payload must be a signed 32-bit decimal number without spaces, fraction or plus sign.
// 2147483647 is accepted and 2147483648, one more, is refused. A refused payload changes no state,
// calls no listener and leaves a log line naming the callback.
TEST_F(HostCallbacksTest, GatewayResultTakesOnlyDecimalIntegers) {
  AddShell();
  QStringList heard;
  HostCallbacks::OnCheckGetewayResultAction.Set([&](QString text) { heard << text; });
  struct Case {
    const char* payload;
    bool accepted;
    int value;
  };
  const Case cases[] = {
      {"1", true, 1},     {"0", true, 0},        {"-3", true, -3},        {"", false, 0},
      {"abc", false, 0},  {"1.5", false, 0},     {" 1", false, 0},        {"1 ", false, 0},
      {"+1", false, 0},   {"2147483648", false, 0}, {"-2147483649", false, 0}, {"-", false, 0},
      {"2147483647", true, 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    // No case uses 42, so an accepted "0" can be told from a refused payload that left the old
    // value alone.
    HostCallbacks::GetewayResult = 42;
    heard.clear();
    // A new capture for each case keeps a refusal logged by an earlier payload from satisfying
    // this one's check.
    LogCapture log;
    ShellGets(QStringLiteral("OnCheckGetewayResult"), QString::fromLatin1(c.payload));
    if (c.accepted) {
      EXPECT_EQ(HostCallbacks::GetewayResult, c.value);
      // The listener gets the host's text as sent, not the parsed number.
      EXPECT_EQ(heard, QStringList{QString::fromLatin1(c.payload)});
    } else {
      EXPECT_EQ(HostCallbacks::GetewayResult, 42);
      EXPECT_TRUE(heard.isEmpty());
      EXPECT_TRUE(log.Contains(QStringLiteral("OnCheckGetewayResult")));
    }
  }
}

// The date listener is used up by the first valid answer, while invalid answers leave it waiting.
// Values are signed 64-bit milliseconds.
TEST_F(HostCallbacksTest, PickedDateCallsItsListenerOnceAndRejectsWhatIsNoDate) {
  AddShell();
  QList<qint64> dates;
  HostCallbacks::ShowDatePicker(0, nullptr, [&](qint64 ms) { dates << ms; });
  // 9223372036854775808 is one above the largest qint64, so it has to be refused rather than
  // wrapped to a negative date.
  for (const char* bad : {"", "abc", "1.5", " 1", "9223372036854775808", "1e3"})
    ShellGets(QStringLiteral("OnDatePicked"), QString::fromLatin1(bad));
  EXPECT_TRUE(dates.isEmpty());
  EXPECT_TRUE(HostCallbacks::onDatePicked.IsSet());

  // The smallest qint64 is still a valid date and uses the listener up. The second date, though
  // well formed, finds nobody, so the list keeps one entry.
  ShellGets(QStringLiteral("OnDatePicked"), QStringLiteral("-9223372036854775808"));
  ShellGets(QStringLiteral("OnDatePicked"), QStringLiteral("1700000000000"));
  EXPECT_EQ(dates, QList<qint64>{std::numeric_limits<qint64>::min()});
  EXPECT_FALSE(HostCallbacks::onDatePicked.IsSet());
}

// Passing the screen to Set ties the listener to its lifetime. One delivery reaches the live
// screen; after its node is destroyed the counter must stay at 1.
TEST_F(HostCallbacksTest, ACallbackAfterItsScreenDiedIsDropped) {
  AddShell();
  int heard = 0;
  auto* screen = engine_->CreateNode(QStringLiteral("Login"))->AddComponent<WaitingScreen>();
  HostCallbacks::OnLoginNumberAction.Set(screen, [&](const QString&) { ++heard; });
  HostCallbacks::OnTokenCallbackAction.Set(screen, [&](const QString&) { ++heard; });
  ShellGets(QStringLiteral("OnLoginNumber"), QStringLiteral(R"({"resultCode":"6666","phone":"138****5678"})"));
  EXPECT_EQ(heard, 1);

  // No frame is run between this and the next delivery, so the drop must not depend on a later
  // frame cleaning up.
  engine_->Destroy(screen->node());
  ShellGets(QStringLiteral("OnLoginNumber"), QStringLiteral("{}"));
  EXPECT_EQ(heard, 1);
  ShellGets(QStringLiteral("OnTokenCallback"), QStringLiteral("token"));
  EXPECT_EQ(heard, 1);
  // The listener of a dead screen also counts as not set, so code asking IsSet() does not wait on
  // it.
  EXPECT_FALSE(HostCallbacks::OnTokenCallbackAction.IsSet());
}

TEST_F(HostCallbacksTest, OnlyAllowedCallbacksOfALiveShellArrive) {
  QStringList heard;
  HostCallbacks::OnLoginNumberAction.Set([&](QString text) { heard << text; });
  LogCapture log;
  // Without a shell node the call has no receiver. It is lost, not kept for later: the list
  // checked below holds only "now".
  ShellGets(QStringLiteral("OnLoginNumber"), QStringLiteral("before"));
  EXPECT_TRUE(heard.isEmpty());

  AddShell();
  HostCallbackReceiver* receiver = HostCallbackReceiver::Instance();
  ASSERT_NE(receiver, nullptr);
  EXPECT_EQ(receiver->node()->name(), QStringLiteral("Public"));
  ShellGets(QStringLiteral("OnLoginNumber"), QStringLiteral("now"));
  // Two ways to miss: a method that is not registered on the right object, which is logged, and a
  // registered method sent to another object name.
  ShellGets(QStringLiteral("Quit"), QStringLiteral("x"));
  HostSends(QStringLiteral("Other"), QStringLiteral("OnLoginNumber"), QStringLiteral("elsewhere"));
  EXPECT_EQ(heard, QStringList{QStringLiteral("now")});
  EXPECT_TRUE(log.Contains(QStringLiteral("Public.Quit is not registered")));

  // A second shell in a later scene neither steals the callbacks nor ends them when it goes.
  engine_->scenes().CreateScene(QStringLiteral("Later"));
  QPointer<engine::Node> copy = AddShell();
  // The copy removes itself while waking; the frame lets that removal complete before the pointer
  // is checked.
  Frames(1);
  EXPECT_TRUE(copy.isNull());
  EXPECT_EQ(HostCallbackReceiver::Instance(), receiver);
  ShellGets(QStringLiteral("OnLoginNumber"), QStringLiteral("still"));
  EXPECT_EQ(heard.last(), QStringLiteral("still"));
}

TEST_F(HostCallbacksTest, CopyFinishedRecordsOrRunsThePresetPass) {
  AddShell();
  int passes = 0;
  hooks_ += Public::OnWakePresetPass.Set([&](Public&) { ++passes; });
  // QString() is null, while the QStringLiteral("") sent next is empty but not null. isEmpty() is
  // true for both, so a handler that tests the payload that way cannot tell them apart.
  ShellGets(QStringLiteral("OnAndroidPresetCopyFinish"), QString());
  EXPECT_TRUE(HostCallbacks::IsAndroidCopyFinish);
  EXPECT_EQ(passes, 0);
  ShellGets(QStringLiteral("OnAndroidPresetCopyFinish"), QStringLiteral(""));
  ShellGets(QStringLiteral("OnAndroidPresetCopyFinish"), QStringLiteral("done"));
  // The empty and the "done" payload each ran the pass once; the first delivery only set the flag.
  EXPECT_EQ(passes, 2);
}

// Listeners receive the full text while the log gets a reduced one. A token becomes ***, but a
// token payload starting with '#' is an error message and stays readable. Phone numbers keep their
// last four digits.
TEST_F(HostCallbacksTest, LogsNeverShowATokenOrAWholePhoneNumber) {
  AddShell();
  QStringList tokens;
  HostCallbacks::OnTokenCallbackAction.Set([&](QString text) { tokens << text; });
  LogCapture log;
  ShellGets(QStringLiteral("OnTokenCallback"), QStringLiteral("eyJsecretToken"));
  ShellGets(QStringLiteral("OnTokenCallback"), QStringLiteral("#network unreachable"));
  ShellGets(QStringLiteral("OnAndroidCheckAuthCallback"), QStringLiteral(R"({"simPhoneNumber":"13812345678"})"));
  ShellGets(QStringLiteral("PreLoginCallback"), QStringLiteral("ok 8613912345678 token=abc"));

  EXPECT_EQ(tokens, (QStringList{QStringLiteral("eyJsecretToken"), QStringLiteral("#network unreachable")}));
  const QString all = log.Lines().join(u'\n');
  EXPECT_FALSE(all.contains(QStringLiteral("eyJsecretToken")));
  EXPECT_TRUE(all.contains(QStringLiteral("OnTokenCallbackAction#***")));
  // The first '#' separates the callback's name from its payload, the second belongs to the
  // payload itself.
  EXPECT_TRUE(all.contains(QStringLiteral("OnTokenCallbackAction##network unreachable")));
  EXPECT_FALSE(all.contains(QStringLiteral("1381234")));
  EXPECT_TRUE(all.contains(QStringLiteral("OnAndroidCheckAuthCallbackAction#")));
  EXPECT_TRUE(all.contains(QStringLiteral("5678")));
  EXPECT_FALSE(all.contains(QStringLiteral("8613912")));
  EXPECT_FALSE(all.contains(QStringLiteral("abc")));
  // "ok 8613912345678 token=abc" is logged as "ok ***5678": the number loses all but its last four
  // digits and the token part is cut.
  EXPECT_TRUE(all.contains(QStringLiteral("PreLoginCallback#ok ***5678")));
}

// The platform is not Android here, so each manager call returns false or an empty text. The empty
// call list shows that the host was not even asked.
TEST_F(HostCallbacksTest, ManagerCallsAreSkippedOffAndroid) {
  AddShell();
  EXPECT_FALSE(HostCallbacks::HasAuthSDKManager());
  EXPECT_FALSE(HostCallbacks::AndroidCheckAuthEnvEnable());
  EXPECT_TRUE(HostCallbacks::AndroidGetAuthToken(5).isEmpty());
  EXPECT_TRUE(HostCallbacks::AndroidGetLoginToken(10).isEmpty());
  EXPECT_TRUE(HostCallbacks::AndroidShowDatePicker(0).isEmpty());
  EXPECT_TRUE(HostCallbacks::AndroidQuitAuthActivity().isEmpty());
  EXPECT_TRUE(host_.Calls().isEmpty());
}

TEST_F(HostCallbacksTest, OnAndroidTheShellStartsTheHostAndPassesManagerErrorsOn) {
  // The platform must be set and the host objects registered before AddShell(), because the shell
  // starts the host and fetches the manager as it comes up.
  engine::Application::setPlatform(QStringLiteral("Android"));
  auto application = std::make_shared<ScriptedHostObject>();
  application->Fail(QStringLiteral("Init"), QStringLiteral("IllegalStateException"));
  auto manager = std::make_shared<ScriptedHostObject>();
  manager->Answer(QStringLiteral("checkAuthEnvEnable"), QStringLiteral("true"));
  manager->Answer(QStringLiteral("getLoginToken"), QString());
  manager->Fail(QStringLiteral("getAuthToken"), QStringLiteral("NullPointerException"));
  host_.SetObject(QLatin1String(HostBridge::kQovApplication), QStringLiteral("application"), application);
  host_.SetObject(QLatin1String(HostBridge::kAuthSdkManager), QStringLiteral("getInstance"), manager);

  LogCapture log;
  AddShell();
  EXPECT_TRUE(log.Contains(QStringLiteral("IllegalStateException")));
  // Init was called once and failed; the failure is logged and does not keep the shell from taking
  // the manager.
  EXPECT_EQ(application->Calls(), QStringList{QStringLiteral("Init()")});
  ASSERT_TRUE(HostCallbacks::HasAuthSDKManager());
  EXPECT_EQ(Public::Instance()->signInManager(), manager);

  EXPECT_TRUE(HostCallbacks::AndroidCheckAuthEnvEnable());
  EXPECT_TRUE(HostCallbacks::AndroidGetLoginToken(10).isEmpty());
  // A failing token call returns the exception's text as its result, so a non-empty return is not
  // proof of a token. The environment check instead returns false and puts the text into the
  // optional error argument.
  EXPECT_EQ(HostCallbacks::AndroidGetAuthToken(5), QStringLiteral("NullPointerException"));
  QString error;
  // This replaces the "true" scripted above for the same method.
  manager->Fail(QStringLiteral("checkAuthEnvEnable"), QStringLiteral("SecurityException"));
  EXPECT_FALSE(HostCallbacks::AndroidCheckAuthEnvEnable(&error));
  EXPECT_EQ(error, QStringLiteral("SecurityException"));
  EXPECT_EQ(manager->Calls(), (QStringList{QStringLiteral("checkAuthEnvEnable()"), QStringLiteral("getLoginToken(10)"),
                                           QStringLiteral("getAuthToken(5)"), QStringLiteral("checkAuthEnvEnable()")}));
}

// No shell is added: Login() itself creates the node named XiaomiTTGO, the object name to which
// the host addresses its answer.
TEST_F(HostCallbacksTest, StoreSignInBuildsItsObjectAndSpreadsTheAnswer) {
  auto* screen = engine_->CreateNode(QStringLiteral("Login"))->AddComponent<WaitingScreen>();
  host_.Answer(QLatin1String(HostBridge::kXiaomiTtManager), QStringLiteral("Login"), QStringLiteral("true"));
  EXPECT_TRUE(XiaomiTT::Login());
  ASSERT_NE(XiaomiTT::instance(), nullptr);
  EXPECT_EQ(XiaomiTT::instance()->node()->name(), QStringLiteral("XiaomiTTGO"));
  Frames(1);

  const QString answer = QStringLiteral(R"({"code":-3007,"accountInfo":{"uid":"1"}})");
  HostSends(QStringLiteral("XiaomiTTGO"), QStringLiteral("OnLoginCallback"), answer);
  // The JSON reaches the screen unchanged; reading the code in it is left to the receiver.
  EXPECT_EQ(screen->received, QStringList{answer});

  // One object however often the user tries; a host failure reaches the caller.
  XiaomiTT* first = XiaomiTT::instance();
  host_.Fail(QLatin1String(HostBridge::kXiaomiTtManager), QStringLiteral("Login"), QStringLiteral("ActivityNotFound"));
  QString error;
  EXPECT_FALSE(XiaomiTT::Login(&error));
  EXPECT_EQ(error, QStringLiteral("ActivityNotFound"));
  // The failed second try neither removed nor replaced the object made by the first.
  EXPECT_EQ(XiaomiTT::instance(), first);
}

TEST_F(HostCallbacksTest, TheStoreSignInObjectBelongsToTheActiveSceneAndIsRebuiltAfterASwitch) {
  auto* screen = engine_->CreateNode(QStringLiteral("Login"))->AddComponent<WaitingScreen>();
  host_.Answer(QLatin1String(HostBridge::kXiaomiTtManager), QStringLiteral("Login"), QStringLiteral("true"));
  ASSERT_TRUE(XiaomiTT::Login());
  Frames(1);
  // A QPointer, so that the object's deletion by the scene change below can be observed.
  QPointer<XiaomiTT> first = XiaomiTT::instance();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->node()->scene(), engine_->scenes().GetActiveScene());

  // A second copy (a scene that carries one of its own) leaves the host's answers with the first.
  QPointer<engine::Node> copy = engine_->CreateNode(QStringLiteral("XiaomiTTGO"));
  copy->AddComponent<XiaomiTT>();
  Frames(1);
  EXPECT_EQ(XiaomiTT::instance(), first);
  // Removing the copy must not clear the instance: the answer sent afterwards still has to arrive,
  // and exactly once.
  engine_->Destroy(copy);
  Frames(1);
  const QString answer = QStringLiteral(R"({"code":-3007})");
  HostSends(QStringLiteral("XiaomiTTGO"), QStringLiteral("OnLoginCallback"), answer);
  EXPECT_EQ(screen->received, QStringList{answer});

  WriteScene(QStringLiteral("Next"), R"({"nodes": [{"name": "NextRoot"}]})");
  ASSERT_EQ(engine_->scenes().LoadScene(QStringLiteral("Next")).toStdString(), "");
  Frames(2);
  EXPECT_FALSE(first) << "the object went with its scene";
  EXPECT_EQ(XiaomiTT::instance(), nullptr);

  auto* next = engine_->CreateNode(QStringLiteral("Login"))->AddComponent<WaitingScreen>();
  // With the instance gone, Login() has to build a new object, now in the active scene. A fresh
  // screen is there to receive the answer.
  ASSERT_TRUE(XiaomiTT::Login());
  Frames(1);
  ASSERT_NE(XiaomiTT::instance(), nullptr);
  EXPECT_EQ(XiaomiTT::instance()->node()->scene(), engine_->scenes().GetActiveScene());
  HostSends(QStringLiteral("XiaomiTTGO"), QStringLiteral("OnLoginCallback"), answer);
  EXPECT_EQ(next->received, QStringList{answer});
}

#include "host_callbacks_test.moc"

// The operator's sign-in on a phone: a scripted host layer plays the operator's part (on Android
// the one-key token, the number check of a typed number, the masked number and their failures; on
// the other phone platform the gateway check and the token it hands over), and the real screen
// trades the token with the development server.
#include "tests/net/login_screen_fixture.h"

#include "platform/host_bridge.h"
#include "shell/host_callbacks.h"

#include <memory>

namespace com::vantrel::pelmora::test {
namespace {

using platform::HostBridge;
using platform::ScriptedHostObject;

constexpr char kTokenExchange[] = "user/anon/check/loginOrRegister";

class OneKeyLoginTest : public LoginScreenTest {
 protected:
  void SetUp() override {
    // Before the shell wakes, so that its receiver listens to this host.
    HostBridge::SetCurrent(&host_);
    engine::Application::setPlatform(QStringLiteral("Android"));
    auto application = std::make_shared<ScriptedHostObject>();
    application->Answer(QStringLiteral("Init"), QString());
    host_.SetObject(QLatin1String(HostBridge::kQovApplication), QStringLiteral("application"), application);
    Operator(QStringLiteral("true"));
    LoginScreenTest::SetUp();
    engine::Application::setPlatform(QStringLiteral("Android"));
    platform::Analytics::SetSession(&analytics_);
  }
  void TearDown() override {
    HostCallbacks::ResetAuthSDKManager();
    for (auto* listener : {&HostCallbacks::OnLoginNumberAction, &HostCallbacks::OnTokenCallbackAction,
                           &HostCallbacks::OnAndroidCheckAuthCallbackAction})
      listener->Clear();
    platform::Analytics::SetSession(nullptr);
    LoginScreenTest::TearDown();
    HostBridge::SetCurrent(nullptr);
  }

  // A sign-in manager whose operator check answers `envEnabled`; the token requests (one-key and
  // number check) fail with `tokenError` when one is given.
  void Operator(const QString& envEnabled, const QString& tokenError = QString()) {
    manager_ = std::make_shared<ScriptedHostObject>();
    manager_->Answer(QStringLiteral("checkAuthEnvEnable"), envEnabled);
    for (const QString& method : {QStringLiteral("getLoginToken"), QStringLiteral("getAuthToken")}) {
      if (tokenError.isEmpty()) manager_->Answer(method, QString());
      else manager_->Fail(method, tokenError);
    }
    host_.SetObject(QLatin1String(HostBridge::kAuthSdkManager), QStringLiteral("getInstance"), manager_);
    HostCallbacks::ResetAuthSDKManager();
    HostCallbacks::InitAndroidHost();
  }

  // The host calls back on the shell object, through the event loop as on a device.
  void HostSays(const char* method, const QString& text) {
    host_.Deliver(QLatin1String(HostCallbacks::kShellObject), QLatin1String(method), text);
    QCoreApplication::sendPostedEvents();
    Frames(2);
  }

  // The screen with the fast-login page open and the one-key button pressed.
  Login2Controller* PressOneKey() {
    Login2Controller* c = Open();
    EXPECT_TRUE(c);
    if (!c) return nullptr;
    W<engine::Button>(c, "Button")->Press();
    Settle();
    EXPECT_EQ(c->TopPage(), c->Widget("FastLoginDialog"));
    W<engine::Button>(c, "OneKeyLoginButton")->Press();
    return c;
  }

  QString WaitText() {
    auto* text = Shell()->node()->Find(u"LoadingDialog")->GetComponentInChildren<engine::Text>(true);
    return text ? text->text() : QString();
  }

  std::vector<platform::AnalyticsRecorder::Record> Events(const char* name) {
    std::vector<platform::AnalyticsRecorder::Record> found;
    for (const auto& r : analytics_.Records())
      if (r.name == QLatin1String(name)) found.push_back(r);
    return found;
  }

  platform::ScriptedHost host_;
  std::shared_ptr<ScriptedHostObject> manager_;
};

TEST_F(OneKeyLoginTest, TheOperatorVouchesForTheNumberAndTheParentIsSignedIn) {
  Login2Controller* c = Open();
  ASSERT_TRUE(c);
  auto* phoneText = W<engine::Text>(c, "PhoneText");
  // Shown on the fast-login page, which is not open yet.
  auto shown = [&] { return phoneText->node()->activeSelf(); };
  EXPECT_FALSE(shown());

  // The masked number the host fetches ahead: only a "6666" answer with a number that starts
  // with "1" is shown.
  for (const char* ignored : {R"({"resultCode":"6667","phone":"138****8123"})", R"({"resultCode":"6666","phone":"+86138****8123"})",
                              R"({"resultCode":"6666"})", "6666"}) {
    HostSays("OnLoginNumber", QString::fromUtf8(ignored));
    EXPECT_FALSE(shown()) << ignored;
  }
  HostSays("OnLoginNumber", QStringLiteral(R"({"resultCode":"6666","phone":"138****8123"})"));
  EXPECT_TRUE(shown());
  EXPECT_EQ(phoneText->text(), QStringLiteral("138****8123"));
  // The SIM's own number is shown masked, and its listener answers once.
  HostSays("OnAndroidCheckAuthCallback", QStringLiteral(R"({"simPhoneNumber":"13900139456"})"));
  EXPECT_EQ(phoneText->text(), QStringLiteral("139****9456"));
  HostSays("OnAndroidCheckAuthCallback", QStringLiteral(R"({"simPhoneNumber":"13700137000"})"));
  EXPECT_EQ(phoneText->text(), QStringLiteral("139****9456"));

  // One key: the operator check, the wait box, then the token request; nothing is sent yet.
  W<engine::Button>(c, "Button")->Press();
  Settle();
  W<engine::Button>(c, "OneKeyLoginButton")->Press();
  EXPECT_EQ(manager_->Calls(), (QStringList{QStringLiteral("checkAuthEnvEnable()"), QStringLiteral("getLoginToken(10)")}));
  EXPECT_TRUE(WaitShown());
  EXPECT_EQ(WaitText(), QStringLiteral("快速登录中..."));
  EXPECT_EQ(Posts(kTokenExchange), 0);

  HostSays("OnTokenCallback", QStringLiteral("devkey:13800138123"));
  ASSERT_TRUE(Pump([&] { return c->TopPage() == c->Widget("UserInfoDialog"); }));
  EXPECT_FALSE(WaitShown());
  EXPECT_EQ(Field(kTokenExchange, "accessToken"), "devkey:13800138123");
  EXPECT_EQ(Field(kTokenExchange, "phone"), "");
  const QString uid = UserPrefs::UserId();
  ASSERT_FALSE(uid.isEmpty());
  EXPECT_FALSE(UserPrefs::Token().isEmpty());
  EXPECT_EQ(UserPrefs::Phone(), QStringLiteral("13800138123"));
  EXPECT_EQ(UserPrefs::UserInfo().value("uid", 0), uid.toInt());
  EXPECT_EQ(UserPrefs::UserInfo().value("token", "x"), "");
  ASSERT_EQ(Events("onkey_login_ok").size(), 2u);
  EXPECT_EQ(Events("onkey_login_ok")[0].client, platform::AnalyticsRecorder::Record::Client::Session);
  EXPECT_EQ(Events("onkey_login_ok")[0].attributes, (platform::AnalyticsAttributes{{QStringLiteral("uid"), uid}}));
  EXPECT_EQ(Events("onkey_login_ok")[1].description, QStringLiteral("快速登录成功"));
  // The host answers once a request; the same answer again trades nothing.
  HostSays("OnTokenCallback", QStringLiteral("devkey:13800138123"));
  PumpFor(300);
  EXPECT_EQ(Posts(kTokenExchange), 1);

  W<engine::Button>(c, "InfoSaveButton")->Press();
  ASSERT_TRUE(Pump([&] { return engine_->scenes().activeSceneName() == QStringLiteral("Home"); }));

  // Signed out and back: the same number is the same account, and with its profile filled in the
  // child goes straight to the main menu.
  UserPrefs::SetToken(QString());
  UserPrefs::SetUserId(QString());
  c = PressOneKey();
  ASSERT_TRUE(c);
  HostSays("OnTokenCallback", QStringLiteral("devkey:13800138123"));
  ASSERT_TRUE(Pump([&] { return engine_->scenes().activeSceneName() == QStringLiteral("Home"); }));
  EXPECT_FALSE(WaitShown());
  EXPECT_EQ(UserPrefs::UserId(), uid);
}

// Every other way out of the road: the wait box closes, nothing of an account is stored, and the
// parent lands where the road sends them.
TEST_F(OneKeyLoginTest, FailuresCancelsAndRefusalsCloseTheWaitBox) {
  struct Row {
    const char* name;
    const char* envEnabled;
    const char* tokenError;  // the host refuses the token request
    const char* answer;      // the host's token answer, if any
    const char* page;
    const char* toast;
    int exchanges;
  };
  const Row rows[] = {
      {"no operator sign-in here", "false", "", nullptr, "InputPhoneDialog", "", 0},
      {"the host refuses the request", "true", "no SIM", nullptr, "InputPhoneDialog", "", 0},
      {"the operator fails", "true", "", "#运营商网络异常", "InputPhoneDialog", "运营商网络异常", 0},
      {"the parent cancels", "true", "", "@", "FastLoginDialog", "", 0},
      {"the server refuses the token", "true", "", "devkey:12345", "FastLoginDialog", "一键登录失败", 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Control("DELETE", "records");
    Operator(QString::fromLatin1(r.envEnabled), QString::fromUtf8(r.tokenError));
    Login2Controller* c = PressOneKey();
    ASSERT_TRUE(c);
    if (r.answer) {
      EXPECT_TRUE(WaitShown());
      HostSays("OnTokenCallback", QString::fromUtf8(r.answer));
    }
    ASSERT_TRUE(Pump([&] { return Posts(kTokenExchange) == r.exchanges && !WaitShown(); }));
    PumpFor(100);
    Settle();
    EXPECT_FALSE(WaitShown());
    EXPECT_EQ(c->TopPage(), c->Widget(r.page));
    EXPECT_EQ(ToastText(), QString::fromUtf8(r.toast));
    EXPECT_TRUE(UserPrefs::UserId().isEmpty());
    EXPECT_TRUE(UserPrefs::Token().isEmpty());
    EXPECT_EQ(manager_->Calls().size(), QString::fromLatin1(r.envEnabled) == QLatin1String("true") ? 2 : 1);
    // The next row's toast must not be mistaken for this one's.
    Shell()->node()->Find(u"Toast")->SetActive(false);
  }
  EXPECT_TRUE(Events("onkey_login_ok").empty());

  // A reply whose progress rows cannot be written: the failure is told, and no part of the account
  // is stored.
  ServeUnwritableProgress(kTokenExchange);
  Operator(QStringLiteral("true"));
  Login2Controller* c = PressOneKey();
  ASSERT_TRUE(c);
  HostSays("OnTokenCallback", QStringLiteral("devkey:13800138125"));
  ASSERT_TRUE(Pump([&] { return ToastText().contains(QLatin1String("eighty")); }));
  EXPECT_FALSE(WaitShown());
  EXPECT_EQ(c->TopPage(), c->Widget("FastLoginDialog"));
  EXPECT_TRUE(UserPrefs::UserId().isEmpty());
  EXPECT_TRUE(UserPrefs::Token().isEmpty());
  EXPECT_TRUE(UserPrefs::Phone().isEmpty());
}

// The host may answer after the parent left the screen, or the screen may go while the server
// still thinks: nothing reaches the gone screen, and its wait box does not stay over the next one.
TEST_F(OneKeyLoginTest, AnswersAfterTheScreenIsGoneDoNothing) {
  Login2Controller* c = PressOneKey();
  ASSERT_TRUE(c);
  ASSERT_TRUE(WaitShown());
  ASSERT_EQ(engine_->scenes().LoadScene(QStringLiteral("Home")), QString());
  Frames(2);
  EXPECT_FALSE(WaitShown());
  HostSays("OnTokenCallback", QStringLiteral("devkey:13800138124"));
  HostSays("OnLoginNumber", QStringLiteral(R"({"resultCode":"6666","phone":"138****8124"})"));
  HostSays("OnAndroidCheckAuthCallback", QStringLiteral(R"({"simPhoneNumber":"13800138124"})"));
  PumpFor(300);
  EXPECT_EQ(Posts(kTokenExchange), 0);
  EXPECT_TRUE(UserPrefs::Token().isEmpty());
  EXPECT_EQ(ToastText(), QString());

  // Gone while the token is being traded: the answer is dropped with the screen.
  SetFault(kTokenExchange, "stall", "", 1);
  c = PressOneKey();
  ASSERT_TRUE(c);
  HostSays("OnTokenCallback", QStringLiteral("devkey:13800138124"));
  ASSERT_TRUE(Pump([&] { return Posts(kTokenExchange) == 1; }));
  EXPECT_TRUE(WaitShown());
  ASSERT_EQ(engine_->scenes().LoadScene(QStringLiteral("Home")), QString());
  Frames(2);
  EXPECT_FALSE(WaitShown());
  PumpFor(1500);
  EXPECT_TRUE(UserPrefs::UserId().isEmpty());
  EXPECT_TRUE(UserPrefs::Token().isEmpty());
  EXPECT_FALSE(WaitShown());
}


// Next on the phone page first asks the operator to vouch for the typed number; whatever keeps it
// from vouching (no operator sign-in, a host that refuses, an operator failure, a server that says
// no, a reply that cannot be stored) falls back to the SMS code without a word, and a phone being
// bound to a store account goes to the SMS code at once.
TEST_F(OneKeyLoginTest, TheNumberCheckSignsInOrFallsBackToTheSmsCode) {
  struct Row {
    const char* name;
    const char* envEnabled;
    const char* tokenError;  // the host refuses the token request
    bool bindMode;
    const char* answer;  // the host's token answer, if any; "PHONE" stands for the typed number
    bool unwritable;     // the server's sign-in reply carries progress that cannot be written
    bool asked;          // the host was asked for a token
    int exchanges;       // token exchanges with the server
    bool signedIn;       // else an SMS code was sent and the code page is open
  };
  const Row rows[] = {
      {"the operator vouches for the number", "true", "", false, "devkey:PHONE", false, true, 1, true},
      {"the operator vouches for another number", "true", "", false, "devkey:13900139999", false, true, 1, false},
      {"the operator fails", "true", "", false, "#无法取号", false, true, 0, false},
      {"a failure inside the answer", "true", "", false, "devkey#PHONE", false, true, 0, false},
      {"the host refuses the request", "true", "no SIM", false, nullptr, false, true, 0, false},
      {"no operator sign-in here", "false", "", false, nullptr, false, false, 0, false},
      {"the reply's progress cannot be stored", "true", "", false, "devkey:PHONE", true, true, 1, false},
      {"binding a phone", "true", "", true, nullptr, false, false, 0, false},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const QString phone = QStringLiteral("1380013%1").arg(8200 + n++);
    const QString answer = QString::fromUtf8(r.answer ? r.answer : "").replace(QLatin1String("PHONE"), phone);
    Control("DELETE", "records");
    Control("DELETE", "faults");
    if (r.unwritable) ServeUnwritableProgress(kTokenExchange, phone.toLatin1().constData());
    Operator(QString::fromLatin1(r.envEnabled), QString::fromUtf8(r.tokenError));
    Login2Controller* c = Open();
    ASSERT_TRUE(c);
    W<engine::Button>(c, "Button")->Press();
    Settle();
    if (r.bindMode) c->BindPhone();
    else W<engine::Button>(c, "OtherLoginButton")->Press();
    Settle();
    ASSERT_EQ(c->BindMode(), r.bindMode);
    TypePhone(c, phone.toLatin1().constData());
    W<engine::Toggle>(c, "agreeAgrTogBottom")->setIsOn(true);
    W<engine::Button>(c, "NextButton")->Press();
    EXPECT_EQ(manager_->Calls().contains(QStringLiteral("getAuthToken(5)")), r.asked) << manager_->Calls().join(u' ').toStdString();
    EXPECT_EQ(manager_->Calls().contains(QStringLiteral("checkAuthEnvEnable()")), !r.bindMode);
    if (r.answer) {
      EXPECT_TRUE(WaitShown());
      EXPECT_EQ(WaitText(), QStringLiteral("正在登录..."));
      HostSays("OnTokenCallback", answer);
    }
    engine::Node* landing = c->Widget(r.signedIn ? "UserInfoDialog" : "VCodeDialog");
    ASSERT_TRUE(Pump([&] { return c->TopPage() == landing && !WaitShown(); })) << (c->TopPage() ? c->TopPage()->name().toStdString() : "");
    Settle();
    EXPECT_EQ(Posts(kTokenExchange), r.exchanges);
    if (r.exchanges > 0) {
      EXPECT_EQ(Field(kTokenExchange, "phone"), phone.toStdString());
      EXPECT_EQ(Field(kTokenExchange, "accessToken"), answer.toStdString());
    }
    EXPECT_EQ(Posts("user/anon/getVerificationCode"), r.signedIn ? 0 : 1);
    EXPECT_EQ(ToastText(), QString());
    EXPECT_FALSE(WaitShown());
    if (r.signedIn) {
      EXPECT_EQ(UserPrefs::Phone(), phone);
      EXPECT_FALSE(UserPrefs::Token().isEmpty());
    } else if (!r.bindMode) {
      EXPECT_TRUE(SignedOut());
    }
    UserPrefs::SetToken(QString());
    UserPrefs::SetUserId(QString());
    UserPrefs::SetPhone(QString());
  }
}

// The other phone platform: the host checks the operator's gateway on its own; with the gateway
// open, its controller hands over a token ("6668"), or says the parent cancelled ("6667") or that
// it failed.
class GatewayLoginTest : public OneKeyLoginTest {
 protected:
  void SetUp() override {
    OneKeyLoginTest::SetUp();
    engine::Application::setPlatform(QStringLiteral("iPhone"));
  }
};

TEST_F(GatewayLoginTest, TheGatewayAndItsControllerLeadToASignInOrAway) {
  struct Row {
    const char* name;
    const char* gateway;
    const char* answer;  // the controller's answer, if the gateway opens
    const char* page;
    const char* toast;
    int exchanges;
  };
  const Row rows[] = {
      {"the gateway is shut", "0", nullptr, "InputPhoneDialog", "", 0},
      {"the parent cancels", "1", R"({"resultCode":"6667"})", "FastLoginDialog", "您取消了授权！", 0},
      {"the controller fails", "1", R"({"resultCode":"6001","msg":"no network"})", "InputPhoneDialog", "授权失败", 0},
      {"the controller says something unreadable", "1", "6668", "FastLoginDialog", "", 0},
      {"the server refuses the token", "1", R"({"resultCode":"6668","token":"devkey:123"})", "FastLoginDialog",
       "一键登录失败", 1},
      {"the server takes the token", "1", R"({"resultCode":"6668","token":"devkey:13800138300"})", "UserInfoDialog",
       "", 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Control("DELETE", "records");
    Login2Controller* c = PressOneKey();
    ASSERT_TRUE(c);
    EXPECT_TRUE(WaitShown());
    EXPECT_EQ(WaitText(), QStringLiteral("快速登录中..."));
    // Nothing is asked of the host: it reports the gateway by itself.
    EXPECT_TRUE(manager_->Calls().isEmpty());
    HostSays("OnCheckGetewayResult", QString::fromLatin1(r.gateway));
    EXPECT_EQ(HostCallbacks::GetewayResult, QString::fromLatin1(r.gateway).toInt());
    if (r.answer) {
      EXPECT_TRUE(WaitShown());
      HostSays("OnLoginTokenWithController", QString::fromUtf8(r.answer));
    }
    ASSERT_TRUE(Pump([&] { return Posts(kTokenExchange) == r.exchanges && !WaitShown(); }));
    PumpFor(100);
    Settle();
    EXPECT_EQ(c->TopPage(), c->Widget(r.page));
    EXPECT_EQ(ToastText(), QString::fromUtf8(r.toast));
    EXPECT_FALSE(WaitShown());
    if (r.exchanges > 0) {
      EXPECT_EQ(Field(kTokenExchange, "phone"), "");
    }
    if (QLatin1String(r.page) == QLatin1String("UserInfoDialog")) {
      EXPECT_EQ(Field(kTokenExchange, "accessToken"), "devkey:13800138300");
      EXPECT_EQ(UserPrefs::Phone(), QStringLiteral("13800138300"));
      EXPECT_FALSE(UserPrefs::Token().isEmpty());
    } else {
      EXPECT_TRUE(SignedOut());
    }
    // Each answer is taken once: a late repeat changes nothing.
    HostSays("OnCheckGetewayResult", QStringLiteral("1"));
    HostSays("OnLoginTokenWithController", QStringLiteral(R"({"resultCode":"6668","token":"devkey:13800138301"})"));
    PumpFor(200);
    EXPECT_EQ(Posts(kTokenExchange), r.exchanges);
    Shell()->node()->Find(u"Toast")->SetActive(false);
  }
  // The success event of the Android road is not sent here.
  EXPECT_TRUE(Events("onkey_login_ok").empty());
}

}  // namespace
}  // namespace com::vantrel::pelmora::test

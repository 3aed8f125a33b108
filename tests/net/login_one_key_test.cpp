// The operator's one-key sign-in on an Android device: a scripted host layer plays the operator's
// part (the number check, the masked number, the token, its failures), and the real screen trades
// the token with the development server.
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

  // A sign-in manager whose operator check answers `envEnabled`; the token request fails with
  // `tokenError` when one is given.
  void Operator(const QString& envEnabled, const QString& tokenError = QString()) {
    manager_ = std::make_shared<ScriptedHostObject>();
    manager_->Answer(QStringLiteral("checkAuthEnvEnable"), envEnabled);
    if (tokenError.isEmpty()) manager_->Answer(QStringLiteral("getLoginToken"), QString());
    else manager_->Fail(QStringLiteral("getLoginToken"), tokenError);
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
  const net::Json chapter = {{"uid", 4242},         {"u_ch_id", "ch1"},     {"u_ch_is_comp", 1},
                             {"u_ch_total_time", 1}, {"u_cls_id", "l00py001"}, {"u_ch_total_times", 1},
                             {"u_ch_score_highest", "eighty"}, {"u_ch_coin_can_get", 0}};
  const net::Json reply = {{"result", 1},
                           {"description", ""},
                           {"info", {{"uid", 4242}, {"token", "t"}, {"phone", "13800138125"}}},
                           {"cls", net::Json::array()},
                           {"ch", {chapter}}};
  Control("POST", "faults", net::Json{{"path", kTokenExchange}, {"mode", "body"}, {"body", reply.dump()}}.dump());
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

}  // namespace
}  // namespace com::vantrel::pelmora::test

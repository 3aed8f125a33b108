// The sign-in rules on their own, and the screen driven through its phone, store-account and
// visitor roads.
#include "tests/net/login_screen_fixture.h"

#include "platform/secret_store.h"
#include "tests/platform/secret_service_session.h"

#include <QCryptographicHash>

namespace com::vantrel::pelmora::test {
namespace {

using net::VCodeRule;

// ---- Rules --------------------------------------------------------------------------------------

TEST(VCodeRuleTest, OneCodePerNumberEverySixtySecondsOnTheMonotonicClock) {
  std::int64_t now = 1000;
  // The clock reads a local variable by reference, so it is replaced at the end of the test,
  // before that variable is gone.
  VCodeRule::SetClock([&] { return now; });
  VCodeRule::Reset();
  struct Step {
    std::int64_t at;
    const char* phone;
    bool waiting;
    bool send;
  };
  // Each row moves the clock, checks the wait and then perhaps sends. The number sent at 1059
  // still waits at 1118, 59 s later, and is free at 1119. By then the first number, sent at 1000,
  // is free as well.
  const Step steps[] = {
      {1000, "13800138000", false, true},  // nothing sent yet
      {1000, "13800138000", true, false},  // the same second
      {1059, "13800138000", true, false},  // 59 s later
      {1059, "13900139000", false, true},  // another number at once
      {1118, "13900139000", true, false},
      {1119, "13900139000", false, true},  // 60 s later
      {1119, "13800138000", false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    now = s.at;
    // Waiting is read before Sent is called, so a row's flag describes the state that its own send
    // has not yet touched.
    EXPECT_EQ(VCodeRule::Waiting(QString::fromLatin1(s.phone)), s.waiting) << s.phone;
    if (s.send) VCodeRule::Sent(QString::fromLatin1(s.phone));
  }
  // The count starts at the last send, which was at 1119: 60 are left at that moment, and 60 - 31
  // = 29 at 1150.
  EXPECT_EQ(VCodeRule::Remaining(), 60);
  now = 1150;
  EXPECT_EQ(VCodeRule::Remaining(), 29);
  VCodeRule::Reset();
  VCodeRule::SetClock({});
}

TEST(LoginRulesTest, TokenAnswersAgeLabelsMaskedNumbersAndSubjects) {
  struct Token {
    const char* text;
    net::TokenAnswer::Kind kind;
    const char* rest;
  };
  // Only the first character marks an answer. A leading # means failure and the rest is the
  // message; a leading @ means cancelled and the rest is dropped. A # further in belongs to the
  // token, and an empty answer counts as an empty token.
  for (const Token& t : {Token{"#网络异常", net::TokenAnswer::Failed, "网络异常"}, Token{"@", net::TokenAnswer::Cancelled, ""},
                         Token{"@x", net::TokenAnswer::Cancelled, ""}, Token{"tok#en", net::TokenAnswer::Token, "tok#en"},
                         Token{"", net::TokenAnswer::Token, ""}}) {
    const net::TokenAnswer answer = net::ReadTokenAnswer(QString::fromUtf8(t.text));
    EXPECT_EQ(answer.kind, t.kind) << t.text;
    EXPECT_EQ(answer.text, QString::fromUtf8(t.rest)) << t.text;
  }
  // White space around the label is ignored, the tab included, but a space inside it is not: "5 岁"
  // matches no label and gets 4, just as the empty label does.
  const std::pair<const char*, int> ages[] = {{"3岁", 1},         {"4岁", 2}, {"5岁    ", 3}, {"  4岁 ", 2},
                                              {"6岁", 4},         {"", 4},    {"5 岁", 4},    {"3岁\t", 1}};
  for (const auto& [label, age] : ages) EXPECT_EQ(net::AgeOf(QString::fromUtf8(label)), age) << label;
  // Eleven digits keep the first three and the last four. A number of ten digits comes back
  // unchanged.
  EXPECT_EQ(net::MaskPhone(QStringLiteral("13812345678")), QStringLiteral("138****5678"));
  EXPECT_EQ(net::MaskPhone(QStringLiteral("1381234567")), QStringLiteral("1381234567"));
  // The identifier has to match as a whole, so a suffix such as ".debug" yields an empty word.
  EXPECT_EQ(net::SubjectWord(QStringLiteral("com.qov.pinyin")), QStringLiteral("拼音"));
  EXPECT_EQ(net::SubjectWord(QStringLiteral("com.qov.pinyin.debug")), QString());
}

// ---- Screen ----------------------------------------------------------------------------------------

TEST_F(LoginScreenTest, AParentSignsInByPhoneFillsTheProfileAndTheChildLandsInHome) {
  Login2Controller* c = Open();
  ASSERT_TRUE(c);
  // The pages stay hidden until the start button is pressed.
  EXPECT_FALSE(Visible(c, "Dialogs"));
  W<engine::Button>(c, "Button")->Press();
  Settle();
  EXPECT_EQ(c->TopPage(), c->Widget("FastLoginDialog"));
  EXPECT_EQ(TitleText(c), QStringLiteral("快速登录"));
  EXPECT_FALSE(Visible(c, "TouristLoginButton"));
  EXPECT_FALSE(Visible(c, "XiaomiLoginButton"));
  EXPECT_FALSE(Visible(c, "BackButton"));

  // No operator sign-in on the desktop: one-key goes to the phone page at once.
  W<engine::Button>(c, "OneKeyLoginButton")->Press();
  Settle();
  EXPECT_EQ(c->TopPage(), c->Widget("InputPhoneDialog"));
  EXPECT_EQ(TitleText(c), QStringLiteral("手机号登录"));
  EXPECT_TRUE(Visible(c, "BackButton"));
  EXPECT_EQ(W<engine::Text>(c, "authenticationTxtBottom")->text(), QStringLiteral("并授权汀朵识字使用认证服务"));

  auto* next = W<engine::Button>(c, "NextButton");
  // Ten digits are too few and eleven are enough. The full number comes again at the end to show
  // that the button recovers after the field was emptied, and to leave a valid number for the
  // steps below.
  for (const auto& [phone, enabled] : std::vector<std::pair<const char*, bool>>{
           {"1380013800", false}, {"13800138000", true}, {"", false}, {"13800138000", true}}) {
    TypePhone(c, phone);
    EXPECT_EQ(next->interactable(), enabled) << phone;
    // A button that cannot be tapped has a picture of its own, not only a grey tint.
    EXPECT_EQ(next->node()->GetComponent<engine::Image>()->sprite(), enabled ? c->ButtonEnable : c->ButtonDisable) << phone;
  }

  // Next with the agreement off asks for it; agreeing goes on.
  W<engine::Toggle>(c, "agreeAgrTogBottom")->setIsOn(false);
  next->Press();
  EXPECT_TRUE(Visible(c, "agreementPop"));
  // Nothing may be sent while the agreement is still being asked for.
  EXPECT_EQ(Posts("user/anon/getVerificationCode"), 0);
  // Confirming does two things: it switches the toggle on and carries on with the pending Next, so
  // the button is not pressed a second time.
  W<engine::Button>(c, "confirmBtnPop")->Press();
  EXPECT_TRUE(W<engine::Toggle>(c, "agreeAgrTogBottom")->isOn());
  ASSERT_TRUE(Pump([&] { return c->TopPage() == c->Widget("VCodeDialog"); }));
  Settle();
  EXPECT_EQ(TitleText(c), QStringLiteral("输入验证码"));
  const std::string code = SmsCode("13800138000");
  ASSERT_EQ(code.size(), 4u);

  auto* codeField = W<engine::InputField>(c, "VCodeIF");
  auto* login = W<engine::Button>(c, "LoginButton");
  codeField->setText(QStringLiteral("12"));
  // Each typed digit has a text cell of its own. With "12" the first two cells are filled and the
  // other two are empty, and the sign-in button stays off until all four digits are there.
  QStringList cells;
  for (auto* t : c->Widget("VCodeItemText")->GetComponentsInChildren<engine::Text>(true)) cells << t->text();
  EXPECT_EQ(cells, (QStringList{"1", "2", "", ""}));
  EXPECT_FALSE(login->interactable());
  codeField->setText(QString::fromStdString(code));
  EXPECT_TRUE(login->interactable());
  // Earlier requests are wiped here, so the list read below starts with the sign-in itself.
  Control("DELETE", "records");
  login->Press();
  ASSERT_TRUE(Pump([&] { return c->TopPage() == c->Widget("UserInfoDialog"); }));
  Settle();

  // Signed in: the record under the new user id, no secret in it, and the three pulls in order.
  const QString uid = UserPrefs::UserId();
  ASSERT_FALSE(uid.isEmpty());
  EXPECT_FALSE(UserPrefs::Token().isEmpty());
  EXPECT_EQ(UserPrefs::Phone(), QStringLiteral("13800138000"));
  const UserPrefs::Json info = UserPrefs::UserInfo();
  EXPECT_EQ(info.value("uid", 0), uid.toInt());
  // The fallback "x" makes a missing key fail too: the record has to hold both keys, with empty
  // values.
  EXPECT_EQ(info.value("token", "x"), "");
  EXPECT_EQ(info.value("verificationCode", "x"), "");
  ASSERT_TRUE(Pump([&] { return PostedPaths().size() >= 4; }));
  std::vector<std::string> paths = PostedPaths();
  EXPECT_EQ(paths.front(), "/user/vcode/loginOrRegister");
  // Only the sign-in has a fixed place, at the front. The pulls are sorted by path, so the check
  // does not depend on which of them the server records first.
  std::sort(paths.begin() + 1, paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"/user/vcode/loginOrRegister", "/das/coin/getUserTotalCoin",
                                             "/das/getClassProgress", "/user/getSubject"}));

  // The profile page: its own title, no way back or out, save only with a nickname.
  EXPECT_EQ(TitleText(c), QStringLiteral("完善宝宝信息"));
  EXPECT_FALSE(Visible(c, "CloseButton"));
  EXPECT_FALSE(Visible(c, "BackButton"));
  auto* nickname = W<engine::InputField>(c, "nickname");
  auto* save = W<engine::Button>(c, "InfoSaveButton");
  EXPECT_EQ(nickname->text(), QStringLiteral("汀朵宝宝"));
  nickname->setText(QString());
  EXPECT_FALSE(save->interactable());
  // The plus sign tests the encoding, because an unescaped plus in a form body is read as a space.
  // The alias is compared with the recorded field after saving.
  nickname->setText(QStringLiteral("小明+1"));
  EXPECT_TRUE(save->interactable());
  // One sex is always chosen.
  auto* boy = W<engine::Toggle>(c, "BoyToggle");
  auto* girl = W<engine::Toggle>(c, "GirlToggle");
  EXPECT_TRUE(boy->isOn());
  // Switching off the chosen toggle is refused; the choice moves only when the other one is
  // switched on.
  boy->setIsOn(false);
  EXPECT_TRUE(boy->isOn());
  girl->setIsOn(true);
  EXPECT_FALSE(boy->isOn());
  // The age picker marks the chosen age and writes the label with its four spaces.
  W<engine::Button>(c, "AgeText")->Press();
  Settle();
  c->Widget("Age5")->GetComponent<engine::Button>()->Press();
  Settle();
  EXPECT_EQ(c->Widget("AgeText")->GetComponentInChildren<engine::Text>()->text(), QStringLiteral("5岁    "));
  // The picker is opened a second time to see how it marks the age chosen a moment ago.
  W<engine::Button>(c, "AgeText")->Press();
  Settle();
  EXPECT_EQ(c->Widget("Age5")->Find(u"Text")->GetComponent<engine::Text>()->color(), engine::Color::White());
  EXPECT_NE(c->Widget("Age4")->Find(u"Text")->GetComponent<engine::Text>()->color(), engine::Color::White());
  EXPECT_EQ(c->Widget("Age5")->GetComponent<engine::Image>()->sprite(), c->AgeButtonSelect);
  EXPECT_EQ(c->Widget("Age4")->GetComponent<engine::Image>()->sprite(), c->AgeButtonUnSelect);
  c->Widget("Age5")->GetComponent<engine::Button>()->Press();
  Settle();

  save->Press();
  ASSERT_TRUE(Pump([&] { return engine_->scenes().activeSceneName() == QStringLiteral("Home"); }));
  // The girl toggle is on, which is sent as 2. The label "5岁" with its trailing spaces is sent as
  // 3, the same value AgeOf gives for it. No birthday field is sent at all.
  EXPECT_EQ(Field("user/updateUserInfo", "sex"), "2");
  EXPECT_EQ(Field("user/updateUserInfo", "age"), "3");
  EXPECT_EQ(Field("user/updateUserInfo", "alias"), "小明+1");
  EXPECT_EQ(Field("user/updateUserInfo", "birthday"), "<none>");
  EXPECT_EQ(UserPrefs::UserInfo().value("alias", ""), "小明+1");
  EXPECT_EQ(UserPrefs::UserInfo().value("age", 0), 3);
  // The progress pull ends in its own time, so its status is waited for instead of being read
  // once.
  ASSERT_TRUE(Pump([&] { return DataBase::StudyDataManager::SyncStatus(uid) == 1; }));
}

TEST_F(LoginScreenTest, TheResendRuleHoldsAcrossPagesAndTheCountdownRunsOnTheClock) {
  Login2Controller* c = Open();
  ASSERT_NO_FATAL_FAILURE(ToCodePage(c, "13800138001"));
  EXPECT_EQ(Posts("user/anon/getVerificationCode"), 1);
  auto* countdown = W<engine::Text>(c, "CountDownloadText");
  auto* resend = c->Widget("CountDownloadText")->GetComponent<engine::Button>();
  EXPECT_FALSE(resend->interactable());

  now_ += 1;
  // Seventy frames are about 1.17 s of engine time while now_ has moved by one second. The label
  // has to show 60 - 1 = 59.
  Frames(70);
  EXPECT_EQ(countdown->text(), QStringLiteral("59s 后重新获取验证码"));

  // Back, and Next again for the same number within the minute: no second code.
  c->Back();
  Settle();
  EXPECT_EQ(c->TopPage(), c->Widget("InputPhoneDialog"));
  EXPECT_EQ(TitleText(c), QStringLiteral("手机号登录"));
  // Now 1 + 57 = 58 seconds have passed since the send, so the number has two seconds left to
  // wait. Next still opens the code page but asks for no new code.
  now_ += 57;
  W<engine::Button>(c, "NextButton")->Press();
  ASSERT_TRUE(Pump([&] { return c->TopPage() == c->Widget("VCodeDialog"); }));
  // A request that should not come cannot be waited for, so a stray one gets 200 ms to show up
  // before the count is read.
  PumpFor(200);
  EXPECT_EQ(Posts("user/anon/getVerificationCode"), 1);

  // Another number asks at once.
  c->Back();
  Settle();
  TypePhone(c, "13800138002");
  W<engine::Button>(c, "NextButton")->Press();
  ASSERT_TRUE(Pump([&] { return c->TopPage() == c->Widget("VCodeDialog"); }));
  EXPECT_EQ(Posts("user/anon/getVerificationCode"), 2);
  Settle();

  // The second number was sent at 5058 and the clock now stands at 5118, exactly sixty seconds
  // later, the first moment at which a resend is allowed.
  now_ += 60;
  Frames(70);
  EXPECT_EQ(countdown->text(), QStringLiteral("发送验证码"));
  EXPECT_TRUE(resend->interactable());
  resend->Press();
  // The new wait begins with the press itself; it is checked before the server's answer is waited
  // for.
  EXPECT_EQ(VCodeRule::Remaining(), 60);
  ASSERT_TRUE(Pump([&] { return Posts("user/anon/getVerificationCode") == 3; }));
  // The resend carries the number alone.
  EXPECT_EQ(RecordedFields("user/anon/getVerificationCode").size(), 1u);
  EXPECT_FALSE(resend->interactable());
}

// Three failures follow one another on the same screen: a refused code request, a wrong code, and
// a sign-in reply whose progress cannot be written. After the last two the stored account has to
// be empty.
TEST_F(LoginScreenTest, FailuresAreToldAndStoreNothing) {
  Login2Controller* c = Open();
  SetFault("user/anon/getVerificationCode", "failed", "发送太频繁");
  W<engine::Button>(c, "Button")->Press();
  Settle();
  W<engine::Button>(c, "OtherLoginButton")->Press();
  Settle();
  TypePhone(c, "13800138003");
  W<engine::Toggle>(c, "agreeAgrTogBottom")->setIsOn(true);
  W<engine::Button>(c, "NextButton")->Press();
  ASSERT_TRUE(Pump([&] { return ToastText() == QStringLiteral("发送太频繁"); }));
  EXPECT_EQ(c->TopPage(), c->Widget("InputPhoneDialog"));
  // The countdown runs all the same.
  EXPECT_EQ(VCodeRule::Remaining(), 60);
  Control("DELETE", "faults");

  // The refused request used up the minute as well, so the clock has to pass it before Next asks
  // for a code again.
  now_ += 61;
  W<engine::Button>(c, "NextButton")->Press();
  ASSERT_TRUE(Pump([&] { return c->TopPage() == c->Widget("VCodeDialog"); }));
  // The code typed has to be wrong for certain, so "1111" is used in the rare case that the server
  // gave out "0000".
  W<engine::InputField>(c, "VCodeIF")->setText(QStringLiteral("0000") == QString::fromStdString(SmsCode("13800138003"))
                                                   ? QStringLiteral("1111")
                                                   : QStringLiteral("0000"));
  W<engine::Button>(c, "LoginButton")->Press();
  // The toast of the first failure may still be up, so the wait is for a text that differs from
  // it.
  ASSERT_TRUE(Pump([&] { return !ToastText().isEmpty() && ToastText() != QStringLiteral("发送太频繁"); }));
  EXPECT_TRUE(UserPrefs::UserId().isEmpty());
  EXPECT_TRUE(UserPrefs::Token().isEmpty());

  // A sign-in reply whose progress cannot be written: the failure is told, the page stays, and no
  // part of the account is stored.
  ServeUnwritableProgress("user/vcode/loginOrRegister", "13800138003");
  W<engine::Button>(c, "LoginButton")->Press();
  // The toast quotes the bad score, which shows that this failure came from writing the progress
  // and not from the wrong code still in the field.
  ASSERT_TRUE(Pump([&] { return ToastText().contains(QLatin1String("eighty")); })) << ToastText().toStdString();
  EXPECT_FALSE(WaitShown());
  EXPECT_EQ(c->TopPage(), c->Widget("VCodeDialog"));
  EXPECT_TRUE(SignedOut());
}

TEST_F(LoginScreenTest, TheVisitorRoadShowsOnlyInReviewMode) {
  // Store review happens on the phone platform only.
  engine::Application::setPlatform(QStringLiteral("iPhone"));
  // The flag is set before the scene opens, so the screen finds review mode already on.
  net::GlobalInfo::IsAppVerify(true);
  Login2Controller* c = Open();
  W<engine::Button>(c, "Button")->Press();
  Settle();
  ASSERT_TRUE(Visible(c, "TouristLoginButton"));
  EXPECT_FALSE(Visible(c, "XiaomiLoginButton"));
  // The two remaining buttons share one height and stand 120 to either side of the centre.
  EXPECT_EQ(c->Widget("OtherLoginButton")->anchoredPosition(), (engine::Vec2{120, -215}));
  EXPECT_EQ(c->Widget("TouristLoginButton")->anchoredPosition(), (engine::Vec2{-120, -215}));
  W<engine::Button>(c, "TouristLoginButton")->Press();
  ASSERT_TRUE(Pump([&] { return engine_->scenes().activeSceneName() == QStringLiteral("Home"); }));
  EXPECT_FALSE(UserPrefs::UserId().isEmpty());
  EXPECT_FALSE(UserPrefs::Token().isEmpty());
  // A visitor gets an id and a token but no user record, unlike a parent who signs in by phone.
  EXPECT_TRUE(UserPrefs::UserInfo().empty());
}

TEST_F(LoginScreenTest, ClosingInBindModeSignsOut) {
  Login2Controller* c = Open();
  // The account is put in place by hand after the screen is up, so no sign-in request takes part
  // in this test.
  UserPrefs::SetUserId(QStringLiteral("77"));
  UserPrefs::SetToken(QStringLiteral("store-token"));
  c->BindPhone();
  Settle();
  EXPECT_TRUE(c->BindMode());
  EXPECT_EQ(c->TopPage(), c->Widget("InputPhoneDialog"));
  // Leaving without binding a phone drops the account: id and token are both cleared, and the
  // pages close.
  c->Close();
  Settle();
  EXPECT_FALSE(c->BindMode());
  EXPECT_TRUE(UserPrefs::UserId().isEmpty());
  EXPECT_TRUE(UserPrefs::Token().isEmpty());
  EXPECT_FALSE(Visible(c, "Dialogs"));
}

TEST_F(LoginScreenTest, StartPressedBeforeThePreloadBeganIsCarriedOut) {
  UserPrefs::SetUserId(QStringLiteral("77"));
  UserPrefs::SetToken(QStringLiteral("t"));
  // Open() is not used here because it runs two frames, and the press has to come right after the
  // first.
  ASSERT_EQ(engine_->scenes().LoadScene(QStringLiteral("LoginPy")), QString());
  // The first frame of the scene: the screen is awake, the load of "Home" not yet under way.
  engine_->Tick(1.f / 60);
  Login2Controller* again = nullptr;
  for (engine::Node* root : engine_->scenes().GetSceneByName(QStringLiteral("LoginPy"))->roots())
    if (!again) again = root->GetComponent<Login2Controller>();
  ASSERT_TRUE(again);
  // The press comes too early to be served at once, so it has to be remembered until "Home" can be
  // shown.
  again->StartAction();
  ASSERT_TRUE(Pump([&] { return engine_->scenes().activeSceneName() == QStringLiteral("Home"); }));
}

// The token rests in the system key store, which answers after the screen is up: a start pressed
// before the answer waits for the token instead of taking the parent for signed out.
TEST_F(LoginScreenTest, StartPressedBeforeTheKeyStoreAnsweredWaitsForTheToken) {
  SecretServiceSession keys;
  ASSERT_EQ(keys.Start(), QString());
  // The store is created anew after the key service has started, so that it can find the service.
  platform::SecretStore::ResetInstance();
  UserPrefs::LoadToken();
  ASSERT_TRUE(Pump([] { return UserPrefs::TokenKnown(); }));
  // Without the key store the rest would prove nothing about a late answer, so the test stops here
  // if the token is kept elsewhere.
  ASSERT_EQ(platform::SecretStore::Instance().Where(), platform::SecretStore::Place::KeyStore);
  ASSERT_NO_FATAL_FAILURE(SignInVisitor());
  UserPrefs::SetUserId(uid_);
  UserPrefs::SetToken(token_);
  // With the key store in use, the token must not be written to the preferences as well.
  EXPECT_FALSE(platform::Prefs::Instance().HasKey(QLatin1String(UserPrefs::kTokenKey)));

  // The next start of the app.
  Login2Controller* c = Open();
  ASSERT_TRUE(c);
  platform::SecretStore::ResetInstance();
  UserPrefs::LoadToken();
  // The case depends on this state: the answer is still outstanding when start is pressed.
  ASSERT_FALSE(UserPrefs::TokenKnown());
  c->StartAction();
  // No sign-in page may open meanwhile, since an unknown token is not the same as no token.
  EXPECT_EQ(c->TopPage(), nullptr);
  ASSERT_TRUE(Pump([&] { return engine_->scenes().activeSceneName() == QStringLiteral("Home"); }))
      << (c->TopPage() != nullptr);
  EXPECT_EQ(UserPrefs::Token(), token_);
  // The key service ends with this test, so the store that was bound to it is dropped too.
  platform::SecretStore::ResetInstance();
}

TEST_F(LoginScreenTest, TheHeldHomeOfASignInScreenThatIsGoneBlocksNoLaterLoadOfHome) {
  ASSERT_TRUE(Open());
  // Long enough for its load of "Home" to be built and held.
  PumpFor(500);
  // The screen goes (a forced sign-out opens it anew), and with it what it held.
  ASSERT_TRUE(Open());
  PumpFor(200);
  // The first screen's "Home" was held back unfinished. If it were still in the way, this load
  // would not reach isDone().
  auto home = engine_->scenes().LoadSceneAsync(QStringLiteral("Home"));
  ASSERT_TRUE(Pump([&] { return home->isDone(); })) << home->progress();
  EXPECT_EQ(home->error(), QString());
  EXPECT_EQ(engine_->scenes().activeSceneName(), QStringLiteral("Home"));
  // One scene in all: neither the held "Home" nor the sign-in screen is left beside the new one.
  EXPECT_EQ(engine_->scenes().sceneCount(), 1);
}

TEST_F(LoginScreenTest, WithoutConsentStartAsksForItAndOkGoesOn) {
  // This overrides the consent given in SetUp, and has to happen before the start button is
  // pressed.
  platform::Prefs::Instance().SetInt(QLatin1String(Login2Controller::kConsentKey), 0);
  Login2Controller* c = Open();
  W<engine::Button>(c, "Button")->Press();
  Settle();
  ASSERT_TRUE(Visible(c, "AgreementDialog"));
  // The consent dialog is no page of the sign-in panel, so no page is on top while it is open.
  EXPECT_EQ(c->TopPage(), nullptr);
  c->Widget("AgreementDialog")->Find(u"Content/OkButton")->GetComponent<engine::Button>()->Press();
  Settle();
  EXPECT_FALSE(Visible(c, "AgreementDialog"));
  EXPECT_EQ(platform::Prefs::Instance().GetInt(QLatin1String(Login2Controller::kConsentKey)), 1);
  EXPECT_EQ(c->TopPage(), c->Widget("FastLoginDialog"));

  // Signed in already: consenting goes straight on to the main menu.
  platform::Prefs::Instance().SetInt(QLatin1String(Login2Controller::kConsentKey), 0);
  // The account comes from the server, so the token stored below is one that the server itself
  // issued.
  const auto visitor =
      PostAndMap<net::TouristsResponse>("user/anon/getVisiterUserInfo", net::HttpUtils::GetTouristsLoginParams());
  ASSERT_TRUE(visitor.info);
  UserPrefs::SetUserId(QString::number(visitor.info->uid));
  UserPrefs::SetToken(visitor.info->token);
  // Loading the scene again brings a new controller, so the pointer is replaced and the old one is
  // not used any more.
  c = Open();
  W<engine::Button>(c, "Button")->Press();
  Settle();
  c->Widget("AgreementDialog")->Find(u"Content/OkButton")->GetComponent<engine::Button>()->Press();
  ASSERT_TRUE(Pump([&] { return engine_->scenes().activeSceneName() == QStringLiteral("Home"); }));
}


TEST_F(LoginScreenTest, StoreAccountResultsAndTheBindRoad) {
  Login2Controller* c = Open();
  struct Row {
    const char* text;
    const char* toast;
  };
  // A code is added after the full-width colon whether it arrives as a number or as a string. Text
  // that is no JSON, or JSON that is no object, gives the bare message. Each of these results
  // falls back to the phone page.
  for (const Row& r : {Row{"not json", "登录失败"}, Row{R"({"code":-1})", "登录失败：-1"},
                       Row{R"({"code":"-18006"})", "登录失败：-18006"}, Row{"[1]", "登录失败"}}) {
    SCOPED_TRACE(r.text);
    c->OnXiaomiLoginResult(QString::fromUtf8(r.text));
    Settle();
    EXPECT_EQ(ToastText(), QString::fromUtf8(r.toast));
    EXPECT_EQ(c->TopPage(), c->Widget("InputPhoneDialog"));
    EXPECT_TRUE(UserPrefs::Token().isEmpty());
  }

  // A refused store-account sign-in request says so with the ASCII colon.
  const QString storeAccount = QStringLiteral(R"({"code":-3007,"accountInfo":{"uid":"mi-42","nickName":""}})");
  SetFault("user/anon/thirdPathLogin", "failed", "账号异常");
  c->OnXiaomiLoginResult(storeAccount);
  ASSERT_TRUE(Pump([&] { return ToastText() == QStringLiteral("登录失败:账号异常"); }));
  EXPECT_TRUE(UserPrefs::Token().isEmpty());
  EXPECT_FALSE(c->BindMode());

  // So does a reply whose progress cannot be written, and it stores no part of the account.
  ServeUnwritableProgress("user/anon/thirdPathLogin");
  c->OnXiaomiLoginResult(storeAccount);
  ASSERT_TRUE(Pump([&] {
    return ToastText().startsWith(QStringLiteral("登录失败:")) && ToastText().contains(QLatin1String("eighty"));
  })) << ToastText().toStdString();
  EXPECT_FALSE(WaitShown());
  EXPECT_TRUE(SignedOut());
  EXPECT_FALSE(c->BindMode());
  // The served reply is removed, so the next attempt gets the server's own answer.
  Control("DELETE", "faults");

  // A new store account has no phone and no profile: it is signed in, then asked to bind a phone.
  c->OnXiaomiLoginResult(storeAccount);
  ASSERT_TRUE(Pump([&] { return c->BindMode(); }));
  Settle();
  // The account's uid is not sent as it is: openId carries its MD5 in upper-case hex.
  EXPECT_EQ(Field("user/anon/thirdPathLogin", "openId"),
            QCryptographicHash::hash("mi-42", QCryptographicHash::Md5).toHex().toUpper().toStdString());
  EXPECT_EQ(Field("user/anon/thirdPathLogin", "thirdPath"), "6");
  EXPECT_EQ(c->TopPage(), c->Widget("InputPhoneDialog"));
  EXPECT_FALSE(UserPrefs::Token().isEmpty());

  W<engine::Toggle>(c, "agreeAgrTogBottom")->setIsOn(true);
  TypePhone(c, "13800138009");
  W<engine::Button>(c, "NextButton")->Press();
  ASSERT_TRUE(Pump([&] { return c->TopPage() == c->Widget("VCodeDialog"); }));
  W<engine::InputField>(c, "VCodeIF")->setText(QString::fromStdString(SmsCode("13800138009")));
  W<engine::Button>(c, "LoginButton")->Press();
  // The request is recorded before its reply is handled, so the wait also covers the end of bind
  // mode. Only then is the phone number read below.
  ASSERT_TRUE(Pump([&] { return Posts("user/vcode/bindPhone") == 1 && !c->BindMode(); }));
  EXPECT_EQ(Field("user/vcode/bindPhone", "thirdPath"), "5");
  EXPECT_EQ(UserPrefs::Phone(), QStringLiteral("13800138009"));
  // Bound, it goes on to the profile it still lacks.
  ASSERT_TRUE(Pump([&] { return c->TopPage() == c->Widget("UserInfoDialog"); }));
}

}  // namespace
}  // namespace com::vantrel::pelmora::test

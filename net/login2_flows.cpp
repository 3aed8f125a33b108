// The sign-in roads of the sign-in screen: operator one-key, phone and SMS code, store account,
// visitor, phone binding and the child's profile.
#include <QCryptographicHash>

#include "engine/core/application.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "net/http_utils.h"
#include "net/login2_controller.h"
#include "net/login_rules.h"
#include "platform/analytics.h"
#include "platform/json_record.h"
#include "shell/host_callbacks.h"
#include "shell/public.h"
#include "shell/user_prefs.h"
#include "shell/xiaomi_tt.h"


namespace com::vantrel::pelmora {

namespace {

// Mid grey, 148 of 255 on each channel or about 0.58, for the resend label while CountDown runs;
// CountDown sets it back to black at the end.
constexpr engine::Color kCountingText{148.f / 255, 148.f / 255, 148.f / 255};

// Takes a null node quietly, so a scene without the widget simply shows nothing.
void Show(engine::Node* node, bool on) {
  if (node) node->SetActive(on);
}

bool IsAndroid() { return engine::Application::platform() == QLatin1String("Android"); }
bool IsIPhone() { return engine::Application::platform() == QLatin1String("iPhone"); }

// The error text, or the server's description when the transport said nothing.
QString FailureText(const QString& err, const net::Response* reply) {
  // The transport error wins over the server's description. With neither an error nor a reply the
  // text is empty, so a null reply is fine here.
  return !err.isEmpty() ? err : reply ? reply->description : QString();
}

// True only when the transport reported no error, a reply exists and its result is RESPONSE_OK.
// After a true answer the callers may use reply without another null test, but not reply->info,
// which can still be missing.
bool Succeeded(const QString& err, const net::Response* reply) {
  return err.isEmpty() && reply && reply->result == net::Response::RESPONSE_OK;
}

// Reads a field as text whatever its JSON type. A string comes back without quotes, a number as
// its digits, so -3007 and "-3007" compare equal; a missing key or a null gives an empty string.
QString JsonText(const platform::Json& j, const char* key) {
  if (!j.contains(key)) return {};
  const auto& v = j[key];
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_null()) return {};
  return QString::fromStdString(v.dump());
}

}  // namespace

// ---- Sign-in result -----------------------------------------------------------------------------

void Login2Controller::LoginCallback(const QString& err, const net::LoginResponse* reply, bool isAuthLogin) {
  // An accepted reply without info is turned away too, since everything below reads from it.
  if (!Succeeded(err, reply) || !reply->info) {
    Toast(FailureText(err, reply));
    return;
  }
  // A row that cannot be written throws from here: the request then reports the failure, and
  // nothing of the account has been stored.
  WriteSignInProgress(*reply);
  const net::LoginResponse::Info& info = *reply->info;
  // The account is stored before any further page opens: OnLogin reads the user id and token back
  // from UserPrefs when it binds a phone, and SaveUserInfo edits the stored user record.
  UserPrefs::SetUserId(QString::number(info.uid));
  UserPrefs::SetUserInfo(info.ToStoredJson());
  UserPrefs::SetPhone(info.phone);
  UserPrefs::SetToken(info.token);
  // needBindPhone counts only on the store-account road, where isAuthLogin is true. The other
  // roads go straight to the profile question.
  if (!isAuthLogin) {
    if (info.needComplementInfo == 1) {
      Launcher(UserInfoDialog);
      return;
    }
  } else {
    if (info.needBindPhone == 1) {
      // Binding comes before the profile. The profile answer is kept in a field because OnLogin
      // needs it after the bind request, when this reply is gone.
      _isNeedComplementInfo = info.needComplementInfo == 1;
      BindPhone();
      return;
    }
    if (info.needComplementInfo == 1) {
      Launcher(UserInfoDialog);
      return;
    }
  }
  EnterHome();
}

// Trades an operator token for an account. OnKeyLogin passes an empty phone and wants failures
// shown; OnNext passes the typed number and sets fallBackToSms, so a refused token leads to the
// SMS code instead of an error message.
void Login2Controller::PostLoginOrRegister(const QString& accessToken, const QString& phone, bool fallBackToSms) {
  net::HttpUtils::Post<net::LoginResponse>(
      this, QLatin1String(net::ApiPath::CheckLoginOrRegister), net::HttpUtils::GetCheckLoginOrRegisterParams(accessToken, phone),
      [self = QPointer(this), fallBackToSms](const QString& err, const net::LoginResponse* reply) {
        // QPointer turns null once the screen is destroyed, so each answer tests it before
        // touching a member.
        if (!self) return;
        self->HideWait();
        if (fallBackToSms) {
          // No toast on failure here: the player asked to go on with a phone number, and the code
          // page still gets them there. SendVCodeAndGotoVCodeDialog opens its own wait box, which
          // is why the old one is closed first.
          if (Succeeded(err, reply)) self->LoginCallback(err, reply, false);
          else self->SendVCodeAndGotoVCodeDialog();
          return;
        }
        if (!Succeeded(err, reply)) {
          self->Toast(FailureText(err, reply));
          return;
        }
        // iPhone answers arrive here as well, but only Android sign-ins are counted. The uid is
        // left empty when the reply has no info; LoginCallback then reports that case.
        if (IsAndroid()) {
          const QString uid = reply->info ? QString::number(reply->info->uid) : QString();
          platform::Analytics::Session().Event(QStringLiteral("onkey_login_ok"), {{QStringLiteral("uid"), uid}});
          platform::Analytics::Events().Event(QStringLiteral("onkey_login_ok"), QStringLiteral("快速登录成功"));
        }
        self->LoginCallback(err, reply, false);
      });
}

// ---- Operator one-key ---------------------------------------------------------------------------

void Login2Controller::OnKeyLogin() {
  ButtonSound();
  if (IsAndroid()) {
    // Without a usable operator environment the road ends at the phone page, before any wait box
    // or listener is set up.
    if (!HostCallbacks::AndroidCheckAuthEnvEnable()) {
      OtherLogin();
      return;
    }
    Wait(QStringLiteral("快速登录中..."));
    // The listener is set before AndroidGetLoginToken is called, so an answer that comes at once
    // still finds it. A failure moves on to the phone page, a cancel only closes the wait box and
    // leaves the page as it is, and a token goes on to the server.
    HostCallbacks::OnTokenCallbackAction.Set(this, [self = QPointer(this)](const QString& text) {
      // One request, one answer: a repeated answer must not trade the token again.
      HostCallbacks::OnTokenCallbackAction.Clear();
      if (!self) return;
      const net::TokenAnswer answer = net::ReadTokenAnswer(text);
      if (answer.kind == net::TokenAnswer::Failed) {
        self->HideWait();
        self->Toast(answer.text);
        self->Launcher(self->InputPhoneDialog);
      } else if (answer.kind == net::TokenAnswer::Cancelled) {
        self->HideWait();
      } else {
        self->PostLoginOrRegister(answer.text, QString(), false);
      }
    });
    const QString error = HostCallbacks::AndroidGetLoginToken(10);
    // A non-empty return means the request did not start properly, so the wait box is closed here
    // rather than left to the listener.
    if (!error.isEmpty()) {
      HideWait();
      OtherLogin();
    }
    return;
  }
  // iPhone needs two answers in a row: first the gateway check, where only "1" lets the road
  // continue, then the token itself. The second listener is set inside the first, and the wait box
  // stays up until the second answer.
  if (IsIPhone()) {
    Wait(QStringLiteral("快速登录中..."));
    HostCallbacks::OnCheckGetewayResultAction.Set(this, [self = QPointer(this)](const QString& text) {
      HostCallbacks::OnCheckGetewayResultAction.Clear();
      if (!self) return;
      if (text != QLatin1String("1")) {
        self->Launcher(self->InputPhoneDialog);
        self->HideWait();
        return;
      }
      HostCallbacks::OnLoginTokenWithControllerAction.Set(self, [self](const QString& answer) {
        HostCallbacks::OnLoginTokenWithControllerAction.Clear();
        if (!self) return;
        self->HideWait();
        const auto json = net::HostJson(answer);
        if (!json.is_object()) return;
        const QString code = JsonText(json, "resultCode");
        // 6668 is the branch that carries a token and 6667 means the player cancelled, which
        // leaves the page alone. Any other code, including a missing one, counts as a failure and
        // opens the phone page.
        if (code == QLatin1String("6668")) self->PostLoginOrRegister(JsonText(json, "token"), QString(), false);
        else if (code == QLatin1String("6667")) self->Toast(QStringLiteral("您取消了授权！"));
        else {
          self->Toast(QStringLiteral("授权失败"));
          self->Launcher(self->InputPhoneDialog);
        }
      });
    });
    return;
  }
  // No operator sign-in on this platform: nothing would ever answer, so go to the phone page.
  OtherLogin();
}

void Login2Controller::OtherLogin() {
  ButtonSound();
  // Clears a bind left over from an abandoned store-account sign-in; otherwise OnLogin would bind
  // the number instead of signing in with it.
  _isBindPhoneStatus = false;
  Launcher(InputPhoneDialog);
}

// ---- Phone and code -----------------------------------------------------------------------------

void Login2Controller::OnNext() {
  ButtonSound();
  // Nothing is sent until the agreement is ticked; the pop-up is shown instead and the player
  // stays on the page.
  if (agreeAgrTogBottom && !agreeAgrTogBottom->isOn()) {
    Show(agreementPop, true);
    return;
  }
  if (!IsAndroid()) {
    SendVCodeAndGotoVCodeDialog();
    return;
  }
  Wait(QStringLiteral("正在登录..."));
  // While binding, the token shortcut is skipped, because PostLoginOrRegister would sign in with
  // the number rather than attach it to the stored account.
  if (_isBindPhoneStatus || !HostCallbacks::AndroidCheckAuthEnvEnable()) {
    SendVCodeAndGotoVCodeDialog();
    return;
  }
  HostCallbacks::OnTokenCallbackAction.Set(this, [self = QPointer(this)](const QString& text) {
    HostCallbacks::OnTokenCallbackAction.Clear();
    if (!self) return;
    // An answer containing '#' is not taken as a token, and the SMS code is used instead.
    if (text.contains(QLatin1Char('#'))) {
      self->SendVCodeAndGotoVCodeDialog();
      return;
    }
    self->PostLoginOrRegister(text, self->PhoneIF ? self->PhoneIF->text() : QString(), true);
  });
  if (!HostCallbacks::AndroidGetAuthToken(5).isEmpty()) SendVCodeAndGotoVCodeDialog();
}

// Opens the code page, asking for a new SMS only when this number has none pending. Going back and
// pressing next again with the same number therefore reuses the running wait time.
void Login2Controller::SendVCodeAndGotoVCodeDialog() {
  const QString phone = PhoneIF ? PhoneIF->text() : QString();
  if (net::VCodeRule::Waiting(phone)) {
    CountDownload();
    Launcher(VCodeDialog);
    // OnNext may have opened a wait box on the way here, and on this path no request follows that
    // would close it.
    HideWait();
    return;
  }
  // Recorded before the countdown starts, since CountDown reads its seconds from VCodeRule.
  net::VCodeRule::Sent(phone);
  CountDownload();
  Wait(QStringLiteral("发送验证码..."));
  net::HttpUtils::Post<net::Response>(
      this, QLatin1String(net::ApiPath::GetVerificationCode), net::HttpUtils::GetSendVCodeRequestParams(phone),
      [self = QPointer(this)](const QString& err, const net::Response* reply) {
        if (!self) return;
        self->HideWait();
        if (Succeeded(err, reply)) self->Launcher(self->VCodeDialog);
        else self->Toast(FailureText(err, reply));
      });
}

// One button serves two requests. _isBindPhoneStatus decides whether the phone and code sign in,
// with LoginCallback taking over, or bind the number to the account already stored.
void Login2Controller::OnLogin() {
  ButtonSound();
  Wait(_isBindPhoneStatus ? QStringLiteral("绑定手机...") : QStringLiteral("正在登录..."));
  const QString phone = PhoneIF ? PhoneIF->text() : QString();
  const QString code = VCodeIF ? VCodeIF->text() : QString();
  if (!_isBindPhoneStatus) {
    net::HttpUtils::Post<net::LoginResponse>(
        this, QLatin1String(net::ApiPath::LoginOrRegister), net::HttpUtils::GetLoginOrRegisterRequestParams(phone, code),
        [self = QPointer(this)](const QString& err, const net::LoginResponse* reply) {
          if (!self) return;
          self->HideWait();
          self->LoginCallback(err, reply, false);
        });
    return;
  }
  net::HttpUtils::Post<net::LoginResponse>(
      this, QLatin1String(net::ApiPath::BindPhone),
      net::HttpUtils::GetBindPhoneParams(UserPrefs::UserId(), UserPrefs::Token(), openId, phone, code, 5),
      [self = QPointer(this), phone](const QString& err, const net::LoginResponse* reply) {
        if (!self) return;
        self->HideWait();
        if (!Succeeded(err, reply)) {
          self->Toast(QStringLiteral("登录失败:") + FailureText(err, reply));
          return;
        }
        // LoginCallback is not used after a bind: the account was stored by the first reply, and
        // only the phone is new. The remembered profile answer then picks the next page.
        UserPrefs::SetPhone(phone);
        self->_isBindPhoneStatus = false;
        if (self->_isNeedComplementInfo) self->Launcher(self->UserInfoDialog);
        else self->EnterHome();
      });
}

// Sends a code without changing the page, unlike SendVCodeAndGotoVCodeDialog: success is silent
// and only a failure shows a toast.
void Login2Controller::SendVCode() {
  const QString phone = PhoneIF ? PhoneIF->text() : QString();
  net::VCodeRule::Sent(phone);
  CountDownload();
  net::FormFields fields;
  fields.Set(QStringLiteral("phone"), phone);
  net::HttpUtils::Post<net::Response>(
      this, QLatin1String(net::ApiPath::GetVerificationCode), fields,
      [self = QPointer(this)](const QString& err, const net::Response* reply) {
        if (self && !Succeeded(err, reply)) self->Toast(FailureText(err, reply));
      },
      true);
}

void Login2Controller::CountDownload() {
  // The earlier routine is stopped first, or two loops would write to the same label.
  StopRoutine(countdown_);
  countdown_ = StartRoutine(CountDown());
}

engine::Routine Login2Controller::CountDown() {
  if (!CountDownloadText) co_return;
  QPointer<engine::Text> text = CountDownloadText;
  // The label and the resend button sit on the same node, so the button is found through the text
  // and stays disabled until the loop ends.
  QPointer<engine::Button> resend = text->node()->GetComponent<engine::Button>();
  if (resend) resend->setInteractable(false);
  text->setColor(kCountingText);
  // The time is read again on each turn rather than counted down locally. With 2 seconds left, the
  // label shows 1 after the first wait and 0 after the second, and the 0 is replaced at once
  // because nothing waits in between.
  while (net::VCodeRule::Remaining() > 0) {
    co_await engine::Seconds(1);
    // The screen can go away during the wait, so the text is tested again before use.
    if (!text) co_return;
    text->setText(QString::number(net::VCodeRule::Remaining()) + QStringLiteral("s 后重新获取验证码"));
  }
  text->setText(QStringLiteral("发送验证码"));
  text->setColor({0, 0, 0});
  if (resend) resend->setInteractable(true);
}

// ---- Store account and binding ------------------------------------------------------------------

void Login2Controller::XiamiLogin() {
  ButtonSound();
  // The wait box opens only when the login really started; OnXiaomiLoginResult closes it.
  if (XiaomiTT::Login()) Wait(QStringLiteral("小米登录..."));
}

void Login2Controller::OnXiaomiLoginResult(const QString& text) {
  HideWait();
  const auto json = net::HostJson(text);
  if (!json.is_object()) {
    Toast(QStringLiteral("登录失败"));
    Launcher(InputPhoneDialog);
    return;
  }
  const QString code = JsonText(json, "code");
  // -3007 is the one code that continues; any other is shown to the player and leads to the phone
  // page.
  if (code != QLatin1String("-3007")) {
    Toast(QStringLiteral("登录失败：") + code);
    Launcher(InputPhoneDialog);
    return;
  }
  Wait(QStringLiteral("登录中..."));
  // A missing or odd accountInfo becomes an empty object, so the reads below give empty text.
  const platform::Json account = json.contains("accountInfo") && json["accountInfo"].is_object() ? json["accountInfo"] : platform::Json::object();
  // The account's uid is sent as an upper-case hex MD5 of 32 characters. It is kept in a field
  // because a later BindPhone request needs the same value.
  openId = QString::fromLatin1(
      QCryptographicHash::hash(JsonText(account, "uid").toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
  const QString alias = JsonText(account, "nickName");
  net::HttpUtils::Post<net::LoginResponse>(
      this, QLatin1String(net::ApiPath::ThirdPathLogin), net::HttpUtils::GetAuthLoginParams(openId, alias, QString(), 6),
      [self = QPointer(this)](const QString& err, const net::LoginResponse* reply) {
        if (!self) return;
        self->HideWait();
        if (Succeeded(err, reply)) self->LoginCallback(err, reply, true);
        else self->Toast(QStringLiteral("登录失败:") + FailureText(err, reply));
      });
}

void Login2Controller::BindPhone() {
  // Set before the page opens: OnNext and OnLogin both read it to tell binding from signing in.
  _isBindPhoneStatus = true;
  ButtonSound();
  Launcher(InputPhoneDialog);
}

// ---- Visitor and profile ------------------------------------------------------------------------

void Login2Controller::TouristsLogin() {
  // On the shell, so the answer is stored and the wait box closed even when this screen is gone
  // by then.
  Public::ShowWait(QStringLiteral("正在加载..."));
  net::HttpUtils::Post<net::TouristsResponse>(
      Public::Instance(), QLatin1String(net::ApiPath::GetVisiterUserInfo), net::HttpUtils::GetTouristsLoginParams(),
      [self = QPointer(this)](const QString& err, const net::TouristsResponse* reply) {
        Public::HideWait();
        if (!Succeeded(err, reply) || !reply->info) {
          Public::ShowToast(FailureText(err, reply));
          return;
        }
        // The visitor reply is stored directly rather than through LoginCallback, so no binding or
        // profile page comes in between. Only entering Home needs the screen to be alive.
        UserPrefs::SetPhone(reply->info->phone);
        UserPrefs::SetUserId(QString::number(reply->info->uid));
        UserPrefs::SetToken(reply->info->token);
        if (self) self->EnterHome();
      });
}

void Login2Controller::SaveUserInfo() {
  ButtonSound();
  const QString alias = nickname ? nickname->text() : QString();
  // 1 when the boy toggle is on, 2 in every other case, including a missing toggle.
  const int sex = BoyToggle && BoyToggle->isOn() ? 1 : 2;
  const int age = net::AgeOf(_AgeText ? _AgeText->text() : QString());
  Wait(QStringLiteral("保存用户信息..."));
  net::HttpUtils::Post<net::Response>(
      this, QLatin1String(net::ApiPath::UpdateUserInfo), net::HttpUtils::GetUpdateUserInfoParams(sex, age, alias, 0),
      [self = QPointer(this), alias, sex, age](const QString& err, const net::Response* reply) {
        if (!self) return;
        self->HideWait();
        if (!Succeeded(err, reply)) {
          self->Toast(FailureText(err, reply));
          return;
        }
        // The local record changes only after the server accepted the values. It is read whole and
        // written back, so fields other than these three are kept.
        UserPrefs::Json info = UserPrefs::UserInfo();
        info["alias"] = alias.toStdString();
        info["sex"] = sex;
        info["age"] = age;
        UserPrefs::SetUserInfo(info);
        self->EnterHome();
      });
}

}  // namespace com::vantrel::pelmora

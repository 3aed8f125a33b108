#pragma once
// The sign-in screen of every edition ("Login2", "LoginPy", "LoginSs", "LoginSw", "LoginYy"): a
// start button over the backdrop, and a panel of pages sliding down from above: fast login,
// phone number, SMS code and the child's profile. Every road ends by storing the account and
// letting the preloaded "Home" activate. Its widgets are found by their names in the scene.
//
// The host layer answers through the shell's listener fields; the screen sets them with itself
// as owner, so an answer that comes after the screen is gone reaches nobody.
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "net/reply_records.h"
#include "platform/hook.h"

namespace engine {
class Button;
class Image;
class InputField;
class Node;
class Text;
class Texture;
class Toggle;
}  // namespace engine

namespace com::vantrel::pelmora {

class ScenePreload;

class Login2Controller : public engine::Component {
  Q_OBJECT
  // The product web site that holds the agreements, ending in "/"; empty (the default) for the
  // app's setting.
  Q_PROPERTY(QString siteHead MEMBER siteHead)
  // The pictures of a chosen and an unchosen age button, and of an enabled and a disabled main
  // button (resource paths; the scene sets them). A main button takes its picture's own size.
  Q_PROPERTY(QString AgeButtonSelect MEMBER AgeButtonSelect)
  Q_PROPERTY(QString AgeButtonUnSelect MEMBER AgeButtonUnSelect)
  Q_PROPERTY(QString ButtonEnable MEMBER ButtonEnable)
  Q_PROPERTY(QString ButtonDisable MEMBER ButtonDisable)

 public:
  QString siteHead;
  QString AgeButtonSelect;
  QString AgeButtonUnSelect;
  QString ButtonEnable;
  QString ButtonDisable;

  // Writes the progress rows of a sign-in reply into the study database; throws when a row
  // cannot be written (the reply then counts as failed and nothing of the account is stored).
  static inline platform::Hook<void(const net::LoginResponse&)> WriteSignInProgress;
  // Opens one of the product site's pages in the app's web view.
  static inline platform::Hook<void(const QString& url)> OpenWebPage;
  // Forgets a course map kept alive from an earlier lesson: whoever signs in next starts afresh.
  static inline platform::Hook<void()> ForgetCourseMap;

  static constexpr char kConsentKey[] = "is_ok_agreement";

  // ---- Pages ------------------------------------------------------------------------------------
  Q_INVOKABLE void Launcher(engine::Node* page);
  Q_INVOKABLE void Back();
  Q_INVOKABLE void Close();
  void ShowTitle();
  void UpdateButtonStatus(engine::Button* button, bool isEnabled);

  // ---- Roads ------------------------------------------------------------------------------------
  Q_INVOKABLE void OnKeyLogin();
  Q_INVOKABLE void OtherLogin();
  Q_INVOKABLE void OnNext();
  Q_INVOKABLE void OnLogin();
  Q_INVOKABLE void SendVCode();
  Q_INVOKABLE void XiamiLogin();
  Q_INVOKABLE void TouristsLogin();
  Q_INVOKABLE void SaveUserInfo();
  Q_INVOKABLE void BindPhone();
  Q_INVOKABLE void OnXiaomiLoginResult(const QString& text);
  // The start button's action.
  Q_INVOKABLE void StartAction();

  void LoginCallback(const QString& err, const net::LoginResponse* reply, bool isAuthLogin);

  // ---- Read by tests and the flows ---------------------------------------------------------------
  engine::Node* TopPage() const { return _dialogsStack.empty() ? nullptr : _dialogsStack.back().data(); }
  bool BindMode() const { return _isBindPhoneStatus; }
  engine::Node* Widget(const char* name) const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void FindWidgets();
  void WireLinks();
  void WireProfile();
  void WireInputs();
  void WireHostListeners();
  void OpenLink(const char* page);
  void EnterHome();
  void SendVCodeAndGotoVCodeDialog();
  void RequestSmsCode();
  void CountDownload();
  void ShowConsent();
  void HideConsent(bool thenStart);
  void OpenAgePicker();
  void MarkAgeButtons();
  void PostLoginOrRegister(const QString& accessToken, const QString& phone, bool fallBackToSms);
  void Toast(const QString& text);
  void Wait(const QString& text);
  void HideWait();
  static void ButtonSound();

  engine::Routine LauncherStep(QPointer<engine::Node> page);
  engine::Routine BackStep();
  engine::Routine CloseStep();
  engine::Routine CountDown();
  engine::Routine MovePanel(float y, bool up);

  template <class T>
  T* Get(const char* name) const;

  // Pages
  QPointer<engine::Node> FastLoginDialog, InputPhoneDialog, VCodeDialog, UserInfoDialog, Dialogs, Canvas;
  QPointer<engine::Text> Title;
  // Profile
  QPointer<engine::InputField> nickname;
  QPointer<engine::Toggle> BoyToggle, GirlToggle;
  QPointer<engine::Button> AgeText;
  QPointer<engine::Text> _AgeText;
  QPointer<engine::Node> AgeSelectDialog;
  // Made from the age pictures the first time the picker is marked.
  std::shared_ptr<engine::Texture> _AgeButtonSelectSprite, _AgeButtonUnSelectSprite;
  QPointer<engine::Button> InfoSaveButton;
  // Fast login
  QPointer<engine::Text> PhoneText;
  QPointer<engine::Button> OneKeyLoginButton, OtherLoginButton, TouristLoginButton, XiaomiLoginButton;
  // Phone page
  QPointer<engine::InputField> PhoneIF;
  QPointer<engine::Button> NextButton;
  QPointer<engine::Node> TipsText, TipsImage;
  QPointer<engine::Toggle> agreeAgrTogBottom;
  QPointer<engine::Button> userAgrBtnBottom, privacyAgrBtnBottom;
  QPointer<engine::Text> authenticationTxtBottom;
  // Code page
  QPointer<engine::InputField> VCodeIF;
  QPointer<engine::Button> LoginButton;
  QPointer<engine::Text> CountDownloadText;
  // Which number the code went to, masked.
  QPointer<engine::Text> VCodePhoneText;
  std::vector<QPointer<engine::Text>> VCodeItemText;
  // Agreement pop-up
  QPointer<engine::Node> agreementPop;
  QPointer<engine::Button> userAgrBtnPop, privacyAgrBtnPop, confirmBtnPop, cancelBtnPop;
  QPointer<engine::Text> authenticationTxt;
  // Panel and screen
  QPointer<engine::Button> BackButton, CloseButton, AgreementButton, Button;
  QPointer<engine::Node> AgreementDialog;

  std::vector<QPointer<engine::Node>> _dialogsStack;
  QPointer<ScenePreload> _asyncOperation;
  engine::RoutineHandle countdown_;
  engine::RoutineHandle panelStep_;
  QString openId;
  bool _isBindPhoneStatus = false;
  bool _isNeedComplementInfo = false;
  // A wait box of this screen is shown and no answer has closed it yet.
  bool waiting_ = false;
  float panelHeight_ = 800;
};

}  // namespace com::vantrel::pelmora

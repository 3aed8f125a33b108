/*
 * Drives the sign-in screen, from the first press of its start button to the hand-over to the home
 * scene. Awake looks the widgets up by name, wires them and parks the page panel out of view. A
 * start press passes the consent gate and the stored token check, then either enters home or opens
 * the quick sign-in page. Pages share one sliding panel and are stacked on _dialogsStack. Opening,
 * going back and closing each stop the routine in panelStep_ before starting their own, so two of
 * them never move the panel at once. Answers from the host layer arrive through listeners that
 * first check the screen still exists.
 */
#include "net/login2_controller.h"

#include <QPointer>

#include "engine/anim/tween.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "net/global_info.h"
#include "net/login_rules.h"
#include "net/server_address.h"
#include "platform/json_record.h"
#include "platform/log.h"
#include "platform/os_services.h"
#include "platform/prefs.h"
#include "shell/host_callbacks.h"
#include "shell/public.h"
#include "shell/scene_preload.h"
#include "shell/sound_manager.h"
#include "shell/user_prefs.h"


namespace com::vantrel::pelmora {

namespace {

using engine::Color;
using engine::Vec2;

// One duration for slides, scales and fades, so the consent card and its backdrop finish together.
constexpr float kMove = 0.3f;
// Label colour of the ages that are not chosen; channels run from 0 to 1, so 88 of 255 is about
// 0.35.
constexpr Color kGreyText{88.f / 255, 88.f / 255, 88.f / 255};

// Accepts null, so callers can pass a page that the scene lacks or the top of an empty stack.
void Show(engine::Node* node, bool on) {
  if (node) node->SetActive(on);
}
// Switches the whole object that carries the widget, not just the component. The constraint keeps
// node pointers out of this overload: a QPointer to a Node converts to the plain pointer version
// above instead.
template <class W>
  requires std::is_base_of_v<engine::Component, W>
void Show(const QPointer<W>& widget, bool on) {
  if (widget) widget->node()->SetActive(on);
}

}  // namespace

// Null means either that no node has the name or that the node lacks a T, so the fields filled
// from here are tested before use.
template <class T>
T* Login2Controller::Get(const char* name) const {
  engine::Node* n = Widget(name);
  return n ? n->GetComponent<T>() : nullptr;
}

// Searches the whole scene, not just the children of this node. Roots are tried in order and the
// first match wins, so a second widget with the same name under a later root is not reached.
engine::Node* Login2Controller::Widget(const char* name) const {
  for (engine::Node* root : node()->scene()->roots())
    if (engine::Node* n = root->name() == QLatin1String(name) ? root : root->FindDeep(QString::fromLatin1(name))) return n;
  return nullptr;
}

// Has to run before any wiring, because the Wire methods read these fields and skip whatever is
// null. A widget missing from the scene therefore loses its behaviour without an error.
void Login2Controller::FindWidgets() {
  FastLoginDialog = Widget("FastLoginDialog");
  InputPhoneDialog = Widget("InputPhoneDialog");
  VCodeDialog = Widget("VCodeDialog");
  UserInfoDialog = Widget("UserInfoDialog");
  Dialogs = Widget("Dialogs");
  Canvas = Widget("Canvas");
  // Looked up from Dialogs rather than through the scene-wide search, so a node called Title under
  // another parent is not picked up by mistake.
  engine::Node* title = Dialogs ? Dialogs->Find(u"Title") : nullptr;
  Title = title ? title->GetComponent<engine::Text>() : nullptr;
  nickname = Get<engine::InputField>("nickname");
  BoyToggle = Get<engine::Toggle>("BoyToggle");
  GirlToggle = Get<engine::Toggle>("GirlToggle");
  AgeText = Get<engine::Button>("AgeText");
  _AgeText = AgeText ? AgeText->node()->GetComponentInChildren<engine::Text>(true) : nullptr;
  AgeSelectDialog = Widget("AgeSelectDialog");
  InfoSaveButton = Get<engine::Button>("InfoSaveButton");
  PhoneText = Get<engine::Text>("PhoneText");
  OneKeyLoginButton = Get<engine::Button>("OneKeyLoginButton");
  OtherLoginButton = Get<engine::Button>("OtherLoginButton");
  TouristLoginButton = Get<engine::Button>("TouristLoginButton");
  XiaomiLoginButton = Get<engine::Button>("XiaomiLoginButton");
  PhoneIF = Get<engine::InputField>("PhoneIF");
  NextButton = Get<engine::Button>("NextButton");
  TipsText = Widget("TipsText");
  TipsImage = Widget("TipsImage");
  agreeAgrTogBottom = Get<engine::Toggle>("agreeAgrTogBottom");
  userAgrBtnBottom = Get<engine::Button>("userAgrBtnBottom");
  privacyAgrBtnBottom = Get<engine::Button>("privacyAgrBtnBottom");
  authenticationTxtBottom = Get<engine::Text>("authenticationTxtBottom");
  VCodeIF = Get<engine::InputField>("VCodeIF");
  LoginButton = Get<engine::Button>("LoginButton");
  CountDownloadText = Get<engine::Text>("CountDownloadText");
  VCodePhoneText = Get<engine::Text>("VCodePhoneText");
  // The order of this list is the order of the code's characters: entry 0 shows the first one.
  // Without a container of that name, the texts under the input field's parent serve as the cells.
  if (engine::Node* cells = Widget("VCodeItemText")) {
    for (engine::Text* t : cells->GetComponentsInChildren<engine::Text>(true)) VCodeItemText.emplace_back(t);
  } else if (VCodeIF && VCodeIF->node()->parent()) {
    for (engine::Text* t : VCodeIF->node()->parent()->GetComponentsInChildren<engine::Text>(true)) VCodeItemText.emplace_back(t);
  }
  agreementPop = Widget("agreementPop");
  userAgrBtnPop = Get<engine::Button>("userAgrBtnPop");
  privacyAgrBtnPop = Get<engine::Button>("privacyAgrBtnPop");
  confirmBtnPop = Get<engine::Button>("confirmBtnPop");
  cancelBtnPop = Get<engine::Button>("cancelBtnPop");
  authenticationTxt = Get<engine::Text>("authenticationTxt");
  BackButton = Get<engine::Button>("BackButton");
  CloseButton = Get<engine::Button>("CloseButton");
  AgreementButton = Get<engine::Button>("AgreementButton");
  Button = Get<engine::Button>("Button");
  AgreementDialog = Widget("AgreementDialog");
  _asyncOperation = node()->GetComponent<ScenePreload>();
}

void Login2Controller::Awake() {
  FindWidgets();
  Show(AgreementDialog, false);
  // Both consent lines, on the phone page and in the pop-up, get the same text; its middle word
  // depends on the application identifier.
  const QString line = QStringLiteral("并授权汀朵") + net::SubjectWord(engine::Application::identifier()) +
                       QStringLiteral("使用认证服务");
  if (authenticationTxtBottom) authenticationTxtBottom->setText(line);
  if (authenticationTxt) authenticationTxt->setText(line);
  WireLinks();
  for (engine::Node* page : {FastLoginDialog.data(), InputPhoneDialog.data(), VCodeDialog.data(), UserInfoDialog.data()})
    Show(page, false);
  WireProfile();
  WireInputs();
  if (CloseButton) CloseButton->onClick.AddListener([this] { Close(); });
  if (Button) Button->onClick.AddListener([this] { StartAction(); });
  WireHostListeners();
  Show(PhoneText, false);
  if (Canvas) {
    // The distance that takes the panel out of view: y = 0 is the shown position and y =
    // panelHeight_ the parked one. A canvas that reports no height yet would make the two equal
    // and the slides invisible, hence the 800.
    const float h = Canvas->rect().height;
    panelHeight_ = h > 0 ? h : 800;
  }
  if (Dialogs) {
    Dialogs->setLocalPosition({0, panelHeight_, 0});
    Dialogs->SetActive(false);
  }
}

void Login2Controller::OnEnable() { ForgetCourseMap(); }

void Login2Controller::Start() {
  engine::Application::setSleepTimeout(engine::Application::kSystemSetting);
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayBgm(QStringLiteral("bgm"), 1, 0, 0, true);
  if (engine::Application::platform() != QLatin1String("Android")) return;
  // Takes one answer: the listener is cleared before the text is examined, so an unreadable answer
  // uses it up as well.
  HostCallbacks::OnAndroidCheckAuthCallbackAction.Set(this, [self = QPointer(this)](const QString& text) {
    HostCallbacks::OnAndroidCheckAuthCallbackAction.Clear();
    if (!self) return;
    const auto json = net::HostJson(text);
    // The type is checked as well as the key, because reading a number or null as a string would
    // throw.
    if (!json.is_object() || !json.contains("simPhoneNumber") || !json["simPhoneNumber"].is_string()) {
      platform::Log::Warning(QStringLiteral("SIM number answer cannot be read"));
      return;
    }
    const QString phone = QString::fromStdString(json["simPhoneNumber"].get<std::string>());
    // An empty number is a readable answer with nothing to show, so it passes without a warning
    // and the label stays hidden as Awake left it.
    if (phone.isEmpty() || !self->PhoneText) return;
    self->PhoneText->setText(net::MaskPhone(phone));
    Show(self->PhoneText, true);
  });
}

void Login2Controller::OnDestroy() {
  // Nothing will answer this screen any more: a wait box it left open would cover the next scene
  // for good.
  if (waiting_) HideWait();
  // The listeners this screen set fall silent with it; forget them, but leave one that the next
  // sign-in screen has set already.
  for (auto* listener : {&HostCallbacks::OnLoginNumberAction, &HostCallbacks::OnTokenCallbackAction,
                         &HostCallbacks::OnCheckGetewayResultAction, &HostCallbacks::OnLoginTokenWithControllerAction,
                         &HostCallbacks::OnAndroidCheckAuthCallbackAction})
    if (!listener->IsSet()) listener->Clear();
}

// The page name is appended to the address head without a separator, so the head must end in a
// slash. A non-empty siteHead wins over the server's own, and an OpenWebPage handler wins over the
// system browser. A browser failure is logged and the screen carries on.
void Login2Controller::OpenLink(const char* page) {
  ButtonSound();
  const QString address = (siteHead.isEmpty() ? net::ServerAddress::SiteHead() : siteHead) + QLatin1String(page);
  if (OpenWebPage.IsSet()) {
    OpenWebPage(address);
    return;
  }
  const QString error = platform::OsServices::OpenInBrowser(address);
  if (!error.isEmpty()) platform::Log::Warning(QStringLiteral("agreement page %1: %2").arg(QLatin1String(page), error));
}

void Login2Controller::WireLinks() {
  for (auto* b : {userAgrBtnBottom.data(), userAgrBtnPop.data(), AgreementButton.data()})
    if (b) b->onClick.AddListener([this] { OpenLink("UserAgreement.html"); });
  for (auto* b : {privacyAgrBtnBottom.data(), privacyAgrBtnPop.data()})
    if (b) b->onClick.AddListener([this] { OpenLink("privacy.html"); });
  // Confirming counts as ticking the agreement box. The box is set before OnNext runs, so whatever
  // reads it from there on already sees the consent.
  if (confirmBtnPop)
    confirmBtnPop->onClick.AddListener([this] {
      if (agreeAgrTogBottom) agreeAgrTogBottom->setIsOn(true);
      Show(agreementPop, false);
      OnNext();
    });
  if (cancelBtnPop) cancelBtnPop->onClick.AddListener([this] { Show(agreementPop, false); });
  Show(agreementPop, false);
}

void Login2Controller::WireProfile() {
  if (BoyToggle && GirlToggle) {
    // Makes two toggles act as a pair with one always chosen. Switching Boy on switches Girl off;
    // Girl's listener then sees Boy on and stops, which ends the chain. Switching Boy off while
    // Girl is off turns Boy back on, so tapping the chosen one cannot leave both empty.
    auto pair = [](QPointer<engine::Toggle> self, QPointer<engine::Toggle> other) {
      return [self, other](bool on) {
        if (!self || !other) return;
        if (on) other->setIsOn(false);
        else if (!other->isOn()) self->setIsOn(true);
      };
    };
    BoyToggle->onValueChanged.AddListener(pair(BoyToggle, GirlToggle));
    GirlToggle->onValueChanged.AddListener(pair(GirlToggle, BoyToggle));
    // Boy goes first: switching Girl off while Boy was still off would make her listener turn her
    // on again.
    BoyToggle->setIsOn(true);
    GirlToggle->setIsOn(false);
  }
  if (AgeText) AgeText->onClick.AddListener([this] { OpenAgePicker(); });
  if (AgeSelectDialog) {
    for (engine::Button* b : AgeSelectDialog->GetComponentsInChildren<engine::Button>(true)) {
      b->onClick.AddListener([this, b = QPointer(b)] {
        if (!b || !AgeSelectDialog) return;
        // Picking an age shrinks the dialog to nothing but leaves its node active; OpenAgePicker
        // scales the same node up again.
        engine::DOScale(AgeSelectDialog, 0.f, kMove);
        engine::Node* label = b->node()->Find(u"Text");
        auto* text = label ? label->GetComponent<engine::Text>() : nullptr;
        // The added spaces are display padding. MarkAgeButtons trims them before comparing, so "5
        // " still matches the button labelled "5".
        if (text && _AgeText) _AgeText->setText(text->text() + QStringLiteral("    "));
      });
    }
    // Starts at scale zero, so that the first opening grows from nothing like the later ones.
    AgeSelectDialog->SetActive(false);
    AgeSelectDialog->setLocalScale({0, 0, 0});
  }
  if (nickname && InfoSaveButton) {
    nickname->onValueChanged.AddListener([this](const QString& text) { UpdateButtonStatus(InfoSaveButton, !text.isEmpty()); });
    nickname->setText(QStringLiteral("汀朵宝宝"));
    // Comes after the default name is set, since that change can enable the button through the
    // listener above. LauncherStep sets the state again from the text when the profile page opens.
    UpdateButtonStatus(InfoSaveButton, false);
    InfoSaveButton->onClick.AddListener([this] { SaveUserInfo(); });
  }
}

void Login2Controller::WireInputs() {
  if (OneKeyLoginButton) OneKeyLoginButton->onClick.AddListener([this] { OnKeyLogin(); });
  if (OtherLoginButton) OtherLoginButton->onClick.AddListener([this] { OtherLogin(); });
  if (XiaomiLoginButton) XiaomiLoginButton->onClick.AddListener([this] { XiamiLogin(); });
  if (PhoneIF && NextButton) {
    // Looks at the length alone: 10 characters keep the button off, the 11th turns it on, and a
    // 12th would turn it off again.
    PhoneIF->onValueChanged.AddListener([this](const QString& text) { UpdateButtonStatus(NextButton, text.size() == 11); });
    UpdateButtonStatus(NextButton, false);
    NextButton->onClick.AddListener([this] { OnNext(); });
  }
  for (const auto& cell : VCodeItemText)
    if (cell) cell->setText(QString());
  if (VCodeIF && LoginButton) {
    // Redraws all the cells on each change, so deleting works like typing: with four cells, "12"
    // gives "1", "2" and two blanks. Characters beyond the last cell are not drawn. The login
    // button needs exactly 4 characters.
    VCodeIF->onValueChanged.AddListener([this](const QString& text) {
      for (std::size_t i = 0; i < VCodeItemText.size(); ++i)
        if (VCodeItemText[i]) VCodeItemText[i]->setText(qsizetype(i) < text.size() ? QString(text[qsizetype(i)]) : QString());
      UpdateButtonStatus(LoginButton, text.size() == 4);
    });
    UpdateButtonStatus(LoginButton, false);
    VCodeIF->setText(QString());
    LoginButton->onClick.AddListener([this] { OnLogin(); });
  }
}

// The number listener is set on the two phone platforms alone; elsewhere PhoneText stays as Awake
// hid it.
void Login2Controller::WireHostListeners() {
  const QString platform = engine::Application::platform();
  if (platform != QLatin1String("Android") && platform != QLatin1String("iPhone")) return;
  HostCallbacks::OnLoginNumberAction.Set(this, [self = QPointer(this)](const QString& text) {
    if (!self || !self->PhoneText) return;
    const auto json = net::HostJson(text);
    // The code is compared as text: a missing resultCode reads as null and a numeric 6666 is no
    // match either, so both are ignored.
    if (!json.is_object() || json.value("resultCode", platform::Json()) != "6666") return;
    if (!json.contains("phone") || !json["phone"].is_string()) return;
    const QString phone = QString::fromStdString(json["phone"].get<std::string>());
    // A number that does not begin with 1 is dropped. An accepted one is shown as received,
    // without the masking that the SIM answer gets in Start.
    if (!phone.startsWith(QLatin1Char('1'))) return;
    self->PhoneText->setText(phone);
    Show(self->PhoneText, true);
  });
}

// Keeps the look and the clickability of a button in step. The image is resized after the swap
// because the two sprites need not have the same size.
void Login2Controller::UpdateButtonStatus(engine::Button* button, bool isEnabled) {
  if (!button) return;
  button->setInteractable(isEnabled);
  if (auto* image = button->node()->GetComponent<engine::Image>()) {
    image->setSprite(isEnabled ? ButtonEnable : ButtonDisable);
    image->SetNativeSize();
  }
}

// ---- Start and consent --------------------------------------------------------------------------

void Login2Controller::StartAction() {
  ButtonSound();
  // A missing entry and a refusal both read as 0, so the consent dialog returns on each start
  // press until 1 is stored.
  if (platform::Prefs::Instance().GetInt(QLatin1String(kConsentKey), 0) != 1) {
    ShowConsent();
    return;
  }
  // The key store may still be reading the token at the first press after start-up.
  UserPrefs::WhenTokenKnown([self = QPointer<Login2Controller>(this)] {
    // The answer may come after the screen is gone, so the pointer is checked before the page or
    // the home scene is touched.
    if (!self) return;
    if (UserPrefs::Token().isEmpty()) {
      self->Launcher(self->FastLoginDialog);
      return;
    }
    self->EnterHome();
  });
}

// Fades the backdrop in while the card grows, and wires the buttons when the card has reached full
// size. Presses during the animation thus do nothing. HideConsent takes the listeners off again,
// which keeps a second showing from doubling them.
void Login2Controller::ShowConsent() {
  if (!AgreementDialog) return;
  AgreementDialog->SetActive(true);
  engine::Node* content = AgreementDialog->Find(u"Content");
  if (auto* image = AgreementDialog->GetComponent<engine::Image>()) {
    Color c = image->color();
    c.a = 0;
    image->setColor(c);
    // The backdrop stays see-through: 150 of 255 is an opacity of about 0.59.
    engine::DOFade(image, 150.f / 255, kMove);
  }
  if (!content) return;
  content->setLocalScale({0, 0, 0});
  engine::DOScale(content, 1.f, kMove)->OnComplete([this, self = QPointer(this)] {
    if (!self || !AgreementDialog) return;
    auto wire = [this](const char16_t* path, std::function<void()> action) {
      if (engine::Node* n = AgreementDialog->Find(path))
        if (auto* b = n->GetComponent<engine::Button>()) b->onClick.AddListener(std::move(action));
    };
    wire(u"Content/Content/Button1", [this] { OpenLink("ua-sz.html"); });
    wire(u"Content/Content/Button2", [this] { OpenLink("privacy.html"); });
    wire(u"Content/OkButton", [this] {
      // Stored before the dialog closes, because HideConsent(true) ends in StartAction, which
      // reads this key again; without the 1 it would reopen the dialog.
      platform::Prefs::Instance().SetInt(QLatin1String(kConsentKey), 1);
      platform::Prefs::Instance().Save();
      HideConsent(true);
    });
    wire(u"Content/CancelButton", [this] {
      platform::Prefs::Instance().SetInt(QLatin1String(kConsentKey), 0);
      platform::Prefs::Instance().Save();
      HideConsent(false);
    });
  });
}

void Login2Controller::HideConsent(bool thenStart) {
  if (!AgreementDialog) return;
  // Unwired at the start of the closing animation, so a second tap while the card shrinks cannot
  // answer twice.
  for (const char16_t* path : {u"Content/Content/Button1", u"Content/Content/Button2", u"Content/OkButton", u"Content/CancelButton"})
    if (engine::Node* n = AgreementDialog->Find(path))
      if (auto* b = n->GetComponent<engine::Button>()) b->onClick.RemoveAllListeners();
  if (engine::Node* content = AgreementDialog->Find(u"Content")) engine::DOScale(content, 0.f, kMove);
  // Runs when the fade has ended. The dialog is switched off before StartAction, which may open a
  // page or leave the scene.
  auto done = [this, self = QPointer(this), thenStart] {
    if (!self || !AgreementDialog) return;
    AgreementDialog->SetActive(false);
    if (thenStart) StartAction();
  };
  if (auto* image = AgreementDialog->GetComponent<engine::Image>()) {
    engine::DOFade(image, 0.f, kMove)->OnComplete(done);
  } else {
    // With no backdrop image there is no fade to wait for, so the dialog goes at once.
    done();
  }
}

// ---- Pages --------------------------------------------------------------------------------------

engine::Routine Login2Controller::MovePanel(float y, bool up) {
  // Without a panel the step ends immediately and the calling routine still goes on to switch its
  // pages.
  if (!Dialogs) co_return;
  auto tween = engine::DOLocalMoveY(Dialogs, y, kMove);
  // Leaving starts fast and slows down; arriving starts slowly and speeds up.
  tween->SetEase(up ? QEasingCurve::OutCirc : QEasingCurve::InCirc);
  co_await tween;
}

// A page opened during a slide cuts that slide off, and the new step continues from the position
// the panel has reached. A null page leaves the running step alone.
void Login2Controller::Launcher(engine::Node* page) {
  if (!page) return;
  StopRoutine(panelStep_);
  panelStep_ = StartRoutine(LauncherStep(page));
}

// Shows a page in three moves: slide the panel out if a page is up, swap the pages while it is out
// of view, slide it back in. The page is held weakly, since it can be destroyed during the first
// slide.
engine::Routine Login2Controller::LauncherStep(QPointer<engine::Node> page) {
  if (_dialogsStack.empty() && Dialogs) Dialogs->setLocalPosition({0, panelHeight_, 0});
  // Back stays deaf while the panel moves and gets its listener again after landing. Removing
  // first also prevents two listeners, which would pop two pages on one press.
  if (BackButton) BackButton->onClick.RemoveAllListeners();
  Show(Dialogs, true);
  Show(CloseButton, true);
  if (engine::Node* top = TopPage(); top && top->activeSelf()) {
    co_await MovePanel(panelHeight_, true);
    // Read again after the wait, because the page that was on top may no longer exist.
    if (QPointer<engine::Node> still = TopPage()) still->SetActive(false);
  }
  if (!page) co_return;
  page->SetActive(true);
  _dialogsStack.emplace_back(page);
  if (page == UserInfoDialog) {
    // The profile page drops the history and becomes the sole entry. With Close hidden as well,
    // neither button leads away from it.
    _dialogsStack.clear();
    _dialogsStack.emplace_back(page);
    UpdateButtonStatus(InfoSaveButton, nickname && !nickname->text().isEmpty());
    Show(CloseButton, false);
  } else if (page == FastLoginDialog) {
    // With the store-review flag on, visitor sign-in is offered next to the other login button.
    // Reading the flag can also start the status query, and an answer that comes later shows when
    // this page is next opened.
    const bool review = net::GlobalInfo::IsAppVerify();
    Show(TouristLoginButton, review);
    if (review && TouristLoginButton) {
      // The page can be opened more than once, and each leftover listener would send another
      // visitor sign-in on the same tap.
      TouristLoginButton->onClick.RemoveAllListeners();
      TouristLoginButton->onClick.AddListener([this] {
        ButtonSound();
        TouristsLogin();
      });
    }
    auto place = [](engine::Button* b, Vec2 at) {
      if (!b) return;
      // Anchored to the parent's centre, so the positions below are offsets from the middle: the
      // pair sits at x = 120 and x = -120, a single button at x = 0.
      b->node()->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
      b->node()->setAnchoredPosition(at);
    };
    place(OtherLoginButton, review ? Vec2{120, -215} : Vec2{0, -215});
    if (review) place(TouristLoginButton, {-120, -215});
    Show(XiaomiLoginButton, false);
  } else if (page == InputPhoneDialog) {
    Show(TipsText, false);
    Show(TipsImage, true);
  } else if (page == VCodeDialog) {
    if (VCodePhoneText)
      VCodePhoneText->setText(QStringLiteral("验证码已发送至 ") + net::MaskPhone(PhoneIF ? PhoneIF->text() : QString()));
    // The parent types the code as soon as it comes: the field takes the keys while the page
    // slides in, from the first box on.
    if (VCodeIF) {
      engine::EventSystem::current()->SetSelectedGameObject(VCodeIF->node());
      VCodeIF->ActivateInputField();
    }
  }
  // The first page has nothing to return to: a stack of one hides the button, and quick sign-in
  // followed by the phone page makes two and shows it.
  Show(BackButton, _dialogsStack.size() > 1);
  co_await MovePanel(0, false);
  if (_dialogsStack.size() > 1 && BackButton) BackButton->onClick.AddListener([this] { Back(); });
  // Comes after the landing because for the code page it also starts the resend countdown.
  ShowTitle();
}

void Login2Controller::Back() {
  ButtonSound();
  StopRoutine(panelStep_);
  panelStep_ = StartRoutine(BackStep());
}

// Going back from [quick, phone, code] pops the code page, slides out, shows the phone page and
// slides in again; two entries remain, so the back button stays.
engine::Routine Login2Controller::BackStep() {
  Show(Dialogs, true);
  Show(CloseButton, true);
  if (BackButton) BackButton->onClick.RemoveAllListeners();
  if (_dialogsStack.empty()) co_return;
  QPointer<engine::Node> popped = _dialogsStack.back();
  _dialogsStack.pop_back();
  co_await MovePanel(panelHeight_, true);
  Show(popped.data(), false);
  // LauncherStep switched this page off when it was covered, so it has to be switched on again.
  Show(TopPage(), true);
  Show(BackButton, _dialogsStack.size() > 1);
  co_await MovePanel(0, false);
  if (_dialogsStack.size() > 1 && BackButton) BackButton->onClick.AddListener([this] { Back(); });
  ShowTitle();
}

void Login2Controller::Close() {
  ButtonSound();
  if (BackButton) BackButton->onClick.RemoveAllListeners();
  if (_isBindPhoneStatus) {
    // A store account that never bound a phone is signed out again, and the phone page signs in.
    UserPrefs::SetToken(QString());
    UserPrefs::SetUserId(QString());
    _isBindPhoneStatus = false;
  }
  StopRoutine(panelStep_);
  panelStep_ = StartRoutine(CloseStep());
}

// The stack is emptied last, since TopPage still has to find the page to hide. An empty stack also
// tells the next LauncherStep to begin from the parked position.
engine::Routine Login2Controller::CloseStep() {
  co_await MovePanel(panelHeight_, true);
  Show(TopPage(), false);
  Show(Dialogs, false);
  _dialogsStack.clear();
}

void Login2Controller::ShowTitle() {
  engine::Node* top = TopPage();
  if (!Title || !top) return;
  if (top == InputPhoneDialog) Title->setText(QStringLiteral("手机号登录"));
  else if (top == VCodeDialog) Title->setText(QStringLiteral("输入验证码"));
  else if (top == UserInfoDialog) Title->setText(QStringLiteral("完善宝宝信息"));
  else if (top == FastLoginDialog) Title->setText(QStringLiteral("快速登录"));
  if (top == VCodeDialog) {
    CountDownload();
    if (CountDownloadText)
      if (auto* resend = CountDownloadText->node()->GetComponent<engine::Button>()) {
        // The code page can land here repeatedly, for example after going back and forward;
        // replacing the listener keeps one tap to one code.
        resend->onClick.RemoveAllListeners();
        resend->onClick.AddListener([this] { SendVCode(); });
      }
  }
}

// ---- Age picker ---------------------------------------------------------------------------------

void Login2Controller::OpenAgePicker() {
  if (!AgeSelectDialog) return;
  // The marks are set on each opening, so they follow the age shown in _AgeText at that moment.
  AgeSelectDialog->SetActive(true);
  engine::DOScale(AgeSelectDialog, 1.f, kMove);
  MarkAgeButtons();
}

void Login2Controller::MarkAgeButtons() {
  auto sprite = [](std::shared_ptr<engine::Texture>& made, const QString& path) {
    // Loaded on first need and kept for later openings; an empty path loads nothing.
    if (!made && !path.isEmpty()) made = engine::Resources::Load<engine::Texture>(path);
  };
  sprite(_AgeButtonSelectSprite, AgeButtonSelect);
  sprite(_AgeButtonUnSelectSprite, AgeButtonUnSelect);
  const QString chosen = _AgeText ? _AgeText->text().trimmed() : QString();
  for (engine::Button* b : AgeSelectDialog->GetComponentsInChildren<engine::Button>(true)) {
    engine::Node* label = b->node()->Find(u"Text");
    auto* text = label ? label->GetComponent<engine::Text>() : nullptr;
    // The label must equal the trimmed choice exactly. A button without a label counts as not
    // chosen.
    const bool on = text && text->text() == chosen;
    if (auto* image = b->node()->GetComponent<engine::Image>()) {
      if (on) image->setTexture(_AgeButtonSelectSprite, AgeButtonSelect);
      else image->setTexture(_AgeButtonUnSelectSprite, AgeButtonUnSelect);
    }
    if (text) text->setColor(on ? Color::White() : kGreyText);
  }
}

// ---- Shared -------------------------------------------------------------------------------------

void Login2Controller::ButtonSound() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayButton();
}

void Login2Controller::Toast(const QString& text) { Public::ShowToast(text); }
// The flag records that this screen put the box up, so OnDestroy closes a box it left behind and
// does not touch one opened elsewhere.
void Login2Controller::Wait(const QString& text) {
  waiting_ = true;
  Public::ShowWait(text);
}

void Login2Controller::HideWait() {
  waiting_ = false;
  Public::HideWait();
}

// For the listed identifiers, and with the store-review flag on, music and sounds stop before the
// scene changes. The flag reads false off the iPhone, so elsewhere the music plays on into the
// hand-over.
void Login2Controller::EnterHome() {
  static const QStringList kQuiet{QStringLiteral("com.qov.ss"), QStringLiteral("com.qov.sw"), QStringLiteral("com.qov.yy")};
  if (net::GlobalInfo::IsAppVerify() && kQuiet.contains(engine::Application::identifier())) {
    if (SoundManager* sound = SoundManager::Instance()) {
      sound->StopBgm(0);
      sound->StopAllSound();
    }
  }
  // Allowing before the load has begun is kept and carried out once it has.
  if (_asyncOperation) _asyncOperation->Allow();
}

}  // namespace com::vantrel::pelmora

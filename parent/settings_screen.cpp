/*
 * Runs the settings screen, the parent menu that opens it, and the date input for hosts without a
 * picker. SettingsController::Start fills the widgets from the preferences and the stored profile
 * and wires the buttons. Switches and sliders write straight to the preferences, while sex,
 * nickname and birthday go through SendProfileChange and reach the record only once the server
 * accepts them. The date pickers answer through listeners in HostCallbacks, which lead back to
 * UpdateBirthday. Callbacks that outlast a call hold weak pointers, since the screen may be gone
 * when they run.
 */
#include "parent/settings_screen.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

#include "engine/anim/tween.h"
#include "engine/core/application.h"
#include "engine/core/node.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "net/http_utils.h"
#include "parent/settings_profile.h"
#include "platform/prefs.h"
#include "shell/app_entry.h"
#include "shell/host_callbacks.h"
#include "shell/loading_controller.h"
#include "shell/public.h"
#include "shell/sound_manager.h"
#include "shell/user_prefs.h"

namespace parent {

using com::vantrel::pelmora::AppEntry;
using com::vantrel::pelmora::HostCallbacks;
using com::vantrel::pelmora::LoadingController;
using com::vantrel::pelmora::Public;
using com::vantrel::pelmora::SoundManager;
using com::vantrel::pelmora::UserPrefs;

namespace {

constexpr char kLatestText[] = "已是最新版本！";
constexpr char kCheckingText[] = "检查版本...";

void Click() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayButton();
}

// This and the helpers below accept a null node, so a widget that the scene lacks is passed over
// instead of stopping the rest of the setup.
engine::Button* ButtonOf(engine::Node* n) { return n ? n->GetComponent<engine::Button>() : nullptr; }

void SetText(engine::Node* n, const QString& value) {
  if (auto* t = n ? n->GetComponent<engine::Text>() : nullptr) t->setText(value);
}

void SetShown(engine::Node* n, bool shown) {
  if (n) n->SetActive(shown);
}

// The mark is the button's child named "Image"; whether it is active is what tells a chosen option
// from an unchosen one.
engine::Node* MarkOf(engine::Node* button) { return button ? button->Find(u"Image") : nullptr; }

}  // namespace

// ---- Start ------------------------------------------------------------------------------------

void SettingsController::Start() {
  auto& prefs = platform::Prefs::Instance();
  // SwitchPage hides whatever _currentPage points to, so it has to agree with the page shown here.
  _currentPage = Page1;
  SetShown(Page1, true);
  SetShown(Page2, false);

  if (Buttons) {
    for (int i = 0; i < Buttons->childCount(); ++i)
      if (engine::Button* tab = ButtonOf(Buttons->child(i)))
        tab->onClick.AddListener([this, i] { OnTabClick(i); });
  }

  if (SpRadioGroup) {
    // The saved value is the child index of the chosen radio; with nothing saved the first one is
    // marked.
    const int reading = prefs.GetInt(QLatin1String(kReadingKey), 0);
    for (int i = 0; i < SpRadioGroup->childCount(); ++i) {
      engine::Node* radio = SpRadioGroup->child(i);
      SetShown(MarkOf(radio), i == reading);
      if (engine::Button* b = ButtonOf(radio)) b->onClick.AddListener([this, i] { OnRadioClick(i); });
    }
  }

  if (engine::Button* guide = ButtonOf(GuideButton)) guide->onClick.AddListener([this] { OnGuideClick(); });

  // Pairs each slider with the preference that keeps its volume, so both are wired by the same
  // loop.
  const std::pair<engine::Node*, const char*> sliders[] = {{BackgroundMusicSlider, SoundManager::kMusicVolumeKey},
                                                           {MainMusicSlider, SoundManager::kEffectVolumeKey}};
  for (const auto& [holder, key] : sliders) {
    auto* slider = holder ? holder->GetComponent<engine::Slider>() : nullptr;
    if (!slider) continue;
    const QString name = QLatin1String(key);
    // The saved value is set without notice, so filling the slider does not write the preference
    // back.
    slider->SetValueWithoutNotify(prefs.GetFloat(name, kDefaultVolume));
    // Compares pointers, not text. It holds because the table above takes its key from this same
    // constant; a key built elsewhere would not match.
    const bool music = key == SoundManager::kMusicVolumeKey;
    slider->onValueChanged.AddListener([name, music](float v) {
      platform::Prefs::Instance().SetFloat(name, v);
      // The music that plays follows the slider; the effects take the value when they next play.
      SoundManager* sound = SoundManager::Instance();
      if (music && sound && sound->BgmAudio() && sound->BgmAudio()->isPlaying()) sound->BgmAudio()->setVolume(v);
    });
  }

  SetText(VersionText, engine::Application::version());
  if (engine::Button* check = ButtonOf(CheckVersionButton)) check->onClick.AddListener([this] { CheckVersion(); });

  const Profile profile = StoredProfile();
  SetText(PhoneText, UserPrefs::Phone());
  SetText(NicknameText, profile.alias);
  ShowStoredGender();

  if (engine::Button* b = ButtonOf(BoyButton)) b->onClick.AddListener([this] { OnBoyClick(); });
  if (engine::Button* b = ButtonOf(GirlButton)) b->onClick.AddListener([this] { OnGirlClick(); });
  if (engine::Button* b = ButtonOf(LogoutButton)) b->onClick.AddListener([this] { Logout(); });
  if (engine::Button* b = ButtonOf(BackButton)) b->onClick.AddListener([this] { Back(); });
  if (engine::Button* b = ButtonOf(NicknameEditButton)) b->onClick.AddListener([this] { OpenNicknameDialog(); });
  if (engine::Button* b = ButtonOf(BirthdayButton)) b->onClick.AddListener([this] { OnBirthdayClick(); });

  UpdateBirthday(profile.birthday);
}

// ---- Pages ------------------------------------------------------------------------------------

void SettingsController::OnTabClick(int index) {
  // The tabs' heights serve as the state: a tab below kTabRaised is taken as not chosen, so a
  // click on the raised one switches nothing. The first tab leads to Page1 and any other to Page2.
  if (!Buttons) return;
  engine::Node* clicked = Buttons->child(index);
  if (!clicked) return;
  if (clicked->localPosition().y < kTabRaised) {
    engine::DOLocalMoveY(clicked, kTabRaised, kTabMove);
    SwitchPage(index == 0 ? Page1 : Page2);
  }
  // Lowers each other tab that still stands above kTabLowered; those already down get no tween.
  for (int i = 0; i < Buttons->childCount(); ++i) {
    engine::Node* tab = Buttons->child(i);
    if (tab != clicked && tab->localPosition().y > kTabLowered) engine::DOLocalMoveY(tab, kTabLowered, kTabMove);
  }
}

void SettingsController::SwitchPage(engine::Node* page) {
  if (!page || page == _currentPage) return;
  SetShown(_currentPage, false);
  // Scaled to zero before it is activated, so the page does not flash at full size before the
  // tween starts.
  page->setLocalScale({0, 0, 0});
  page->SetActive(true);
  // The tween may complete after the screen or the page has been destroyed; the weak pointers then
  // read null and nothing is touched.
  QPointer<SettingsController> self(this);
  QPointer<engine::Node> shown(page);
  engine::DOScale(page, 1.f, kPageScale)->OnComplete([self, shown] {
    if (self && shown) self->_currentPage = shown;
  });
}

// ---- Reading of "o" ---------------------------------------------------------------------------

void SettingsController::OnRadioClick(int index) {
  if (!SpRadioGroup) return;
  SetShown(MarkOf(SpRadioGroup->child(index)), true);
  // Start reads this index back, so reordering the radios in the scene would change what an
  // already saved value means.
  platform::Prefs::Instance().SetInt(QLatin1String(kReadingKey), index);
  for (int i = 0; i < SpRadioGroup->childCount(); ++i)
    if (i != index) SetShown(MarkOf(SpRadioGroup->child(i)), false);
}

// ---- Guide switch -----------------------------------------------------------------------------

void SettingsController::OnGuideClick() {
  // The button is off while the setting and the picture change, and is switched on again at the
  // end.
  engine::Button* button = ButtonOf(GuideButton);
  if (button) button->setInteractable(false);
  auto& prefs = platform::Prefs::Instance();
  const QString key = QLatin1String(kGuideKey);
  // A missing value reads as 0, not hidden. The first click therefore stores 1 and shows
  // OpenSprite; the next stores 0 and shows CloseSprite.
  const bool hidden = prefs.GetInt(key, 0) != 0;
  prefs.SetInt(key, hidden ? 0 : 1);
  if (auto* image = ShowStatus ? ShowStatus->GetComponent<engine::Image>() : nullptr) {
    image->setSprite(hidden ? CloseSprite : OpenSprite);
    // The size is taken from the new sprite, so this has to follow setSprite.
    image->SetNativeSize();
  }
  if (button) button->setInteractable(true);
}

// ---- Version ----------------------------------------------------------------------------------

void SettingsController::CheckVersion() {
  Public::ShowWait(QString::fromUtf8(kCheckingText));
  net::HttpUtils::CheckAppVersion(this, [](const QString&, const net::CheckVersionResponse*) {
    Public::HideWait();
    Public::ShowToast(QString::fromUtf8(kLatestText));
  });
}

// ---- Gender -----------------------------------------------------------------------------------

void SettingsController::ShowGenderMarks(bool boy, bool girl) {
  SetShown(MarkOf(BoyButton), boy);
  SetShown(MarkOf(GirlButton), girl);
}

// Marks the boy for sex 1 and the girl for sex 2. Any other value, such as the 0 of an empty
// record, leaves both unmarked.
void SettingsController::ShowStoredGender() {
  const int sex = StoredProfile().sex;
  ShowGenderMarks(sex == 1, sex == 2);
}

// The mark is shown at once, ahead of the server's answer, and doubles as the guard: a click on an
// option already marked sends no request. OnGirlClick mirrors this with sex 2.
void SettingsController::OnBoyClick() {
  engine::Node* mark = MarkOf(BoyButton);
  if (mark && !mark->activeSelf()) {
    mark->SetActive(true);
    UpdateSex(1);
  }
  SetShown(MarkOf(GirlButton), false);
}

void SettingsController::OnGirlClick() {
  engine::Node* mark = MarkOf(GirlButton);
  if (mark && !mark->activeSelf()) {
    mark->SetActive(true);
    UpdateSex(2);
  }
  SetShown(MarkOf(BoyButton), false);
}

// Success needs no work here, because the click has already set the marks and SendProfileChange
// stores the value. Only a failure has to undo what the click showed.
void SettingsController::UpdateSex(int sex) {
  QPointer<SettingsController> self(this);
  SendProfileChange(
      this, ProfileChange::OfSex(sex),
      [self](const QString& failure) {
        if (!self || failure.isEmpty()) return;
        self->Failed(failure);
        // The record still holds what the server has; the marks show that again, not a guess from
        // the sex that was asked for (which would mark a girl when nothing had been chosen).
        self->ShowStoredGender();
      },
      QString::fromUtf8(kUpdatingText));
}

void SettingsController::Failed(const QString& failure) {
  Public::ShowWindow(QString::fromUtf8(kUpdateFailedTitle), failure, {});
}

// ---- Nickname ---------------------------------------------------------------------------------

void SettingsController::OpenNicknameDialog() {
  // The dialog goes Hidden, Opening, Open, Closing and back to Hidden. Opening starts only from
  // Hidden and closing only from Open, so clicks during either tween are ignored and two tweens
  // never work against each other.
  if (!EditNicknameDialog || dialogState_ != DialogState::Hidden) return;
  engine::Node* cover = EditNicknameDialog->Find(u"Cover");
  engine::Node* body = EditNicknameDialog->Find(u"Image");
  auto* coverImage = cover ? cover->GetComponent<engine::Graphic>() : nullptr;
  dialogState_ = DialogState::Opening;
  EditNicknameDialog->SetActive(true);
  // The tweens run from the present values, so scale and alpha are put to zero first; otherwise
  // there would be nothing to animate on a dialog that stands at full size.
  if (body) body->setLocalScale({0, 0, 0});
  if (coverImage) coverImage->setAlpha(0);
  if (auto* field = EditNicknameDialog->Find(u"Image/Nickname")) {
    // Each opening starts from the stored nickname, so text typed earlier and not accepted does
    // not come back.
    if (auto* input = field->GetComponent<engine::InputField>()) input->setText(StoredProfile().alias);
  }
  // Both tweens are inserted at time 0 and so run together. Either part may be missing from the
  // scene; the state still moves on when the sequence completes.
  auto seq = engine::DOTween::Sequence()->SetTarget(EditNicknameDialog);
  if (coverImage) seq->Insert(0, engine::DOFade(coverImage, kCoverAlpha, kDialogFade));
  if (body) seq->Insert(0, engine::DOScale(body, 1.f, kDialogFade));
  QPointer<SettingsController> self(this);
  seq->OnComplete([self] {
    if (!self || !self->EditNicknameDialog) return;
    self->dialogState_ = DialogState::Open;
    engine::Node* dialog = self->EditNicknameDialog;
    // The buttons are wired only now that the dialog is open. Old listeners are dropped first, so
    // repeated openings do not stack them and send one nickname several times.
    if (engine::Button* coverButton = ButtonOf(dialog->Find(u"Cover"))) {
      coverButton->onClick.RemoveAllListeners();
      coverButton->onClick.AddListener([self] {
        if (self) self->CloseNicknameDialog();
      });
    }
    engine::Node* body = dialog->Find(u"Image");
    engine::Button* submit = body ? body->GetComponentInChildren<engine::Button>() : nullptr;
    if (submit) {
      submit->onClick.RemoveAllListeners();
      submit->onClick.AddListener([self] {
        if (!self || !self->EditNicknameDialog) return;
        engine::Node* field = self->EditNicknameDialog->Find(u"Image/Nickname");
        auto* input = field ? field->GetComponent<engine::InputField>() : nullptr;
        // The text is read and sent before closing starts. The dialog does not wait for the
        // server: a refusal appears in its own window.
        const QString typed = input ? input->text() : QString();
        self->UpdateNickname(typed);
        self->CloseNicknameDialog();
      });
    }
  });
}

// Plays the opening backwards. The node stays active until the sequence completes, since hiding it
// earlier would cut the fade short.
void SettingsController::CloseNicknameDialog() {
  if (!EditNicknameDialog || dialogState_ != DialogState::Open) return;
  dialogState_ = DialogState::Closing;
  engine::Node* cover = EditNicknameDialog->Find(u"Cover");
  engine::Node* body = EditNicknameDialog->Find(u"Image");
  auto* coverImage = cover ? cover->GetComponent<engine::Graphic>() : nullptr;
  auto seq = engine::DOTween::Sequence()->SetTarget(EditNicknameDialog);
  if (coverImage) seq->Insert(0, engine::DOFade(coverImage, 0, kDialogFade));
  if (body) seq->Insert(0, engine::DOScale(body, 0.f, kDialogFade));
  QPointer<SettingsController> self(this);
  seq->OnComplete([self] {
    if (!self || !self->EditNicknameDialog) return;
    engine::Node* dialog = self->EditNicknameDialog;
    dialog->SetActive(false);
    if (engine::Button* coverButton = ButtonOf(dialog->Find(u"Cover"))) coverButton->onClick.RemoveAllListeners();
    engine::Node* body = dialog->Find(u"Image");
    // The dialog is already inactive here, which is why this search passes true where the one at
    // opening does not.
    if (engine::Button* submit = body ? body->GetComponentInChildren<engine::Button>(true) : nullptr)
      submit->onClick.RemoveAllListeners();
    // Set last, so the dialog can be opened again only after the old listeners are gone.
    self->dialogState_ = DialogState::Hidden;
  });
}

void SettingsController::UpdateNickname(const QString& alias) {
  // An empty or unchanged nickname sends nothing and shows no message. The label changes only
  // after the server has accepted the new one.
  if (alias.isEmpty() || alias == StoredProfile().alias) return;
  QPointer<SettingsController> self(this);
  SendProfileChange(
      this, ProfileChange::OfAlias(alias),
      [self, alias](const QString& failure) {
        if (!self) return;
        if (!failure.isEmpty()) {
          self->Failed(failure);
          return;
        }
        SetText(self->NicknameText, alias);
      },
      QString::fromUtf8(kUpdatingText));
}

// ---- Birthday ---------------------------------------------------------------------------------

void SettingsController::OnBirthdayClick() {
  const QString platform = engine::Application::platform();
  QPointer<SettingsController> self(this);
  // Shared by the two roads that answer with a number; Android answers with text and parses it in
  // its own listener.
  auto update = [self](qint64 ms) {
    if (self) self->UpdateBirthday(ms);
  };
  if (platform == QLatin1String("Android")) {
    // The listener is in place before the picker is asked for, so an early answer is not lost.
    // Text that is not a whole number, such as an empty one, changes nothing.
    HostCallbacks::OnAndroidDatePickerCallbackAction.Set(this, [self](QString text) {
      HostCallbacks::OnAndroidDatePickerCallbackAction.Clear();
      bool ok = false;
      const qint64 ms = text.trimmed().toLongLong(&ok);
      if (self && ok) self->UpdateBirthday(ms);
    });
    HostCallbacks::AndroidShowDatePicker(StoredProfile().birthday);
  } else if (platform == QLatin1String("iPhone")) {
    HostCallbacks::onDatePicked.Set(this, update);
  } else if (DateInput) {
    // The host has no picker: our own input answers on the same listener as the phone's.
    HostCallbacks::onDatePicked.Set(this, update);
    if (auto* input = DateInput->GetComponent<SettingsDateInput>()) input->Open(StoredProfile().birthday);
  }
}

// The label is written only on success. Start comes through here as well, with the stored
// birthday, so the first caption also waits for the server's answer.
void SettingsController::UpdateBirthday(std::int64_t ms) {
  QPointer<SettingsController> self(this);
  SendProfileChange(
      this, ProfileChange::OfBirthday(ms),
      [self, ms](const QString& failure) {
        if (!self) return;
        if (!failure.isEmpty()) {
          self->Failed(failure);
          return;
        }
        SetText(self->BirthdayText, BirthdayCaption(ms));
      },
      QString::fromUtf8(kUpdatingText));
}

// ---- Leaving ----------------------------------------------------------------------------------

void SettingsController::Logout() {
  // The answer may come after this screen has gone, so the closure uses no member. Token and user
  // id are emptied before the login scene is asked for; a refusal changes nothing.
  Public::ShowWindow(QStringLiteral("注销账号"), QStringLiteral("您是否要注销该账号！"), [](bool ok) {
    if (!ok) return;
    UserPrefs::SetToken(QString());
    UserPrefs::SetUserId(QString());
    LoadingController::LoadAsync(AppEntry::LoginSceneName());
  });
}

void SettingsController::Back() { LoadingController::LoadAsync(QStringLiteral("Lesson")); }

// ---- Parent menu ------------------------------------------------------------------------------

void ParentController::Awake() {
  // The settings node is hidden even when there is no menu to wire, so it starts closed in either
  // case.
  if (setting) setting->SetActive(false);
  if (!menu) return;
  btnInfo = ButtonOf(menu->FindDeep(u"BtnInfo"));
  btnCenter = ButtonOf(menu->FindDeep(u"BtnCenter"));
  btnSetting = ButtonOf(menu->FindDeep(u"BtnSetting"));
  btnBack = ButtonOf(menu->FindDeep(u"BtnBack"));
  // The info and centre buttons only get their sound here; the settings and back buttons also act.
  if (btnInfo) btnInfo->onClick.AddListener([] { Click(); });
  if (btnCenter) btnCenter->onClick.AddListener([] { Click(); });
  QPointer<ParentController> self(this);
  if (btnSetting) btnSetting->onClick.AddListener([self] {
    Click();
    if (self && self->setting) self->setting->SetActive(true);
  });
  if (btnBack) btnBack->onClick.AddListener([] {
    Click();
    LoadingController::LoadAsync(QStringLiteral("PeMap"));
  });
}

// ---- Date input -------------------------------------------------------------------------------

namespace {

QTimeZone Beijing() { return Utc8(); }

engine::Dropdown* DropdownOf(engine::Node* root, const char16_t* name) {
  engine::Node* n = root ? root->FindDeep(QStringView(name)) : nullptr;
  return n ? n->GetComponent<engine::Dropdown>() : nullptr;
}

}  // namespace

// Gives midnight at UTC+8 of the date, with the day held inside the month: 31 February 2023
// becomes the 28th. 1 January 1970 gives -28800000, eight hours before the UTC epoch. The month
// has to be from 1 to 12, since the day's upper bound is taken from it.
std::int64_t SettingsDateInput::DayStart(int year, int month, int day) {
  const QDate first(year, month, 1);
  const QDate date(year, month, std::clamp(day, 1, first.daysInMonth()));
  return QDateTime(date, QTime(0, 0), Beijing()).toMSecsSinceEpoch();
}

void SettingsDateInput::Start() {
  // Open calls Start itself, because the lists must be wired before they are filled. The flag
  // keeps a second call from adding every listener twice.
  if (wired_) return;
  wired_ = true;
  QPointer<SettingsDateInput> self(this);
  for (const char16_t* name : {u"Year", u"Month"})
    if (engine::Dropdown* d = DropdownOf(node(), name)) d->onValueChanged.AddListener([self](int) {
        if (self) self->FillDays();
      });
  if (engine::Button* ok = ButtonOf(node()->FindDeep(u"OK"))) ok->onClick.AddListener([self] {
      if (self) self->Confirm();
    });
  if (engine::Button* cancel = ButtonOf(node()->FindDeep(u"Cancel"))) cancel->onClick.AddListener([self] {
      Click();
      if (self) self->node()->SetActive(false);
    });
}

// The order matters: year and month are set first, FillDays then builds the days of that month,
// and only after that can the wanted day be selected.
void SettingsDateInput::Open(std::int64_t ms) {
  node()->SetActive(true);
  Start();
  // The last year offered follows the calendar at UTC+8: on 31 December, from 16:00 UTC on, the
  // list already holds the next year.
  const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(Beijing()).date();
  const QDate shown = QDateTime::fromMSecsSinceEpoch(ms, Beijing()).date();
  QStringList years;
  for (int y = kFirstYear; y <= today.year(); ++y) years << QString::number(y);
  QStringList months;
  for (int m = 1; m <= 12; ++m) months << QString::number(m);
  if (engine::Dropdown* d = DropdownOf(node(), u"Year")) {
    d->setOptions(years);
    // List positions count from kFirstYear, so that year is position 0. A birthday outside the
    // list shows the nearest year in it, with its own month and day.
    d->SetValueWithoutNotify(std::clamp(shown.year(), kFirstYear, today.year()) - kFirstYear);
  }
  if (engine::Dropdown* d = DropdownOf(node(), u"Month")) {
    d->setOptions(months);
    // Set without notice; otherwise the listener would run FillDays before the lists are all in
    // place.
    d->SetValueWithoutNotify(shown.month() - 1);
  }
  FillDays();
  if (engine::Dropdown* d = DropdownOf(node(), u"Day")) d->SetValueWithoutNotify(shown.day() - 1);
}

void SettingsDateInput::FillDays() {
  engine::Dropdown* year = DropdownOf(node(), u"Year");
  engine::Dropdown* month = DropdownOf(node(), u"Month");
  engine::Dropdown* day = DropdownOf(node(), u"Day");
  if (!year || !month || !day) return;
  const int days = QDate(kFirstYear + year->value(), month->value() + 1, 1).daysInMonth();
  // Keeps the chosen day where the month allows it: with the 31st chosen (position 30), a change
  // to April gives min(30, 29) = 29, the 30th.
  const int keep = std::min(day->value(), days - 1);
  QStringList options;
  for (int d = 1; d <= days; ++d) options << QString::number(d);
  day->setOptions(options);
  day->SetValueWithoutNotify(keep);
}

// Closes the input even when a list is missing, but reports a date only when all three are there.
// Positions become a date by adding kFirstYear to the year and 1 to month and day; the result goes
// to the listener that OnBirthdayClick set.
void SettingsDateInput::Confirm() {
  Click();
  engine::Dropdown* year = DropdownOf(node(), u"Year");
  engine::Dropdown* month = DropdownOf(node(), u"Month");
  engine::Dropdown* day = DropdownOf(node(), u"Day");
  node()->SetActive(false);
  if (!year || !month || !day) return;
  HostCallbacks::onDatePicked.Invoke(DayStart(kFirstYear + year->value(), month->value() + 1, day->value() + 1));
}

}  // namespace parent

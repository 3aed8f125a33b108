/*
 * Connects the parent centre's tabs, rows and panels to the preferences, the profile record and
 * the platform's services. Start hooks up the tabs and the back button and closes the panels, then
 * Init, called a little later, selects the first tab and fills the fragments by index. Buttons and
 * fragments are paired by position, so both lists must keep the same order. Handlers that need the
 * screen hold it through a QPointer, because a click, an animation or a reply can arrive after it
 * is gone.
 */
#include "parent/parent_centre.h"

#include "engine/anim/tween.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "net/global_info.h"
#include "net/http_utils.h"
#include "net/reply_records.h"
#include "net/server_address.h"
#include "parent/settings_profile.h"
#include "platform/os_services.h"
#include "platform/prefs.h"
#include "shell/app_entry.h"
#include "shell/loading_controller.h"
#include "shell/public.h"
#include "shell/sound_manager.h"
#include "shell/user_prefs.h"

namespace parent {

using com::vantrel::pelmora::AppEntry;
using com::vantrel::pelmora::LoadingController;
using com::vantrel::pelmora::Public;
using com::vantrel::pelmora::SoundManager;
using com::vantrel::pelmora::UserPrefs;

namespace {

// Does nothing when there is no sound manager, so handlers can call it without a check.
void Click() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayButton();
}

engine::Button* ButtonOf(engine::Node* n) { return n ? n->GetComponent<engine::Button>() : nullptr; }

void SetText(engine::Node* n, const QString& value) {
  if (auto* t = n ? n->GetComponent<engine::Text>() : nullptr) t->setText(value);
}

bool Mobile() {
  const QString p = engine::Application::platform();
  return p == QLatin1String("Android") || p == QLatin1String("iPhone");
}

// The buttons of a row, found by where the row's button is: on the row itself or below it.
engine::Button* RowButton(engine::Node* row) {
  if (!row) return nullptr;
  if (engine::Button* b = row->GetComponent<engine::Button>()) return b;
  return row->GetComponentInChildren<engine::Button>(true);
}

}  // namespace

// ---- Tab buttons ------------------------------------------------------------------------------

void TableButton::Start() {
  // Keeps a repeated Start from adding a second click listener.
  if (started_) return;
  started_ = true;
  _background = node()->GetComponent<engine::Image>();
  if (engine::Button* b = node()->GetComponent<engine::Button>()) {
    QPointer<TableButton> self(this);
    b->onClick.AddListener([self] {
      if (self) self->Clicked();
    });
  }
}

// The sprite on the image is the only record of the selected state, so SelectBackground and
// UnSelectBackground must be different names.
bool TableButton::selected() const { return _background && _background->sprite() == SelectBackground; }

void TableButton::Show(const QString& sprite) {
  // SetSelect may be called before Start has found the image, so it is looked up here as well.
  if (!_background) _background = node()->GetComponent<engine::Image>();
  if (!_background) return;
  _background->setSprite(sprite);
  _background->SetNativeSize();
}

void TableButton::Clicked() {
  // Only a tab that shows exactly UnSelectBackground reacts. A click on the selected tab makes no
  // sound and calls no handler.
  if (!_background || _background->sprite() != UnSelectBackground) return;
  Click();
  Show(SelectBackground);
  if (OnSelectAction) OnSelectAction(node());
}

// Changes the picture only and never calls OnSelectAction. That is why Init calls the handler
// itself, and why the handler can deselect the other tabs without being called again.
void TableButton::SetSelect(bool select) { Show(select ? SelectBackground : UnSelectBackground); }

// ---- Fields -----------------------------------------------------------------------------------

QList<engine::Node*> QovParents::buttons() const {
  QList<engine::Node*> out;
  // A node destroyed since it was set comes back as null but keeps its place, so the indexes still
  // match the fragments.
  for (const auto& b : buttons_) out << b.data();
  return out;
}
void QovParents::setButtons(const QList<engine::Node*>& v) {
  buttons_.clear();
  for (engine::Node* n : v) buttons_ << QPointer<engine::Node>(n);
}
QList<engine::Node*> QovParents::fragments() const {
  QList<engine::Node*> out;
  for (const auto& f : fragments_) out << f.data();
  return out;
}
void QovParents::setFragments(const QList<engine::Node*>& v) {
  fragments_.clear();
  for (engine::Node* n : v) fragments_ << QPointer<engine::Node>(n);
}

// ---- Start ------------------------------------------------------------------------------------

void QovParents::Start() {
  QPointer<QovParents> self(this);
  for (const auto& b : buttons_) {
    auto* tab = b ? b->GetComponent<TableButton>() : nullptr;
    if (!tab) continue;
    tab->OnSelectAction = [self](engine::Node* t) {
      if (self) self->OnSelectAction(t);
    };
  }
  if (engine::Button* back = ButtonOf(node()->Find(u"BackButton"))) back->onClick.AddListener([self] {
      if (self) self->Back();
    });
  if (EditDialog) EditDialog->SetActive(false);
  if (ModifyInfor) ModifyInfor->SetActive(false);
  if (Black) Black->SetActive(false);
  // The method is found by its name, so renaming Init means changing this text too.
  Invoke(QStringLiteral("Init"), kInitDelay);
}

// Meant to run once per screen: the Fill methods add listeners and do not remove earlier ones, so
// a second run would make one click act twice.
void QovParents::Init() {
  if (!buttons_.isEmpty() && buttons_.first()) {
    if (auto* first = buttons_.first()->GetComponent<TableButton>()) first->SetSelect(true);
    OnSelectAction(buttons_.first());
  }
  // Each index is checked by itself, so a shorter list leaves the later tabs unfilled and does no
  // harm to the others.
  if (fragments_.size() > 0) FillStudyTab(fragments_[0]);
  if (fragments_.size() > 1) FillUserTab(fragments_[1]);
  if (fragments_.size() > 2) FillAboutTab(fragments_[2]);
  if (fragments_.size() > 3) FillContactTab(fragments_[3]);
}

// Shows the fragment at the tab's index and hides the rest: for the second button, fragment 1 is
// shown and 0, 2 and 3 are hidden. The chosen tab's own sprite is left alone, since Clicked or
// Init has already set it. An open edit panel is closed without saving.
void QovParents::OnSelectAction(engine::Node* tab) {
  if (ModifyInfor) ModifyInfor->SetActive(false);
  for (qsizetype i = 0; i < buttons_.size(); ++i) {
    const bool chosen = buttons_[i] == tab;
    if (i < fragments_.size() && fragments_[i]) fragments_[i]->SetActive(chosen);
    if (!chosen && buttons_[i])
      if (auto* other = buttons_[i]->GetComponent<TableButton>()) other->SetSelect(false);
  }
}

void QovParents::Back() {
  Click();
  const QString scene = Public::LauncherSettingsSceneName;
  if (scene == QLatin1String("t01")) {
    // The edu runtime comes back without the loading screen.
    if (engine::Engine* e = engine::Engine::Instance()) e->scenes().LoadScene(scene);
  } else {
    // An empty name, when no opening scene is recorded, leads to "Home".
    LoadingController::LoadAsync(scene.isEmpty() ? QStringLiteral("Home") : scene);
  }
}

// ---- Study settings ---------------------------------------------------------------------------

void QovParents::FillStudyTab(engine::Node* fragment) {
  // The fragment's children are read by position: 0 holds the reading toggles, 1 the music slider,
  // 2 the effects slider and 3 the version row. Reordering them in the scene breaks this method.
  if (!fragment) return;
  auto& prefs = platform::Prefs::Instance();
  if (engine::Node* group = fragment->child(0)) {
    std::vector<engine::Toggle*> toggles = group->GetComponentsInChildren<engine::Toggle>(true);
    const int chosen = prefs.GetInt(QLatin1String(kReadingKey), 0);
    for (size_t i = 0; i < toggles.size(); ++i) {
      engine::Toggle* t = toggles[i];
      t->onValueChanged.AddListener([t, i, toggles](bool on) {
        // The chosen toggle is locked so that a tap cannot switch it off and leave none chosen.
        // Switching the others off runs their handlers with false, which unlocks them and returns
        // before anything is stored.
        t->setInteractable(!on);
        if (!on) return;
        platform::Prefs::Instance().SetInt(QLatin1String(kReadingKey), i == 0 ? 0 : 1);
        for (engine::Toggle* other : toggles)
          if (other != t) other->setIsOn(false);
      });
    }
    // Done after the handlers are attached, unlike the sliders below, so that a change made here
    // also locks the chosen toggle.
    for (size_t i = 0; i < toggles.size(); ++i) toggles[i]->setIsOn(int(i) == chosen);
  }
  const std::tuple<int, const char*, float> sliders[] = {{1, SoundManager::kMusicVolumeKey, kMusicDefault},
                                                         {2, SoundManager::kEffectVolumeKey, kEffectDefault}};
  for (const auto& [index, key, fallback] : sliders) {
    engine::Node* holder = fragment->child(index);
    auto* slider = holder ? holder->GetComponentInChildren<engine::Slider>(true) : nullptr;
    if (!slider) continue;
    const QString name = QLatin1String(key);
    // Shown before the handler is attached, so that showing it stores nothing.
    slider->setValue(prefs.GetFloat(name, fallback));
    // Compares the text of the keys, not their pointers.
    const bool music = std::string_view(key) == SoundManager::kMusicVolumeKey;
    slider->onValueChanged.AddListener([name, music](float v) {
      platform::Prefs::Instance().SetFloat(name, v);
      // The music that plays follows the slider; the effects take the value when they next play.
      SoundManager* sound = SoundManager::Instance();
      if (music && sound && sound->BgmAudio() && sound->BgmAudio()->isPlaying()) sound->BgmAudio()->setVolume(v);
    });
  }
  if (engine::Node* row = fragment->child(3)) {
    SetText(row->Find(u"Line/VersionText"), engine::Application::version());
    QPointer<QovParents> self(this);
    if (engine::Button* b = RowButton(row)) b->onClick.AddListener([self] {
        if (self) self->CheckVersion();
      });
    // The whole row goes, and the update check with it, as its button is on or below the row.
    if (net::HttpUtils::DeviceType() == QLatin1String("ios")) row->SetActive(false);
  }
}

void QovParents::CheckVersion() {
  Click();
  Public::ShowWait(QStringLiteral("检查版本..."));
  net::HttpUtils::CheckAppVersion(this, [](const QString& error, const net::CheckVersionResponse* reply) {
    // The wait is taken down before any test, so no outcome leaves it on the screen.
    Public::HideWait();
    if (!error.isEmpty()) {
      Public::ShowToast(error);
      return;
    }
    // No error and no reply ends the check silently; there is no description to show.
    if (!reply) return;
    if (reply->result != net::Response::RESPONSE_OK) {
      Public::ShowToast(reply->description);
      return;
    }
    // A good reply without version details counts as up to date, which also makes it valid to
    // dereference `info` below.
    if (!reply->info || !reply->info->needUpdate) {
      Public::ShowToast(QStringLiteral("已是最新版本！"));
      return;
    }
    // This refers into the reply, so the window's handler takes its own copy of the address; the
    // user may answer after the reply is gone.
    const net::CheckVersionResponse::Info& info = *reply->info;
    // The version shown is a fixed "v1.0." with the reply's number behind it, so 7 reads "v1.0.7".
    Public::ShowWindow(
        QStringLiteral("更新提示"), QStringLiteral("发现新版本：v1.0.%1").arg(info.appVersion),
        [url = info.fullUrl](bool ok) {
          if (ok) platform::OsServices::OpenInBrowser(url);
        },
        {}, info.content);
  });
}

// ---- User information -------------------------------------------------------------------------

engine::Node* QovParents::UserFragment() const { return fragments_.size() > 1 ? fragments_[1].data() : nullptr; }

engine::InputField* QovParents::NicknameField() const {
  engine::Node* n = ModifyInfor ? ModifyInfor->Find(u"Nickname") : nullptr;
  return n ? n->GetComponent<engine::InputField>() : nullptr;
}

engine::Dropdown* QovParents::AgeChoice() const {
  return ModifyInfor ? ModifyInfor->GetComponentInChildren<engine::Dropdown>(true) : nullptr;
}

// The order carries the meaning: the first toggle stands for sex 1, the second for sex 2.
// OpenEditPanel and Save both rely on it.
std::vector<engine::Toggle*> QovParents::GenderToggles() const {
  engine::Node* group = ModifyInfor ? ModifyInfor->Find(u"Gender") : nullptr;
  return group ? group->GetComponentsInChildren<engine::Toggle>(true) : std::vector<engine::Toggle*>{};
}

// Treats the age as an index into the dropdown's options and puts that option's text on the
// profile tab. Without a dropdown the label stays as it was.
void QovParents::ShowAge(int age) {
  engine::Dropdown* choice = AgeChoice();
  if (!choice) return;
  choice->SetValueWithoutNotify(age);
  if (_birthdayText) {
    const QStringList options = choice->options();
    // The value is read back from the dropdown, so the label follows what the control holds. An
    // index outside the options gives an empty label.
    const int shown = choice->value();
    _birthdayText->setText(shown >= 0 && shown < options.size() ? options[shown] : QString());
  }
}

void QovParents::FillUserTab(engine::Node* fragment) {
  if (!fragment) return;
  const Profile profile = StoredProfile();
  if (_nicknameText) _nicknameText->setText(profile.alias);
  if (_sexText) _sexText->setText(GenderWord(profile.sex));
  ShowAge(profile.age);
  SetText(fragment->Find(u"Line/PhoneText"), UserPrefs::Phone());

  const std::pair<const char16_t*, QString> pages[] = {
      {u"Button1", siteHead + QStringLiteral("ua-sz.html")},
      {u"Button2", siteHead + QStringLiteral("privacy.html")},
      {u"Button3", net::ServerAddress::ReleasePageHead() + QStringLiteral("com/destroy.html")}};
  // The addresses are put together once and copied into the handlers, so a later change of
  // `siteHead` does not reach these buttons.
  for (const auto& [name, address] : pages) {
    if (engine::Button* b = ButtonOf(fragment->FindDeep(QStringView(name)))) b->onClick.AddListener([address] {
        Click();
        Public::OpenWebPage(address);
      });
  }
  QPointer<QovParents> self(this);
  // The text must match the node's name in the scene letter for letter.
  if (engine::Button* b = ButtonOf(fragment->FindDeep(u"LogouButton"))) b->onClick.AddListener([self] {
      if (self) self->OpenLogout();
    });
  if (engine::Button* b = ButtonOf(ModifyInforButton)) b->onClick.AddListener([self] {
      if (self) self->OpenEditPanel();
    });
}

void QovParents::OpenLogout() {
  if (!Black) return;
  Click();
  // Scaled to nothing before it is made active, so the panel does not flash at full size before it
  // grows.
  Black->setLocalScale({0, 0, 0});
  Black->SetActive(true);
  QPointer<QovParents> self(this);
  engine::DOScale(Black, 1.f, kBlackIn)->OnComplete([self] {
    if (!self || !self->Black) return;
    std::vector<engine::Button*> buttons = self->Black->GetComponentsInChildren<engine::Button>(true);
    for (size_t i = 0; i < buttons.size(); ++i) {
      // The panel can be opened many times; without this each opening would add another handler to
      // the same button.
      buttons[i]->onClick.RemoveAllListeners();
      // The buttons are told apart by position: the first one closes the panel, any later one logs
      // out. Their order in the scene must not change.
      if (i == 0) {
        buttons[i]->onClick.AddListener([self] {
          if (!self || !self->Black) return;
          Click();
          // The closing animation holds the panel by its own pointer, so it can still hide the
          // panel if this component is gone by then.
          QPointer<engine::Node> black(self->Black);
          engine::DOScale(black, 0.f, kBlackOut)->OnComplete([black] {
            if (black) black->SetActive(false);
          });
        });
      } else {
        buttons[i]->onClick.AddListener([] {
          Click();
          // The token and the user id are emptied before the login scene is loaded, so that scene
          // starts without the old account.
          UserPrefs::SetToken(QString());
          UserPrefs::SetUserId(QString());
          LoadingController::LoadAsync(AppEntry::LoginSceneName());
        });
      }
    }
  });
}

// ---- Edit panel -------------------------------------------------------------------------------

void QovParents::OpenEditPanel() {
  if (!ModifyInfor) return;
  Click();
  const Profile profile = StoredProfile();
  if (engine::InputField* field = NicknameField()) {
    // The current name is shown as the hint while the field itself is left empty. Save reads an
    // empty field as "keep the name".
    if (engine::Graphic* placeholder = field->placeholder())
      if (auto* hint = qobject_cast<engine::Text*>(placeholder)) hint->setText(_nicknameText ? _nicknameText->text() : profile.alias);
    field->setText(QString());
  }
  const std::vector<engine::Toggle*> toggles = GenderToggles();
  if (!panelWired_) {
    // One handler each, however often the panel opens.
    panelWired_ = true;
    for (engine::Toggle* t : toggles) {
      t->onValueChanged.AddListener([t, toggles](bool on) {
        t->setInteractable(!on);
        if (!on) return;
        for (engine::Toggle* other : toggles)
          if (other != t) other->setIsOn(false);
      });
    }
    QPointer<QovParents> self(this);
    for (engine::Button* b : ModifyInfor->GetComponentsInChildren<engine::Button>(true)) {
      // The age list's items pick an age; they are not the panel's buttons.
      if (b->node()->GetComponentInParent<engine::Dropdown>()) continue;
      const bool save = b->node()->name() == QLatin1String("SaveButton");
      b->onClick.AddListener([self, save] {
        if (!self) return;
        Click();
        // Save reads the panel's fields first, then the panel closes without waiting for the
        // replies. Any other button here closes it and drops the edits.
        if (save) self->Save();
        if (self->ModifyInfor) self->ModifyInfor->SetActive(false);
        if (engine::Node* user = self->UserFragment()) user->SetActive(true);
      });
    }
  }
  for (engine::Toggle* t : toggles) {
    // Set without notice, so the handlers do not run and the locks must be set by hand here and
    // below.
    t->SetIsOnWithoutNotify(false);
    t->setInteractable(true);
  }
  // Taken from the word on the profile tab, not from the record, so it matches what the user sees.
  // Any other word, or none, shows the second toggle.
  const bool boy = _sexText && _sexText->text() == GenderWord(1);
  if (toggles.size() >= 2) {
    engine::Toggle* shown = boy ? toggles[0] : toggles[1];
    shown->SetIsOnWithoutNotify(true);
    shown->setInteractable(false);
  }
  if (engine::Dropdown* age = AgeChoice()) age->SetValueWithoutNotify(profile.age);
  // The profile tab is hidden behind the panel; the panel's buttons show it again, as does
  // OnSelectAction when that tab is chosen.
  if (engine::Node* user = UserFragment()) user->SetActive(false);
  ModifyInfor->SetActive(true);
}

// Sends each field by its own request, so one can fail while the others are kept. Sex and age are
// shown at once and put back on failure, while the nickname changes on the screen only after
// success.
void QovParents::Save() {
  QPointer<QovParents> self(this);
  auto toast = [](const QString& failure) { Public::ShowToast(failure); };

  const QString alias = NicknameField() ? NicknameField()->text() : QString();
  if (!alias.isEmpty()) {
    SendProfileChange(this, ProfileChange::OfAlias(alias), [self, alias, toast](const QString& failure) {
      // An empty failure text means success. The toast does not need this screen, so it comes
      // before the check of `self`.
      if (!failure.isEmpty()) return toast(failure);
      if (self && self->_nicknameText) self->_nicknameText->setText(alias);
    });
  }

  const std::vector<engine::Toggle*> toggles = GenderToggles();
  int sex = 0;
  // With only the second toggle on, i is 1 and the sex is 2. With none on it stays 0 and no
  // request is sent.
  for (size_t i = 0; i < toggles.size(); ++i)
    if (toggles[i]->isOn()) sex = i == 0 ? 1 : 2;
  if (sex != 0) {
    if (_sexText) _sexText->setText(GenderWord(sex));
    SendProfileChange(this, ProfileChange::OfSex(sex), [self, toast](const QString& failure) {
      if (failure.isEmpty()) return;
      toast(failure);
      // Nothing was stored: the word goes back to what the record holds.
      if (self && self->_sexText) self->_sexText->setText(GenderWord(StoredProfile().sex));
    });
  }

  const int age = AgeChoice() ? AgeChoice()->value() : 0;
  ShowAge(age);
  // The age goes out on each save, changed or not, as its position in the list.
  SendProfileChange(this, ProfileChange::OfAge(age), [self, toast](const QString& failure) {
    if (failure.isEmpty()) return;
    toast(failure);
    // The record is read when the failure arrives, not when the save began, so a value stored in
    // between is respected.
    if (self) self->ShowAge(StoredProfile().age);
  });
}

// ---- About and contact ------------------------------------------------------------------------

void QovParents::FillAboutTab(engine::Node* fragment) {
  QPointer<QovParents> self(this);
  // No null check is needed for the fragment, as RowButton returns null for it. Off a phone the
  // click only makes its sound.
  if (engine::Button* b = RowButton(fragment)) b->onClick.AddListener([self] {
      Click();
      if (self && Mobile()) self->CopyAndLaunch(self->serviceAccountId, QStringLiteral("微信服务号号已复制"));
    });
}

QString QovParents::WxCode() const {
  const QString stored = platform::Prefs::Instance().GetString(QLatin1String(kWxCodeKey));
  // An empty stored id counts as none, and then the package name chooses between the two defaults.
  if (!stored.isEmpty()) return stored;
  const QString edition = net::HttpUtils::PkgName();
  return edition == QLatin1String("com.qov.shizi") || edition == QLatin1String("com.qov.ss") ? literacyWxCode
                                                                                              : defaultWxCode;
}

void QovParents::FillContactTab(engine::Node* fragment) {
  if (!fragment) return;
  const QString number = servicePhone;
  SetText(fragment->Find(u"Phone/PhoneText2"), number);
  if (engine::Button* b = RowButton(fragment->Find(u"Phone"))) b->onClick.AddListener([number] {
      Click();
      if (Mobile()) platform::OsServices::OpenTelephone(number);
    });
  engine::Node* wx = fragment->Find(u"WeiXin");
  if (!wx) return;
  // Worked out once, so the id on the screen and the one the button copies are the same, even if
  // the stored id changes later.
  const QString code = WxCode();
  SetText(wx->Find(u"WeiXinText2"), code);
  QPointer<QovParents> self(this);
  if (engine::Button* b = RowButton(wx)) b->onClick.AddListener([self, code] {
      Click();
      if (self && Mobile()) self->CopyAndLaunch(code, QStringLiteral("微信号已复制"));
    });
  if (net::GlobalInfo::IsAppVerify()) wx->SetActive(false);
}

void QovParents::CopyAndLaunch(const QString& id, const QString& toast) {
  platform::OsServices::CopyToClipboard(id);
  Public::ShowToast(toast);
  // The id and its toast come at once, the second toast after a delay of 2 and the launch after 3,
  // so both messages come before the other app opens. Both methods are called by name and must
  // stay invokable under these names.
  Invoke(QStringLiteral("ShowOpenWxToast"), kOpenWxToastDelay);
  Invoke(QStringLiteral("LauncherWx"), kLaunchWxDelay);
}

void QovParents::ShowOpenWxToast() { Public::ShowToast(QStringLiteral("正在打开微信...")); }

void QovParents::LauncherWx() { net::HttpUtils::LauncherOtherApp(QStringLiteral("com.tencent.mm")); }

}  // namespace parent

#pragma once
// The older two-page settings screen and the small parent menu that opens it (scene "PeMap").
//
// Page 1 holds the reading of the pinyin final "o", the guide-hand switch, the music and effect
// volumes and the app version; page 2 the phone number, the child's nickname, gender and
// birthday, and log-out. Every profile change goes to the server at once and reaches the stored
// record only when the server accepts it; the screen's marks and texts then follow the record.
#include <QPointer>
#include <QString>

#include <cstdint>

#include "engine/core/component.h"

namespace engine {
class Button;
class Node;
}  // namespace engine

namespace parent {

class SettingsDateInput;

class SettingsController : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(engine::Node* Page1 MEMBER Page1)
  Q_PROPERTY(engine::Node* Page2 MEMBER Page2)
  Q_PROPERTY(engine::Node* Buttons MEMBER Buttons)
  Q_PROPERTY(engine::Node* SpRadioGroup MEMBER SpRadioGroup)
  Q_PROPERTY(engine::Node* BackgroundMusicSlider MEMBER BackgroundMusicSlider)
  Q_PROPERTY(engine::Node* MainMusicSlider MEMBER MainMusicSlider)
  Q_PROPERTY(engine::Node* VersionText MEMBER VersionText)
  Q_PROPERTY(engine::Node* CheckVersionButton MEMBER CheckVersionButton)
  Q_PROPERTY(engine::Node* PhoneText MEMBER PhoneText)
  Q_PROPERTY(engine::Node* NicknameText MEMBER NicknameText)
  Q_PROPERTY(engine::Node* BoyButton MEMBER BoyButton)
  Q_PROPERTY(engine::Node* GirlButton MEMBER GirlButton)
  Q_PROPERTY(engine::Node* LogoutButton MEMBER LogoutButton)
  Q_PROPERTY(engine::Node* BackButton MEMBER BackButton)
  Q_PROPERTY(engine::Node* EditNicknameDialog MEMBER EditNicknameDialog)
  Q_PROPERTY(engine::Node* NicknameEditButton MEMBER NicknameEditButton)
  Q_PROPERTY(engine::Node* BirthdayButton MEMBER BirthdayButton)
  Q_PROPERTY(engine::Node* BirthdayText MEMBER BirthdayText)
  Q_PROPERTY(engine::Node* GuideButton MEMBER GuideButton)
  Q_PROPERTY(engine::Node* ShowStatus MEMBER ShowStatus)
  Q_PROPERTY(QString OpenSprite MEMBER OpenSprite)
  Q_PROPERTY(QString CloseSprite MEMBER CloseSprite)
  // The desktop's own date input: the host layers of the phones bring their own pickers.
  Q_PROPERTY(engine::Node* DateInput MEMBER DateInput)

 public:
  static constexpr char kReadingKey[] = "ps_prefs";
  static constexpr char kGuideKey[] = "prefs_prompt";
  static constexpr float kDefaultVolume = 0.6f;
  static constexpr float kTabRaised = 29;
  static constexpr float kTabLowered = 19;
  static constexpr float kTabMove = 0.3f;
  static constexpr float kPageScale = 0.3f;
  static constexpr float kDialogFade = 0.3f;
  static constexpr float kCoverAlpha = 0.65f;
  static constexpr char kUpdatingText[] = "更新用户信息...";
  static constexpr char kUpdateFailedTitle[] = "更新失败";

  engine::Node* Page1 = nullptr;
  engine::Node* Page2 = nullptr;
  engine::Node* Buttons = nullptr;
  engine::Node* SpRadioGroup = nullptr;
  engine::Node* BackgroundMusicSlider = nullptr;
  engine::Node* MainMusicSlider = nullptr;
  engine::Node* VersionText = nullptr;
  engine::Node* CheckVersionButton = nullptr;
  engine::Node* PhoneText = nullptr;
  engine::Node* NicknameText = nullptr;
  engine::Node* BoyButton = nullptr;
  engine::Node* GirlButton = nullptr;
  engine::Node* LogoutButton = nullptr;
  engine::Node* BackButton = nullptr;
  engine::Node* EditNicknameDialog = nullptr;
  engine::Node* NicknameEditButton = nullptr;
  engine::Node* BirthdayButton = nullptr;
  engine::Node* BirthdayText = nullptr;
  engine::Node* GuideButton = nullptr;
  engine::Node* ShowStatus = nullptr;
  QString OpenSprite;
  QString CloseSprite;
  engine::Node* DateInput = nullptr;

  engine::Node* currentPage() const { return _currentPage; }
  bool dialogOpen() const { return dialogState_ == DialogState::Open; }

  Q_INVOKABLE void SwitchPage(engine::Node* page);
  Q_INVOKABLE void OnTabClick(int index);
  Q_INVOKABLE void OnRadioClick(int index);
  Q_INVOKABLE void OnBoyClick();
  Q_INVOKABLE void OnGirlClick();
  Q_INVOKABLE void OnGuideClick();
  Q_INVOKABLE void CheckVersion();
  Q_INVOKABLE void OpenNicknameDialog();
  Q_INVOKABLE void CloseNicknameDialog();
  Q_INVOKABLE void OnBirthdayClick();
  Q_INVOKABLE void Logout();
  Q_INVOKABLE void Back();
  void UpdateNickname(const QString& alias);
  void UpdateBirthday(std::int64_t ms);

 protected:
  void Start() override;

 private:
  enum class DialogState { Hidden, Opening, Open, Closing };
  void ShowGenderMarks(bool boy, bool girl);
  void ShowStoredGender();
  void UpdateSex(int sex);
  void Failed(const QString& failure);

  engine::Node* _currentPage = nullptr;
  DialogState dialogState_ = DialogState::Hidden;
};

// The parent menu: the information and centre buttons only click, the settings button shows the
// settings screen, and back leaves for "PeMap".
class ParentController : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(engine::Node* menu MEMBER menu)
  Q_PROPERTY(engine::Node* setting MEMBER setting)

 public:
  engine::Node* menu = nullptr;
  engine::Node* setting = nullptr;

 protected:
  void Awake() override;

 private:
  QPointer<engine::Button> btnInfo, btnCenter, btnSetting, btnBack;
};

// The date input of a host without a date picker: a year, a month and a day to choose, and a
// button that hands the chosen day, as midnight at UTC+8, to the same listener the phones' pickers
// answer (the shell's onDatePicked). Its children: "Year", "Month" and "Day" drop-downs, "OK" and
// "Cancel" buttons.
class SettingsDateInput : public engine::Component {
  Q_OBJECT

 public:
  static constexpr int kFirstYear = 1990;
  // Opens at the day of `ms` (at UTC+8); the list of years reaches from 1990 to this year.
  void Open(std::int64_t ms);
  // Midnight at UTC+8 of that day; a day past the month's end is the month's last day.
  static std::int64_t DayStart(int year, int month, int day);

 protected:
  void Start() override;

 private:
  void FillDays();
  void Confirm();
  bool wired_ = false;
};

}  // namespace parent

// The parent menu and the settings screen of "PeMap" on the shipped scene against a development
// server: the pages, the reading of "o", the guide switch, the volumes, the profile with its
// failures, the desktop's date input, log-out and back.
#include "tests/parent/settings_fixture.h"

#include "platform/host_bridge.h"

namespace parent::test {
namespace {

// The path ends in a slash, so child names are appended directly; the screen's own node is written
// out as "Canvas/Setting".
const QString kSetting = QStringLiteral("Canvas/Setting/");

// Tests act by pressing nodes of the loaded scene and then look in three places: the scene itself,
// the values stored on the device, and the requests the server recorded. What a case needs stored
// has to be written before the screen opens, because the screen fills its controls as it starts.
class SettingsScreenTest : public SettingsScreensTest {
 protected:
  // Loads the menu scene again on each call, so a second call in one test shows what storage alone
  // brings back. A failed ASSERT leaves only this helper; the calling test carries on.
  void OpenSettings() {
    Open("PeMap");
    ASSERT_FALSE(Active("Canvas/Setting"));
    Press("Canvas/Menu/BtnSetting");
    ASSERT_TRUE(Active("Canvas/Setting"));
    Frames(2);
  }
  // The birthday goes out once as the screen starts; these tests begin after its answer.
  void OpenSettingsAndSettle() {
    OpenSettings();
    // The wait box goes away once the birthday update has been answered.
    ASSERT_TRUE(Pump([&] { return !WaitShown(); }));
    // The start's own update uses the same endpoint as the profile edits. Dropping it from the
    // records lets a test expect exactly one request, or none, for its own click.
    Control("DELETE", "records");
  }
  // The 0.4 seconds let the switch of pages run out before anything on page 2 is pressed or
  // measured.
  void ToPage2() {
    Press(kSetting + "Buttons/Tab2");
    Seconds(0.4f);
  }
  SettingsController* Screen() const { return Get<SettingsController>(QStringLiteral("Canvas/Setting")); }
  // Reads the node's own flag, so a mark can be checked while Page2 itself is hidden, as it is
  // just after the screen opens.
  bool Marked(const char* button) const { return At(kSetting + "Page2/" + button + "/Image")->activeSelf(); }
  // The index is the number stored under "ps_prefs": 0 for ReadO, 1 for ReadWo.
  bool Reading(int i) const {
    return Active(kSetting + "Page1/SpRadioGroup/" + (i == 0 ? "ReadO" : "ReadWo") + "/Image");
  }
  // Changes two fields and leaves the rest of the stored record as it was. Leaving out the alias
  // stores an empty one; it does not keep the old name.
  void SetRecord(int sex, const char* alias = "") {
    UserPrefs::Json info = UserPrefs::UserInfo();
    info["sex"] = sex;
    info["alias"] = alias;
    UserPrefs::SetUserInfo(info);
  }
};

TEST_F(SettingsScreenTest, BothPagesTheDialogAndTheDateInputFitStandardAndWideScreens) {
  // The nickname is needed for the layout check: an empty caption would be skipped below and its
  // place never measured.
  SetRecord(1, "豆豆");
  OpenSettingsAndSettle();
  const std::pair<int, int> shapes[] = {{1920, 1080}, {2400, 1080}};
  // Checks every non-empty text under the root against the picture just taken, so the node must
  // already be in its final position when the shot is made.
  auto expectInside = [&](const QImage& img, const QString& root) {
    for (engine::Text* t : At(root)->GetComponentsInChildren<engine::Text>()) {
      if (t->text().isEmpty()) continue;
      // The whole box has to lie in the picture; a box cut by the edge fails, and the node's path
      // names the culprit.
      EXPECT_TRUE(img.rect().contains(ScreenBox(t->node(), img))) << t->node()->path().toStdString();
    }
  };
  for (const auto& [w, h] : shapes) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(w).arg(h).toStdString());
    const QString size = QStringLiteral("%1x%2").arg(w).arg(h);
    // The second shape starts with page 2 still showing from the first, so page 1 has to be chosen
    // again. In the first round this click changes nothing.
    Press(kSetting + "Buttons/Tab1");
    Seconds(0.4f);
    expectInside(Shot(w, h, "settings_Page1_" + size), kSetting + "Page1");
    ToPage2();
    expectInside(Shot(w, h, "settings_Page2_" + size), kSetting + "Page2");
    Press(kSetting + "Page2/NicknameEditButton");
    Seconds(0.35f);
    expectInside(Shot(w, h, "settings_Nickname_" + size), kSetting + "EditNicknameDialog");
    // A press on the cover closes the nickname dialog, so the next picture shows the date input
    // without it.
    Press(kSetting + "EditNicknameDialog/Cover");
    Seconds(0.35f);
    Press(kSetting + "Page2/BirthdayButton");
    expectInside(Shot(w, h, "settings_DateInput_" + size), kSetting + "DateInput");
    Press(kSetting + "DateInput/Box/Cancel");
  }
  Open("PeMap");
  Shot(1920, 1080, QStringLiteral("settings_Menu_1920x1080"));
}

TEST_F(SettingsScreenTest, TheMenuOpensTheScreenAndGoesBackToItsOwnScene) {
  Open("PeMap");
  EXPECT_FALSE(Active("Canvas/Setting")) << "hidden when the menu wakes";
  Press("Canvas/Menu/BtnInfo");
  Press("Canvas/Menu/BtnCenter");
  EXPECT_FALSE(Active("Canvas/Setting"));
  // Still empty at this point, which proves that the name read after the next press comes from
  // BtnBack and not from the two buttons before it.
  EXPECT_EQ(LoadingController::asyncLoadSceneName(), QString());
  Press("Canvas/Menu/BtnBack");
  EXPECT_EQ(LoadingController::asyncLoadSceneName(), QStringLiteral("PeMap"));
}

TEST_F(SettingsScreenTest, WithNothingStoredItStartsOnPageOneWithTheDefaultsAndSendsTheBirthdayOnce) {
  // Uses the plain opening, not the settling one, because the wait box and the first request are
  // what this test looks at.
  OpenSettings();
  EXPECT_EQ(Screen()->currentPage(), At(kSetting + "Page1"));
  EXPECT_TRUE(Active(kSetting + "Page1"));
  EXPECT_FALSE(Active(kSetting + "Page2"));
  EXPECT_TRUE(Reading(0));
  EXPECT_FALSE(Reading(1));
  // With no volume stored both sliders stand at 0.6; a stored one takes its place, as the slider
  // test shows with 0.3.
  EXPECT_FLOAT_EQ(Get<engine::Slider>(kSetting + "Page1/BackgroundMusicSlider")->value(), 0.6f);
  EXPECT_FLOAT_EQ(Get<engine::Slider>(kSetting + "Page1/MainMusicSlider")->value(), 0.6f);
  EXPECT_FALSE(Marked("BoyButton"));
  EXPECT_FALSE(Marked("GirlButton"));
  EXPECT_EQ(TextAt(kSetting + "Page2/NicknameText"), QString());
  EXPECT_TRUE(WaitShown()) << "the birthday update shows the wait box";
  // The stored birthday is 0, which the caption turns into the first day of 1970, so this text is
  // no sign that a birthday was ever chosen.
  ASSERT_TRUE(Pump([&] { return TextAt(kSetting + "Page2/BirthdayText") == QStringLiteral("1970年1月1日"); }));
  EXPECT_FALSE(WaitShown());
  // The outer list has one entry, so one request was sent; its inner list of fields is empty.
  EXPECT_EQ(SentFields("user/updateUserInfo"), (std::vector<std::vector<std::string>>{{}}))
      << "no birthday field for a birthday of 0";
}

TEST_F(SettingsScreenTest, TheTabsSwitchPagesOnceAndRiseAndSink) {
  OpenSettingsAndSettle();
  const QString tab1 = kSetting + "Buttons/Tab1", tab2 = kSetting + "Buttons/Tab2";
  Press(tab1);
  // Waits as long as a real switch takes, so that one started by mistake would show in the checks
  // below.
  Seconds(0.4f);
  EXPECT_EQ(Screen()->currentPage(), At(kSetting + "Page1")) << "a click on the current page's tab changes nothing";
  EXPECT_FLOAT_EQ(At(tab1)->localPosition().y, 29);
  Press(tab2);
  Seconds(0.4f);
  EXPECT_EQ(Screen()->currentPage(), At(kSetting + "Page2"));
  EXPECT_FALSE(Active(kSetting + "Page1"));
  // The chosen tab stands at 29 and the other at 19, so each switch lifts one by 10 and lowers the
  // other by 10.
  EXPECT_FLOAT_EQ(At(tab2)->localPosition().y, 29);
  EXPECT_FLOAT_EQ(At(tab1)->localPosition().y, 19);
  // Within the 0.4 seconds the new page must have reached its full size.
  EXPECT_FLOAT_EQ(At(kSetting + "Page2")->localScale().x, 1);
}

TEST_F(SettingsScreenTest, TheRadioGroupStoresTheReadingOfOThatThePinyinCardsPlay) {
  OpenSettingsAndSettle();
  Press(kSetting + "Page1/SpRadioGroup/ReadWo");
  // The default of -1 is neither stored value, so a key that was never written cannot pass for 0
  // or 1.
  EXPECT_EQ(platform::Prefs::Instance().GetInt(QStringLiteral("ps_prefs"), -1), 1);
  EXPECT_FALSE(Reading(0));
  EXPECT_TRUE(Reading(1));
  // The scene is loaded afresh, so the mark on ReadWo can only come from the stored 1.
  OpenSettingsAndSettle();
  EXPECT_TRUE(Reading(1)) << "shown again when the screen opens";
  Press(kSetting + "Page1/SpRadioGroup/ReadO");
  // Going back to the first choice writes 0; it does not delete the key, which would read as -1.
  EXPECT_EQ(platform::Prefs::Instance().GetInt(QStringLiteral("ps_prefs"), -1), 0);
  EXPECT_TRUE(Reading(0));
  EXPECT_FALSE(Reading(1));
}

// The stored number means hidden, not shown: the first press, from nothing stored, writes 1 and
// shows OpenSprite, and the second writes 0 and shows CloseSprite.
TEST_F(SettingsScreenTest, TheGuideSwitchStoresWhetherTheGuideHandsStayHidden) {
  OpenSettingsAndSettle();
  auto& prefs = platform::Prefs::Instance();
  auto* status = Get<engine::Image>(kSetting + "Page1/GuideButton/ShowStatus");
  Press(kSetting + "Page1/GuideButton");
  EXPECT_EQ(prefs.GetInt(QStringLiteral("prefs_prompt"), -1), 1) << "the hands are hidden now";
  EXPECT_EQ(status->sprite(), Screen()->OpenSprite);
  // The button has to be enabled again by now, since the next step presses it a second time.
  EXPECT_TRUE(Get<engine::Button>(kSetting + "Page1/GuideButton")->interactable());
  Press(kSetting + "Page1/GuideButton");
  EXPECT_EQ(prefs.GetInt(QStringLiteral("prefs_prompt"), -1), 0);
  EXPECT_EQ(status->sprite(), Screen()->CloseSprite);
}

TEST_F(SettingsScreenTest, TheSlidersStoreTheVolumes) {
  // Written before the screen opens, because the slider takes its position from storage at the
  // start.
  platform::Prefs::Instance().SetFloat(QStringLiteral("prefs_bm"), 0.3f);
  OpenSettingsAndSettle();
  EXPECT_FLOAT_EQ(Get<engine::Slider>(kSetting + "Page1/BackgroundMusicSlider")->value(), 0.3f);
  Get<engine::Slider>(kSetting + "Page1/MainMusicSlider")->setValue(0.9f);
  EXPECT_FLOAT_EQ(platform::Prefs::Instance().GetFloat(QStringLiteral("prefs_mm")), 0.9f);
  // The effect is asked for at volume 1 and comes out at 0.9, so the slider's value reaches sounds
  // started later without the scene being loaded again.
  engine::AudioSource* effect = sound_->PlaySound(Clip("Audio/2"), 1.f, false);
  ASSERT_TRUE(effect);
  EXPECT_FLOAT_EQ(effect->volume(), 0.9f);
}

// A stored sex of 1 marks the boy, 2 the girl and 0 neither. For the refused girl after the boy,
// the click sends one request, the server refuses it, and both the stored 1 and the boy's mark
// stay.
TEST_F(SettingsScreenTest, GenderClicksSendOnlyAChangeAndAFailureShowsWhatIsStored) {
  struct Case {
    const char* what;
    int stored;
    const char* click;
    bool fails;
    bool boyAfter, girlAfter;
    int storedAfter;
    size_t requests;
  } cases[] = {
      {"the boy, from nothing", 0, "BoyButton", false, true, false, 1, 1},
      {"the girl, after the boy", 1, "GirlButton", false, false, true, 2, 1},
      {"the boy again sends nothing", 1, "BoyButton", false, true, false, 1, 0},
      // The marks come from the record, not from the sex that was asked for: with nothing
      // chosen before, a refused boy leaves no mark at all rather than marking a girl.
      {"a refused boy, from nothing", 0, "BoyButton", true, false, false, 0, 1},
      {"a refused girl, from nothing", 0, "GirlButton", true, false, false, 0, 1},
      {"a refused girl, after the boy", 1, "GirlButton", true, true, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetRecord(c.stored);
    // Opening again for each case also clears the records, so the request count belongs to that
    // case alone.
    OpenSettingsAndSettle();
    ToPage2();
    // The fault is set only after the screen has settled. The birthday update at the start goes to
    // the same endpoint and would otherwise be refused in place of the click.
    if (c.fails) SetFault("user/updateUserInfo", "failed", "不能修改");
    Press(kSetting + "Page2/" + c.click);
    ASSERT_TRUE(Pump([&] { return !WaitShown(); }));
    // When nothing is sent the wait box is never up and the wait above ends at once. The extra 200
    // ms give a request that should not exist time to arrive.
    PumpFor(200);
    EXPECT_EQ(Records("user/updateUserInfo").size(), c.requests);
    EXPECT_EQ(Marked("BoyButton"), c.boyAfter);
    EXPECT_EQ(Marked("GirlButton"), c.girlAfter);
    EXPECT_EQ(StoredProfile().sex, c.storedAfter);
    if (c.fails) {
      EXPECT_EQ(DialogMessage(), QStringLiteral("不能修改"));
      CloseDialog(true);
    }
    // A fault left in place would also refuse the update at the start of the next case.
    Control("DELETE", "faults");
  }
}

TEST_F(SettingsScreenTest, TheNicknameDialogSendsOnlyANewNameAndKeepsTheOldOneOnFailure) {
  SetRecord(0, "小米");
  OpenSettingsAndSettle();
  ToPage2();
  const QString dialog = kSetting + "EditNicknameDialog";
  // One full pass through the dialog: open, check the name offered, type, submit and see it
  // closed. It does not wait for the server, so each caller waits for the outcome it expects. An
  // ASSERT that fails in here leaves only the lambda.
  auto submit = [&](const QString& typed) {
    Press(kSetting + "Page2/NicknameEditButton");
    // The field is filled from the stored record on each opening, so after the refused name it
    // offers the old one again.
    EXPECT_EQ(Get<engine::InputField>(dialog + "/Image/Nickname")->text(), StoredProfile().alias);
    Seconds(0.35f);
    ASSERT_TRUE(Screen()->dialogOpen());
    // Read after the opening has run out, when the cover has reached its full darkness; the
    // tolerance allows for the colour's rounding.
    EXPECT_NEAR(Get<engine::Image>(dialog + "/Cover")->color().a, 0.65, 0.01);
    Get<engine::InputField>(dialog + "/Image/Nickname")->setText(typed);
    Press(dialog + "/Image/Submit");
    Seconds(0.35f);
    EXPECT_FALSE(Active(dialog));
  };
  submit(QStringLiteral("小米"));
  PumpFor(300);
  EXPECT_TRUE(Records("user/updateUserInfo").empty()) << "an unchanged name sends nothing";

  SetFault("user/updateUserInfo", "failed", "昵称含有敏感词");
  submit(QStringLiteral("豆豆"));
  // The dialog closes on submit whatever the server says, so a refusal shows up only as this
  // message.
  ASSERT_TRUE(Pump([&] { return DialogMessage() == QStringLiteral("昵称含有敏感词"); }));
  CloseDialog(true);
  EXPECT_EQ(TextAt(kSetting + "Page2/NicknameText"), QStringLiteral("小米"));
  EXPECT_EQ(StoredProfile().alias, QStringLiteral("小米"));

  Control("DELETE", "faults");
  // The name refused before is sent again and now accepted, so a refusal does not count as the
  // name already being set.
  submit(QStringLiteral("豆豆"));
  ASSERT_TRUE(Pump([&] { return TextAt(kSetting + "Page2/NicknameText") == QStringLiteral("豆豆"); }));
  EXPECT_EQ(StoredProfile().alias, QStringLiteral("豆豆"));

  // A click on the cover closes the dialog and sends nothing.
  Control("DELETE", "records");
  Press(kSetting + "Page2/NicknameEditButton");
  Seconds(0.35f);
  Press(dialog + "/Cover");
  Seconds(0.35f);
  EXPECT_FALSE(Active(dialog));
  PumpFor(200);
  EXPECT_TRUE(Records("user/updateUserInfo").empty());
}

TEST_F(SettingsScreenTest, TheDesktopsDateInputEndsInTheSameBirthdayUpdate) {
  OpenSettingsAndSettle();
  ToPage2();
  Press(kSetting + "Page2/BirthdayButton");
  const QString input = kSetting + "DateInput/Box/";
  ASSERT_TRUE(Active(kSetting + "DateInput"));
  // The dropdown holds positions, not years: the position is the year less kFirstYear.
  Get<engine::Dropdown>(input + "Year")->setValue(2020 - SettingsDateInput::kFirstYear);
  Get<engine::Dropdown>(input + "Month")->setValue(1);  // February
  // The list of days follows the chosen year and month, so both are set first: February 2020
  // offers 29 days, another year's 28.
  EXPECT_EQ(Get<engine::Dropdown>(input + "Day")->options().size(), 29);
  // Positions count from zero, so 28 is the 29th.
  Get<engine::Dropdown>(input + "Day")->setValue(28);
  Press(input + "OK");
  EXPECT_FALSE(Active(kSetting + "DateInput"));
  ASSERT_TRUE(Pump([&] { return TextAt(kSetting + "Page2/BirthdayText") == QStringLiteral("2020年2月29日"); }));
  const net::Json sent = Records("user/updateUserInfo");
  ASSERT_EQ(sent.size(), 1u);
  // The birthday travels as milliseconds in decimal text. For 29 February 2020 it is the moment
  // 16:00 UTC on the 28th, the day's start at UTC+8.
  EXPECT_EQ(SentValue(sent[0], "birthday"), std::to_string(SettingsDateInput::DayStart(2020, 2, 29)));
  EXPECT_EQ(StoredProfile().birthday, SettingsDateInput::DayStart(2020, 2, 29));

  // The iPhone's host answers the same listener.
  engine::Application::setPlatform(QStringLiteral("iPhone"));
  Press(kSetting + "Page2/BirthdayButton");
  // The test plays the phone's part by raising the event itself; the caption then has to change
  // just as it did after OK.
  com::vantrel::pelmora::HostCallbacks::onDatePicked.Invoke(SettingsDateInput::DayStart(2019, 12, 31));
  ASSERT_TRUE(Pump([&] { return TextAt(kSetting + "Page2/BirthdayText") == QStringLiteral("2019年12月31日"); }));
}

TEST_F(SettingsScreenTest, OnAndroidTheHostsPickerOpensAtTheStoredBirthdayAndItsAnswerIsSent) {
  platform::ScriptedHost host;
  auto application = std::make_shared<platform::ScriptedHostObject>();
  application->Answer(QStringLiteral("Init"), QString());
  host.SetObject(QLatin1String(platform::HostBridge::kQovApplication), QStringLiteral("application"), application);
  auto manager = std::make_shared<platform::ScriptedHostObject>();
  manager->Answer(QStringLiteral("showDatePicker"), QString());
  host.SetObject(QLatin1String(platform::HostBridge::kAuthSdkManager), QStringLiteral("getInstance"), manager);
  // The scripted host must be in place, with its answers set, before InitAndroidHost runs below.
  platform::HostBridge::SetCurrent(&host);
  // Cleans up even when an ASSERT ends the test early. It is declared after the host and so
  // destroyed before it, which means the bridge never points at a host that is gone.
  struct Restore {
    ~Restore() {
      com::vantrel::pelmora::HostCallbacks::ResetAuthSDKManager();
      platform::HostBridge::SetCurrent(nullptr);
    }
  } restore;
  engine::Application::setPlatform(QStringLiteral("Android"));
  com::vantrel::pelmora::HostCallbacks::ResetAuthSDKManager();
  com::vantrel::pelmora::HostCallbacks::InitAndroidHost();

  UserPrefs::Json info = UserPrefs::UserInfo();
  // This moment is 20:26 on 13 September 2020 at UTC+8. The picker is given the stored number
  // unchanged, not the start of that day.
  info["birthday"] = 1600000000000;
  UserPrefs::SetUserInfo(info);
  OpenSettingsAndSettle();
  ToPage2();
  Press(kSetting + "Page2/BirthdayButton");
  EXPECT_FALSE(Active(kSetting + "DateInput")) << "the phone brings its own picker";
  EXPECT_TRUE(manager->Calls().contains(QStringLiteral("showDatePicker(1600000000000)"))) << manager->Calls().join(u' ').toStdString();
  const std::int64_t picked = SettingsDateInput::DayStart(2018, 3, 1);
  // The Android host answers with the milliseconds as text, while the iPhone's event carries a
  // number.
  com::vantrel::pelmora::HostCallbacks::AndroidDatePickerCallback(QString::number(picked));
  ASSERT_TRUE(Pump([&] { return TextAt(kSetting + "Page2/BirthdayText") == QStringLiteral("2018年3月1日"); }));
  EXPECT_EQ(StoredProfile().birthday, picked);
  EXPECT_FALSE(com::vantrel::pelmora::HostCallbacks::OnAndroidDatePickerCallbackAction.IsSet()) << "the answer clears it";
}

TEST_F(SettingsScreenTest, TheVersionCheckAlwaysSaysTheAppIsUpToDate) {
  // The server announces version 99 and a needed update, so the message expected below cannot be
  // following the server's answer.
  Control("POST", "settings", R"({"appVersion": {"appVersion": 99, "needUpdate": true}})");
  OpenSettingsAndSettle();
  Press(kSetting + "Page1/CheckVersionButton");
  EXPECT_TRUE(WaitShown());
  ASSERT_TRUE(Pump([&] { return ToastText() == QStringLiteral("已是最新版本！"); }));
  EXPECT_FALSE(WaitShown());
}

TEST_F(SettingsScreenTest, LogOutClearsTheAccountOnlyWhenConfirmedAndBackGoesToTheMap) {
  OpenSettingsAndSettle();
  ToPage2();
  Press(kSetting + "Page2/LogoutButton");
  ASSERT_TRUE(Pump([&] { return !DialogMessage().isEmpty(); }));
  EXPECT_EQ(DialogMessage(), QStringLiteral("您是否要注销该账号！"));
  // Declining must leave the account untouched, so the token is compared before the dialog is
  // raised a second time.
  CloseDialog(false);
  EXPECT_EQ(UserPrefs::Token(), token_);
  Press(kSetting + "Page2/LogoutButton");
  ASSERT_TRUE(Pump([&] { return !DialogMessage().isEmpty(); }));
  CloseDialog(true);
  EXPECT_TRUE(UserPrefs::Token().isEmpty());
  EXPECT_TRUE(UserPrefs::UserId().isEmpty());
  EXPECT_EQ(LoadingController::asyncLoadSceneName(), com::vantrel::pelmora::AppEntry::LoginSceneName());

  // Logging out has emptied both values; they are put back so the screen opens for a signed-in
  // account again.
  UserPrefs::SetUserId(uid_);
  UserPrefs::SetToken(token_);
  OpenSettingsAndSettle();
  Press(kSetting + "BackButton");
  // The screen's own back button leads to "Lesson", unlike the menu's, which asks for "PeMap".
  EXPECT_EQ(LoadingController::asyncLoadSceneName(), QStringLiteral("Lesson"));
}

}  // namespace
}  // namespace parent::test

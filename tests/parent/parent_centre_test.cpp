// The parent centre on its shipped scene against a development server: the tabs, the study
// settings with the sound service, the profile's edit panel with the server's faults, log-out and
// the way back.
#include "tests/parent/settings_fixture.h"

#include "net/global_info.h"
#include "net/server_address.h"
#include "platform/os_services.h"

#include <algorithm>
#include <map>

namespace parent::test {
namespace {

const QString kPages = QStringLiteral("Canvas/Pages/");
const QString kTabs = QStringLiteral("Canvas/Tabs/");
// These names and kFragments are indexed together: tab i must open fragment i, so both lists have
// to keep the same order.
const char* const kTabNames[] = {"StudyTab", "UserTab", "AboutTab", "ContactTab"};
const char* const kFragments[] = {"Study", "User", "About", "Contact"};

// The helpers look their nodes up again at each call and keep no pointers, so they can be used
// after a test opens the scene a second time.
class ParentCentreTest : public SettingsScreensTest {
 protected:
  QString Tab(int i) const { return kTabs + QLatin1String(kTabNames[i]); }
  QString Fragment(int i) const { return kPages + QLatin1String(kFragments[i]); }
  // The position in this list is also the value stored under ps_prefs: 0 for the first reading, 1
  // for the second.
  std::vector<engine::Toggle*> Reading() const {
    return At(kPages + "Study/Reading")->GetComponentsInChildren<engine::Toggle>(true);
  }
  engine::Slider* Slider(const char* row) const { return Get<engine::Slider>(kPages + "Study/" + row + "/Slider"); }
  QString GenderWord() const { return TextAt(kPages + "User/Line/Gender"); }
  QString AgeCaption() const { return TextAt(kPages + "User/Line/BirthdayText"); }
  QString Nickname() const { return TextAt(kPages + "User/Line/NicknameText"); }
  engine::Toggle* Gender(const char* which) const { return Get<engine::Toggle>(kPages + "ModifyInfor/Gender/" + which); }

  // A failed ASSERT leaves this helper only. The test that called it goes on, so later failures
  // may merely follow from this one.
  void OpenPanel() {
    Press(Tab(1));
    Press(kPages + "User/Line/ModifyInforButton");
    ASSERT_TRUE(Active(kPages + "ModifyInfor"));
  }
  // Saves a nickname, the boy and the age of the given option, and waits for the three replies.
  void SaveProfile(const QString& alias, int age) {
    OpenPanel();
    Get<engine::InputField>(kPages + "ModifyInfor/Nickname")->setText(alias);
    Gender("Boy")->setIsOn(true);
    // The age is the position of the option, not a number of years. Position 3 is stored and sent
    // as 3 but shown as 5岁, and position 1 as 3岁.
    Get<engine::Dropdown>(kPages + "ModifyInfor/Age")->setValue(age);
    // Forgets the requests made so far, so that the counts in the tests cover this save alone.
    Control("DELETE", "records");
    Press(kPages + "ModifyInfor/SaveButton");
  }
};

TEST_F(ParentCentreTest, EachTabShowsItsFragmentAndOnlyItsFragment) {
  Open("Parent");
  // Goes through the tabs in order and then back over 1 to 0, so that a tab is also left for an
  // earlier one and chosen a second time.
  for (int shown : {0, 1, 2, 3, 1, 0}) {
    SCOPED_TRACE(kTabNames[shown]);
    // The centre opens on tab 0, so the first round presses nothing. In the last round the profile
    // fragment is still showing, and tab 0 does get pressed.
    if (shown != 0 || Active(Fragment(1))) Press(Tab(shown));
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(Active(Fragment(i)), i == shown) << kFragments[i];
      EXPECT_EQ(Get<TableButton>(Tab(i))->selected(), i == shown) << kTabNames[i];
    }
    EXPECT_FALSE(Active(kPages + "ModifyInfor"));
  }
  // The chosen tab's button does nothing while it is chosen.
  Press(Tab(0));
  EXPECT_TRUE(Active(Fragment(0)));
  EXPECT_TRUE(Get<TableButton>(Tab(0))->selected());
}

TEST_F(ParentCentreTest, EveryTabDrawsItsChineseTextInsideWideAndStandardScreens) {
  Open("Parent");
  const std::pair<int, int> shapes[] = {{1920, 1080}, {2400, 1080}};
  for (const auto& [w, h] : shapes) {
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(QStringLiteral("%1 at %2x%3").arg(QLatin1String(kTabNames[i])).arg(w).arg(h).toStdString());
      // The second shape starts with the last tab still chosen from the first, and a chosen tab is
      // not pressed again.
      if (!Get<TableButton>(Tab(i))->selected()) Press(Tab(i));
      const QImage img = Shot(w, h, QStringLiteral("parent_%1_%2x%3").arg(QLatin1String(kFragments[i])).arg(w).arg(h));
      for (engine::Text* t : At(Fragment(i))->GetComponentsInChildren<engine::Text>()) {
        // An empty text draws nothing, so its place on the screen does not matter.
        if (t->text().isEmpty()) continue;
        const QRect box = ScreenBox(t->node(), img);
        EXPECT_TRUE(img.rect().contains(box)) << t->node()->path().toStdString();
      }
      // Each tab is on the screen too.
      for (int k = 0; k < 4; ++k) EXPECT_TRUE(img.rect().contains(ScreenBox(At(Tab(k)), img)));
    }
  }
  // From here on the pictures are only drawn, with no check on where the texts lie.
  OpenPanel();
  Shot(1920, 1080, QStringLiteral("parent_ModifyInfor_1920x1080"));
  Press(kPages + "ModifyInfor/CancelButton");
  Press(kPages + "User/LogouButton");
  // Gives the log-out box time to come up before the picture is taken.
  Seconds(0.6f);
  Shot(2400, 1080, QStringLiteral("parent_Black_2400x1080"));
}

TEST_F(ParentCentreTest, FirstOpeningShowsTheDefaultsWhileTheSoundServicePlaysAtItsOwn) {
  Open("Parent");
  const std::vector<engine::Toggle*> reading = Reading();
  ASSERT_EQ(reading.size(), 2u);
  EXPECT_TRUE(reading[0]->isOn());
  EXPECT_FALSE(reading[1]->isOn());
  EXPECT_FLOAT_EQ(Slider("Music")->value(), 0.5f);
  EXPECT_FLOAT_EQ(Slider("Effect")->value(), 0.8f);
  // Showing the sliders stored nothing.
  EXPECT_FALSE(platform::Prefs::Instance().HasKey(QStringLiteral("prefs_bm")));
  EXPECT_FALSE(platform::Prefs::Instance().HasKey(QStringLiteral("prefs_mm")));
  // Nothing is stored yet, so the sound service uses its own 0.6 for an effect played at full
  // volume, while the slider shows 0.8. Both numbers are expected, and the slider's must not reach
  // the service just by being shown.
  engine::AudioSource* effect = sound_->PlaySound(Clip("Audio/2"), 1.f, false);
  ASSERT_TRUE(effect);
  EXPECT_FLOAT_EQ(effect->volume(), 0.6f);
  EXPECT_EQ(Nickname(), QString());
  // With no profile stored the girl's word is shown, and the panel below has the girl chosen to
  // match.
  EXPECT_EQ(GenderWord(), QStringLiteral("小公主"));
  EXPECT_EQ(AgeCaption(), QStringLiteral("未选择"));
  OpenPanel();
  EXPECT_FALSE(Gender("Boy")->isOn());
  EXPECT_TRUE(Gender("Girl")->isOn());
  // The chosen toggle takes no presses, so the choice cannot be left empty.
  EXPECT_FALSE(Gender("Girl")->interactable());
}

TEST_F(ParentCentreTest, TheReadingOfOIsStoredAndShownWhenTheCentreOpensAgain) {
  Open("Parent");
  Reading()[1]->setIsOn(true);
  // The fallback of -1 tells a missing key from a stored 0, which matters most for the last check
  // of this test.
  EXPECT_EQ(platform::Prefs::Instance().GetInt(QStringLiteral("ps_prefs"), -1), 1);
  EXPECT_FALSE(Reading()[0]->isOn());
  EXPECT_FALSE(Reading()[1]->interactable()) << "the chosen one cannot be switched off";
  Open("Parent");
  EXPECT_FALSE(Reading()[0]->isOn());
  EXPECT_TRUE(Reading()[1]->isOn());
  Reading()[0]->setIsOn(true);
  EXPECT_EQ(platform::Prefs::Instance().GetInt(QStringLiteral("ps_prefs"), -1), 0);
}

TEST_F(ParentCentreTest, TheVolumeSlidersSetTheSoundServicesVolumesAndOutliveARestart) {
  Open("Parent");
  // Music has to be playing before the slider moves, as the test looks at the volume of the
  // running source and not just of the next one.
  sound_->PlayBgm(Clip("Audio/bgm/homebgm"), 1.f, 0, 0, true);
  ASSERT_TRUE(sound_->BgmAudio()->isPlaying());
  Slider("Music")->setValue(0.25f);
  Slider("Effect")->setValue(0.4f);
  EXPECT_FLOAT_EQ(platform::Prefs::Instance().GetFloat(QStringLiteral("prefs_bm")), 0.25f);
  EXPECT_FLOAT_EQ(platform::Prefs::Instance().GetFloat(QStringLiteral("prefs_mm")), 0.4f);
  EXPECT_FLOAT_EQ(sound_->BgmAudio()->volume(), 0.25f) << "the music that plays follows the slider";
  engine::AudioSource* effect = sound_->PlaySound(Clip("Audio/2"), 1.f, false);
  ASSERT_TRUE(effect);
  // The effect is asked for at 1.0, so its volume is the slider's value itself.
  EXPECT_FLOAT_EQ(effect->volume(), 0.4f);

  // A new process reads the same preference file.
  platform::Prefs::SetInstanceFile(dir_.filePath(QStringLiteral("prefs/prefs.sqlite")));
  // The sliders can now get 0.25 and 0.4 from the file alone, so both values must have been
  // written to it by the time the preferences were opened again.
  Open("Parent");
  EXPECT_FLOAT_EQ(Slider("Music")->value(), 0.25f);
  EXPECT_FLOAT_EQ(Slider("Effect")->value(), 0.4f);
}

TEST_F(ParentCentreTest, TheThreeEditRequestsGoOutAtOnceInOrderAndEachSuccessStoresOnlyItsField) {
  UserPrefs::Json info = UserPrefs::UserInfo();
  info["alias"] = "小米";
  // In the profile 2 stands for the girl and 1 for the boy, so saving with the boy chosen changes
  // this field.
  info["sex"] = 2;
  info["age"] = 1;
  info["birthday"] = 1600000000000;
  UserPrefs::SetUserInfo(info);
  Open("Parent");
  SaveProfile(QStringLiteral("豆豆"), 3);
  // The words are shown before the server answers, and the panel is gone.
  EXPECT_EQ(GenderWord(), QStringLiteral("小王子"));
  EXPECT_EQ(AgeCaption(), QStringLiteral("5岁"));
  EXPECT_FALSE(Active(kPages + "ModifyInfor"));
  EXPECT_TRUE(Active(Fragment(1)));
  EXPECT_FALSE(WaitShown()) << "no wait box";
  // The nickname is waited for, unlike the gender and age words, which were checked above before
  // any waiting.
  ASSERT_TRUE(Pump([&] { return Records("user/updateUserInfo").size() == 3 && Nickname() == QStringLiteral("豆豆"); }));
  // A recorded request has reached the server, but its reply may still be under way. The pause
  // lets all three replies be stored before the profile is read.
  PumpFor(300);
  // Three requests of one field each; they travel side by side, so the server may take them in
  // any order.
  std::map<std::string, std::string> sent;
  for (const auto& record : Records("user/updateUserInfo")) {
    // Picks the profile's own keys out of the fields of a request and passes over anything else
    // sent along, so the count below is of edited fields only.
    const std::vector<std::string> fields = [&] {
      std::vector<std::string> names;
      for (const auto& pair : record["fields"])
        for (const char* key : {"alias", "sex", "age", "birthday"})
          if (pair[0] == key) names.push_back(key);
      return names;
    }();
    ASSERT_EQ(fields.size(), 1u);
    sent[fields[0]] = SentValue(record, fields[0]);
  }
  // Keyed by field, the result is the same whichever request came first.
  EXPECT_EQ(sent, (std::map<std::string, std::string>{{"alias", "豆豆"}, {"sex", "1"}, {"age", "3"}}));
  const Profile stored = StoredProfile();
  EXPECT_EQ(stored.alias, QStringLiteral("豆豆"));
  EXPECT_EQ(stored.sex, 1);
  EXPECT_EQ(stored.age, 3);
  EXPECT_EQ(stored.birthday, 1600000000000) << "a field nobody changed stays";
}

TEST_F(ParentCentreTest, AnEmptyNicknameAndTheFirstAgeSendOnlyWhatTheyMustAndOpeningTwiceSendsOnce) {
  UserPrefs::Json info = UserPrefs::UserInfo();
  info["age"] = 2;
  UserPrefs::SetUserInfo(info);
  Open("Parent");
  OpenPanel();
  // The panel is opened and cancelled once before the real save. If opening it hooked up the save
  // button a second time, the requests below would come out doubled.
  Press(kPages + "ModifyInfor/CancelButton");
  SaveProfile(QString(), 0);
  // Waits for at least two, so that a surplus request does not end in a timeout but shows up in
  // the exact comparison below.
  ASSERT_TRUE(Pump([&] { return Records("user/updateUserInfo").size() >= 2; }));
  PumpFor(500);
  // The age of the first option goes without "age" (an update of nothing but the account).
  auto fields = SentFields("user/updateUserInfo");
  // The requests may arrive in either order; sorting puts the empty list first.
  std::sort(fields.begin(), fields.end());
  EXPECT_EQ(fields, (std::vector<std::vector<std::string>>{{}, {"sex"}}));
  // Although the request carried no age, the stored 2 is replaced by 0.
  EXPECT_EQ(StoredProfile().age, 0);
  EXPECT_EQ(StoredProfile().sex, 1);
}

// Each case saves the same edit over the same old profile and differs in how the request fails.
// The toast must give the matching reason, and both the stored record and the words on the page
// must be the old ones again.
TEST_F(ParentCentreTest, AFailedSaveStoresNothingSaysWhyAndPutsTheOldWordsBack) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    QString toast;
  } cases[] = {
      {"the server is down", [&] { SetFault("user/updateUserInfo", "http503"); }, QStringLiteral("网络信号太弱了~")},
      {"the server refuses", [&] { SetFault("user/updateUserInfo", "failed", "昵称含有敏感词"); },
       QStringLiteral("昵称含有敏感词")},
      {"no network", [&] { GoOffline(); }, QStringLiteral("网络还没有连接哦~ 请在设置里打开网络")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserPrefs::Json info = UserPrefs::UserInfo();
    info["alias"] = "小米";
    info["sex"] = 2;
    info["age"] = 1;
    UserPrefs::SetUserInfo(info);
    const std::string before = UserPrefs::UserInfo().dump();
    Open("Parent");
    // The fault is set after the scene has opened, so that it strikes the save and not the
    // opening.
    c.arrange();
    SaveProfile(QStringLiteral("豆豆"), 3);
    ASSERT_TRUE(Pump([&] { return ToastText() == c.toast; })) << ToastText().toStdString();
    // One failure is enough for the toast. The pause lets the other requests end too, in case one
    // of them stores something late.
    PumpFor(400);
    // Comparing the whole record as text also catches a change to a field that the panel does not
    // edit.
    EXPECT_EQ(UserPrefs::UserInfo().dump(), before);
    EXPECT_EQ(Nickname(), QStringLiteral("小米"));
    EXPECT_EQ(GenderWord(), QStringLiteral("小公主"));
    EXPECT_EQ(AgeCaption(), QStringLiteral("3岁"));
    // Takes back what any of the three cases may have changed: the faults, the server address and
    // the network state. The next case must open its scene with a working server.
    Control("DELETE", "faults");
    const QString head = QStringLiteral("http://127.0.0.1:%1/").arg(server_->Port());
    net::HttpUtils::SetHeads(head, head);
    reachability_.SetReachable(true);
  }
}

TEST_F(ParentCentreTest, TheVersionCheckTellsOfANewVersionOrSaysWhyItCannot) {
  // One answer of the server and what the user sees. A null fault means that the server answers
  // normally. An empty toast means that the message is expected in a dialog instead.
  struct Case {
    const char* what;
    const char* settings;
    const char* fault;
    QString toast;
    QString dialog;
  } cases[] = {
      {"up to date", R"({"appVersion": {"appVersion": 0}})", nullptr, QStringLiteral("已是最新版本！"), {}},
      {"a new version without notes", R"({"appVersion": {"appVersion": 999999, "fullUrl": "https://x.example/a"}})",
       nullptr, {}, QStringLiteral("发现新版本：v1.0.999999")},
      {"a new version with notes", R"({"appVersion": {"appVersion": 999999, "content": "修复了一些问题"}})", nullptr, {},
       QStringLiteral("修复了一些问题")},
      {"the server is down", "{}", "http503", QStringLiteral("网络信号太弱了~"), {}},
      {"the server refuses", "{}", "failed", QStringLiteral("暂时无法检查"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Control("POST", "settings", c.settings);
    // The message is passed with both faults, but only the refusal shows it; with http503 the
    // toast is the general one about a weak signal.
    if (c.fault) SetFault("common/anon/puxApp/checkAppUpdate", c.fault, "暂时无法检查");
    Open("Parent");
    Press(kPages + "Study/Version/CheckButton");
    // Checked right after the press, before any waiting, so the wait box must come up with the
    // press itself. It must be gone again once the answer is shown.
    EXPECT_TRUE(WaitShown());
    if (!c.toast.isEmpty()) {
      EXPECT_TRUE(Pump([&] { return ToastText() == c.toast; })) << ToastText().toStdString();
    } else {
      // Without notes the dialog names the version, so 999999 becomes v1.0.999999; with notes it
      // shows the notes instead.
      EXPECT_TRUE(Pump([&] { return DialogMessage() == c.dialog; })) << DialogMessage().toStdString();
      CloseDialog(false);
    }
    EXPECT_FALSE(WaitShown());
    Control("DELETE", "faults");
  }
}

TEST_F(ParentCentreTest, ThePagesOfTheProfileTabOpenByTheirFullAddresses) {
  QStringList opened;
  // The hook only collects the addresses, so no browser opens and the list keeps the order of the
  // presses.
  hooks_ += Public::OpenWebPage.Set([&opened](const QString& url) { opened << url; });
  Open("Parent");
  Press(Tab(1));
  for (const char* b : {"Button1", "Button2", "Button3"}) Press(kPages + "User/" + b);
  auto* centre = Get<QovParents>(QStringLiteral("Canvas"));
  // The first two pages hang on the siteHead of the scene's component, the third on the head given
  // by ServerAddress.
  EXPECT_EQ(opened, (QStringList{centre->siteHead + "ua-sz.html", centre->siteHead + "privacy.html",
                                 net::ServerAddress::ReleasePageHead() + "com/destroy.html"}));
}

TEST_F(ParentCentreTest, AboutAndContactCopyAndOpenWeChatOnPhonesOnly) {
  Open("Parent");
  const QString defaultWxCode = Get<QovParents>(QStringLiteral("Canvas"))->defaultWxCode;
  const QString literacyWxCode = Get<QovParents>(QStringLiteral("Canvas"))->literacyWxCode;
  EXPECT_EQ(TextAt(kPages + "Contact/WeiXin/WeiXinText2"), defaultWxCode) << "the pinyin edition's id";
  // The application id decides which WeChat id the page shows. It is read on opening, so the scene
  // is opened again after the change.
  sources_.applicationId = QStringLiteral("com.qov.shizi");
  net::HttpUtils::SetSources(sources_);
  Open("Parent");
  EXPECT_EQ(TextAt(kPages + "Contact/WeiXin/WeiXinText2"), literacyWxCode) << "the literacy edition's id";
  // A known text on the clipboard, so that "nothing was copied" can be checked.
  platform::OsServices::CopyToClipboard(QStringLiteral("before"));
  Press(Tab(2));
  Press(kPages + "About/FollowButton");
  // Longer than the 2.1 seconds after which a phone goes on to open WeChat, so a delayed step
  // would have had time to run.
  Seconds(3.5f);
  EXPECT_EQ(platform::OsServices::ClipboardText(), QStringLiteral("before")) << "nothing on the desktop";
  EXPECT_EQ(ToastText(), QString());

  engine::Application::setPlatform(QStringLiteral("Android"));
  // A stored QovwxCode takes the place of the id that belongs to the edition, both on the page and
  // in what the button copies.
  platform::Prefs::Instance().SetString(QStringLiteral("QovwxCode"), QStringLiteral("kefu_42"));
  Open("Parent");
  EXPECT_EQ(TextAt(kPages + "Contact/WeiXin/WeiXinText2"), QStringLiteral("kefu_42"));
  Press(Tab(2));
  Press(kPages + "About/FollowButton");
  EXPECT_EQ(platform::OsServices::ClipboardText(), Get<QovParents>(QStringLiteral("Canvas"))->serviceAccountId);
  EXPECT_EQ(ToastText(), QStringLiteral("微信服务号号已复制"));
  // The second toast comes about two seconds after the first, so the user can read that the id was
  // copied before WeChat opens.
  Seconds(2.1f);
  EXPECT_EQ(ToastText(), QStringLiteral("正在打开微信..."));
  Press(Tab(3));
  Press(kPages + "Contact/WeiXin/CopyButton");
  EXPECT_EQ(platform::OsServices::ClipboardText(), QStringLiteral("kefu_42"));
  EXPECT_EQ(ToastText(), QStringLiteral("微信号已复制"));

  // In the store's review (of the iPhone app) the WeChat row is hidden.
  engine::Application::setPlatform(QStringLiteral("iPhone"));
  net::GlobalInfo::IsAppVerify(true);
  Open("Parent");
  Press(Tab(3));
  EXPECT_FALSE(Active(kPages + "Contact/WeiXin"));
  EXPECT_TRUE(Active(kPages + "Contact/Phone"));
  // The flag is global, so it is put back for the tests that follow.
  net::GlobalInfo::IsAppVerify(false);
}

TEST_F(ParentCentreTest, LogOutAsksFirstThenClearsTheAccountAndLandsOnTheSignIn) {
  Open("Parent");
  Press(Tab(1));
  Press(kPages + "User/LogouButton");
  // The box is not expected at once; the test gives it 0.6 seconds to come up and, after
  // cancelling, 0.3 to go away.
  Seconds(0.6f);
  ASSERT_TRUE(Active("Canvas/Black"));
  Press("Canvas/Black/Box/CancelButton");
  Seconds(0.3f);
  EXPECT_FALSE(Active("Canvas/Black"));
  // Cancelling must leave both the token and the user id in place; the second round, with OK, must
  // clear both.
  EXPECT_EQ(UserPrefs::Token(), token_);
  EXPECT_EQ(UserPrefs::UserId(), uid_);

  Press(kPages + "User/LogouButton");
  Seconds(0.6f);
  Press("Canvas/Black/Box/OkButton");
  EXPECT_TRUE(UserPrefs::Token().isEmpty());
  EXPECT_TRUE(UserPrefs::UserId().isEmpty());
  // The sign-in scene is handed to the loading controller, so its name is checked there and not as
  // the active scene.
  EXPECT_EQ(LoadingController::asyncLoadSceneName(), com::vantrel::pelmora::AppEntry::LoginSceneName());
}

TEST_F(ParentCentreTest, BackGoesWhereTheCentreWasOpenedFrom) {
  // Where the centre was opened from and what Back should load. An empty name falls back to Home.
  // With direct set, the scene is switched at once; otherwise its name goes to LoadingController.
  struct Case {
    const char* from;
    const char* loads;
    bool direct;
  } cases[] = {{"Lesson", "Lesson", false}, {"", "Home", false}, {"Home", "Home", false}, {"t01", "t01", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    // Set before the scene opens, the way a caller leaves its own name behind for the way back.
    Public::LauncherSettingsSceneName = QString::fromLatin1(c.from);
    Open("Parent");
    Press("Canvas/BackButton");
    if (c.direct) {
      EXPECT_EQ(engine_->scenes().activeSceneName(), QString::fromLatin1(c.loads));
    } else {
      EXPECT_EQ(LoadingController::asyncLoadSceneName(), QString::fromLatin1(c.loads));
    }
  }
}

}  // namespace
}  // namespace parent::test

#include "tests/parent/parent_fixture.h"

#include <QDesktopServices>

#include "engine/core/scene.h"
#include "platform/host_bridge.h"
#include "shell/loading_controller.h"
#include "shell/user_prefs.h"

namespace parent::test {
namespace {

using com::vantrel::pelmora::Public;
using com::vantrel::pelmora::UserPrefs;
using com::vantrel::pelmora::WebviewController;

// QDesktopServices finds the handler by the slot name "Open" through the meta-object, which is why
// this needs Q_OBJECT and a public slot taking one QUrl. A Q_OBJECT class in a .cpp also needs the
// .moc include at the end.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void Open(const QUrl& url) { opened << url; }
};

class WebviewControllerTest : public ParentTest {
 protected:
  void SetUp() override {
    // Before the controller wakes: it registers its host callbacks there.
    platform::HostBridge::SetCurrent(&host_);
    // From here on the host is in place; the identifier set next is the one that Fields() spells
    // as package_name.
    ParentTest::SetUp();
    engine::Application::setIdentifier(QStringLiteral("com.qov.pinyin"));
    for (const char* scheme : {"http", "https", "tel"})
      QDesktopServices::setUrlHandler(QLatin1String(scheme), &catcher_, "Open");
  }
  void TearDown() override {
    // Handlers are registered for the whole process, not per fixture, so each scheme set in SetUp
    // is given back here.
    for (const char* scheme : {"http", "https", "tel"}) QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    ParentTest::TearDown();
    // Cleared last, the reverse of SetUp, so code that runs while the parent fixture comes down
    // still finds a host. The pointer must not outlast host_, which dies with this fixture.
    platform::HostBridge::SetCurrent(nullptr);
  }
  // The app's fields after the caller's, as a page of this server gets them.
  QString Fields(const QString& uid, const QString& token, const QString& scene) const {
    // The three-argument arg() fills its markers in one pass. With chained calls the "%3" inside
    // an encoded "%3D" in the token would pass for the third marker and take the scene name too.
    return QStringLiteral("uid=%1&token=%2&client_version=15&package_name=com.qov.pinyin&channel=qov&isFrom=q4e"
                          "&activeSceneName=%3")
        .arg(uid, token, scene);
  }
  // The host's callbacks come through the event loop.
  void HostCalls(const char* method) {
    host_.Deliver(QStringLiteral("WebviewController"), QLatin1String(method), QStringLiteral("ignored"));
    QCoreApplication::processEvents();
  }
  void SignedIn() {
    UserPrefs::SetUserId(QStringLiteral("42"));
    // The token holds "&", "=" and "%", each of which would change the meaning of a query if it
    // went in raw. Encoded once it reads "t%26k%3D1%25".
    UserPrefs::SetToken(QStringLiteral("t&k=1%"));
  }
  // ASSERT needs a function that returns void, and a failure leaves this helper only, not the test
  // that called it.
  void OpenActivity() {
    ASSERT_TRUE(web_->Open(QStringLiteral("sales/index.html")));
    ASSERT_TRUE(view_);
  }

  // Both are made anew for each test, so recorded calls and caught links start empty.
  platform::ScriptedHost host_;
  UrlCatcher catcher_;
};

// Whole addresses are compared, so the order of the fields, the joining sign and the escaping all
// count.
TEST_F(WebviewControllerTest, AddressesCarryTheQueryOnceEncodedAndTheAccountOnlyToOurHosts) {
  SignedIn();
  const QString account = Fields(QStringLiteral("42"), QStringLiteral("t%26k%3D1%25"), QStringLiteral("Test"));
  // A foreign host gets no uid and token keys at all, which differs from a missing user, where the
  // keys stay with empty values.
  const QString noAccount = QStringLiteral(
      "client_version=15&package_name=com.qov.pinyin&channel=qov&isFrom=q4e&activeSceneName=Test");
  struct Case {
    const char* name;
    // Either a path, with or without a leading slash, that is put behind pageHead_, or a full
    // address that is kept.
    QString action;
    parent::QueryFields data;
    QString expected;
  };
  // An address that already has a query is joined with "&", so "?a=1" becomes "?a=1&uid=42...",
  // and a fragment moves behind the fields. The "%41" already in an address is neither decoded to
  // "A" nor encoded again to "%2541". In the caller's own fields a blank becomes "%20" and a plus
  // "%2B". The last case has port 1, which shows that the port counts when hosts are compared.
  const std::vector<Case> cases = {
      {"path", "cs/index.html", {}, pageHead_ + "cs/index.html?" + account},
      {"path with a slash", "/cs/report.html", {}, pageHead_ + "cs/report.html?" + account},
      {"full address", pageHead_ + "com/destroy.html", {}, pageHead_ + "com/destroy.html?" + account},
      {"full address with a query", pageHead_ + "sales/index.html?a=1", {}, pageHead_ + "sales/index.html?a=1&" + account},
      {"a fragment stays last", pageHead_ + "sales/index.html#top", {}, pageHead_ + "sales/index.html?" + account + "#top"},
      {"query and fragment; an escape in the address stays", pageHead_ + "sales/index.html?q=%41#x", {},
       pageHead_ + "sales/index.html?q=%41&" + account + "#x"},
      {"the caller's fields come first, encoded once", "sales/index.html",
       {{"名字", "小明&=%"}, {"a b", "c+d"}},
       pageHead_ + "sales/index.html?%E5%90%8D%E5%AD%97=%E5%B0%8F%E6%98%8E%26%3D%25&a%20b=c%2Bd&" + account},
      {"a foreign host gets no account", "https://example.org/p.html?x=1", {},
       "https://example.org/p.html?x=1&" + noAccount},
      {"the same host on another port is foreign", "http://127.0.0.1:1/p.html", {}, "http://127.0.0.1:1/p.html?" + noAccount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WebviewController::BuildAddress(c.action, c.data), c.expected);
  }
}

// The query starts "uid=&token=&client_version=15", so a page can rely on finding both keys.
TEST_F(WebviewControllerTest, WithoutAUserThePageStillGetsEmptyAccountFields) {
  EXPECT_EQ(WebviewController::BuildAddress(QStringLiteral("cs/index.html"), {}),
            pageHead_ + "cs/index.html?" + Fields(QString(), QString(), QStringLiteral("Test")));
}

// BuildAddress takes neither the platform nor the review flag as an argument, so both must be set
// before the call. The two extra fields come even after activeSceneName, and "h5/CourseCenter/"
// turns into "h5/iosCourseCenter/".
TEST_F(WebviewControllerTest, StoreReviewAddsItsTwoFieldsLastAndRewritesTheCourseCentre) {
  engine::Application::setPlatform(QStringLiteral("iPhone"));
  net::GlobalInfo::IsAppVerify(true);
  const QString address = WebviewController::BuildAddress(pageHead_ + "h5/CourseCenter/list.html", {});
  EXPECT_EQ(address, pageHead_ + "h5/iosCourseCenter/list.html?" + Fields(QString(), QString(), "Test") +
                         "&isInReview=1&showTab=py");
}

TEST_F(WebviewControllerTest, TheEduRuntimeIsNamedByItsSubject) {
  engine_->scenes().CreateScene(QStringLiteral("t01"));
  // The cases mean something only while t01 is the active scene, since the first two expect its
  // own name back.
  ASSERT_EQ(engine_->scenes().activeSceneName(), QStringLiteral("t01"));
  const std::vector<std::pair<const char*, const char*>> cases = {
      {nullptr, "t01"}, {"Sx", "t01"}, {"Sw", "sw"}, {"En", "yy"}, {"Py", ""}};
  for (const auto& [lesson, name] : cases) {
    SCOPED_TRACE(lesson ? lesson : "none");
    // A missing key is a case of its own: like the value "Sx", it leaves the scene name as it is.
    if (lesson) platform::Prefs::Instance().SetString(QStringLiteral("prefs_Lesson"), QLatin1String(lesson));
    else platform::Prefs::Instance().DeleteKey(QStringLiteral("prefs_Lesson"));
    const QString address = WebviewController::BuildAddress(QStringLiteral("sales/index.html"), {});
    // Comparing the end of the address makes the "Py" case strict: nothing may follow the equals
    // sign.
    EXPECT_TRUE(address.endsWith(QStringLiteral("&activeSceneName=") + QLatin1String(name))) << address.toStdString();
  }
}

TEST_F(WebviewControllerTest, APageCoversTheScreenBlocksItAndPausesTheMusicUntilTheLastBack) {
  // The music has to play before the page opens, because closing brings back only what was playing
  // then.
  StartMusic();
  OpenActivity();
  EXPECT_TRUE(web_->Visible());
  EXPECT_FALSE(Public::Clickable());
  EXPECT_EQ(view_->frame, QRectF(0, 0, engine::Screen::width(), engine::Screen::height()));
  EXPECT_TRUE(Pump([this] { return !PlayingMusic(); }, 2000)) << "the music fades out";

  // The page went one page further: back goes back there, and the page stays.
  view_->Follow(pageHead_ + QStringLiteral("sales/detail.html"));
  // The view now has two entries in its history, so this back uses up one and the next one closes
  // the page.
  view_->Send(QStringLiteral("back://page"));
  ASSERT_TRUE(view_);
  EXPECT_TRUE(Public::Clickable() == false);
  EXPECT_EQ(Logged({"back"}), QStringList{"back"});

  view_->Send(QStringLiteral("back://page"));
  EXPECT_FALSE(view_) << "the last back closes the page";
  EXPECT_FALSE(web_->Visible());
  EXPECT_TRUE(Public::Clickable());
  // The cache and the cookies are cleared while the view still exists; "gone" has to be the last
  // entry.
  EXPECT_EQ(Logged({"stop", "clear", "gone"}), (QStringList{"stop", "clear cache", "clear cookies", "gone"}));
  EXPECT_TRUE(Pump([this] { return PlayingMusic(); }, 3000)) << "the music that played comes back";
  EXPECT_TRUE(sound_->BgmAudio()->loop());
}

TEST_F(WebviewControllerTest, MusicThatWasOffStaysOff) {
  OpenActivity();
  view_->Send(QStringLiteral("back://x"));
  // Gives music that was started wrongly some time to be heard before the check.
  PumpFor(300);
  EXPECT_FALSE(PlayingMusic());
}

TEST_F(WebviewControllerTest, WithoutNetworkOnlyTheDialogShows) {
  StartMusic();
  reachability_.SetReachable(false);
  EXPECT_FALSE(web_->Open(QStringLiteral("cs/index.html")));
  // Open gives up before it makes a view, so there is nothing to close and the input was never
  // blocked.
  EXPECT_EQ(viewsMade_, 0);
  EXPECT_TRUE(Public::Clickable());
  EXPECT_TRUE(Pump([] { return DialogMessage() == QStringLiteral("网络还没有连接哦~ 请在设置里打开网络"); }, 2000));
  EXPECT_TRUE(PlayingMusic());
}

TEST_F(WebviewControllerTest, EachMessageOfThePageDoesItsOneThing) {
  SignedIn();
  // The scripted answer must be there before the page sends openwx, which asks the host at once.
  host_.Answer(QStringLiteral("com.qov.utils.SystemInfoBridge"), QStringLiteral("launchOtherApp"), QStringLiteral("1"));
  OpenActivity();

  view_->Send(QStringLiteral("q4escheme://openwx"));
  EXPECT_EQ(host_.Calls().filter(QStringLiteral("launchOtherApp")).size(), 1);
  EXPECT_TRUE(host_.Calls().filter(QStringLiteral("launchOtherApp")).first().contains(QStringLiteral("com.tencent.mm")));

  view_->Send(QStringLiteral("q4escheme://tel?phone=4008001234"));
  view_->Send(QStringLiteral("q4escheme://tel"));  // no number: nothing opens, the page stays
  ASSERT_EQ(catcher_.opened.size(), 1);
  // Scheme and number are checked apart, so the test doesn't depend on how the rest of the address
  // is written.
  EXPECT_EQ(catcher_.opened.first().scheme(), QStringLiteral("tel"));
  EXPECT_TRUE(catcher_.opened.first().toString().contains(QStringLiteral("4008001234")));
  ASSERT_TRUE(view_);

  // Scheme paths come lower-cased; the answer is one quoted text.
  view_->Send(QStringLiteral("q4escheme://getposition"));
  // The JSON travels as a single string argument of a script call, so its inner quotes are escaped
  // once. In the raw literal those backslashes are real characters of the script.
  EXPECT_EQ(Logged({"script"}),
            QStringList{QStringLiteral(R"(script iosSetCourseInfo("{\"stayPosition\":\"pe\",\"courseLevel\":\"\"}"))")});

  // An unknown path under the right scheme and a known path under another scheme are both ignored.
  view_->Send(QStringLiteral("q4escheme://nosuchpath"));
  view_->Send(QStringLiteral("other://logout"));
  ASSERT_TRUE(view_);
  EXPECT_EQ(UserPrefs::UserId(), QStringLiteral("42"));

  view_->Send(QStringLiteral("q4escheme://logout"));
  EXPECT_FALSE(view_) << "the page closes before the sign-in scene loads";
  EXPECT_TRUE(Public::Clickable());
  EXPECT_TRUE(UserPrefs::UserId().isEmpty());
  EXPECT_TRUE(UserPrefs::Token().isEmpty());
  EXPECT_EQ(com::vantrel::pelmora::LoadingController::asyncLoadSceneName(), QStringLiteral("LoginPy"));
}

TEST_F(WebviewControllerTest, OnlyPagesOfHostsTheAppOpenedAreHeard) {
  SignedIn();
  OpenActivity();
  // These are another host name and port, a foreign site, an address without a host and an empty
  // one. Both messages tried with them would close the page if they were heard.
  for (const char* from : {"http://localhost:1/x.html", "https://example.org/", "about:blank", ""}) {
    SCOPED_TRACE(from);
    view_->SendFrom(QStringLiteral("q4escheme://logout"), QLatin1String(from));
    ASSERT_TRUE(view_);
    view_->SendFrom(QStringLiteral("back://x"), QLatin1String(from));
    ASSERT_TRUE(view_);
  }
  EXPECT_EQ(UserPrefs::UserId(), QStringLiteral("42"));
  // Only the host part decides: this path was never opened, yet its message counts.
  view_->SendFrom(QStringLiteral("back://x"), pageHead_ + QStringLiteral("cs/other.html"));
  EXPECT_FALSE(view_) << "any page of an opened host is heard";
}

// "Share", "share" and "SHARE" all meet in one lower-cased path, and the arguments reach the
// listeners decoded, so the escapes arrive as 妈妈.
TEST_F(WebviewControllerTest, ListenersForOnePathRunInTheOrderTheyCame) {
  QStringList ran;
  web_->AddListener(QStringLiteral("Share"), [&](const com::vantrel::pelmora::PageMessage& m) {
    ran << QStringLiteral("first ") + m.args.at(QStringLiteral("to"));
  });
  web_->AddListener(QStringLiteral("share"), [&](const com::vantrel::pelmora::PageMessage& m) {
    ran << QStringLiteral("second ") + m.path;
  });
  OpenActivity();
  view_->Send(QStringLiteral("q4escheme://SHARE?to=%E5%A6%88%E5%A6%88"));
  EXPECT_EQ(ran, (QStringList{QStringLiteral("first 妈妈"), QStringLiteral("second share")}));
}

TEST_F(WebviewControllerTest, TheBackKeyAndTheHostsCallbacksReachTheOpenPage) {
  // Without a page the host's back does nothing, and the shell keeps the key.
  HostCalls("OnBackClick");
  EXPECT_EQ(viewsMade_, 0);

  OpenActivity();
  hooks_ += Public::PageBackKey.Set([this] { web_->OnBackClick(QString()); });
  engine_->input().KeyPressed(engine::Key::Escape);
  // The press is handled during a frame, so one has to run between pressing and releasing.
  engine_->Tick(1.f / 60);
  engine_->input().KeyReleased(engine::Key::Escape);
  EXPECT_FALSE(view_) << "the back key closes the page despite the blocker it set";
  // The shell must not take the same press as its own back, which would have started this
  // countdown.
  EXPECT_EQ(Shell()->backCountdown(), 0.f);

  // A notice that came while a page was open is loaded by the host's window hook, address and all.
  OpenActivity();
  web_->ShowPopWindow(QString(), QStringLiteral("sales/detail.html"));
  HostCalls("OnWindowClick");
  ASSERT_EQ(view_->loads.size(), 2u);
  EXPECT_TRUE(view_->loads.back().toString().startsWith(pageHead_ + QStringLiteral("sales/detail.html?uid=")));
  // The page closed earlier in this test left such entries too, so only the last two belong to the
  // notice.
  EXPECT_EQ(Logged({"clear"}).mid(Logged({"clear"}).size() - 2), (QStringList{"clear cache", "clear cookies"}));
  HostCalls("OnBackClick");
  ASSERT_TRUE(view_) << "back to the page the notice replaced";
  HostCalls("OnBackClick");
  EXPECT_FALSE(view_);
}

TEST_F(WebviewControllerTest, LoadPageBuildsTheAddressLikeOpenIntoAnOpenPageOrANewOne) {
  web_->LoadPage(QStringLiteral("cs/index.html"));
  ASSERT_TRUE(view_);
  EXPECT_TRUE(web_->Visible());
  EXPECT_FALSE(Public::Clickable());
  // An open page is reused: still one view made, now with two loads.
  web_->LoadPage(QStringLiteral("sales/index.html"));
  EXPECT_EQ(viewsMade_, 1);
  ASSERT_EQ(view_->loads.size(), 2u);
  // FullyEncoded keeps the percent escapes, which the default form of toString may partly decode.
  EXPECT_EQ(view_->loads.back().toString(QUrl::FullyEncoded),
            pageHead_ + "sales/index.html?" + Fields(QString(), QString(), QStringLiteral("Test")));
}

TEST_F(WebviewControllerTest, AScreenThatGoesWithAPageOpenGivesTheScreenAndTheMusicBack) {
  StartMusic();
  OpenActivity();
  // No back message is sent here; taking the node away must alone free the input and restart the
  // music.
  engine_->Destroy(web_->node());
  engine_->Tick(1.f / 60);
  EXPECT_FALSE(view_);
  EXPECT_TRUE(Public::Clickable());
  EXPECT_EQ(WebviewController::Instance(), nullptr);
  EXPECT_TRUE(Pump([this] { return PlayingMusic(); }, 3000));
}

TEST_F(WebviewControllerTest, ClosingAPageOfTheHandOffEndsItAndNoOtherPageTouchesIt) {
  platform::Prefs& prefs = platform::Prefs::Instance();
  OpenActivity();
  view_->Send(QStringLiteral("back://x"));
  EXPECT_FALSE(prefs.HasKey(QStringLiteral("Shopping"))) << "a page opened elsewhere leaves the hand-off alone";

  engine::Scene* interim = engine_->scenes().CreateScene(QStringLiteral("interim"));
  ASSERT_TRUE(interim);
  OpenActivity();
  // Set after the page has opened, so it must be the closing that reads it. Closing then writes
  // Shopping as 1, removes OpenUrl and unloads the interim scene.
  prefs.SetInt(QStringLiteral("OpenUrl"), 1);
  view_->Send(QStringLiteral("back://x"));
  EXPECT_EQ(prefs.GetInt(QStringLiteral("Shopping"), 0), 1);
  EXPECT_FALSE(prefs.HasKey(QStringLiteral("OpenUrl")));
  // The scene goes in later frames, so the test waits for it instead of checking at once.
  EXPECT_TRUE(Pump([this] { return !engine_->scenes().GetSceneByName(QStringLiteral("interim")); }, 2000));
}

}  // namespace
}  // namespace parent::test

#include "webview_controller_test.moc"

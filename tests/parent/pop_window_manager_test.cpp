/*
 * Checks when a notice from the server may be shown and where it opens. A test stores a notice for
 * action 4 on the development server, asks for it as the menu would, and looks at what the reply
 * caused: a page in the scripted web view for open mode 2, the system browser for mode 1, or the
 * picture window for mode 0. The time of the last showing is kept in the preferences under the
 * notice's id and compared with the server's clock. The interval rule, the reply handler and the
 * browser address are also called directly, to reach cases that are awkward to stage through the
 * server.
 */
#include "tests/parent/parent_fixture.h"

#include <QDesktopServices>

#include <limits>

#include "parent/pop_window_manager.h"
#include "platform/prefs.h"
#include "shell/user_prefs.h"

namespace parent::test {
namespace {

using com::vantrel::pelmora::PopWindowManager;
using com::vantrel::pelmora::WebviewController;

// Stands in for the system browser. QDesktopServices calls the handler by its slot name, so the
// class needs Q_OBJECT, and the .moc include at the end of the file supplies its meta-object.
class BrowserCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void Open(const QUrl& url) { opened << url; }
};

class PopWindowManagerTest : public ParentTest {
 protected:
  void SetUp() override {
    ParentTest::SetUp();
    // The package_name field of the browser addresses is expected to carry this identifier.
    engine::Application::setIdentifier(QStringLiteral("com.qov.pinyin"));
    for (const char* scheme : {"http", "https"}) QDesktopServices::setUrlHandler(QLatin1String(scheme), &browser_, "Open");
  }
  void TearDown() override {
    // The handlers are process-wide and point at browser_, so they are removed before the fixture
    // goes.
    for (const char* scheme : {"http", "https"}) QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    ParentTest::TearDown();
  }
  // The notice of action 4 on the server.
  void Notice(int id, int openMode, std::int64_t intervalMinutes, const std::string& url) {
    Control("POST", "settings",
            net::Json{{"popup.4",
                       {{"id", id}, {"url", url}, {"imgUrl", ""}, {"openMode", openMode}, {"intervalTime", intervalMinutes}}}}
                .dump());
  }
  // Asks for action 4 as the main menu does and waits for the answer.
  void Ask(std::function<bool()> ifShow = {}) {
    // Counted before asking, since the server keeps the records of earlier requests too.
    const int before = Requests();
    PopWindowManager::ShowPopWindow(4, std::move(ifShow), {});
    ASSERT_TRUE(Pump([&] { return Requests() > before; }));
    // The record only proves that the request reached the server; this gives the client time to
    // receive the reply and act on it. Tests that expect nothing to happen depend on this wait.
    PumpFor(300);
  }
  int Requests() { return int(Control("GET", "records?path=common/popup/getPopupWindow").size()); }
  static QString Stored(int id) {
    // The fallback text tells a key never written from a stored 0, which GetLastShowTime would
    // both report as 0.
    return platform::Prefs::Instance().GetString(QStringLiteral("last_showtime_%1").arg(id), QStringLiteral("absent"));
  }

  BrowserCatcher browser_;
};

TEST_F(PopWindowManagerTest, ANoticeIsDueOnlyOnceItsIntervalHasRunOutOnTheServersClock) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* name;
    // last and now are milliseconds on the server's clock; minutes is the notice's interval.
    std::int64_t last, minutes, now;
    bool due;
  };
  // A notice is due only when now is strictly later than last plus the interval. With last 1,000
  // and 60 minutes the limit is 3,601,000: not due at that millisecond, due at 3,601,001. If the
  // product or the sum does not fit in 64 bits, the answer is not due, where a wrapped negative
  // limit would have made it due.
  const std::vector<Case> cases = {
      {"never shown", 0, 60, 1'767'000'000'000, true},
      {"within the interval", 1'000, 60, 1'000 + 59 * 60'000, false},
      {"the interval has just run out", 1'000, 60, 1'000 + 60 * 60'000, false},
      {"a millisecond later", 1'000, 60, 1'000 + 60 * 60'000 + 1, true},
      {"no interval, the same server time", 5'000, 0, 5'000, false},
      {"no interval, a later server time", 5'000, 0, 5'001, true},
      {"an interval whose milliseconds do not fit", 1'000, kMax / 60'000 + 1, kMax, false},
      {"the largest interval", 1'000, kMax, kMax, false},
      {"a sum past the largest time", kMax - 10, 1, kMax, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PopWindowManager::Due(c.last, c.minutes, c.now), c.due);
  }
}

TEST_F(PopWindowManagerTest, TheLastShownTimeIsZeroUnlessANumberIsKept) {
  platform::Prefs& prefs = platform::Prefs::Instance();
  EXPECT_EQ(PopWindowManager::GetLastShowTime(7), 0);
  // The whole text must be a plain integer: leading digits as in 12abc do not count, nor does an
  // exponent.
  for (const char* text : {"", "soon", "12abc", "1e5"}) {
    SCOPED_TRACE(text);
    prefs.SetString(QStringLiteral("last_showtime_7"), QLatin1String(text));
    EXPECT_EQ(PopWindowManager::GetLastShowTime(7), 0);
  }
  // Too large for 32 bits, so a narrowing anywhere on the way to the preferences and back would
  // show.
  PopWindowManager::SetLastShowTime(7, 1'767'000'000'123);
  EXPECT_EQ(prefs.GetString(QStringLiteral("last_showtime_7"), {}), QStringLiteral("1767000000123"));
  EXPECT_EQ(PopWindowManager::GetLastShowTime(7), 1'767'000'000'123);
}

TEST_F(PopWindowManagerTest, AnInAppNoticeOpensOnceAndNotAgainWithinItsInterval) {
  SignInVisitor();
  Notice(31, 2, 60, "sales/index.html");
  Ask();
  ASSERT_TRUE(view_) << "the notice opened a page";
  EXPECT_EQ(view_->loads.size(), 1u);
  EXPECT_EQ(view_->loads.back().path(), QStringLiteral("/sales/index.html"));
  EXPECT_EQ(QUrlQuery(view_->loads.back()).queryItemValue(QStringLiteral("uid")), uid_);
  const std::int64_t shown = PopWindowManager::GetLastShowTime(31);
  EXPECT_GT(shown, 0);

  // The page has to be closed first. An open page can take another load without a new view, and
  // then viewsMade_ would stay at 1 whether or not the notice came again.
  view_->Send(QStringLiteral("back://x"));
  ASSERT_FALSE(web_->Visible());
  Ask();
  EXPECT_EQ(viewsMade_, 1) << "not again within the hour";
  EXPECT_EQ(PopWindowManager::GetLastShowTime(31), shown);
}

TEST_F(PopWindowManagerTest, ARefusedOrFailedAnswerLeavesTheLastShownTimeAlone) {
  SignInVisitor();
  // With an interval of 0 and no earlier showing the notice is due, so only the caller's refusal
  // can hold it back.
  Notice(32, 2, 0, "sales/index.html");
  Ask([] { return false; });
  EXPECT_EQ(Stored(32), QStringLiteral("absent"));
  EXPECT_EQ(viewsMade_, 0);

  // Signed out: the server answers with a failure.
  com::vantrel::pelmora::UserPrefs::SetToken(QStringLiteral("stale"));
  // No ifShow this time, so the refusal cannot be what keeps the notice away.
  Ask();
  EXPECT_EQ(Stored(32), QStringLiteral("absent"));
  EXPECT_EQ(viewsMade_, 0);
}

TEST_F(PopWindowManagerTest, AnAnswerWithoutANoticeShowsNothing) {
  net::PopupResponse reply;
  reply.result = 1;
  reply.systemTime = 2'000;
  bool asked = false;
  // The reply carries a result and a time but no notice. The lambda records the call and agrees to
  // the showing; it is asked even though there is nothing to show.
  PopWindowManager::OnReply(QString(), &reply, [&] { return asked = true; }, {});
  EXPECT_TRUE(asked);
  EXPECT_EQ(viewsMade_, 0);
  EXPECT_FALSE(Shown("PopWindow"));
}

TEST_F(PopWindowManagerTest, APictureNoticeWhileAPageIsOpenWaitsForTheWindowHookAndCountsAsShown) {
  SignInVisitor();
  ASSERT_TRUE(web_->Open(QStringLiteral("cs/index.html")));
  Notice(33, 0, 60, "sales/detail.html");
  Ask();
  EXPECT_FALSE(Shown("PopWindow"));
  // Only the address is kept, as the server sent it. The showing is stamped at this point, before
  // the page has loaded.
  EXPECT_EQ(web_->popWindowUrl(), QStringLiteral("sales/detail.html"));
  EXPECT_GT(PopWindowManager::GetLastShowTime(33), 0);
  ASSERT_EQ(view_->loads.size(), 1u);

  // The host's window hook loads it into the open page as a whole address.
  web_->OnWindowClick(QString());
  // The second load goes into the same view, with the page head put before the relative address.
  ASSERT_EQ(view_->loads.size(), 2u);
  EXPECT_EQ(view_->loads.back().toString(QUrl::RemoveQuery), pageHead_ + "sales/detail.html");
  EXPECT_EQ(QUrlQuery(view_->loads.back()).queryItemValue(QStringLiteral("isFrom")), QStringLiteral("q4e"));
}

TEST_F(PopWindowManagerTest, TheBrowserGetsTheFieldsAfterTheAddressesOwnQuery) {
  com::vantrel::pelmora::UserPrefs::SetUserId(QStringLiteral("42"));
  com::vantrel::pelmora::UserPrefs::SetToken(QStringLiteral("tk"));
  // The fields each web address receives. The user id and token go in front of them, and only for
  // addresses under our own page head.
  const QString app = QStringLiteral("client_version=15&package_name=com.qov.pinyin&channel=qov&isFrom=q4e");
  const QString account = QStringLiteral("uid=42&token=tk&") + app;
  struct Case {
    const char* name;
    QString url;
    QString expected;
  };
  // The fields follow a question mark, or an ampersand if the address has a query, and stay ahead
  // of any fragment, because text after the # is not sent to a server. The scheme is matched
  // without regard to case, and text without a web scheme comes back unchanged.
  const std::vector<Case> cases = {
      {"a page of ours", pageHead_ + "sales/index.html", pageHead_ + "sales/index.html?" + account},
      {"with a query", pageHead_ + "sales/index.html?a=1", pageHead_ + "sales/index.html?a=1&" + account},
      {"with a fragment", pageHead_ + "sales/index.html?a=1#top", pageHead_ + "sales/index.html?a=1&" + account + "#top"},
      {"upper-case scheme", "HTTP://example.org/x", "HTTP://example.org/x?" + app},
      {"a foreign host", "https://example.org/x", "https://example.org/x?" + app},
      {"not a web address", "sales/index.html", "sales/index.html"},
      {"too short", "http", "http"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PopWindowManager::BrowserAddress(c.url), c.expected);
  }

  // Through the server, into the system browser.
  SignInVisitor();
  Notice(34, 1, 60, "https://example.org/news?id=9#more");
  Ask();
  ASSERT_EQ(browser_.opened.size(), 1);
  // A visitor is signed in, yet the foreign host gets neither uid nor token.
  EXPECT_EQ(browser_.opened[0].toString(), "https://example.org/news?id=9&" + app + "#more");
  EXPECT_EQ(viewsMade_, 0);
}

}  // namespace
}  // namespace parent::test

#include "pop_window_manager_test.moc"

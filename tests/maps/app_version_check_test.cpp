// The main menu's version check against the development server: which replies offer an update,
// the prompt's texts, and which download addresses OK hands to the system browser.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QUrl>

#include "maps/app_version_check.h"
#include "tests/net/net_client_fixture.h"

namespace {

// Stands in for the system browser: every address the app asks the desktop to open.
class BrowserSpy : public QObject {
  Q_OBJECT

 public:
  // Keeps the addresses in the order they arrive. The table test empties it before each row, so
  // that a row is judged only by what its own OK opened.
  QStringList opened;
 public slots:
  // Found by its name through the meta-object, so it has to stay a slot and keep the spelling
  // given to setUrlHandler.
  void Open(const QUrl& url) { opened << url.toString(); }
};

class AppVersionCheckTest : public NetClientTest {
 protected:
  void SetUp() override {
    NetClientTest::SetUp();
    // Refused schemes are routed to the spy as well: if a file or script address did get through,
    // it would turn up in the list and fail the row.
    for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(QLatin1String(scheme), &browser_, "Open");
  }
  void TearDown() override {
    // The registration is global to the process while browser_ lives for one test, so it has to be
    // withdrawn before the fixture goes.
    for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    NetClientTest::TearDown();
  }
  // A scheme used in the table below must be listed here too, or opening it would go past the spy.
  static constexpr const char* kSchemes[] = {"http", "https", "file", "javascript", "market"};
  BrowserSpy browser_;
};

TEST_F(AppVersionCheckTest, ANewerVersionIsOfferedAndOnlyAWebAddressOpens) {
  // The client is version ...15 (see the fixture).
  struct Case {
    const char* name;
    const char* settings;  // the server's "appVersion" setting
    const char* fault;     // a fault of the version path, or ""
    const char* title;     // "" when nothing is offered
    const char* message;
    bool closable;
    const char* opened;    // what OK opens in the browser, or "" for nothing
  };
  // The offered number ends the title, so 16 gives v1.0.16. Without notes the title takes a
  // capital V and serves as the message too.
  const std::vector<Case> cases = {
      {"newer, with notes", R"({"appVersion": 16, "content": "修复了一些问题", "fullUrl": "https://dl.example.test/a.apk"})",
       "", "发现新版本v1.0.16", "修复了一些问题", true, "https://dl.example.test/a.apk"},
      {"newer, without notes", R"({"appVersion": 17, "fullUrl": "http://dl.example.test/b"})", "",
       "发现新版本V1.0.17", "发现新版本V1.0.17", true, "http://dl.example.test/b"},
      {"forced", R"({"appVersion": 16, "content": "必须更新", "forceUpdate": 1, "fullUrl": "https://dl.example.test/c"})",
       "", "发现新版本v1.0.16", "必须更新", false, "https://dl.example.test/c"},
      {"a file address is refused", R"({"appVersion": 16, "content": "x", "fullUrl": "file:///etc/passwd"})", "",
       "发现新版本v1.0.16", "x", true, ""},
      {"a script address is refused", R"j({"appVersion": 16, "content": "x", "fullUrl": "javascript:alert(1)"})j", "",
       "发现新版本v1.0.16", "x", true, ""},
      {"a store address is refused", R"({"appVersion": 16, "content": "x", "fullUrl": "market://details?id=a"})", "",
       "发现新版本v1.0.16", "x", true, ""},
      {"no address", R"({"appVersion": 16, "content": "x"})", "", "发现新版本v1.0.16", "x", true, ""},
      {"the same version", R"({"appVersion": 15, "content": "x", "fullUrl": "https://dl.example.test/"})", "", "", "",
       true, ""},
      {"a failed reply", R"({"appVersion": 16, "content": "x"})", "failed", "", "", true, ""},
      {"the server is down", R"({"appVersion": 16, "content": "x"})", "http503", "", "", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the fault of the row before, which would otherwise still spoil this row's reply.
    Control("DELETE", "faults");
    if (*c.fault) SetFault(net::ApiPath::CheckAppUpdate, c.fault, "busy");
    // The setting and its inner number share a name, so the body sent reads {"appVersion":
    // {"appVersion": 16, ...}}.
    Control("POST", "settings", std::string(R"({"appVersion": )") + c.settings + "}");
    browser_.opened.clear();

    // Two levels of optional: the outer one is filled once the callback has run, the inner one
    // only when an update is offered.
    Outcome<std::optional<maps::UpdatePrompt>> prompt;
    net::HttpUtils::CheckAppVersion(host_, [&](const QString& error, const net::CheckVersionResponse* reply) {
      ++prompt.calls;
      prompt.reply = maps::UpdatePromptFor(error, reply);
    });
    ASSERT_TRUE(Pump([&] { return prompt.calls > 0; }));
    ASSERT_TRUE(prompt.reply.has_value());
    EXPECT_EQ(prompt.reply->has_value(), *c.title != 0);
    if (*prompt.reply) {
      EXPECT_EQ((*prompt.reply)->title, QString::fromUtf8(c.title));
      EXPECT_EQ((*prompt.reply)->message, QString::fromUtf8(c.message));
      EXPECT_EQ((*prompt.reply)->closable, c.closable);
    }

    // The second pass asks again through the whole flow, now with the dialog and the browser.
    maps::CheckAppVersion(host_);
    if (!*c.title) {
      // No event marks a dialog that never comes, so the row pumps for a fixed time before
      // looking.
      PumpFor(800);
      EXPECT_EQ(DialogMessage(), "") << "nothing is shown";
      continue;
    }
    ASSERT_TRUE(Pump([&] { return !DialogMessage().isEmpty(); }));
    EXPECT_EQ(DialogMessage(), QString::fromUtf8(c.message));
    CloseDialog(true);
    // A refused address still gets its dialog; it is only OK that opens nothing.
    EXPECT_EQ(browser_.opened, *c.opened ? QStringList{QString::fromUtf8(c.opened)} : QStringList{});
  }
}

TEST_F(AppVersionCheckTest, CancelOpensNothing) {
  // OK would open this address, as the table shows for https, so an empty list can only come from
  // the cancel.
  Control("POST", "settings", R"({"appVersion": {"appVersion": 16, "content": "x", "fullUrl": "https://dl.example.test/"}})");
  maps::CheckAppVersion(host_);
  ASSERT_TRUE(Pump([&] { return !DialogMessage().isEmpty(); }));
  CloseDialog(false);
  EXPECT_TRUE(browser_.opened.isEmpty());
}

}  // namespace

#include "app_version_check_test.moc"

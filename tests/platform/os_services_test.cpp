/*
 * Checks how platform::OsServices hands addresses, telephone numbers, clipboard text and app
 * launches to the system, and what the two analytics clients record. The fixture makes its own
 * object the QDesktopServices handler, so an accepted URL lands in a list instead of starting a
 * program. The calls that act return an error text, and an empty one means success. The host and
 * the analytics clients are set as pointers to objects on a test's stack, so the tests that set
 * them put null back before those objects go away.
 */
#include "platform/analytics.h"
#include "platform/host_bridge.h"
#include "platform/os_services.h"

#include "tests/platform/log_capture.h"

#include <QDesktopServices>
#include <QUrl>

#include <gtest/gtest.h>

using platform::OsServices;

namespace {

class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  // QDesktopServices calls this by the name given in SetUp, so it must stay a slot called Open
  // that takes one QUrl.
  void Open(const QUrl& url) { opened << url; }
};

class OsServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list also holds schemes that must be refused: if file or javascript slipped through, it
    // would be caught here and upset the count of opened URLs.
    for (const char* scheme : {"http", "https", "tel", "file", "javascript", "ftp"})
      QDesktopServices::setUrlHandler(QLatin1String(scheme), &catcher_, "Open");
  }
  void TearDown() override {
    // URL handlers are global to the process, so those set in SetUp are removed before catcher_ is
    // destroyed.
    for (const char* scheme : {"http", "https", "tel", "file", "javascript", "ftp"})
      QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
  }
  UrlCatcher catcher_;
};

}  // namespace

TEST_F(OsServicesTest, OnlyWebAddressesReachTheBrowser) {
  EXPECT_EQ(OsServices::OpenInBrowser(QStringLiteral("https://example.com/ua-sz.html")), QString());
  // The scheme is matched without regard to case, and a query is allowed.
  EXPECT_EQ(OsServices::OpenInBrowser(QStringLiteral("HTTP://example.com/privacy.html?a=1")), QString());
  LogCapture capture;
  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/x", "", "http://", "example.com"}) {
    SCOPED_TRACE(refused);
    // The last two refused inputs are a scheme without a host and a host without a scheme.
    EXPECT_FALSE(OsServices::OpenInBrowser(QString::fromLatin1(refused)).isEmpty());
  }
  EXPECT_TRUE(capture.Contains(QStringLiteral("refused to open")));
  ASSERT_EQ(catcher_.opened.size(), 2);
  EXPECT_EQ(catcher_.opened[0], QUrl(QStringLiteral("https://example.com/ua-sz.html")));
}

TEST_F(OsServicesTest, TelephoneLinksTakeNumbersOnly) {
  EXPECT_EQ(OsServices::OpenTelephone(QStringLiteral("+86 (10) 8888-6666")), QString());
  EXPECT_EQ(OsServices::OpenTelephone(QStringLiteral("4001234567")), QString());
  for (const char* refused : {"", "12;34", "tel:123", "abc", "123?x=1"})
    EXPECT_FALSE(OsServices::OpenTelephone(QString::fromLatin1(refused)).isEmpty()) << refused;
  // Spaces, brackets and dashes are dropped and a leading plus is kept: "+86 (10) 8888-6666" opens
  // tel:+861088886666.
  EXPECT_EQ(catcher_.opened, (QList<QUrl>{QUrl(QStringLiteral("tel:+861088886666")), QUrl(QStringLiteral("tel:4001234567"))}));
}

TEST_F(OsServicesTest, ClipboardKeepsTheCopiedText) {
  ASSERT_EQ(OsServices::CopyToClipboard(QStringLiteral("qov_service")), QString());
  EXPECT_EQ(OsServices::ClipboardText(), QStringLiteral("qov_service"));
}

TEST_F(OsServicesTest, AnotherAppLaunchesThroughTheHost) {
  platform::ScriptedHost host;
  platform::HostBridge::SetCurrent(&host);
  host.Answer(QLatin1String(platform::HostBridge::kSystemInfoBridge), QStringLiteral("launchOtherApp"), QStringLiteral("1"));
  QString answer;
  EXPECT_EQ(OsServices::LaunchApp(QStringLiteral("com.tencent.mm"), &answer), QString());
  EXPECT_EQ(answer, QStringLiteral("1"));
  // The same host call is now scripted to fail, and the host's reason must appear in the returned
  // error.
  host.Fail(QLatin1String(platform::HostBridge::kSystemInfoBridge), QStringLiteral("launchOtherApp"), QStringLiteral("not installed"));
  EXPECT_TRUE(OsServices::LaunchApp(QStringLiteral("com.tencent.mm")).contains(QStringLiteral("not installed")));
  platform::HostBridge::SetCurrent(nullptr);
  // Without a host the launch is no error, but the answer changes from the earlier "1" to "0".
  EXPECT_EQ(OsServices::LaunchApp(QStringLiteral("com.tencent.mm"), &answer), QString());
  EXPECT_EQ(answer, QStringLiteral("0"));
}

TEST(Analytics, DesktopClientsWriteOneMaskedLinePerEvent) {
  LogCapture capture;
  platform::Analytics::Session().Event(QStringLiteral("onkey_login_ok"), {{"uid", "1234567"}});
  platform::Analytics::Events().Event(QStringLiteral("entry_lesson"), QStringLiteral("进入课程l00py001"));
  platform::Analytics::Session().Pause();
  const QStringList lines = capture.Lines();
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].contains(QStringLiteral("onkey_login_ok")));
  // The event name stays readable while the uid value is masked.
  EXPECT_FALSE(lines[0].contains(QStringLiteral("1234567")));
  EXPECT_TRUE(lines[1].contains(QStringLiteral("进入课程l00py001")));
}

TEST(Analytics, TheRecorderKeepsBothClientsInOrder) {
  platform::AnalyticsRecorder recorder;
  platform::Analytics::SetSession(&recorder);
  platform::Analytics::SetEvents(&recorder);
  platform::Analytics::Session().Event(QStringLiteral("lesson_click"), {{"ClazzId", "l00py001"}});
  platform::Analytics::Events().Event(QStringLiteral("lesson_click"), QStringLiteral("点击的课程序号为l00py001"));
  platform::Analytics::Session().Quit();
  platform::Analytics::SetSession(nullptr);
  platform::Analytics::SetEvents(nullptr);
  using R = platform::AnalyticsRecorder::Record;
  // One recorder serves both clients, so a single list shows the order across them. Quit is
  // recorded as a session event named "quit".
  const std::vector<R> expected = {
      {R::Client::Session, "lesson_click", {{"ClazzId", "l00py001"}}, {}},
      {R::Client::Event, "lesson_click", {}, "点击的课程序号为l00py001"},
      {R::Client::Session, "quit", {}, {}},
  };
  EXPECT_EQ(recorder.Records(), expected);
}

#include "os_services_test.moc"

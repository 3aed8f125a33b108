// The page controller on the real browser, headless, against the development server's test page:
// what a page sends arrives once, the position answer reaches the page's script, a page of a host
// the app did not open is not heard, and the last back gives the screen back.
#include "tests/parent/parent_fixture.h"

#include <QDesktopServices>
#include <QQuickItem>
#include <QQuickWindow>

#include "platform/host_bridge.h"
#include "shell/public.h"

namespace parent::test {
namespace {

using com::vantrel::pelmora::PageMessage;
using com::vantrel::pelmora::Public;

// Takes the phone links the desktop would otherwise open. QDesktopServices calls its handler by
// slot name, which is why this is a QObject with a public slot called Open, and why the file
// includes its moc output at the end.
class TelCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void Open(const QUrl& url) { opened << url; }
};

// Puts a real browser view behind the page controller. A test opens the server's test page with a
// list of messages to send; what the controller passes on lands in heard_, finished loads in
// loaded_, and the answer the page's script received in got_.
class WebviewBrowserTest : public ParentTest {
 protected:
  void SetUp() override {
    // Set before the base class starts and cleared after it has shut down, so the bridge has a
    // live host all the while.
    platform::HostBridge::SetCurrent(&host_);
    ParentTest::SetUp();
    host_.Answer(QStringLiteral("com.qov.utils.SystemInfoBridge"), QStringLiteral("launchOtherApp"), QStringLiteral("1"));
    for (const char* scheme : {"tel", "telprompt"}) QDesktopServices::setUrlHandler(QLatin1String(scheme), &tel_, "Open");
    window_ = std::make_unique<QQuickWindow>();
    window_->resize(1280, 720);
    // The window's content item owns this one, so it goes with the window and is not deleted here.
    pages_ = new QQuickItem(window_->contentItem());
    pages_->setSize(window_->size());
    window_->show();
    QString why;
    browser_ = platform::LoadWebViewHost(QStringLiteral(PELMORA_WEBVIEW_MODULE), pages_, window_->contentItem(), &why);
    ASSERT_TRUE(browser_) << why.toStdString();
    hooks_ += platform::WebViews::Create.Set([this] {
      std::unique_ptr<platform::WebView> view = browser_->Create();
      if (view) {
        ++viewsMade_;
        // Only successful loads are noted. The view is also the connection's context, so the
        // connection ends when the view is destroyed.
        QObject::connect(view.get(), &platform::WebView::LoadFinished, view.get(), [this](const QUrl& url, bool ok) {
          if (ok) loaded_ << url;
        });
      }
      return view;
    });
    // The names are in lower case because that is how messages arrive: the page sends getPosition
    // and it is heard as getposition.
    for (const char* path : {"openwx", "tel", "getposition", "logout", "report"})
      web_->AddListener(QLatin1String(path), [this](const PageMessage& m) {
        heard_ << m.path;
        if (m.path == QLatin1String("report")) got_ = m.args.at(QStringLiteral("got"));
      });
  }
  void TearDown() override {
    for (const char* scheme : {"tel", "telprompt"}) QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    // The base class shuts down while the browser still exists; after that the browser goes, and
    // last the window its pages are drawn in.
    ParentTest::TearDown();
    browser_.reset();
    window_.reset();
    platform::HostBridge::SetCurrent(nullptr);
  }
  // The test page, sending `send` (and going to `go` after), as the app opens it.
  void OpenTestPage(const QString& send, const QString& go = QString()) {
    QString page = pageHead_ + QStringLiteral("test/messages.html?send=") + send;
    // The target has its own question mark and ampersands, which unencoded would be read as part
    // of the outer address.
    if (!go.isEmpty()) page += QStringLiteral("&go=") + QString::fromLatin1(QUrl::toPercentEncoding(go));
    ASSERT_TRUE(web_->Open(page));
    ASSERT_TRUE(web_->Visible());
  }
  // Compares the host name only, not the port, which is enough here because both names lead to the
  // same server.
  bool LoadedFrom(const QString& host) const {
    for (const QUrl& u : loaded_)
      if (u.host() == host) return true;
    return false;
  }

  platform::ScriptedHost host_;
  TelCatcher tel_;
  std::unique_ptr<QQuickWindow> window_;
  QQuickItem* pages_ = nullptr;
  std::unique_ptr<platform::WebViewHost> browser_;
  QList<QUrl> loaded_;
  QStringList heard_;
  QString got_;
};

TEST_F(WebviewBrowserTest, EachMessageArrivesOnceAndThePositionReachesThePage) {
  OpenTestPage(QStringLiteral("openwx,tel,getPosition"));
  // The report is the last message, sent once the script has its position, so waiting for it
  // covers the ones before it. The long limit allows for the browser's start.
  ASSERT_TRUE(Pump([this] { return !got_.isEmpty(); }, 60000)) << heard_.join(',').toStdString();
  PumpFor(1500);  // nothing comes twice
  EXPECT_EQ(heard_, (QStringList{"openwx", "tel", "getposition", "report"}));
  EXPECT_EQ(got_, QStringLiteral(R"({"stayPosition":"pe","courseLevel":""})"));
  // One launch through the host and one phone link show that each message also had its effect only
  // once.
  EXPECT_EQ(host_.Calls().filter(QStringLiteral("launchOtherApp")).size(), 1);
  ASSERT_EQ(tel_.opened.size(), 1);
  EXPECT_TRUE(tel_.opened.first().toString().contains(QStringLiteral("4008001234")));
  EXPECT_TRUE(web_->Visible()) << "the failed load after a refused message closes nothing";

  // The host's back on the first page closes it.
  web_->OnBackClick(QString());
  EXPECT_FALSE(web_->Visible());
  EXPECT_FALSE(web_->webview());
  EXPECT_TRUE(Public::Clickable());
}

TEST_F(WebviewBrowserTest, APageOfAHostTheAppDidNotOpenIsNotHeard) {
  // The same server under another name is another host.
  const QString foreign =
      QStringLiteral("http://localhost:%1/test/messages.html?send=logout,back:x").arg(server_->Port());
  // A signed-in user gives the foreign page's logout something to clear, so an unchanged id proves
  // the message was ignored.
  SignInVisitor();
  // The first page sends nothing itself, so anything heard could only have come from the foreign
  // one.
  OpenTestPage(QString(), foreign);
  ASSERT_TRUE(Pump([this] { return LoadedFrom(QStringLiteral("localhost")); }, 60000));
  // The load finishing does not mean its messages have been sent, so they get time to arrive
  // before their absence is checked.
  PumpFor(1500);
  EXPECT_TRUE(heard_.isEmpty()) << heard_.join(',').toStdString();
  EXPECT_EQ(com::vantrel::pelmora::UserPrefs::UserId(), uid_);
  ASSERT_TRUE(web_->Visible()) << "its back is not heard either";
  EXPECT_FALSE(Public::Clickable());

}

TEST_F(WebviewBrowserTest, ABackThePageSendsClosesItAndGivesTheScreenBack) {
  OpenTestPage(QStringLiteral("back:page"));
  EXPECT_FALSE(Public::Clickable());
  ASSERT_TRUE(Pump([this] { return !web_->Visible(); }, 60000));
  EXPECT_FALSE(web_->webview());
  EXPECT_TRUE(Public::Clickable());
  EXPECT_FALSE(Public::PageUnderOverlays());
  // A second page opens in a fresh view.
  OpenTestPage(QStringLiteral("back:page"));
  // Only closing is waited for; the count of two below shows that the first view was not used
  // again.
  ASSERT_TRUE(Pump([this] { return !web_->Visible(); }, 60000));
  EXPECT_EQ(viewsMade_, 2);
}


TEST_F(WebviewBrowserTest, APageOpensAgainRightAfterTheLastOneClosed) {
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    OpenTestPage(QString());
    // loaded_ keeps growing over the rounds, so its size equals the round only if each opening
    // finishes exactly one load.
    ASSERT_TRUE(Pump([&] { return loaded_.size() == round; }, 30000)) << "the page never finished loading";
    // The next round opens its page straight after this close, with no frames run in between.
    web_->OnBackClick(QString());
    ASSERT_FALSE(web_->Visible());
  }
}

}  // namespace
}  // namespace parent::test

#include "webview_browser_test.moc"

/*
 * Drives the shell's pop-up window from request to close, with a loopback HTTP server supplying
 * the pictures. The fixture registers the server's answers, starts it, then boots the shell and
 * hooks the opening of web pages, so a test can ask for a picture, run frames until it shows,
 * press it and look at what followed. Downloads take real time and need the event loop, hence the
 * live frame loops, while animations run on the engine's own clock and are stepped in seconds.
 * Input is the thread through the tests: a request blocks it, and it has to come back whichever
 * way the request ends.
 */
#include <QBuffer>
#include <QImage>
#include <thread>

#include "engine/core/resources.h"
#include "tests/platform/loopback_server.h"
#include "tests/shell/shell_fixture.h"

namespace com::vantrel::pelmora::test {
namespace {

using engine::Vec2;

// Encodes in memory, with the buffer writing straight into `bytes`, so the tests need no picture
// files on disk.
std::string Png(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

class PopWindowTest : public ShellTest {
 protected:
  // Every route is registered before the server starts, and the shell boots last, so no request
  // can meet a half-built server.
  void SetUp() override {
    ShellTest::SetUp();
    for (auto [w, h] : {std::pair{2000, 600}, {1200, 900}, {800, 500}, {1000, 600}}) {
      const std::string png = Png(w, h);
      // The path carries the size, as in /img/2000x600.png. The handler copies the picture because
      // it runs long after this loop's variable is gone.
      server_.server().Get(QStringLiteral("/img/%1x%2.png").arg(w).arg(h).toStdString(),
                           [png](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
    }
    server_.server().Get("/broken.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("not a picture", "image/png");
    });
    // Holds the answer for up to 300 x 10 ms = 3 s, but checks for a stop at each step so that
    // TearDown need not sit out the whole wait.
    server_.server().Get("/slow.png", [this](const httplib::Request&, httplib::Response& res) {
      for (int i = 0; i < 300 && !server_.stopping(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      res.set_content(Png(10, 10), "image/png");
    });
    // The app's client keeps its connections; one request each lets the server stop at once.
    server_.server().set_keep_alive_max_count(1);
    server_.Start();
    // A server stopped before its thread listens would never stop.
    ASSERT_TRUE(SpinUntil([this] { return server_.server().is_running(); }));
    ASSERT_TRUE(Boot());
    hooks_ += Public::OpenWebPage.Set([this](const QString& url) {
      opened.push_back(url);
      coverAlphaWhenOpened = OverlayComponent<engine::RawImage>("Cover")->alpha();
    });
  }
  void TearDown() override {
    // The server stops while the fixture it refers to is still whole: the slow handler reads
    // server_ through `this`.
    server_.Stop();
    ShellTest::TearDown();
  }
  QString Url(const char* path) const { return server_.Url(path).toString(); }
  bool PopShown() const { return Shown("PopWindow"); }
  Vec2 PopSize() const { return Overlay("PopWindow")->size(); }
  // Waits for the download to end: either the pop-up opens or input comes back.
  bool Settle() {
    return LiveFramesUntil([this] { return PopShown() || Public::Clickable(); }, 6000);
  }

  LoopbackServer server_;
  std::vector<QString> opened;
  float coverAlphaWhenOpened = -1;
};

// The box is 1000 x 600 and one factor serves both sides. 2000x600 halves to 1000x300, 1200x900
// shrinks by 2/3 to 800x600, and 1000x601 shrinks by 600/601 to about 998.3x600. A smaller picture
// is not enlarged, and an empty one stays 0x0.
TEST_F(PopWindowTest, ScalesLargeImagesToFitTheBox) {
  struct Case {
    Vec2 image, shown;
  } cases[] = {{{2000, 600}, {1000, 300}}, {{1200, 900}, {800, 600}}, {{800, 500}, {800, 500}},
               {{1000, 600}, {1000, 600}}, {{1000, 601}, {1000 * 600 / 601.f, 600}}, {{0, 0}, {0, 0}}};
  for (const Case& c : cases) {
    const Vec2 s = Public::PopWindowSize(c.image);
    EXPECT_NEAR(s.x, c.shown.x, 1e-3) << c.image.x << "x" << c.image.y;
    EXPECT_NEAR(s.y, c.shown.y, 1e-3) << c.image.x << "x" << c.image.y;
  }
}

// One shell serves all the cases, so each round has to finish its close before the next request.
TEST_F(PopWindowTest, ADownloadedImageOpensScaledAndBlocksInputWhileOpening) {
  struct Case {
    const char* path;
    Vec2 shown;
  } cases[] = {{"/img/2000x600.png", {1000, 300}}, {"/img/1200x900.png", {800, 600}},
               {"/img/800x500.png", {800, 500}}, {"/img/1000x600.png", {1000, 600}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Public::ShowPopWindow(Url(c.path), "https://example.invalid/notice");
    EXPECT_FALSE(Public::Clickable());
    ASSERT_TRUE(LiveFramesUntil([this] { return PopShown(); }));
    EXPECT_EQ(PopSize(), c.shown);
    EXPECT_TRUE(Shown("Cover"));
    // Visible is not yet ready: input stays blocked until the opening animation has ended, which
    // the 0.4 s below covers.
    EXPECT_FALSE(Public::Clickable());
    Seconds(0.4f);
    EXPECT_TRUE(Public::Clickable());
    EXPECT_NEAR(Overlay("PopWindow")->localScale().x, 1, 1e-4);
    EXPECT_NEAR(OverlayComponent<engine::RawImage>("Cover")->alpha(), 0.6f, 1e-4);
    OverlayComponent<engine::Button>("PopWindow/BtnClose")->Press();
    Seconds(0.45f);
    EXPECT_FALSE(PopShown());
  }
}

// Three ways to get no picture: a path without a handler, a reply whose bytes do not decode, and a
// good picture that comes only after about 3 s.
TEST_F(PopWindowTest, AFailedOrLateDownloadShowsNothingAndGivesInputBack) {
  for (const char* path : {"/missing.png", "/broken.png", "/slow.png"}) {
    SCOPED_TRACE(path);
    Public::ShowPopWindow(Url(path), "https://example.invalid/notice");
    // Settle relies on this: it takes a clickable shell as a sign that the download is over, so
    // without the block it would return at once.
    EXPECT_FALSE(Public::Clickable());
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Public::Clickable());
    EXPECT_FALSE(PopShown());
    EXPECT_FALSE(Shown("Cover"));
  }
}

// The second request replaces the first while the slow answer is still pending. Having nothing to
// show, it must release the block that the first one took, or the shell would stay deaf to input.
TEST_F(PopWindowTest, AReadyFormWithoutAnImageGivesBackTheInputADownloadHeld) {
  Public::ShowPopWindow(Url("/slow.png"), "https://example.invalid/notice");
  Frames(2);
  ASSERT_FALSE(Public::Clickable());
  // The typed null pointer picks the overload for a ready picture.
  Public::ShowPopWindow(std::shared_ptr<engine::Texture>(), "https://example.invalid/other");
  Frames(2);
  EXPECT_TRUE(Public::Clickable());
  EXPECT_FALSE(PopShown());
}

// Three rounds on one shell: a tap without an action opens the address, a tap with an action runs
// that instead, and the close button runs only the close action.
TEST_F(PopWindowTest, TappingTheImageClosesThenOpensTheAddressOrRunsTheAction) {
  Public::ShowPopWindow(Url("/img/800x500.png"), "https://example.invalid/notice");
  ASSERT_TRUE(Settle());
  Seconds(0.4f);
  OverlayComponent<engine::Button>("PopWindow")->Press();
  // Checked with no frame in between: the address is opened during the press itself, not after the
  // animation.
  ASSERT_EQ(opened, std::vector<QString>{"https://example.invalid/notice"});
  EXPECT_TRUE(Public::Instance()->popWindowBusy());  // the close animation had begun
  EXPECT_FALSE(Public::Clickable());
  Seconds(0.4f);
  EXPECT_FALSE(PopShown());
  EXPECT_FALSE(Shown("Cover"));
  EXPECT_TRUE(Public::Clickable());
  // The window lets go of its picture once closed, so a hidden pop-up does not keep the texture
  // alive.
  EXPECT_EQ(OverlayComponent<engine::RawImage>("PopWindow")->texture(), nullptr);

  int clicks = 0, closes = 0;
  Public::ShowPopWindow(Url("/img/800x500.png"), "https://example.invalid/other", [&] { ++clicks; },
                        [&] { ++closes; });
  ASSERT_TRUE(Settle());
  Seconds(0.4f);
  OverlayComponent<engine::Button>("PopWindow")->Press();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(closes, 0);
  // Still the one address from the first round: a click action takes the place of opening the
  // page.
  EXPECT_EQ(opened.size(), 1u);
  Seconds(0.4f);

  Public::ShowPopWindow(Url("/img/800x500.png"), "https://example.invalid/other", [&] { ++clicks; },
                        [&] { ++closes; });
  ASSERT_TRUE(Settle());
  Seconds(0.4f);
  OverlayComponent<engine::Button>("PopWindow/BtnClose")->Press();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(clicks, 1);
}

TEST_F(PopWindowTest, AnActionThatAsksForTheNextPopUpRunsToItsEnd) {
  // Notices come one after another: each one's action asks for the next.
  auto image = std::make_shared<engine::Texture>(QImage(300, 200, QImage::Format_RGB32));
  std::vector<QString> seen;
  const QString first = QStringLiteral("the first notice, long enough to live on the heap");
  const QString second = QStringLiteral("the second notice, long enough to live on the heap");
  const QString next = Url("/img/800x500.png");
  // Both actions use their captured text after asking for the next pop-up. If that request
  // overwrote the stored action while it was still running, the captures would be destroyed under
  // it and the push_back would read freed memory.
  Public::ShowPopWindow(image, "a", {}, [&, next, first] {
    Public::ShowPopWindow(next, "b", [&, image, second] {
      Public::ShowPopWindow(image, "c", {}, [&, second] { seen.push_back(second); });
      seen.push_back(second);
    });
    seen.push_back(first);
  });
  Seconds(0.5f);
  OverlayComponent<engine::Button>("PopWindow/BtnClose")->Press();
  ASSERT_EQ(seen, std::vector<QString>{first});
  Seconds(0.5f);
  // The second notice has to wait for the first to close and then for its download, so plain
  // frames would not be enough.
  ASSERT_TRUE(LiveFramesUntil([this] { return PopShown(); }));
  Seconds(0.5f);
  OverlayComponent<engine::Button>("PopWindow")->Press();
  EXPECT_EQ(seen, (std::vector<QString>{first, second}));
  Seconds(0.5f);
  Frames(2);
  // The third notice is up and stays open, so its own close action has not run.
  EXPECT_TRUE(PopShown());
}

// The close begins at the press. At 0.1 s the second pop-up is asked for, at 0.3 s the first is
// still closing with its own picture, and by 0.45 s plus two frames the second is open.
TEST_F(PopWindowTest, APopUpAskedForWhileOneClosesOpensAfterTheClose) {
  auto first = std::make_shared<engine::Texture>(QImage(300, 200, QImage::Format_RGB32));
  auto second = std::make_shared<engine::Texture>(QImage(500, 400, QImage::Format_RGB32));
  Public::ShowPopWindow(first, "a");
  Frames(1);
  EXPECT_TRUE(PopShown());
  EXPECT_EQ(PopSize(), Vec2(300, 200));  // a ready image keeps its own size
  Seconds(0.4f);
  OverlayComponent<engine::Button>("PopWindow/BtnClose")->Press();
  Seconds(0.1f);
  Public::ShowPopWindow(second, "b");
  Seconds(0.2f);
  EXPECT_TRUE(Public::Instance()->popWindowBusy());  // still closing the first
  // Swapping the picture early would show the second one shrinking away in the first one's
  // animation.
  EXPECT_EQ(OverlayComponent<engine::RawImage>("PopWindow")->texture(), first);
  Seconds(0.15f);
  Frames(2);
  EXPECT_TRUE(PopShown());
  EXPECT_EQ(OverlayComponent<engine::RawImage>("PopWindow")->texture(), second);
  EXPECT_EQ(PopSize(), Vec2(500, 400));
  Seconds(0.4f);
  EXPECT_NEAR(Overlay("PopWindow")->localScale().x, 1, 1e-4);
  EXPECT_TRUE(Public::Clickable());
}

}  // namespace
}  // namespace com::vantrel::pelmora::test

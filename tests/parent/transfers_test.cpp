// The hand-off scene "interim", loaded over the screen as the edu runtime's code adds it: its
// request opens the parent centre or a page, and its end is told back through "Shopping".
#include "tests/parent/parent_fixture.h"

#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "net/global_info.h"
#include "parent/parent_window.h"
#include "parent/transfers.h"
#include "platform/prefs.h"
#include "shell/loading_controller.h"
#include "shell/public.h"

namespace parent::test {
namespace {

using com::vantrel::pelmora::ParentWindow;
using com::vantrel::pelmora::Public;
using com::vantrel::pelmora::Transfers;
using com::vantrel::pelmora::WebviewController;

// Drives a hand-off through the stored keys alone. "Settings" carries the request in and is
// deleted when read, "OpenUrl" is 1 while a page of the hand-off is open, and "Shopping" becomes 1
// when the hand-off has ended, after which the scene unloads. Request 1 is the parent centre, 3
// and 4 are pages, and other numbers open nothing.
class TransfersTest : public ParentTest {
 protected:
  void SetUp() override {
    ParentTest::SetUp();
    const QString assets = engine::Application::assetsPath();
    for (const char* doc : {"scenes/interim.json", "Prefabs/Webview.json", "Prefabs/ParentWindow.json"}) {
      const QString to = assets + QLatin1Char('/') + QLatin1String(doc);
      // QFile::copy does not create missing folders.
      QDir().mkpath(QFileInfo(to).path());
      // The copy fails if the target already exists, so the assets folder has to start without
      // these documents.
      ASSERT_TRUE(QFile::copy(QStringLiteral(PELMORA_ASSETS_DIR "/") + QLatin1String(doc), to)) << doc;
    }
    // Counting up: every question is two different numbers, as a real source gives.
    ParentWindow::RandomSource = [this] { return ++draws_; };
  }
  void TearDown() override {
    // The source is static and captures this fixture, so it must be emptied before the fixture is
    // destroyed.
    ParentWindow::RandomSource = {};
    ParentTest::TearDown();
    engine::Application::setPlatform(QStringLiteral("Android"));
  }
  // The edu runtime's side: the request, then the scene over the screen.
  void HandOff(int request) {
    // The request has to be stored before the scene loads, because the scene reads and deletes it
    // as it starts.
    prefs().SetInt(QStringLiteral("Settings"), request);
    // LoadScene returns an error text; an empty one means the scene was loaded.
    ASSERT_TRUE(engine_->scenes().LoadScene(QStringLiteral("interim"), engine::LoadSceneMode::Additive).isEmpty());
    Frames(2);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_->Tick(1.f / 60);
  }
  bool InterimLoaded() const { return engine_->scenes().GetSceneByName(QStringLiteral("interim")) != nullptr; }
  static platform::Prefs& prefs() { return platform::Prefs::Instance(); }
  // Searches only the interim scene and gives null when the scene, the node or its component is
  // absent, so it is called again after each new hand-off.
  ParentWindow* GateAt(const char* path) const {
    engine::Scene* s = engine_->scenes().GetSceneByName(QStringLiteral("interim"));
    engine::Node* n = s ? s->Find(QLatin1String(path)) : nullptr;
    return n ? n->GetComponent<ParentWindow>() : nullptr;
  }

  std::uint32_t draws_ = 0;
};

TEST_F(TransfersTest, APageOfTheHandOffShowsUntilItClosesAndItsClosingEndsTheHandOff) {
  struct Case {
    int request;
    const char* path;
  };
  for (const Case& c : {Case{3, "/sales/index.html"}, Case{4, "/cs/index.html"}}) {
    SCOPED_TRACE(c.request);
    // The round before left a 1 here, which would spoil the check that the key is absent while the
    // page is open.
    prefs().DeleteKey(QStringLiteral("Shopping"));
    HandOff(c.request);
    EXPECT_FALSE(prefs().HasKey(QStringLiteral("Settings")));
    ASSERT_TRUE(view_);
    EXPECT_EQ(view_->loads.back().path(), QLatin1String(c.path));
    EXPECT_EQ(QUrlQuery(view_->loads.back()).queryItemValue(QStringLiteral("activeSceneName")), QStringLiteral("Test"));
    EXPECT_EQ(prefs().GetInt(QStringLiteral("OpenUrl"), 0), 1);
    EXPECT_FALSE(prefs().HasKey(QStringLiteral("Shopping")));
    // The page's own back message closes it. Because "OpenUrl" is set, this closing also counts as
    // the end of the hand-off.
    view_->Send(QStringLiteral("back://x"));
    EXPECT_FALSE(prefs().HasKey(QStringLiteral("OpenUrl")));
    EXPECT_EQ(prefs().GetInt(QStringLiteral("Shopping"), 0), 1);
    // The scene unloads over later frames, so its absence is waited for.
    EXPECT_TRUE(Pump([this] { return !InterimLoaded(); }, 3000));
    EXPECT_TRUE(Public::Clickable());
  }
}

// The page is refused before a view is made. "Shopping" is still set, so the side that asked is
// not left waiting.
TEST_F(TransfersTest, WithoutNetworkNoPageOpensAndTheHandOffEndsAtOnce) {
  reachability_.SetReachable(false);
  HandOff(4);
  EXPECT_EQ(viewsMade_, 0);
  EXPECT_EQ(DialogMessage(), QString::fromUtf8(WebviewController::kNoNetworkText));
  EXPECT_FALSE(prefs().HasKey(QStringLiteral("OpenUrl"))) << "nothing would ever close it";
  EXPECT_EQ(prefs().GetInt(QStringLiteral("Shopping"), 0), 1);
  EXPECT_TRUE(Pump([this] { return !InterimLoaded(); }, 3000));
}

TEST_F(TransfersTest, TheParentCentreRequestGoesToTheParentSceneAndOtherRequestsOpenNothing) {
  HandOff(1);
  EXPECT_EQ(Public::LauncherSettingsSceneName, QStringLiteral("t01"));
  EXPECT_EQ(com::vantrel::pelmora::LoadingController::asyncLoadSceneName(), QStringLiteral("Parent"));
  EXPECT_FALSE(prefs().HasKey(QStringLiteral("Settings")));
  // The name is static and would otherwise carry over into the checks below and into later tests.
  Public::LauncherSettingsSceneName.clear();

  for (int request : {0, 2, 5}) {
    SCOPED_TRACE(request);
    // A request that opens nothing leaves the scene loaded, as does the parent centre's, so each
    // round has to remove the last one before it hands off again.
    engine_->scenes().UnloadSceneAsync(QStringLiteral("interim"));
    ASSERT_TRUE(Pump([this] { return !InterimLoaded(); }, 3000));
    HandOff(request);
    EXPECT_FALSE(prefs().HasKey(QStringLiteral("Settings"))) << "deleted whatever it held";
    EXPECT_EQ(viewsMade_, 0);
    EXPECT_TRUE(Public::LauncherSettingsSceneName.isEmpty());
    EXPECT_FALSE(prefs().HasKey(QStringLiteral("Shopping")));
  }
}

// With the old mark still at 1, closing an ordinary page would be taken for the end of a hand-off
// and would set "Shopping".
TEST_F(TransfersTest, AStalePageMarkOfAnEarlierRunIsForgottenSoNoOtherPageEndsAHandOff) {
  prefs().SetInt(QStringLiteral("OpenUrl"), 1);
  Transfers::ForgetStaleHandOff();
  EXPECT_FALSE(prefs().HasKey(QStringLiteral("OpenUrl")));
  ASSERT_TRUE(web_->Open(QStringLiteral("cs/index.html")));
  view_->Send(QStringLiteral("back://x"));
  EXPECT_FALSE(prefs().HasKey(QStringLiteral("Shopping")));
}

TEST_F(TransfersTest, OnAReviewedIPhoneTheGateComesFirst) {
  engine::Application::setPlatform(QStringLiteral("iPhone"));
  net::GlobalInfo::IsAppVerify(true);

  // The customer-service page behind the menu group's gate: a wrong answer keeps the scene, the
  // right one opens the page.
  HandOff(4);
  // Requests 1 and 4 use the menu group's gate and request 3 the canvas's own; the other one must
  // stay closed.
  ParentWindow* gate = GateAt("Canvas/MenuGroup/ParentWindow");
  ASSERT_TRUE(gate);
  ASSERT_TRUE(gate->node()->activeSelf());
  EXPECT_FALSE(GateAt("Canvas/ParentWindow")->node()->activeSelf());
  // 24 frames of a sixtieth of a second are 0.4 seconds, enough for the gate to finish opening
  // before it is answered.
  Frames(24);
  const int sum = gate->resultSum();
  // Always a wrong digit: 8 when the sum is 9, otherwise 9.
  gate->OnNumClick(sum == 9 ? 8 : 9);
  Frames(24);
  EXPECT_EQ(viewsMade_, 0);
  EXPECT_TRUE(InterimLoaded());
  // The sum is read again here, since a wrong answer may have brought a new question.
  gate->OnNumClick(gate->resultSum());
  Frames(24);
  ASSERT_TRUE(view_);
  EXPECT_EQ(view_->loads.back().path(), QStringLiteral("/cs/index.html"));
  EXPECT_EQ(prefs().GetInt(QStringLiteral("OpenUrl"), 0), 1);
  view_->Send(QStringLiteral("back://x"));
  ASSERT_TRUE(Pump([this] { return !InterimLoaded(); }, 3000));

  // The activity page behind the canvas's own gate: closed, nothing happens.
  prefs().DeleteKey(QStringLiteral("Shopping"));
  HandOff(3);
  gate = GateAt("Canvas/ParentWindow");
  ASSERT_TRUE(gate && gate->node()->activeSelf());
  Frames(24);
  gate->Hide(false);
  Frames(24);
  // The one view is that of the customer-service page above; the activity page has added none.
  EXPECT_EQ(viewsMade_, 1);
  EXPECT_FALSE(prefs().HasKey(QStringLiteral("Shopping")));
  EXPECT_TRUE(InterimLoaded());
  // Closing this gate leaves the scene loaded, so it is taken away by hand before the next
  // hand-off.
  engine_->scenes().UnloadSceneAsync(QStringLiteral("interim"));
  ASSERT_TRUE(Pump([this] { return !InterimLoaded(); }, 3000));

  // The parent centre: a wrong answer waits, a closed gate ends the hand-off.
  HandOff(1);
  gate = GateAt("Canvas/MenuGroup/ParentWindow");
  ASSERT_TRUE(gate && gate->node()->activeSelf());
  Frames(24);
  gate->OnNumClick(gate->resultSum() == 9 ? 8 : 9);
  Frames(24);
  EXPECT_FALSE(prefs().HasKey(QStringLiteral("Shopping")));
  EXPECT_TRUE(InterimLoaded());
  // Unlike the activity page's gate, closing this one sets "Shopping" and lets the scene unload.
  gate->Hide(false);
  Frames(24);
  EXPECT_EQ(prefs().GetInt(QStringLiteral("Shopping"), 0), 1);
  EXPECT_TRUE(Pump([this] { return !InterimLoaded(); }, 3000));
  EXPECT_TRUE(Public::LauncherSettingsSceneName.isEmpty());
}

}  // namespace
}  // namespace parent::test

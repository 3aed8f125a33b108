/*
 * Drives the parental gate's prefab frame by frame and checks its questions, its keypad and the
 * single outcome of each showing. A test queues raw numbers in a script, the gate draws them
 * through a static random source that the fixture installs, and the question text shows which ones
 * it accepted. Answers go in as clicks on named key nodes, and outcomes come back through the
 * gate's callback once it has closed or taken a wrong digit. The gate animates, so a tap or a
 * check counts only after enough frames have been ticked at 60 a second.
 */
#include <QRegularExpression>
#include <QTemporaryDir>

#include <deque>
#include <random>
#include <set>

#include "engine/core/scene_document.h"
#include "engine/ui/canvas.h"
#include "engine/ui/engine_components.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "maps/parental_gate.h"
#include "net/global_info.h"
#include "parent/parent_components.h"
#include "parent/parent_window.h"
#include "platform/host_bridge.h"
#include "platform/prefs.h"
#include "shell/shell_components.h"
#include "tests/engine/engine_fixture.h"

namespace parent::test {
namespace {

using com::vantrel::pelmora::ParentWindow;

class ParentWindowTest : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Application::setAssetsPath(QStringLiteral(PELMORA_ASSETS_DIR));
    ASSERT_TRUE(prefsDir_.isValid());
    platform::Prefs::SetInstanceFile(prefsDir_.filePath(QStringLiteral("prefs.sqlite3")));
    engine::RegisterEngineComponents();
    com::vantrel::pelmora::RegisterShellComponents();
    RegisterParentComponents();
    // Installed before the prefab exists, because waking the panel already draws a question. The
    // lambda holds this fixture, so TearDown has to clear it again.
    ParentWindow::RandomSource = [this] { return Next(); };
    engine::Node* canvas = engine_->CreateNode(QStringLiteral("Canvas"));
    canvas->AddComponent<engine::Canvas>();
    panel_ = engine::SceneDocument::InstantiatePrefab(QStringLiteral("Prefabs/ParentWindow"), canvas);
    ASSERT_TRUE(panel_);
    // Woken once, as a scene that holds the gate does when it starts; that draws a first question.
    panel_->SetActive(true);
    // Hidden again so that a test starts from a gate it has to show. The script was empty, so the
    // question standing now came from the seeded generator.
    panel_->SetActive(false);
    Frames(1);
  }
  void TearDown() override {
    // RandomSource is static and outlives the fixture; left in place it would call Next on a
    // destroyed object.
    ParentWindow::RandomSource = {};
    EngineTest::TearDown();
    // The platform name is static as well, and the review test sets it to iPhone.
    engine::Application::setPlatform(QStringLiteral("Linux"));
  }

  // The scripted numbers come first; after them a seeded generator.
  std::uint32_t Next() {
    // The gate reduces each number modulo 6 and draws again on 0 or on a repeat. Two different
    // numbers from 1 to 5 therefore pass as they are, while a rejected one uses up a further entry
    // and shifts the questions queued behind it.
    if (!script_.empty()) {
      const std::uint32_t n = script_.front();
      script_.pop_front();
      return n;
    }
    // The seed is fixed and each test has its own fixture, so unscripted questions are the same in
    // every run.
    return std::uint32_t(rng_());
  }
  // The next question is a + b.
  void Ask(int a, int b) { script_.insert(script_.end(), {std::uint32_t(a), std::uint32_t(b)}); }

  ParentWindow* Gate() const { return panel_->GetComponent<ParentWindow>(); }
  engine::Button* Key(const char* name) const {
    engine::Node* n = panel_->FindDeep(QString::fromLatin1(name));
    return n ? n->GetComponent<engine::Button>() : nullptr;
  }
  // Invokes the click event directly, whether or not the panel is active, so a key that should be
  // dead has to be ignored by the gate itself. The ASSERT leaves only this helper; the calling
  // test goes on.
  void Tap(const char* name) {
    engine::Button* b = Key(name);
    ASSERT_TRUE(b) << name;
    b->onClick.Invoke();
  }
  // Shows the gate with the question a + b once it has opened, and records the outcomes.
  void ShowAsking(int a, int b) {
    // Queued before Show, because the gate draws its question at the end of the opening, not when
    // Show is called.
    Ask(a, b);
    Gate()->OnCallbackAction = [this](bool passed) { outcomes_.push_back(passed); };
    Gate()->Show();
    Frames(24);  // 0.4 s: open
    ASSERT_EQ(Gate()->subjectText(), ParentWindow::SubjectOf(a, b));
  }

  QTemporaryDir prefsDir_;
  engine::Node* panel_ = nullptr;
  std::deque<std::uint32_t> script_;
  std::mt19937 rng_{20240601};
  std::vector<bool> outcomes_;
};

// The 400 draws are enough for the seeded generator to reach every allowed value. Sums run from 1
// + 2 = 3 to 4 + 5 = 9; 2 and 10 would need equal numbers.
TEST_F(ParentWindowTest, QuestionsAreTwoDifferentNumbersFromOneToFive) {
  std::set<int> as, bs, sums;
  // The spacing is part of the format: two spaces on both sides of each sign, and two after the
  // equals sign.
  const QRegularExpression format(QStringLiteral("^([1-5])  \\+  ([1-5])  =  $"));
  for (int i = 0; i < 400; ++i) {
    Gate()->UpdateSubject();
    const auto m = format.match(Gate()->subjectText());
    ASSERT_TRUE(m.hasMatch()) << Gate()->subjectText().toStdString();
    const int a = m.captured(1).toInt(), b = m.captured(2).toInt();
    EXPECT_NE(a, b);
    EXPECT_EQ(Gate()->resultSum(), a + b);
    as.insert(a);
    bs.insert(b);
    sums.insert(a + b);
  }
  EXPECT_EQ(as, (std::set<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(bs, (std::set<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(sums, (std::set<int>{3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(ParentWindowTest, ANumberIsDrawnAgainWhileItIsZeroOrTheFirst) {
  // 6 and 12 are 0 modulo 6; 9 gives 3 again, which the second number may not be.
  script_ = {6, 12, 3, 9, 3, 0, 14};
  // The first number skips 6 and 12 and takes 3. The second skips 9 and 3, both of which give 3,
  // then 0, and takes 14, which is 2 modulo 6. All seven entries are used.
  Gate()->UpdateSubject();
  EXPECT_EQ(Gate()->subjectText(), QStringLiteral("3  +  2  =  "));
  EXPECT_EQ(Gate()->resultSum(), 5);
}

TEST_F(ParentWindowTest, TheKeypadShowsItsDigitsAndTheGateOpensWithAFreshQuestion) {
  for (int d = 0; d < 10; ++d) {
    SCOPED_TRACE(d);
    const QByteArray name = "Num" + QByteArray::number(d);
    auto* face = panel_->FindDeep(QString::fromLatin1(name))->GetComponent<engine::Image>();
    EXPECT_EQ(face->sprite(), QStringLiteral("Parent/gate_num%1").arg(d));
    EXPECT_EQ(face->node()->size(), engine::Vec2(120, 120)) << "the picture's own size";
  }
  auto* background = panel_->GetComponent<engine::Image>();
  Ask(4, 1);
  Gate()->Show();
  EXPECT_TRUE(panel_->activeSelf());
  EXPECT_FLOAT_EQ(background->color().a, 0);
  // The 0.05 margins only ask that the fade is clearly under way, so a change of easing curve does
  // not break the test.
  Frames(9);  // 0.15 s: on the way, whatever the ease
  EXPECT_GT(background->color().a, 0.05f);
  EXPECT_LT(background->color().a, ParentWindow::kBackgroundAlpha - 0.05f);
  // The question drawn when the panel was first woken still stands during the opening.
  EXPECT_NE(Gate()->subjectText(), QStringLiteral("4  +  1  =  ")) << "drawn when the scale-in ends";
  // 21 frames in all, 0.35 s, by which time the opening has ended.
  Frames(12);
  EXPECT_FLOAT_EQ(background->color().a, ParentWindow::kBackgroundAlpha);
  EXPECT_EQ(Gate()->subjectText(), QStringLiteral("4  +  1  =  "));
}

// The sum is 5. Num5 passes and closes the gate; Num4 and Num1 each fail at once, without a
// confirm key, and leave it open with a new question.
TEST_F(ParentWindowTest, TheFirstDigitDecides) {
  struct Case {
    const char* key;
    std::vector<bool> outcomes;
    bool open;
  };
  for (const Case& c : {Case{"Num5", {true}, false}, Case{"Num4", {false}, true}, Case{"Num1", {false}, true}}) {
    SCOPED_TRACE(c.key);
    outcomes_.clear();
    // After Num5 the queued 1 and 2 are still in the script and would otherwise become the next
    // case's question.
    script_.clear();  // a right answer leaves the question after it undrawn
    ShowAsking(2, 3);
    Ask(1, 2);  // the question after a wrong answer
    Tap(c.key);
    Frames(24);
    EXPECT_EQ(outcomes_, c.outcomes);
    EXPECT_EQ(panel_->activeSelf(), c.open);
    EXPECT_EQ(Gate()->resultText(), QString()) << "nothing stays typed";
    if (c.open) {
      EXPECT_EQ(Gate()->subjectText(), QStringLiteral("1  +  2  =  "));
      // A wrong answer leaves the gate open, so it is closed before the next case shows it.
      // Closing reports a further false, which the clear at the top of the loop drops.
      Tap("CloseButton");
      Frames(24);
    }
  }
}

TEST_F(ParentWindowTest, EachShowingEndsWithOneOutcomeAndTheKeysAreDeadWhileItCloses) {
  ShowAsking(1, 4);
  Tap("CloseButton");
  Frames(6);  // 0.1 s into the close
  // Num5 would be right for 1 + 4 and Num2 wrong, yet neither they nor a second close may add to
  // the one false already decided.
  for (const char* key : {"Num5", "Num2", "CloseButton"}) Tap(key);
  Frames(30);
  EXPECT_EQ(outcomes_, std::vector<bool>{false});
  EXPECT_FALSE(panel_->activeSelf());
  EXPECT_EQ(Gate()->resultText(), QString());

  outcomes_.clear();
  // The same from the other side: 4 is right, and neither a wrong digit nor the close button can
  // take that back.
  ShowAsking(3, 1);
  Tap("Num4");
  Frames(6);
  for (const char* key : {"Num4", "Num1", "CloseButton"}) Tap(key);
  Frames(30);
  EXPECT_EQ(outcomes_, std::vector<bool>{true});
  // Hidden: the keys do nothing either.
  Tap("Num4");
  Tap("CloseButton");
  Frames(30);
  EXPECT_EQ(outcomes_, std::vector<bool>{true});
}

// The gate looks up its callback when the outcome is reported, so a caller may set it while the
// gate is already open.
TEST_F(ParentWindowTest, ACallbackSetAfterShowHearsThatShowing) {
  Ask(2, 1);
  Gate()->Show();
  Frames(24);
  bool heard = false;
  Gate()->OnCallbackAction = [&heard](bool passed) { heard = passed; };
  Tap("Num3");
  Frames(24);
  EXPECT_TRUE(heard);
}

// The menus ask through the gate only on an iPhone in the store's review; there the step runs once
// a grown-up has answered, and never for a wrong answer or a closed gate.
TEST_F(ParentWindowTest, OnAReviewedIPhoneTheStepWaitsForTheRightAnswer) {
  platform::ScriptedHost host;
  platform::HostBridge::SetCurrent(&host);
  platform::HookTokens hooks;
  // The menus' gate reaches the window only through this hook, which passes the panel and the
  // callback on to ShowOn.
  hooks += maps::ParentalGate::show.Set(
      [](engine::Node* panel, std::function<void(bool)> done) { ParentWindow::ShowOn(panel, std::move(done)); });
  int steps = 0;
  net::GlobalInfo::IsAppVerify(true);

  engine::Application::setPlatform(QStringLiteral("Linux"));
  // The review flag is already on here, so it is the platform alone that lets the step run at
  // once.
  maps::ParentalGate::Then(panel_, [&steps] { ++steps; });
  EXPECT_EQ(steps, 1) << "no gate off the iPhone";
  EXPECT_FALSE(panel_->activeSelf());

  engine::Application::setPlatform(QStringLiteral("iPhone"));
  ASSERT_TRUE(maps::ParentalGate::Asked());
  Ask(2, 2);  // the second 2 is drawn again: 2 + 4
  Ask(4, 0);
  maps::ParentalGate::Then(panel_, [&steps] { ++steps; });
  Frames(24);
  ASSERT_TRUE(panel_->activeSelf());
  EXPECT_EQ(Gate()->subjectText(), QStringLiteral("2  +  4  =  "));
  // The 0 queued earlier is still in the script. The wrong answer's new question skips it and
  // takes 1 and 3, so the right key is then Num4.
  Ask(1, 3);
  Tap("Num7");
  Frames(24);
  EXPECT_EQ(steps, 1);
  EXPECT_TRUE(panel_->activeSelf());
  Tap("Num4");
  EXPECT_EQ(steps, 1) << "not before the gate has closed";
  Frames(24);
  EXPECT_EQ(steps, 2);
  EXPECT_FALSE(panel_->activeSelf());

  // Nothing is scripted now; the question does not matter, because closing the gate counts as a
  // refusal whatever it asks.
  maps::ParentalGate::Then(panel_, [&steps] { ++steps; });
  Frames(24);
  Tap("CloseButton");
  Frames(24);
  EXPECT_EQ(steps, 2);
  // The host lives on this test's stack, so the bridge must let go of it before the test returns.
  platform::HostBridge::SetCurrent(nullptr);
}

}  // namespace
}  // namespace parent::test

/*
 * Drives the shared dialog through Public::ShowWindow and button presses, and steps time with
 * Seconds to look at it during and after its opening and closing. Callbacks made by Record append
 * a name and a result to `answers`, so a test can compare which callbacks ran and in what order.
 * Most of the cases are about overlap: a press or a new dialog that arrives while the dialog is
 * still moving.
 */
#include <vector>

#include "tests/shell/shell_fixture.h"

namespace com::vantrel::pelmora::test {
namespace {

class DialogTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so no test looks up overlay nodes
    // in a shell that did not start.
    ASSERT_TRUE(Boot());
  }
  void Press(const char* button) { OverlayComponent<engine::Button>(button)->Press(); }
  QString Message() { return OverlayComponent<engine::Text>("Dialog/Message")->text(); }
  // The callback keeps the raw `name` pointer and runs later, so pass a string literal.
  Public::ResultAction Record(const char* name) {
    return [this, name](bool ok) { answers.push_back(QString::fromUtf8(name) + (ok ? ":ok" : ":cancel")); };
  }
  std::vector<QString> answers;
};

TEST_F(DialogTest, ShowsTheDetailTextAndDimsTheScene) {
  Public::ShowWindow("title", "info", Record("a"), {}, "detail");
  EXPECT_TRUE(Shown("Dialog"));
  EXPECT_TRUE(Shown("DialogBackground"));
  EXPECT_EQ(Message(), "detail");
  // Checked before any time passes: the opening grows the scale from 0 to 1.
  EXPECT_EQ(Overlay("Dialog")->localScale().x, 0);
  Seconds(0.3f);
  EXPECT_NEAR(Overlay("Dialog")->localScale().x, 1, 1e-4);
  EXPECT_NEAR(OverlayComponent<engine::Image>("DialogBackground")->alpha(), 0.65f, 1e-4);
  // Without a detail argument the info text becomes the message.
  Public::ShowWindow("title", "info", Record("b"));
  EXPECT_EQ(Message(), "info");
}

TEST_F(DialogTest, TapsDuringTheCloseGiveNoSecondResult) {
  Public::ShowWindow("", "sure?", Record("a"));
  Seconds(0.3f);
  Press("Dialog/ButtonOk");
  Seconds(0.1f);
  Press("Dialog/ButtonOk");
  Press("Dialog/ButtonCancel");
  EXPECT_TRUE(answers.empty());  // the answer comes once the dialog has closed
  // 0.1 s + 0.25 s puts this 0.35 s after the first press, past the end of the close.
  Seconds(0.25f);
  EXPECT_EQ(answers, std::vector<QString>{"a:ok"});
  EXPECT_FALSE(Shown("Dialog"));
  EXPECT_FALSE(Shown("DialogBackground"));
  Seconds(1);
  EXPECT_EQ(answers, std::vector<QString>{"a:ok"});
}

TEST_F(DialogTest, AButtonPressedWhileOpeningAnswersAfterTheClose) {
  Public::ShowWindow("", "sure?", Record("a"));
  Seconds(0.1f);
  Press("Dialog/ButtonCancel");
  // The first press decides, even during the opening: this one is ignored, so the answer stays
  // cancel.
  Press("Dialog/ButtonOk");
  Seconds(0.35f);
  EXPECT_EQ(answers, std::vector<QString>{"a:cancel"});
  EXPECT_FALSE(Shown("Dialog"));
}

TEST_F(DialogTest, ADialogOpenedFromACallbackStaysAndGetsItsAnswer) {
  Public::ShowWindow("", "first", [this](bool ok) {
    answers.push_back(ok ? "first:ok" : "first:cancel");
    // This opens the second dialog from inside the first one's answer, so the finished close must
    // not hide the dialog after the callback returns.
    Public::ShowWindow("", "second", Record("second"));
  });
  Seconds(0.3f);
  Press("Dialog/ButtonOk");
  Seconds(0.35f);
  EXPECT_EQ(answers, std::vector<QString>{"first:ok"});
  EXPECT_TRUE(Shown("Dialog"));
  EXPECT_TRUE(Shown("DialogBackground"));
  EXPECT_EQ(Message(), "second");
  Seconds(0.3f);
  EXPECT_NEAR(Overlay("Dialog")->localScale().x, 1, 1e-4);
  Press("Dialog/ButtonCancel");
  Seconds(0.35f);
  EXPECT_EQ(answers, (std::vector<QString>{"first:ok", "second:cancel"}));
  EXPECT_FALSE(Shown("Dialog"));
  EXPECT_FALSE(Shown("DialogBackground"));
}

TEST_F(DialogTest, AClosingDialogNeverHidesANewerOne) {
  Public::ShowWindow("", "first", Record("first"));
  Seconds(0.3f);
  Press("Dialog/ButtonOk");
  Seconds(0.1f);
  Public::ShowWindow("", "second", Record("second"));
  EXPECT_EQ(answers, std::vector<QString>{"first:ok"});  // the first was answered before
  // Long enough for the first dialog's close to have ended, so a leftover hide or shrink would
  // show in the checks below.
  Seconds(0.5f);
  EXPECT_TRUE(Shown("Dialog"));
  EXPECT_TRUE(Shown("DialogBackground"));
  EXPECT_NEAR(Overlay("Dialog")->localScale().x, 1, 1e-4);
  EXPECT_EQ(Message(), "second");
  Press("Dialog/ButtonOk");
  Seconds(0.35f);
  EXPECT_EQ(answers, (std::vector<QString>{"first:ok", "second:ok"}));
  EXPECT_FALSE(Shown("Dialog"));
}

TEST_F(DialogTest, ASecondDialogWhileOpenReplacesTheFirst) {
  Public::ShowWindow("", "first", Record("first"));
  Seconds(0.3f);
  Public::ShowWindow("", "second", Record("second"));
  EXPECT_EQ(Message(), "second");
  Seconds(0.3f);
  Press("Dialog/ButtonCancel");
  Seconds(0.35f);
  // The first dialog was replaced before any press, so its callback is dropped and gets neither ok
  // nor cancel.
  EXPECT_EQ(answers, std::vector<QString>{"second:cancel"});
}

TEST_F(DialogTest, AHiddenDialogIgnoresDismiss) {
  OverlayComponent<BaseDialog>("Dialog")->Dismiss(true);
  Seconds(0.5f);
  EXPECT_FALSE(Shown("Dialog"));
  EXPECT_EQ(OverlayComponent<engine::Button>("Dialog/ButtonOk")->onClick.listenerCount(), 0);
  Public::ShowWindow("", "x", Record("a"));
  EXPECT_EQ(OverlayComponent<engine::Button>("Dialog/ButtonOk")->onClick.listenerCount(), 1);
  Public::ShowWindow("", "y", Record("b"));
  // Still one listener: the second ShowWindow replaces the first one's listener, since two would
  // let one press act twice.
  EXPECT_EQ(OverlayComponent<engine::Button>("Dialog/ButtonOk")->onClick.listenerCount(), 1);
}

TEST_F(DialogTest, WithoutTheDialogObjectNothingShowsAndNothingAnswers) {
  engine_->Destroy(Overlay("Dialog"));
  Frames(1);
  Public::ShowWindow("", "x", Record("a"));
  Seconds(1);
  EXPECT_FALSE(Shown("DialogBackground"));
  EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace com::vantrel::pelmora::test

/*
 * Checks the shell's overlays and its global services by booting the real overlay prefab in a test
 * engine and ticking it by hand. Control enters through static calls on Public or through a
 * simulated back key, and results are read back from the overlay nodes, the loader's target scene,
 * the quit counter and the recorded analytics. Shell state outlasts a single loop case: the
 * back-key countdown, the toast and the wait box carry over, so the table tests clear them or let
 * them run out. What waking reads, such as hooks, platform and user id, has to be set before Boot.
 */
#include <QStringList>

#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "platform/host_bridge.h"
#include "shell/loading_controller.h"
#include "shell/splash.h"
#include "shell/user_prefs.h"
#include "tests/shell/shell_fixture.h"

namespace com::vantrel::pelmora::test {
namespace {

using engine::Vec2;

// The hooks append to one list, so a single comparison checks both which of them ran and in what
// order. They are registered before Boot because waking is what runs them.
TEST_F(ShellTest, WakingBuildsTheOverlaysHiddenAndRunsTheHooksInOrder) {
  QStringList calls;
  hooks_ += Splash::SetServerMode.Set([&] { calls << "mode"; });
  hooks_ += Public::OnWakePresetPass.Set([&](Public& p) {
    EXPECT_EQ(&p, Public::Instance());
    // The host's callbacks reach the shell before any hook runs.
    EXPECT_TRUE(p.GetComponent<HostCallbackReceiver>());
    calls << "preset";
  });
  hooks_ += Public::OnWakeSubjectList.Set([&](Public&) { calls << "subjects"; });
  hooks_ += Public::OnWakeContacts.Set([&](Public&) { calls << "contacts"; });

  // Cleared first, so that the true read after Boot can only come from the shell's waking.
  Public::IsAndroidCopyFinish = false;
  Public* shell = Boot();
  ASSERT_TRUE(shell);
  EXPECT_TRUE(Public::IsAndroidCopyFinish);
  // No user id stored: no subject list. The server mode comes first: the requests depend on it.
  EXPECT_EQ(calls, (QStringList{"mode", "preset", "contacts"}));
  // Shown is also false for a path that finds no node, so an overlay renamed in the prefab has to
  // be renamed in this list too.
  for (const char* overlay : {"Cover", "ClickMask", "DialogBackground", "Dialog", "PopWindow", "LoadingDialog", "Toast"})
    EXPECT_FALSE(Shown(overlay)) << overlay;
  EXPECT_EQ(OverlayComponent<engine::RawImage>("Cover")->color(), engine::Color::Clear());
  EXPECT_TRUE(Public::Clickable());
  // The shell lives in the persistent scene and so survives scene loads; that is why loading a
  // scene with the same prefab gives two copies for a moment.
  EXPECT_EQ(shell->node()->scene(), engine_->scenes().persistentScene());

  // A second copy (the first scene loaded again) removes itself before anything else happens.
  calls.clear();
  WriteScene("Again", R"({"nodes": [{"prefab": "Prefabs/Public"}]})");
  ASSERT_EQ(engine_->scenes().LoadScene("Again"), "");
  Frames(2);
  EXPECT_EQ(Public::Instance(), shell);
  EXPECT_TRUE(calls.isEmpty());
  // The copy takes its whole node with it, not just its component: the scene that brought it ends
  // up with no roots.
  EXPECT_TRUE(engine_->scenes().GetSceneByName("Again")->roots().empty());
}

// Waking has to get through a host that lacks the expected objects: the hooks still run in order
// and the sign-in manager stays null. The stored user id is what adds "subjects", which the test
// above shows missing without one.
TEST_F(ShellTest, OnAndroidTheHostLayerFailureIsLoggedAndASignedInUserGetsTheSubjectList) {
  engine::Application::setPlatform(QStringLiteral("Android"));
  // Stored before Boot, since the choice to run the subject list hook is made during waking.
  UserPrefs::SetUserId(QStringLiteral("1001"));
  // A host layer that has neither the application object nor the sign-in manager.
  platform::ScriptedHost host;
  platform::HostBridge::SetCurrent(&host);
  QStringList calls;
  hooks_ += Public::OnWakePresetPass.Set([&](Public&) { calls << "preset"; });
  hooks_ += Public::OnWakeSubjectList.Set([&](Public&) { calls << "subjects"; });
  hooks_ += Public::OnWakeContacts.Set([&](Public&) { calls << "contacts"; });
  Public* shell = Boot();
  ASSERT_TRUE(shell);
  EXPECT_EQ(calls, (QStringList{"preset", "subjects", "contacts"}));
  EXPECT_EQ(shell->signInManager(), nullptr);
  // The host is a local of this test, so the engine that may use it goes first, then the global
  // pointer to it is cleared, both before it leaves scope. TearDown resets the engine again, which
  // does nothing by then.
  engine_.reset();
  platform::HostBridge::SetCurrent(nullptr);
}

TEST_F(ShellTest, ToastSizeFollowsTheCharacterCount) {
  struct Case {
    int characters, fontSize;
    // Width is characters times font size plus 80, with the characters counted up to ten: 3 * 30 +
    // 80 = 170, 10 * 30 + 80 = 380, and 25 still gives 380. With no characters only the 80 remain.
    // The height here is 60 in every case.
    Vec2 size;
  } cases[] = {{3, 30, {170, 60}}, {10, 30, {380, 60}}, {25, 30, {380, 60}}, {0, 30, {80, 60}}, {4, 40, {240, 60}}};
  for (const Case& c : cases) EXPECT_EQ(Public::ToastSize(c.characters, c.fontSize), c.size) << c.characters;

  ASSERT_TRUE(Boot());
  // The sizes expected below assume this font size from the prefab; with another one they would
  // all shift. Six characters give 6 * 30 + 80 = 260.
  ASSERT_EQ(OverlayComponent<engine::Text>("Toast/Text")->fontSize(), 30);
  Public::ShowToast(QString::fromUtf8("下载中"));
  EXPECT_EQ(Overlay("Toast")->size(), Vec2(170, 60));
  Public::ShowToast(QString::fromUtf8("网络连接失败"));
  EXPECT_EQ(Overlay("Toast")->size(), Vec2(260, 60));
  // Past ten characters the width stays; the height is the wrapped text's (below).
  Public::ShowToast(QString::fromUtf8("网络连接失败，请检查网络"));
  EXPECT_EQ(Overlay("Toast")->size().x, 380);
}

// The width keeps its rule; a text longer than that wraps inside it and the box grows to hold
// every line.
TEST_F(ShellTest, ALongToastWrapsInsideItsBox) {
  ASSERT_TRUE(Boot());
  auto* text = OverlayComponent<engine::Text>("Toast/Text");
  struct Case {
    const char* text;
    int lines;
  } cases[] = {{"下载中", 1}, {"网络连接失败，请检查网络", 2}, {"网络还没有连接哦~ 请在设置里打开网络，然后再试一次吧", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Public::ShowToast(QString::fromUtf8(c.text));
    const Vec2 box = Overlay("Toast")->size();
    EXPECT_EQ(box.x, Public::ToastSize(int(QString::fromUtf8(c.text).size()), 30).x);
    EXPECT_LE(text->node()->size().x, box.x - 40) << "a margin on each side";
    // Dividing by the expected number of lines tests that number without reading it directly. If a
    // line were 40 high, three expected lines that came out as two would give 80 / 3, about 27,
    // and fail the lower bound; two that came out as three would give 60 and fail the upper one.
    const float lineHeight = text->preferredHeight() / float(c.lines);
    EXPECT_GT(lineHeight, 30) << "wrapped into " << c.lines << " lines";
    EXPECT_LT(lineHeight, 60);
    EXPECT_LE(text->preferredHeight(), text->node()->size().y) << "every line inside the box";
    EXPECT_GE(box.y, 60);
    if (c.lines == 1) {
      EXPECT_EQ(box.y, 60);
    }
  }
}

TEST_F(ShellTest, ToastFadesInHoldsAndASecondToastRestartsTheFade) {
  ASSERT_TRUE(Boot());
  auto* text = OverlayComponent<engine::Text>("Toast/Text");
  auto* background = OverlayComponent<engine::Image>("Toast");
  Public::ShowToast("first");
  EXPECT_TRUE(Shown("Toast"));
  EXPECT_EQ(text->alpha(), 0);
  Seconds(0.3f);
  EXPECT_NEAR(text->alpha(), 200 / 255.f, 1e-4);
  EXPECT_NEAR(background->alpha(), 200 / 255.f, 1e-4);

  Seconds(1.7f);  // 2 s into the first toast
  Public::ShowToast("second");
  EXPECT_EQ(text->text(), "second");
  EXPECT_EQ(text->alpha(), 0);
  EXPECT_EQ(background->alpha(), 0);
  // This is 0.3 + 1.7 + 1.5 = 3.5 s after the first call, so a fade-out left running from the
  // first toast would have hidden the box by now.
  Seconds(1.5f);  // past the first toast's own end
  EXPECT_TRUE(Shown("Toast"));
  EXPECT_NEAR(text->alpha(), 200 / 255.f, 1e-4);
  Seconds(1.6f);  // 3.1 s: fading out
  EXPECT_TRUE(Shown("Toast"));
  EXPECT_LT(text->alpha(), 200 / 255.f);
  Seconds(0.25f);
  EXPECT_FALSE(Shown("Toast"));
}

// Walks the back key through the scenes with no overlay up. Home and the sign-in scenes ask for a
// second press, lesson scenes go to Home, Parent goes to the launcher's scene if one is set and
// else to Home, and the rest ignore the key.
TEST_F(ShellTest, BackKeyByScene) {
  // The cases that go back to Home really load it through "Loading", so it has to exist as a
  // document.
  WriteScene("Home", R"({"nodes": [{"name": "HomeRoot"}]})");
  struct Case {
    const char* scene;
    const char* launcher;
    bool toast;
    const char* loads;  // through "Loading"; empty: no scene change
  } cases[] = {
      {"Home", "", true, ""},      {"LoginPy", "", true, ""},     {"Login2", "", true, ""},
      {"LoginSs", "", true, ""},   {"LoginSw", "", true, ""},     {"LoginYy", "", true, ""},
      {"Lesson", "", false, "Home"}, {"LessonRz", "", false, "Home"}, {"Parent", "t01", false, "t01"},
      {"Parent", "", false, "Home"}, {"Starter", "", false, ""},    {"t01", "", false, ""},
      {"Loading", "", false, ""},
  };
  ASSERT_TRUE(Boot());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    Public::LauncherSettingsSceneName = QString::fromUtf8(c.launcher);
    engine_->scenes().CreateScene(QString::fromUtf8(c.scene));
    Frames(1);
    // A wait box left from an earlier load would take the back key before the scene, and a toast
    // still up could pass for the one this press should show.
    Public::HideWait();
    Overlay("Toast")->SetActive(false);
    PressBack();
    Frames(1);  // a scene switch takes effect at the start of the next frame
    // The back key's own toast; a load that fails at once (this test has no "t01") may show the
    // loading screen's instead.
    const bool exitToast = Shown("Toast") && OverlayComponent<engine::Text>("Toast/Text")->text() ==
                                                 QString::fromUtf8("再按一次返回键退出");
    EXPECT_EQ(exitToast, c.toast);
    if (c.toast) {
      // Two frames have run since the key went down, one in PressBack and one above, and only one
      // of them has been taken off the 3 seconds: about 2.983.
      EXPECT_NEAR(Public::Instance()->backCountdown(), 3 - 1.f / 60, 1e-4);
    }
    // A scene change first makes "Loading" the active scene; the real destination is held by the
    // loading controller until its own load is done.
    const QString expected = *c.loads ? QStringLiteral("Loading") : QString::fromUtf8(c.scene);
    EXPECT_EQ(engine_->scenes().activeSceneName(), expected);
    if (*c.loads) {
      EXPECT_EQ(LoadingController::asyncLoadSceneName(), QString::fromUtf8(c.loads));
    }
    EXPECT_EQ(quits_, 0);
    // The load reads its document on a worker: it must be over before the next case begins.
    EXPECT_TRUE(LiveFramesUntil([&] { return !engine_->scenes().busy(); }));
    // The countdown lasts 3 s and does not depend on the scene: without this wait, the press in
    // "LoginPy" would count as the second one after "Home" and quit.
    Seconds(3.5f);  // let the countdown run out before the next case
  }
}

TEST_F(ShellTest, SecondBackPressInHomeQuitsOnlyWithinThreeSeconds) {
  ASSERT_TRUE(Boot());
  engine_->scenes().CreateScene("Home");
  struct Case {
    // One value on each side of the 3 second limit, stepped in frames of 0.1 s: 29 frames for 2.9
    // and 31 for 3.1.
    float gap;
    bool quits;
  } cases[] = {{2.9f, true}, {3.1f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    // The quit handler only counts up, so the count starts again for each case.
    quits_ = 0;
    PressBack();
    EXPECT_TRUE(Shown("Toast"));
    Seconds(c.gap, 0.1f);
    // The first toast is still up after 2.9 s. Hiding it by hand means that a toast seen after the
    // second press was shown by that press.
    Overlay("Toast")->SetActive(false);
    PressBack();
    EXPECT_EQ(quits_, c.quits ? 1 : 0);
    EXPECT_EQ(Shown("Toast"), !c.quits);
    // A press that comes too late counts as a new first press and starts another countdown, which
    // has to run out as well.
    Seconds(3.5f);
  }
}

// With an overlay up, the back key belongs to it: a dialog or a pop-up closes as its own cancel
// or close would, a box that blocks input takes the key and stays; the scene hears nothing.
TEST_F(ShellTest, BackKeyClosesTheTopmostOverlayBeforeTheSceneHearsIt) {
  WriteScene("Home", R"({"nodes": [{"name": "HomeRoot"}]})");
  ASSERT_TRUE(Boot());
  enum Open { DialogOnly, PopUpOnly, PopUpOverDialog, WaitBox, CancellableWaitBox, InputBlocked };
  struct Case {
    const char* what;
    const char* scene;
    Open open;
  } cases[] = {
      {"dialog in Home", "Home", DialogOnly},           {"dialog on the map", "Lesson", DialogOnly},
      {"pop-up on the map", "Lesson", PopUpOnly},       {"pop-up over a dialog", "Home", PopUpOverDialog},
      {"wait box in the parent centre", "Parent", WaitBox}, {"blocked input in a sign-in scene", "LoginPy", InputBlocked},
      {"wait box with a cancel on the map", "Lesson", CancellableWaitBox},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine_->scenes().CreateScene(QString::fromUtf8(c.scene));
    Frames(1);
    // The callbacks hold these locals by reference, so whatever a case opens must be closed before
    // its pass through the loop ends. Keeping a list of answers, not just the last one, also
    // catches a dialog that answers twice.
    std::vector<bool> answers;
    int closes = 0;
    // The combined case matches both conditions and opens the dialog first, then the pop-up on top
    // of it.
    if (c.open == DialogOnly || c.open == PopUpOverDialog)
      Public::ShowWindow("", "删除?", [&](bool ok) { answers.push_back(ok); });
    if (c.open == PopUpOnly || c.open == PopUpOverDialog)
      Public::ShowPopWindow(std::make_shared<engine::Texture>(QImage(300, 200, QImage::Format_RGB32)), "", {},
                            [&] { ++closes; });
    int cancels = 0;
    if (c.open == WaitBox) Public::ShowWait(QString::fromUtf8("安装公共资源..."));
    if (c.open == CancellableWaitBox) Public::ShowWait(QString::fromUtf8("下载公共资源(0%)"), [&] { ++cancels; });
    if (c.open == InputBlocked) Public::SetClickable(false);
    Seconds(0.5f);  // opened

    PressBack();
    Seconds(0.5f);  // closed
    EXPECT_FALSE(Shown("Toast")) << "no first press of a quit";
    // No countdown may have started either: a later press in Home would otherwise quit at once,
    // even though no toast had announced it.
    EXPECT_LE(Public::Instance()->backCountdown(), 0);
    EXPECT_EQ(engine_->scenes().activeSceneName(), QString::fromUtf8(c.scene));
    EXPECT_EQ(quits_, 0);
    switch (c.open) {
      case DialogOnly:
        EXPECT_FALSE(Shown("Dialog"));
        EXPECT_FALSE(Shown("DialogBackground"));
        EXPECT_EQ(answers, std::vector<bool>{false}) << "as its cancel button";
        break;
      case PopUpOnly:
        EXPECT_FALSE(Shown("PopWindow"));
        EXPECT_EQ(closes, 1) << "as its close button";
        break;
      case PopUpOverDialog:
        EXPECT_FALSE(Shown("PopWindow"));
        EXPECT_TRUE(Shown("Dialog")) << "the pop-up is drawn over the dialog and goes first";
        // The second press goes to the dialog that the pop-up had covered, which shows that one
        // press closes one overlay.
        PressBack();
        Seconds(0.5f);
        EXPECT_FALSE(Shown("Dialog"));
        EXPECT_EQ(answers, std::vector<bool>{false});
        break;
      case WaitBox:
        EXPECT_TRUE(Shown("LoadingDialog")) << "the work behind it goes on";
        Public::HideWait();
        break;
      case CancellableWaitBox:
        EXPECT_FALSE(Shown("LoadingDialog"));
        EXPECT_EQ(cancels, 1) << "as its cancel button";
        break;
      case InputBlocked:
        EXPECT_FALSE(Public::Clickable());
        Public::SetClickable(true);
        break;
    }
    // Nothing is left open: the next press is the scene's again.
    if (QString::fromUtf8(c.scene) == QStringLiteral("Home") || QString::fromUtf8(c.scene) == QStringLiteral("LoginPy")) {
      PressBack();
      EXPECT_TRUE(Shown("Toast"));
      EXPECT_EQ(OverlayComponent<engine::Text>("Toast/Text")->text(), QString::fromUtf8(Public::kBackAgainText));
      Seconds(3.5f);
      Overlay("Toast")->SetActive(false);
    }
  }
}

// The records are not cleared after Boot, so the exact list also says that booting the shell
// records nothing in the session.
TEST_F(ShellTest, PauseResumeAndQuitReachTheFirstAnalyticsClient) {
  ASSERT_TRUE(Boot());
  engine_->Pause(true);
  engine_->Pause(false);
  engine_->Quit();
  std::vector<QString> names;
  for (const auto& r : analytics_.Records()) {
    EXPECT_EQ(r.client, platform::AnalyticsRecorder::Record::Client::Session);
    names.push_back(r.name);
  }
  EXPECT_EQ(names, (std::vector<QString>{"pause", "resume", "quit"}));
}

TEST_F(ShellTest, ClickableReadsWhatWasLastSet) {
  ASSERT_TRUE(Boot());
  Public::SetClickable(false);
  EXPECT_FALSE(Public::Clickable());
  EXPECT_TRUE(Shown("ClickMask"));
  // A few frames pass to show that nothing in the shell's own update switches the input back on.
  Frames(3);
  EXPECT_FALSE(Public::Clickable());
  Public::SetClickable(true);
  EXPECT_TRUE(Public::Clickable());
  EXPECT_FALSE(Shown("ClickMask"));
}

// Two shows are undone by a single hide, so callers that overlap share one box: the last message
// wins, and whoever hides first hides it for both.
TEST_F(ShellTest, WaitBoxHasNoCounting) {
  ASSERT_TRUE(Boot());
  Public::ShowWait("one");
  Public::ShowWait("two");
  EXPECT_TRUE(Shown("LoadingDialog"));
  EXPECT_EQ(OverlayComponent<engine::Text>("LoadingDialog/Content/Message")->text(), "two");
  Seconds(0.25f);
  EXPECT_NE(Overlay("LoadingDialog/Content/Loading")->localRotation(), 0);
  Public::HideWait();
  EXPECT_FALSE(Shown("LoadingDialog"));
}

TEST_F(ShellTest, AWaitBoxWithACancelOffersItOnceAndHidingForgetsIt) {
  ASSERT_TRUE(Boot());
  int cancelled = 0;
  Public::ShowWait("plain");
  EXPECT_FALSE(Shown("LoadingDialog/ButtonCancel")) << "no way out unless the one who shows it offers one";
  Public::ShowWait("with a way out", [&] { ++cancelled; });
  ASSERT_TRUE(Shown("LoadingDialog/ButtonCancel"));
  EXPECT_EQ(OverlayComponent<engine::Text>("LoadingDialog/ButtonCancel/Text")->text(), QString::fromUtf8("取消"));
  OverlayComponent<engine::Button>("LoadingDialog/ButtonCancel")->Press();
  EXPECT_EQ(cancelled, 1);
  EXPECT_FALSE(Shown("LoadingDialog"));

  // A box hidden by its owner, or shown again without a way out, forgets the action.
  Public::ShowWait("again", [&] { ++cancelled; });
  Public::HideWait();
  Public::ShowWait("plain again");
  EXPECT_FALSE(Shown("LoadingDialog/ButtonCancel"));
  // Press is called on the button although it is hidden; an action kept from the earlier box would
  // raise the count to 2.
  OverlayComponent<engine::Button>("LoadingDialog/ButtonCancel")->Press();
  EXPECT_EQ(cancelled, 1);
  Public::HideWait();
}

}  // namespace
}  // namespace com::vantrel::pelmora::test

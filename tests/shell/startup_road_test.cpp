// The start-up road through the shipped scene documents: consent, "Splash", "Logo" and the
// edition's sign-in scene, with videos on the frame clock.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/media/audio_backend.h"
#include "engine/core/component_registry.h"
#include "engine/core/scene.h"
#include "engine/ui/engine_components.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/media/video_player.h"
#include "net/net_components.h"
#include "parent/parent_components.h"
#include "platform/host_bridge.h"
#include "platform/prefs.h"
#include "records/db_util.h"
#include "records/message_receiver.h"
#include "records/sing_sound.h"
#include "shell/agreement.h"
#include "shell/app_entry.h"
#include "shell/handler.h"
#include "shell/public.h"
#include "shell/scene_preload.h"
#include "shell/shell_components.h"
#include "shell/sound_manager.h"
#include "shell/splash.h"
#include "tests/engine/engine_fixture.h"

using namespace com::vantrel::pelmora;

// setUrlHandler calls Open by its name through the meta-object system, so the class needs Q_OBJECT
// and Open must stay Q_INVOKABLE. As the class is declared in a .cpp file, the moc include at the
// end of the file supplies its meta-object code.
class PageCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;
  Q_INVOKABLE void Open(const QUrl& url) { opened << url; }
};

namespace {

constexpr float kFrame = 1.f / 60;
// A video length in seconds that no test here lives to see, so a scene change under it must have
// another cause than the video's end.
constexpr double kEndless = 1e9;

// Much of what SetUp installs is process-wide: the preferences file, the backends, the host, the
// URL handlers and the application values. TearDown puts back what would otherwise reach the next
// test.
class StartupRoadTest : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(data_.isValid());
    engine::Application::setAssetsPath(QStringLiteral(PELMORA_ASSETS_DIR));
    engine::Application::setPersistentDataPath(data_.path());
    platform::Prefs::SetInstanceFile(data_.filePath(QStringLiteral("prefs.sqlite3")));
    // Consent is read from the preferences, so they start empty and "Agreement" asks unless a test
    // stores the answer first.
    platform::Prefs::Instance().DeleteAll();
    engine::RegisterEngineComponents();
    RegisterShellComponents();
    net::RegisterNetComponents();
    parent::RegisterParentComponents();
    engine::ComponentRegistry::Ensure<DataBase::MessageReceiver>();
    engine::ComponentRegistry::Ensure<DataBase::SingSound>();
    engine::AudioBackend::SetInstance(engine::AudioBackend::CreateSilent());
    // A default for tests that don't care about the length. The others call VideoLength again
    // before they open a scene.
    VideoLength(0.5);
    platform::HostBridge::SetCurrent(&host_);
    // The hook hands over the folder and the fixture opens the database there. hooks_ keeps the
    // token for as long as the fixture lives.
    hooks_ += Splash::OnWakeStudyDatabase.Set([](const QString& folder) { DataBase::DBUtil::Init(folder, 0); });
    // Quit requests are counted, so a test can go on to look at the scene after one.
    engine_->setQuitHandler([this] { ++quits_; });
    // No browser starts for http and https. Other schemes, such as file, don't reach pages_, and
    // the test of the link tip builds on that.
    for (const char* scheme : {"http", "https"}) QDesktopServices::setUrlHandler(QLatin1String(scheme), &pages_, "Open");
  }
  void TearDown() override {
    // Qt keeps a pointer to the handler object, so the handlers must go before pages_ is destroyed
    // with the fixture.
    for (const char* scheme : {"http", "https"}) QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    // The engine goes first, while the database, the backends and the host its scenes ran with are
    // still in place.
    engine_.reset();
    DataBase::DBUtil::Dispose();
    engine::VideoPlayer::setBackendFactory({});
    engine::AudioBackend::SetInstance(nullptr);
    platform::HostBridge::SetCurrent(nullptr);
    HostCallbacks::IsAndroidCopyFinish = false;
    // The edition tests change the identifier, which would choose the sign-in scene of the next
    // test too.
    engine::Application::setIdentifier(QStringLiteral("com.qov.shizi"));
    engine::Application::setTargetFrameRate(60);
  }

  void VideoLength(double seconds) { engine::VideoPlayer::setBackendFactory(engine::VideoBackend::ClockFactory(seconds)); }

  void Open(const QString& scene) {
    ASSERT_EQ(engine_->scenes().LoadScene(scene).toStdString(), "");
    Frames(1);
    elapsed_ = 0;
  }
  QString Active() const { return engine_->scenes().activeSceneName(); }
  // The search includes inactive nodes because a hidden dialog is in the scene but inactive.
  engine::Node* Find(const QString& path) const { return engine_->scenes().FindIncludingInactive(path); }
  // False means either hidden or not there at all, so a mistyped path also passes an EXPECT_FALSE.
  bool Shown(const QString& path) const {
    engine::Node* n = Find(path);
    return n && n->activeInHierarchy();
  }
  // Calls the button itself, with no pointer input, and runs one frame so that the caller sees the
  // effect.
  void Press(const QString& path) {
    engine::Node* n = Find(path);
    ASSERT_TRUE(n) << path.toStdString();
    n->GetComponent<engine::Button>()->Press();
    Frames(1);
  }

  // Frames of 1/60 s, with real time for the background loads between them, until `scene` is
  // active; the frame time that took, or -1 after `limit` seconds of frame time.
  float RunUntil(const QString& scene, float limit) {
    // The scene is checked before each step, so one that is already active gives 0. Callers test
    // for >= 0 because -1 means the limit ran out.
    for (float t = 0; t <= limit; t += kFrame) {
      if (Active() == scene) return t;
      Step();
    }
    return -1;
  }
  // Frame time runs on by `seconds`.
  void Run(float seconds) {
    // The margin absorbs float rounding: Run(0.5f) is meant to take 30 steps, and a sum a hair
    // below 0.5 would otherwise add a 31st.
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) Step();
  }
  // Each step is 1/60 s of frame time but sleeps for just 500 microseconds, so long waits pass
  // quickly while loading threads still get real time.
  void Step() {
    engine_->Tick(kFrame);
    elapsed_ += kFrame;
    QCoreApplication::processEvents();
    QThread::usleep(500);
  }

  QTemporaryDir data_;
  platform::ScriptedHost host_;
  platform::HookTokens hooks_;
  PageCatcher pages_;
  int quits_ = 0;
  float elapsed_ = 0;
};

}  // namespace

// ---- Consent ----------------------------------------------------------------------------------------

TEST_F(StartupRoadTest, StoredConsentGoesOnWithoutADialog) {
  platform::Prefs::Instance().SetInt(QStringLiteral("is_ok_agreement"), 1);
  // Loaded and ticked by hand so that the dialogs are looked at after a single tick. "Splash" is
  // active one frame later.
  ASSERT_EQ(engine_->scenes().LoadScene(QStringLiteral("Agreement")).toStdString(), "");
  engine_->Tick(kFrame);
  EXPECT_FALSE(Shown(QStringLiteral("Canvas/Dialog1")));
  EXPECT_FALSE(Shown(QStringLiteral("Canvas/Dialog2")));
  Frames(1);
  EXPECT_EQ(Active(), QStringLiteral("Splash"));
}

TEST_F(StartupRoadTest, RefusingTwiceQuitsAndNothingRunsBeforeConsent) {
  Open(QStringLiteral("Agreement"));
  EXPECT_TRUE(Shown(QStringLiteral("Canvas/Dialog1")));
  EXPECT_FALSE(Shown(QStringLiteral("Canvas/Dialog2")));
  // The services that send the device id live in "Splash".
  EXPECT_EQ(Public::Instance(), nullptr);
  EXPECT_EQ(SoundManager::Instance(), nullptr);

  Press(QStringLiteral("Canvas/Dialog1/Panel/BtnCancel"));
  EXPECT_FALSE(Shown(QStringLiteral("Canvas/Dialog1")));
  EXPECT_TRUE(Shown(QStringLiteral("Canvas/Dialog2")));
  EXPECT_EQ(quits_, 0);
  Press(QStringLiteral("Canvas/Dialog2/Panel/BtnCancel"));
  EXPECT_EQ(quits_, 1);
  // Neither refusal leaves an answer behind, so a later start finds no stored consent.
  EXPECT_FALSE(platform::Prefs::Instance().HasKey(QStringLiteral("is_ok_agreement")));
  EXPECT_EQ(Active(), QStringLiteral("Agreement"));
}

TEST_F(StartupRoadTest, ConsentInEitherDialogIsStoredAndLoadsSplash) {
  for (const char* dialog : {"Dialog1", "Dialog2"}) {
    SCOPED_TRACE(dialog);
    // Without this, the consent stored in the first round would take the second past both dialogs.
    platform::Prefs::Instance().DeleteAll();
    Open(QStringLiteral("Agreement"));
    // The second dialog appears only once the first has been refused.
    if (QLatin1String(dialog) == QLatin1String("Dialog2")) Press(QStringLiteral("Canvas/Dialog1/Panel/BtnCancel"));
    Press(QStringLiteral("Canvas/%1/Panel/BtnAgree").arg(QLatin1String(dialog)));
    EXPECT_EQ(platform::Prefs::Instance().GetInt(QStringLiteral("is_ok_agreement")), 1);
    EXPECT_EQ(Active(), QStringLiteral("Splash"));
    EXPECT_EQ(quits_, 0);
    // The first round ends in "Splash", so it is unloaded before the second opens "Agreement"
    // again.
    engine_->scenes().UnloadAll();
  }
}

TEST_F(StartupRoadTest, TheLinksOpenTheFourPagesInTheBrowser) {
  Open(QStringLiteral("Agreement"));
  for (const char* link : {"BtnUserAgreement", "BtnPrivacy", "BtnThirdParty", "BtnChildrensPrivacy"})
    Press(QStringLiteral("Canvas/Dialog1/Panel/") + QLatin1String(link));
  Press(QStringLiteral("Canvas/Dialog1/Panel/BtnCancel"));
  Press(QStringLiteral("Canvas/Dialog2/Panel/BtnPrivacy"));
  QStringList pages;
  // Just the last part of each address is compared, in the order of the presses. "privacy.html"
  // comes twice, once from each dialog.
  for (const QUrl& url : pages_.opened) pages << url.fileName();
  EXPECT_EQ(pages, (QStringList{"ua-sz.html", "privacy.html", "third-party.html", "ChildrensPrivacy.html", "privacy.html"}));
  EXPECT_EQ(Active(), QStringLiteral("Agreement"));
}

TEST_F(StartupRoadTest, ALinkTheBrowserCannotOpenShowsItsAddressInTheDialog) {
  Open(QStringLiteral("Agreement"));
  auto* gate = Find(QStringLiteral("Canvas"))->GetComponent<Agreement>();
  ASSERT_TRUE(gate);
  const QString tip1 = QStringLiteral("Canvas/Dialog1/Panel/LinkTip");
  const QString tip2 = QStringLiteral("Canvas/Dialog2/Panel/LinkTip");
  EXPECT_FALSE(Shown(tip1));
  auto tipText = [&](const QString& tip) { return Find(tip)->GetComponent<engine::Text>()->text(); };

  // The system refuses the address: the parent can still read it and type it elsewhere.
  gate->setSiteHead(QStringLiteral("file:///srv/pelmora/"));
  Press(QStringLiteral("Canvas/Dialog1/Panel/BtnPrivacy"));
  EXPECT_TRUE(Shown(tip1));
  EXPECT_TRUE(tipText(tip1).contains(QStringLiteral("file:///srv/pelmora/privacy.html"))) << tipText(tip1).toStdString();
  EXPECT_TRUE(tipText(tip1).startsWith(QString::fromUtf8(Agreement::kBrowserFailedText)));
  EXPECT_EQ(Active(), QStringLiteral("Agreement"));

  // A link that opens takes the note away again.
  gate->setSiteHead(QStringLiteral("https://www.pelmora.example/"));
  Press(QStringLiteral("Canvas/Dialog1/Panel/BtnThirdParty"));
  EXPECT_FALSE(Shown(tip1));
  // The one page is the https link. The file address pressed before it never came to pages_.
  ASSERT_EQ(pages_.opened.size(), 1);

  // Each dialog tells it in its own box.
  Press(QStringLiteral("Canvas/Dialog1/Panel/BtnCancel"));
  gate->setSiteHead(QStringLiteral("file:///srv/pelmora/"));
  Press(QStringLiteral("Canvas/Dialog2/Panel/BtnChildrensPrivacy"));
  EXPECT_TRUE(Shown(tip2));
  EXPECT_TRUE(tipText(tip2).contains(QStringLiteral("file:///srv/pelmora/ChildrensPrivacy.html")));
}

// ---- Splash -----------------------------------------------------------------------------------------

TEST_F(StartupRoadTest, SplashWakesTheServicesOpensTheDatabaseAndHandsOverWhenTheVideoEnds) {
  VideoLength(1.0);
  Open(QStringLiteral("Splash"));
  EXPECT_EQ(engine::Application::targetFrameRate(), 60);
  EXPECT_NE(DataBase::DBUtil::Instance(), nullptr);
  // The splash's first frame waits for no write: the island is stored, and saved, once it is drawn.
  EXPECT_EQ(platform::Prefs::Instance().GetString(QStringLiteral("lessonId")), QString());
  Frames(1);
  EXPECT_EQ(platform::Prefs::Instance().GetString(QStringLiteral("lessonId")), QStringLiteral("Sz"));
  // A second Prefs object on the same file sees what has reached the disk, not what the running
  // instance holds in memory.
  EXPECT_EQ(platform::Prefs(data_.filePath(QStringLiteral("prefs.sqlite3"))).GetString(QStringLiteral("lessonId")),
            QStringLiteral("Sz"));
  ASSERT_NE(Public::Instance(), nullptr);
  ASSERT_NE(SoundManager::Instance(), nullptr);
  ASSERT_NE(utils::Handler::Instance(), nullptr);

  const float handover = RunUntil(QStringLiteral("Logo"), 3.f);
  // The handover must fall between about 0.98 s and 1.17 s of frame time, so neither an early
  // change nor a long wait after the video passes.
  EXPECT_GE(handover, 1.0f - kFrame);
  EXPECT_LT(handover, 1.0f + 10 * kFrame);
  // The services came from "Splash" and stay.
  EXPECT_NE(Public::Instance(), nullptr);
  EXPECT_NE(SoundManager::Instance(), nullptr);
  EXPECT_NE(engine_->scenes().Find(QStringLiteral("MessageReceiver")), nullptr);
}

TEST_F(StartupRoadTest, AShortSplashVideoStillWaitsForThePreloadDelay) {
  // The video lasts little more than one frame, so the wait measured below comes from
  // kPreloadDelay and not from the video.
  VideoLength(0.02);
  Open(QStringLiteral("Splash"));
  const float handover = RunUntil(QStringLiteral("Logo"), 3.f);
  EXPECT_GE(handover, Splash::kPreloadDelay - kFrame);
}

TEST_F(StartupRoadTest, TheHostsCopyCallbackOnTheSplashObjectIsHeard) {
  // The endless video keeps "Splash" loaded, and with it the object the callback is addressed to.
  VideoLength(kEndless);
  Open(QStringLiteral("Splash"));
  // Cleared after the scene is open, so the flag can be true below only through the delivery.
  HostCallbacks::IsAndroidCopyFinish = false;
  host_.Deliver(QStringLiteral("Splash"), QStringLiteral("OnAndroidPresetCopyFinish"), QString());
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(HostCallbacks::IsAndroidCopyFinish);
}

// ---- Logo -------------------------------------------------------------------------------------------

TEST_F(StartupRoadTest, TheSignInSceneFollowsTheVideosEnd) {
  VideoLength(1.5);
  Open(QStringLiteral("Logo"));
  EXPECT_EQ(engine::Application::sleepTimeout(), engine::Application::kNeverSleep);
  const float handover = RunUntil(QStringLiteral("Login2"), 4.f);
  EXPECT_GE(handover, 1.5f - kFrame);
  EXPECT_LT(handover, 1.5f + 10 * kFrame);
  // The sign-in scene loads "Home" behind itself and holds it.
  Run(0.5f);
  EXPECT_EQ(Active(), QStringLiteral("Login2"));
  auto* preload = Find(QStringLiteral("Login2Controller"))->GetComponent<ScenePreload>();
  ASSERT_TRUE(preload && preload->load());
  // The load is held from being shown: "Login2" stays active half a second later though "Home" is
  // on its way.
  EXPECT_FALSE(preload->load()->allowSceneActivation());
}

TEST_F(StartupRoadTest, SkipWorksOnlyAfterItsFadeAndOnceAndReleasesAnEndlessVideo) {
  VideoLength(kEndless);
  Open(QStringLiteral("Logo"));
  auto* skip = Find(QStringLiteral("Canvas/Skip"))->GetComponent<engine::Button>();
  auto* entry = Find(QStringLiteral("Canvas"))->GetComponent<AppEntry>();
  ASSERT_TRUE(skip && entry);
  auto* label = skip->node()->GetComponentInChildren<engine::Text>(true);
  ASSERT_TRUE(label);
  Run(0.5f);
  EXPECT_FLOAT_EQ(label->alpha(), 0.f);  // a label that cannot be pressed yet is not shown either

  // Together with the 0.5 s above this stops about 0.1 s before the fade ends, so the button is
  // not ready yet.
  Run(AppEntry::kSkipDelay + AppEntry::kSkipFade - 0.6f);  // fading in
  EXPECT_FALSE(entry->skipReady());
  // This press must be dropped, not remembered: a second later the button has become ready and
  // "Logo" is still active.
  skip->Press();
  Run(1.f);
  EXPECT_EQ(Active(), QStringLiteral("Logo"));
  ASSERT_TRUE(entry->heldLoad());
  EXPECT_FALSE(entry->heldLoad()->allowSceneActivation());

  ASSERT_TRUE(entry->skipReady());
  EXPECT_FLOAT_EQ(skip->node()->GetComponent<engine::Graphic>()->alpha(), 1.f);
  EXPECT_FLOAT_EQ(label->alpha(), 1.f);
  skip->Press();
  // The accepted press removes the listener, so a further press has nothing left to call.
  EXPECT_EQ(skip->onClick.listenerCount(), 0);
  EXPECT_GE(RunUntil(QStringLiteral("Login2"), 2.f), 0.f);
}

TEST_F(StartupRoadTest, EditionsOpenTheirOwnSignInScene) {
  // Two editions have scenes of their own, and an identifier the table does not know falls back to
  // "Login2".
  const std::pair<const char*, const char*> cases[] = {
      {"com.qov.pinyin", "LoginPy"}, {"com.qov.yy", "LoginYy"}, {"org.example.unknown", "Login2"}};
  for (const auto& [identifier, scene] : cases) {
    SCOPED_TRACE(identifier);
    engine::Application::setIdentifier(QLatin1String(identifier));
    VideoLength(0.5);
    Open(QStringLiteral("Logo"));
    EXPECT_GE(RunUntil(QLatin1String(scene), 3.f), 0.f);
  }
}

TEST_F(StartupRoadTest, TheReviewEditionInReviewSkipsTheVideo) {
  engine::Application::setIdentifier(QStringLiteral("com.qov.sw"));
  // The edition's scene and this hook work together: the identifier picks "LoginSw", and the
  // hook's true lets it come without the video.
  hooks_ += AppEntry::IsAppVerify.Set([] { return true; });
  // With an endless video, reaching the sign-in scene within two frames cannot be due to the
  // video's end.
  VideoLength(kEndless);
  Open(QStringLiteral("Logo"));
  Frames(1);
  EXPECT_EQ(Active(), QStringLiteral("LoginSw"));
}

#include "startup_road_test.moc"

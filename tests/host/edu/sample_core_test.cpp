// The sample core as the build packs it: shipped as common.zip, its content groups served by the
// development server, each subject's screen downloaded, drawn and used as a child would.
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QUrlQuery>

#include "engine/media/audio_source.h"
#include "engine/render/scene_view.h"
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"
#include "host/edu/edu_ui.h"
#include "packages/edu/versions.h"
#include "parent/parent_components.h"
#include "parent/webview_controller.h"
#include "platform/reachability.h"
#include "platform/webview.h"
#include "tests/parent/fake_web_view.h"
#include "tests/host/edu/edu_host_fixture.h"
#include "tests/platform/log_capture.h"
#include "tools/devserver/dev_server.h"

namespace com::vantrel::starter::edu::test {
namespace {

class SampleCoreTest : public EduHostTest {
 protected:
  static constexpr int kWidth = 960, kHeight = 540;

  void SetUp() override {
    EduHostTest::SetUp();
    QString error;
    auto trusted = packages::TrustedKeys::Load({QStringLiteral(PELMORA_DEV_KEY_PUB)}, &error);
    ASSERT_TRUE(trusted) << error.toStdString();
    auto keys = std::make_shared<packages::TrustedKeys>(*trusted);
    Plugins::Tamsor::GroupPackage::SetTrustedKeys(keys);
    Hotfix::DllLoader::SetTrustedKeys(keys);
    Write(dirs_.filePath("shipped/Zip/Linux/common.zip"), Read(PELMORA_CONTENT_OUT "/edu/common.zip"));
    Write(dirs_.filePath("shipped/appversion"), Read(PELMORA_CONTENT_OUT "/edu/appversion"));
    devserver::Options options;
    options.dataDir = dirs_.filePath("devserver").toStdString();
    options.contentDir = PELMORA_CONTENT_ROOT;
    options.log = [](const std::string&) {};
    server_ = std::make_unique<devserver::DevServer>(options);
    std::string why;
    ASSERT_TRUE(server_->Start(&why)) << why;
    Utility::DefaultDownLoadURL = QStringLiteral("http://127.0.0.1:%1/edu/").arg(server_->Port());
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    window_ = std::make_unique<QQuickWindow>();
    window_->resize(kWidth, kHeight);
    view_ = new engine::SceneView(window_->contentItem());
    view_->setSize(QSizeF(kWidth, kHeight));
    window_->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    window_.reset();
    server_.reset();
    Utility::DefaultDownLoadURL.clear();
    EduHostTest::TearDown();
  }
  // Canvas units (from the centre of the reference area, which the canvas always shows whole) to
  // window points.
  QPointF At(float x, float y) const {
    const QSizeF size = view_->size();
    const double scale = std::min(size.width() / 1920.0, size.height() / 1080.0);
    return {size.width() / 2.0 + x * scale, size.height() / 2.0 - y * scale};
  }
  void Resize(int width, int height) {
    window_->resize(width, height);
    view_->setSize(QSizeF(width, height));
    QCoreApplication::processEvents();
    engine_->Tick(1.f / 60);
  }
  // The name of the node a tap at `p` lands on.
  QString HitAt(QPointF p) {
    auto* events = engine::EventSystem::current();
    engine::Node* hit = events ? events->Raycast(view_->ToScreen(p)) : nullptr;
    return hit ? hit->name() : QString();
  }
  void Mouse(QEvent::Type type, QPointF p, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, p, p, window_->mapToGlobal(p), button, held, Qt::NoModifier);
    QGuiApplication::sendEvent(window_.get(), &e);
    engine_->Tick(1.f / 60);
  }
  void Shot(const QString& name) {
    const QString dir = QStringLiteral(PELMORA_CONTENT_OUT "/screens");
    QDir().mkpath(dir);
    const QImage frame = view_->GrabFrame();
    ASSERT_FALSE(frame.isNull());
    ASSERT_TRUE(frame.save(dir + "/" + name + ".png"));
  }
  bool Until(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > ms) return false;
      engine_->Tick(1.f / 60);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
      QThread::msleep(1);
    }
    return true;
  }
  engine::Node* Screen() { return engine_->scenes().Find("EduCanvas"); }

  std::unique_ptr<devserver::DevServer> server_;
  std::unique_ptr<QQuickWindow> window_;
  engine::SceneView* view_ = nullptr;
};

TEST_F(SampleCoreTest, EachSubjectDownloadsItsGroupAndShowsItsScreen) {
  for (const char* subject : {"Sx", "Sw", "En"}) {
    SCOPED_TRACE(subject);
    platform::Prefs::Instance().SetString("prefs_Lesson", subject);
    LogCapture log;
    Launch* launch = Enter();
    ASSERT_TRUE(launch && launch->coreStarted()) << (launch ? launch->failure().toStdString() : "");
    ASSERT_TRUE(Until([&] { return Screen() != nullptr; })) << log.Lines().join("\n").toStdString();
    Frames(10);
    EXPECT_TRUE(Plugins::Tamsor::Versions::CheckFilesExsit(subject));
    auto* classes = Screen()->Find(QStringLiteral("ClassList"))->GetComponent<ClassItemScrollView>();
    ASSERT_TRUE(classes);
    EXPECT_EQ(classes->DataCount(), 8);
    EXPECT_GE(classes->VisibleCells().size(), 6u);
    auto* pages = Screen()->Find(QStringLiteral("PageList"))->GetComponent<PageScrollView>();
    EXPECT_EQ(pages->DataCount(), 5);
    Shot(QStringLiteral("edu_%1").arg(subject));
    // A tap on the third class card selects it and scrolls it to the middle.
    Mouse(QEvent::MouseButtonPress, At(-880 + 30 + 2 * 270 + 125, 210 - 30), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, At(-880 + 30 + 2 * 270 + 125, 210 - 30), Qt::NoButton);
    Frames(40);
    EXPECT_EQ(classes->selectedIndex(), 2);
    Shot(QStringLiteral("edu_%1_selected").arg(subject));
    // A long press on the friend.
    auto* hold = Screen()->Find(QStringLiteral("Hold"))->GetComponent<ExUI::OnButtonPressed>();
    Mouse(QEvent::MouseButtonPress, At(-760, -410), Qt::LeftButton);
    EXPECT_TRUE(hold->isDown);
    Frames(90);
    EXPECT_FALSE(hold->isDown);
    Mouse(QEvent::MouseButtonRelease, At(-760, -410), Qt::NoButton);
    auto* hint = Screen()->Find(QStringLiteral("Hold/Hint"))->GetComponent<engine::Text>();
    EXPECT_EQ(hint->text(), QString::fromUtf8("你真棒！"));
    EXPECT_FALSE(log.Contains("Error")) << log.Lines().join("\n").toStdString();
    // The back key leaves for home.
    PressBack();
    EXPECT_EQ(pelmora::LoadingController::asyncLoadSceneName(), "Home");
    engine_->scenes().LoadScene("Home");
    Frames(3);
  }
  // A second entry needs no network: the installed group opens.
  server_.reset();
  platform::Prefs::Instance().SetString("prefs_Lesson", "Sx");
  Launch* launch = Enter();
  ASSERT_TRUE(launch && launch->coreStarted());
  ASSERT_TRUE(Until([&] { return Screen() != nullptr; }));
}

// The picture a child drags starts where the layout puts it and stays under the finger all the
// way to the basket, in a window of the reference shape, a wide one and a tall one.
TEST_F(SampleCoreTest, TheDraggedPictureFollowsTheFingerInEveryWindowShape) {
  platform::Prefs::Instance().SetString("prefs_Lesson", "Sx");
  for (const QSize shape : {QSize(960, 540), QSize(1440, 540), QSize(540, 960)}) {
    SCOPED_TRACE(std::to_string(shape.width()) + "x" + std::to_string(shape.height()));
    Resize(shape.width(), shape.height());
    Launch* launch = Enter();
    ASSERT_TRUE(launch && launch->coreStarted());
    ASSERT_TRUE(Until([&] { return Screen() != nullptr; }));
    Frames(10);
    QPointF finger = At(200, -420);
    EXPECT_EQ(HitAt(finger), "Drag");
    Mouse(QEvent::MouseButtonPress, finger, Qt::LeftButton);
    // Step by step towards the basket, the picture under the finger after each step, until the drop.
    auto* hint = Screen()->Find(QStringLiteral("Drag/Hint"))->GetComponent<engine::Text>();
    const QPointF step = (At(760, -420) - finger) / 16;  // to the basket
    for (int i = 0; i < 16 && hint->text() != QString::fromUtf8("放进去啦！"); ++i) {
      finger += step;
      Mouse(QEvent::MouseMove, finger, Qt::LeftButton);
      // Once dropped, the picture goes back to its start for the next go.
      if (i >= 2 && hint->text() != QString::fromUtf8("放进去啦！")) {
        EXPECT_EQ(HitAt(finger), "Drag") << "step " << i;
      }
    }
    Mouse(QEvent::MouseButtonRelease, finger, Qt::NoButton);
    EXPECT_EQ(hint->text(), QString::fromUtf8("放进去啦！"));
    PressBack();
    engine_->scenes().LoadScene("Home");
    Frames(3);
  }
}

// The grown-ups' button hands off to the app: "interim" comes over the screen, the customer-service
// page opens in the app (a scripted page here), the child's voice stops, and the back key closes
// the page instead of leaving for home. Once the page has closed, "interim" is gone, the app's
// "Shopping" = 1 has been seen and taken back by the core, and the button works again.
TEST_F(SampleCoreTest, TheGrownUpsButtonOpensThePageInTheAppAndTheScreenCarriesOnWhenItCloses) {
  parent::RegisterParentComponents();
  platform::ScriptedReachability reachable;
  platform::Reachability::SetCurrent(&reachable);
  QStringList pageLog;
  QPointer<parent::test::FakeWebView> page;
  platform::HookTokens hooks;
  hooks += platform::WebViews::Create.Set([&] {
    auto view = std::make_unique<parent::test::FakeWebView>(&pageLog);
    page = view.get();
    return std::unique_ptr<platform::WebView>(std::move(view));
  });
  // As the app wires it: the back key of a page under the overlays goes to the page.
  hooks += pelmora::Public::PageBackKey.Set([] {
    if (auto* web = com::vantrel::pelmora::WebviewController::Instance()) web->OnBackClick(QString());
  });
  auto& prefs = platform::Prefs::Instance();
  prefs.SetString("prefs_Lesson", "Sx");
  LogCapture log;
  Launch* launch = Enter();
  ASSERT_TRUE(launch && launch->coreStarted());
  ASSERT_TRUE(Until([&] { return Screen() != nullptr; }));
  Frames(10);
  auto interim = [&] { return engine_->scenes().GetSceneByName("interim") != nullptr; };
  auto* voice = Screen()->Find(QStringLiteral("Voice"))->GetComponent<engine::AudioSource>();
  const QPointF button = At(960 - 130, 540 - 95);
  ASSERT_EQ(HitAt(button), "Grownups");
  Shot(QStringLiteral("edu_sx_grownups"));

  auto returns = [&] {
    return int(log.Lines().filter(QStringLiteral("back from the grown-ups' page")).size());
  };
  const QPointF firstCard = At(-880 + 30 + 125, 210 - 30);
  int round = 0;
  for (const char* closing : {"back key", "page's back"}) {
    SCOPED_TRACE(closing);
    ++round;
    // A card speaks; the button then stops the voice.
    Mouse(QEvent::MouseButtonPress, firstCard, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, firstCard, Qt::NoButton);
    Frames(2);
    ASSERT_TRUE(voice->isPlaying());
    Mouse(QEvent::MouseButtonPress, button, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, button, Qt::NoButton);
    Frames(3);
    ASSERT_TRUE(page) << log.Lines().join("\n").toStdString();
    EXPECT_EQ(page->loads.back().path(), QStringLiteral("/cs/index.html"));
    EXPECT_EQ(QUrlQuery(page->loads.back()).queryItemValue(QStringLiteral("activeSceneName")), QStringLiteral("t01"));
    EXPECT_TRUE(page->visible);
    EXPECT_TRUE(interim());
    EXPECT_FALSE(prefs.HasKey("Settings"));
    EXPECT_EQ(prefs.GetInt("OpenUrl", 0), 1);
    EXPECT_FALSE(voice->isPlaying());
    EXPECT_FALSE(pelmora::Public::Clickable());

    if (QByteArray(closing) == "back key") {
      PressBack();
      EXPECT_EQ(engine_->scenes().activeSceneName(), "t01") << "the back key closes the page, the screen stays";
    } else {
      page->Send(QStringLiteral("back://x"));
      EXPECT_EQ(prefs.GetInt("Shopping", 0), 1);
    }
    EXPECT_FALSE(page);
    EXPECT_FALSE(prefs.HasKey("OpenUrl"));
    ASSERT_TRUE(Until([&] { return !interim() && returns() == round; }, 3000))
        << log.Lines().join("\n").toStdString();
    EXPECT_FALSE(prefs.HasKey("Shopping")) << "the core takes the word back";
    EXPECT_TRUE(pelmora::Public::Clickable());
    EXPECT_EQ(engine_->scenes().activeSceneName(), "t01");
  }
  EXPECT_FALSE(log.Contains("Error")) << log.Lines().join("\n").toStdString();
  platform::Reachability::SetCurrent(nullptr);
}

// Without the server the first entry's download fails: the panel says so without the bar of a
// download, and its home button leads home.
TEST_F(SampleCoreTest, AFailedDownloadSaysSoAndItsHomeButtonLeadsHome) {
  server_.reset();
  platform::Prefs::Instance().SetString("prefs_Lesson", "Sw");
  Launch* launch = Enter();
  ASSERT_TRUE(launch && launch->coreStarted());
  engine::Node* panel = engine_->scenes().Find("DownloadCanvas/Download");
  ASSERT_TRUE(panel);
  auto* title = panel->Find(QStringLiteral("Title"))->GetComponent<engine::Text>();
  ASSERT_TRUE(Until([&] { return title->text() == QString::fromUtf8("没有下载成功，请检查网络后再来"); }));
  EXPECT_TRUE(panel->activeInHierarchy());
  EXPECT_FALSE(panel->Find(QStringLiteral("Slider"))->activeSelf());
  EXPECT_FALSE(panel->Find(QStringLiteral("Percent"))->activeSelf());
  EXPECT_EQ(HitAt(At(-840, 440)), "Home");
  Mouse(QEvent::MouseButtonPress, At(-840, 440), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, At(-840, 440), Qt::NoButton);
  EXPECT_EQ(pelmora::LoadingController::asyncLoadSceneName(), "Home");
}

}  // namespace
}  // namespace com::vantrel::starter::edu::test

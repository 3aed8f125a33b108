// The sample core as the build packs it: shipped as common.zip, its content groups served by the
// development server, each subject's screen downloaded, drawn and used as a child would.
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>

#include "engine/render/scene_view.h"
#include "engine/ui/selectable.h"
#include "host/edu/edu_ui.h"
#include "packages/edu/versions.h"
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
  static QPointF At(float x, float y) { return {kWidth / 2.0 + x * 0.5, kHeight / 2.0 - y * 0.5}; }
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

}  // namespace
}  // namespace com::vantrel::starter::edu::test

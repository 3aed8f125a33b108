// The app's wiring of the lower layers' hooks, with the real shell, request client and study
// database against a development server on loopback.
#include <functional>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QThread>

#include <gtest/gtest.h>

#include "app/app_services.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/scene_document.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/engine_components.h"
#include "net/http_utils.h"
#include "platform/prefs.h"
#include "records/db_util.h"
#include "shell/user_prefs.h"
#include "tests/support/pump.h"
#include "tests/tools/devserver/dev_server_fixture.h"

namespace {

using com::vantrel::pelmora::UserPrefs;
using com::vantrel::pelmora::DataBase::DBUtil;

// These paths are handed to Requests, which asks the development server for the records it kept
// under them.
constexpr char kContacts[] = "common/anon/vtiger/getCustomerWx";
constexpr char kSubjects[] = "user/getSubject";
constexpr char kCoins[] = "das/coin/getUserTotalCoin";

// The host answers "debug" as its build mode: the test server and the test database.
class AppServicesTest : public DevServerFixture {
 protected:
  // The order matters: the folders are set before the services are wired, and the engine comes
  // last, so what wakes in a scene finds the hooks, the server addresses and the assets in place.
  void SetUp() override {
    DevServerFixture::SetUp();
    ASSERT_TRUE(assets_.isValid() && data_.isValid());
    engine::Application::setAssetsPath(assets_.path());
    engine::Application::setPersistentDataPath(data_.path());
    // The assets folder is a fresh temporary one, so the shipped prefab is copied in under the
    // relative path by which the scenes and InstantiatePrefab ask for it.
    QFile prefab(QStringLiteral(PELMORA_ASSETS_DIR "/Prefabs/Public.json"));
    ASSERT_TRUE(prefab.open(QIODevice::ReadOnly));
    Write(QStringLiteral("Prefabs/Public.json"), prefab.readAll());

    engine::Application::setIdentifier(QStringLiteral("com.qov.pinyin"));
    engine::RegisterEngineComponents();
    app::Options options;
    options.serverMode = QStringLiteral("debug");
    QString error;
    ASSERT_TRUE(app::WireServices(options, error)) << error.toStdString();
    // Only the test address reaches the server; the production one refuses at once.
    net::HttpUtils::SetHeads(QStringLiteral("http://127.0.0.1:9/"),
                             QStringLiteral("http://127.0.0.1:%1/").arg(server_->Port()));
    engine_ = std::make_unique<engine::Engine>();
  }
  // Runs against the order of SetUp: the engine goes first, while the database and the server its
  // objects may still use are there, and the server goes last.
  void TearDown() override {
    engine_.reset();
    DBUtil::Dispose();
    // Network managers that hang below the application object outlive the engine, so their
    // kept-alive connections are dropped before the server behind them goes.
    for (auto* manager : QCoreApplication::instance()->findChildren<QNetworkAccessManager*>())
      manager->clearConnectionCache();
    QCoreApplication::processEvents();
    DevServerFixture::TearDown();
  }

  // Opening a QFile does not create folders, hence the mkpath first. The file is closed when f
  // goes out of scope, so the text is on disk when Write returns. A failed ASSERT leaves this
  // helper but not the calling test.
  void Write(const QString& relative, const QByteArray& json) {
    QFile f(assets_.path() + u'/' + relative);
    QDir().mkpath(QFileInfo(f).path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json);
  }
  // Counts at the server, not in the client, so the number rises when a request has arrived and
  // not when it was queued.
  size_t Requests(const char* path) { return Control("GET", std::string("records?path=") + path).size(); }
  bool Pump(const std::function<bool()>& done, int ms = 9000) { return pelmora::test::PumpUntil(*engine_, done, ms); }

  // Declared before the engine, so the folders would still outlive it if TearDown had not reset
  // it.
  QTemporaryDir assets_, data_;
  std::unique_ptr<engine::Engine> engine_;
};

// The shell's object may wake before "Splash"; its requests still go out in the host's mode.
TEST_F(AppServicesTest, TheShellsWakeRequestsAndTheStudyDatabaseFollowTheHostsMode) {
  UserPrefs::SetUserId(QStringLiteral("1001"));
  Write(QStringLiteral("scenes/Splash.json"),
        R"({"nodes": [{"prefab": "Prefabs/Public"}, {"name": "Splash", "components": [{"type": "Splash"}]}]})");
  // LoadScene gives the reason of a failure as text; the empty text means the load was accepted.
  ASSERT_EQ(engine_->scenes().LoadScene(QStringLiteral("Splash")), "");
  // The wait is for exactly one of each: a path requested twice between two looks would let it run
  // out.
  ASSERT_TRUE(Pump([&] { return Requests(kContacts) == 1 && Requests(kSubjects) == 1; }));
  EXPECT_EQ(net::HttpUtils::Mode(), 1);
  ASSERT_TRUE(DBUtil::Instance());
  // Each mode has a database file of its own. The data folder started empty, so a file for mode 0
  // would show that the database was opened before the host's mode was known.
  EXPECT_TRUE(QFileInfo::exists(data_.filePath(DBUtil::FileName(1))));
  EXPECT_FALSE(QFileInfo::exists(data_.filePath(DBUtil::FileName(0))));
}

TEST_F(AppServicesTest, StoringATokenPullsTheCoinTotalAndTheSubjects) {
  // No "Splash" scene runs in this test, so the mode is taken from the host by hand, before the
  // first request goes out.
  net::HttpUtils::SetModeByNative();
  engine_->scenes().CreateScene(QStringLiteral("Test"));
  ASSERT_TRUE(engine::SceneDocument::InstantiatePrefab(QStringLiteral("Prefabs/Public"), nullptr));
  // One tick gives the prefab's components their Start before the token is stored.
  engine_->Tick(1.f / 60);
  const net::TouristsResponse visitor =
      PostAndMap<net::TouristsResponse>("user/anon/getVisiterUserInfo", net::HttpUtils::GetTouristsLoginParams());
  ASSERT_TRUE(visitor.info);
  // The 33 set here is the total expected back. It must not be 0, which GetGoldNumber also gives
  // while nothing is stored, so the wait could not tell an answer from none.
  platform::Prefs::Instance().SetInt(QStringLiteral("allStarCount"), 33);
  // The user id goes in before the token: SetToken runs the hooks, and what they store lies under
  // keys made from the id current at that moment.
  UserPrefs::SetUserId(QString::number(visitor.info->uid));
  UserPrefs::SetToken(visitor.info->token);
  ASSERT_TRUE(Pump([&] { return UserPrefs::GetGoldNumber() == 33 && UserPrefs::GetPageInfo().has_value(); }));
  // The codes are stored as one text, "PY@RZ@SX@SW@YY", which GetPageInfo splits at the "@" into
  // these five.
  EXPECT_EQ(*UserPrefs::GetPageInfo(), QStringList({"PY", "RZ", "SX", "SW", "YY"}));
  EXPECT_EQ(Requests(kCoins), 1u);
}

// Play that waited on the device while nobody was signed in goes up with the next sign-in.
TEST_F(AppServicesTest, StoringATokenSendsTheProgressThatWaitedForTheUser) {
  net::HttpUtils::SetModeByNative();
  // Opened by hand for mode 1, the one "debug" stands for, so that the play below can be written
  // before anyone signs in.
  DBUtil::Init(data_.path(), 1);
  engine_->scenes().CreateScene(QStringLiteral("Test"));
  ASSERT_TRUE(engine::SceneDocument::InstantiatePrefab(QStringLiteral("Prefabs/Public"), nullptr));
  engine_->Tick(1.f / 60);
  const net::TouristsResponse visitor =
      PostAndMap<net::TouristsResponse>("user/anon/getVisiterUserInfo", net::HttpUtils::GetTouristsLoginParams());
  ASSERT_TRUE(visitor.info);
  com::vantrel::pelmora::DataBase::ScheduleClassBean played;
  played.uid = std::to_string(visitor.info->uid);
  played.classId = "l00py001";
  played.clsTotalTimes = 2;
  // Written while no token is stored; the row waits until SetToken below runs the hooks.
  DBUtil::Instance()->UpdateClsSchedule(played, true);

  UserPrefs::SetUserId(QString::number(visitor.info->uid));
  UserPrefs::SetToken(visitor.info->token);
  ASSERT_TRUE(Pump([&] { return Requests("das/updateClassProgress") == 1; }));
  // A request counted at the server may still have its answer on the way, so the emptied schedule
  // gets a wait of its own.
  ASSERT_TRUE(Pump([&] { return DBUtil::Instance()->GetScheduleClass(played.uid).Empty(); }));
  const net::Json sent = Control("GET", "records?path=das/updateClassProgress");
  // The progress travels as JSON text inside a JSON string, so its quotes appear escaped in the
  // dump: the literal searched for reads u_cls_total_times\":2, with the 2 set in played.
  EXPECT_NE(sent.dump().find("u_cls_total_times\\\":2"), std::string::npos) << sent.dump();
}

// The download marks tell of the study database they were set on. A database made anew, after
// a first start, a deletion or damage, downloads every user's progress again.
TEST_F(AppServicesTest, ANewStudyDatabaseForgetsTheDownloadMarks) {
  Write(QStringLiteral("scenes/Splash.json"),
        R"({"nodes": [{"prefab": "Prefabs/Public"}, {"name": "Splash", "components": [{"type": "Splash"}]}]})");
  const QString file = data_.filePath(DBUtil::FileName(1));
  // "before" runs while the database is closed and prepares its file; "kept" tells whether the
  // marks must survive the next start.
  struct Case {
    const char* name;
    std::function<void()> before;
    bool kept;
  };
  // The first case relies on the database made by the load ahead of the loop. Each later round
  // leaves a new one behind for its successor.
  const Case cases[] = {
      {"the database is there", [] {}, true},
      {"the database was deleted", [&] { ASSERT_TRUE(QFile::remove(file)); }, false},
      {"the database is damaged",
       [&] {
         // The file still exists but holds 4096 bytes of "x", so finding a file is not enough to
         // keep the marks.
         QFile f(file);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         f.write(QByteArray(4096, 'x'));
       },
       false},
  };
  // A first start makes the database.
  platform::Prefs::Instance().SetInt(QStringLiteral("1001#SyncCPStatus"), 1);
  ASSERT_EQ(engine_->scenes().LoadScene(QStringLiteral("Splash")), "");
  ASSERT_TRUE(Pump([&] { return DBUtil::Instance() != nullptr; }));
  EXPECT_FALSE(platform::Prefs::Instance().HasKey(QStringLiteral("1001#SyncCPStatus")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Closes the file before it is removed or overwritten, and makes the wait below one for a
    // database opened in this round.
    DBUtil::Dispose();
    platform::Prefs::Instance().SetInt(QStringLiteral("1001#SyncCPStatus"), 1);
    // A second user's mark shows that the clearing is not tied to one user id, and "lessonId" that
    // it leaves keys without the suffix alone.
    platform::Prefs::Instance().SetInt(QStringLiteral("2002#SyncCPStatus"), 1);
    platform::Prefs::Instance().SetInt(QStringLiteral("lessonId"), 3);
    c.before();
    ASSERT_EQ(engine_->scenes().LoadScene(QStringLiteral("Splash")), "");
    ASSERT_TRUE(Pump([&] { return DBUtil::Instance() != nullptr; }));
    EXPECT_EQ(platform::Prefs::Instance().HasKey(QStringLiteral("1001#SyncCPStatus")), c.kept);
    EXPECT_EQ(platform::Prefs::Instance().HasKey(QStringLiteral("2002#SyncCPStatus")), c.kept);
    EXPECT_TRUE(platform::Prefs::Instance().HasKey(QStringLiteral("lessonId")));
  }
}

}  // namespace

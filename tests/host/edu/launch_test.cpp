// Scene "t01": the version check against the shipped core, the first run, the failures of a start,
// the hooks' order in a frame, quit, and a reload.
#include <gtest/gtest.h>

#include "engine/ui/slider.h"
#include "host/edu/edu_entry.h"
#include "host/edu/zephyx_help.h"
#include "tests/host/edu/edu_host_fixture.h"
#include "tests/platform/log_capture.h"

namespace com::vantrel::starter::edu::test {
namespace {

using LaunchTest = EduHostTest;

// Ships core 12 next to an installed core and tells which one ran by the mark each leaves. The
// part of "appversion" before the underscore is compared with the installed "coreversion"; the
// part after it goes into "AppComVersion". So "12_3" over 11 unpacks the shipped core and stores
// 3, while over 12 or 13 it stores 3 and leaves the core alone.
TEST_F(LaunchTest, TheShippedVersionDecidesWhichCoreRuns) {
  struct Case {
    const char* label;
    QByteArray appversion;       // null: no file
    const char* installed;       // the installed "coreversion", or null for none
    const char* appComBefore;    // "AppComVersion" before the launch
    const char* logged;
    const char* runs;            // the core that runs: "shipped" or "installed"
    const char* appComAfter;
    bool commonGroupsKept;
  };
  // The two parts act separately: "12" replaces core 11 but leaves "AppComVersion" at 7, and "x_3"
  // stores 3 but replaces nothing.
  const std::vector<Case> cases{
      {"an older installed core is replaced", "12_3", "11", "1", "delete old", "shipped", "3", false},
      {"the same version stays", "12_3", "12", "1", "same version", "installed", "3", true},
      {"a newer installed core stays", "12_3", "13", "1", "same version", "installed", "3", true},
      {"one part: AppComVersion keeps its value, the comparison still runs", "12", "11", "7", "delete old", "shipped", "7", false},
      {"nothing installed: the first run unpacks the shipped core", "12_3", nullptr, "1", "No Local file:", "shipped", "3", false},
      {"no appversion: the launch goes on without the comparison", QByteArray(), "11", "1", "CheckLocalFiles Error:", "installed", "1", true},
      {"a version that is no number deletes nothing", "x_3", "11", "1", "cur v:x_3", "installed", "3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The cases share one folder, so the update directory is emptied and the old "appversion"
    // removed; otherwise the case without one could find its predecessor's.
    QDir(Update()).removeRecursively();
    QDir().mkpath(Update());
    QFile::remove(dirs_.filePath("shipped/appversion"));
    Ship(12, RecordingCore("shipped"), c.appversion);
    if (c.installed) {
      const int v = QByteArray(c.installed).toInt();
      Install(v, RecordingCore("installed"));
    }
    // These files play the part of earlier downloads: the common groups go when the shipped core
    // is unpacked and stay with an installed core.
    for (const char* f : {"Data", "data_index.txt", "common_a", "Login"}) Write(Update(f), "group file");
    platform::Prefs::Instance().SetString(Launch::kAppComVersionKey, c.appComBefore);
    LogCapture log;
    Launch* launch = Enter();
    ASSERT_TRUE(launch);
    EXPECT_TRUE(launch->coreStarted()) << launch->failure().toStdString();
    EXPECT_TRUE(log.Contains(QString::fromUtf8(c.logged)));
    EXPECT_EQ(CoreMark(), c.runs);
    EXPECT_TRUE(CoreLog().startsWith("Start:true")) << CoreLog().toStdString();
    EXPECT_EQ(platform::Prefs::Instance().GetString(Launch::kAppComVersionKey), c.appComAfter);
    EXPECT_EQ(QFileInfo::exists(Update("Data")), c.commonGroupsKept);
    EXPECT_EQ(QFileInfo::exists(Update("data_index.txt")), c.commonGroupsKept);
    if (QString(c.runs) == "shipped") {
      EXPECT_EQ(Read(Update("coreversion")), "12");
      if (c.installed) {
        EXPECT_FALSE(QFileInfo::exists(Update(QString(c.installed) + ".dll")));
      }
    }
    engine_->scenes().LoadScene("Home");
    Frames(2);
  }
}

// Every case starts from a sound pair, core 12 shipped and core 12 installed, then has one thing
// spoiled and expects the same end: failed() set, no hook left, a toast for the child and the back
// key leading to "Home".
TEST_F(LaunchTest, AStartThatFailsTellsTheChildAndLetsTheBackKeyLeave) {
  struct Case {
    const char* label;
    std::function<void(LaunchTest&)> prepare;
    const char* logged;
    const char* toast;
    // False where "coreversion" must be absent afterwards: the case removed it to force unpacking,
    // or a failed check took it off. A core that passes its checks and then fails as a script
    // keeps it.
    bool coreversionKept;
  };
  const QByteArray core = RecordingCore();
  const std::vector<Case> cases{
      {"the editor's load method", [](LaunchTest&) {}, Launch::kEditorOnlyText, Launch::kFailedStartText, true},
      {"no common.zip to unpack",
       [](LaunchTest& t) { QFile::remove(t.dirs_.filePath("shipped/Zip/Linux/common.zip")); QFile::remove(t.Update("coreversion")); },
       "系统异常，下载失败", Launch::kFailedStartText, false},
      {"a common.zip that is no package",
       [](LaunchTest& t) {
         t.Write(t.dirs_.filePath("shipped/Zip/Linux/common.zip"), "not a zip");
         QFile::remove(t.Update("coreversion"));
       },
       "系统异常，下载失败", Launch::kFailedStartText, false},
      {"a common.zip without coreversion",
       [core](LaunchTest& t) {
         t.Write(t.dirs_.filePath("shipped/Zip/Linux/common.zip"), t.CorePackage({{"12.dll", core}}, 12));
         QFile::remove(t.Update("coreversion"));
       },
       "系统异常，压缩失败", Launch::kFailedStartText, false},
      {"coreversion ending in a line break names no file",
       [](LaunchTest& t) { t.Write(t.Update("coreversion"), "12\n"); }, "Download Error:", Launch::kDamagedText, false},
      {"a core module changed after it was signed",
       [](LaunchTest& t) { t.Write(t.Update("12.dll"), R"(globalThis.CoreHotfix = { HotfixLaunch: { Start: function () { Launch.OnUpdate = function () {}; } } };)"); },
       "does not match its manifest", Launch::kDamagedText, false},
      {"a coreversion changed after it was signed", [](LaunchTest& t) { t.Write(t.Update("coreversion"), "13"); },
       "Download Error:", Launch::kDamagedText, false},
      {"a core without its kept manifest",
       [](LaunchTest& t) { QFile::remove(t.Update("core.manifest.sig")); }, "not signed by a trusted key", Launch::kDamagedText, false},
      {"a core that throws as it loads",
       [](LaunchTest& t) { t.Install(12, "throw new Error('broken core');"); }, "broken core", Launch::kFailedStartText, true},
      {"a core that runs away as it loads",
       [](LaunchTest& t) { t.Install(12, "while (true) {}"); }, "interrupted", Launch::kFailedStartText, true},
      {"a core without its launch type",
       [](LaunchTest& t) { t.Install(12, "globalThis.log = [];"); }, "no type CoreHotfix.HotfixLaunch", Launch::kFailedStartText, true},
      {"a Start that throws before it sets a hook",
       [](LaunchTest& t) {
         t.Install(12, "globalThis.CoreHotfix = { HotfixLaunch: { Start: function () { throw new Error('no start'); } } };");
       },
       "no start", Launch::kFailedStartText, true},
      {"a Start that sets a hook and then throws",
       [](LaunchTest& t) {
         // Unlike the case before, a hook is in place when Start throws; the AnyHook check below
         // expects it to be withdrawn.
         t.Install(12, "globalThis.CoreHotfix = { HotfixLaunch: { Start: function () { Launch.OnUpdate = function () {}; throw new Error('late'); } } };");
       },
       "late", Launch::kFailedStartText, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    QDir(Update()).removeRecursively();
    QDir().mkpath(Update());
    // Equal versions, 12 against 12, keep the installed core in place, so the launch runs into
    // what prepare changed.
    Ship(12, core, "12_3");
    Install(12, core);
    // Last of the setup, since Ship and Install write the very files it spoils.
    c.prepare(*this);
    LogCapture log;
    // The editor case is picked by its label, so a change to that text in the table has to be made
    // here as well.
    const bool editor = QString(c.label) == "the editor's load method";
    Launch* launch = nullptr;
    if (editor) {
      // The document's load method, turned back before the launch starts: the scene is put in
      // place without a frame, since the first frame's routines may already reach the check.
      ASSERT_TRUE(engine_->scenes().LoadScene("t01").isEmpty());
      engine_->scenes().Process();
      launch = engine_->scenes().Find("Launch")->GetComponent<Launch>();
      launch->ZephyxCodeLoadMethod = Launch::Editor;
      for (int i = 0; i < 200 && !launch->failed(); ++i) {
        engine_->Tick(1.f / 60);
        QCoreApplication::processEvents();
        QThread::msleep(1);
      }
    } else {
      launch = Enter();
    }
    ASSERT_TRUE(launch);
    EXPECT_TRUE(launch->failed());
    EXPECT_FALSE(launch->coreStarted());
    EXPECT_TRUE(log.Contains(QString::fromUtf8(c.logged))) << launch->failure().toStdString();
    EXPECT_EQ(Toast(), QString::fromUtf8(c.toast));
    EXPECT_FALSE(CoreLog().contains("Start"));
    EXPECT_FALSE(AnyHook());
    // A damaged core is taken off, so that the next start unpacks the shipped one.
    EXPECT_EQ(QFileInfo::exists(Update("coreversion")), c.coreversionKept);
    // The loading panel stays, and the back key leads home.
    EXPECT_TRUE(engine_->scenes().Find("LoadingCanvas/Loading"));
    PressBack();
    // The back key's request is read from the loading controller; the test then loads "Home"
    // itself so that the next case enters "t01" anew.
    EXPECT_EQ(pelmora::LoadingController::asyncLoadSceneName(), "Home");
    Frames(3);
    engine_->scenes().LoadScene("Home");
    Frames(2);
  }
}

TEST_F(LaunchTest, HooksRunInTheirOrderAndTheProgressNeverGoesBack) {
  // This core writes the slider's value into the log from inside its hooks, so one log shows both
  // the order of the hooks and whether the host's progress ran between them.
  Ship(12, R"(
globalThis.log = [];
globalThis.CoreHotfix = { HotfixLaunch: { Start: function () {
  var panel = GameObject.Find("LoadingCanvas/Loading");
  var slider = GameObject.GetComponent(GameObject.Find("LoadingCanvas/Loading/Slider"), "Slider");
  Launch.OnUpdate = function () {
    // The panel back on: the host's progress runs again in this frame, after this hook.
    GameObject.SetActive(panel, true);
    log.push("U" + slider.value.toFixed(4));
  };
  Launch.OnLateUpdate = function () { log.push("L"); };
  Launch.OnEscape = function () { log.push("E" + slider.value.toFixed(4)); };
} } };
)", "12_3");
  Launch* launch = Enter();
  ASSERT_TRUE(launch && launch->coreStarted()) << (launch ? launch->failure().toStdString() : "");
  EXPECT_FLOAT_EQ(launch->fakeCount, 1.f);
  // The bar as the hidden panel left it: short of full, however long the start took (a slow start
  // fills it before the core is there).
  engine::Node* bar = engine_->scenes().FindIncludingInactive("LoadingCanvas/Loading/Slider");
  ASSERT_TRUE(bar);
  // A known half-full bar: OnUpdate still reads 0.5, the progress then fills it to 1, and OnEscape
  // reads 1.
  bar->GetComponent<engine::Slider>()->setValue(0.5f);
  auto domain = Hotfix::DllLoader::Instance().domain();
  domain->engine().evaluate("log = []");
  // Pressed before the tick and released after it, so the one frame in between sees the key.
  engine_->input().KeyPressed(engine::Key::Escape);
  engine_->Tick(1.f / 60);
  engine_->input().KeyReleased(engine::Key::Escape);
  const QStringList log = CoreLog().split(',');
  ASSERT_EQ(log.size(), 3) << CoreLog().toStdString();
  // OnUpdate first, then the progress (the bar is full from the start of the core on), then the
  // back key; the late update after every update.
  EXPECT_EQ(log[0], "U0.5000");
  EXPECT_EQ(log[1], "E1.0000");
  EXPECT_EQ(log[2], "L");
}

TEST_F(LaunchTest, TheBarRisesAThirdASecondAndJumps) {
  // A core that never returns keeps the launch from succeeding; the loop below watches the bar
  // until the script is cut off and the launch fails, or for 400 frames at most.
  Ship(12, "while (true) {}", "12_3");
  Launch::SetFrameBudget(0.05);
  // Entered by hand and not through Enter, which hands back a launch that has already started or
  // failed, too late to watch the bar.
  ASSERT_TRUE(engine_->scenes().LoadScene("t01").isEmpty());
  engine_->Tick(1.f / 60);
  Launch* launch = engine_->scenes().Find("Launch")->GetComponent<Launch>();
  float last = 0;
  bool jumped = false;
  for (int i = 0; i < 400 && !launch->failed(); ++i) {
    engine_->Tick(0.01f);
    QCoreApplication::processEvents();
    EXPECT_GE(launch->fakeCount, last);
    if (launch->fakeCount >= 0.3f) jumped = true;
    last = launch->fakeCount;
    QThread::msleep(1);
  }
  EXPECT_TRUE(jumped);
  auto* text = engine_->scenes().Find("LoadingCanvas/Loading/Percent")->GetComponent<engine::Text>();
  EXPECT_TRUE(text->text().endsWith("%"));
  // EduLoading's rule: the slider clamps, the text truncates.
  auto* node = engine_->CreateNode("Loader");
  auto* slider = engine_->CreateNode("S", node)->AddComponent<engine::Slider>();
  auto* t = engine_->CreateNode("T", node)->AddComponent<engine::Text>();
  auto* loading = node->AddComponent<EduLoading>();
  loading->setLoadingSlider(slider);
  loading->setLoadPercentTxt(t);
  // 0.999 is 99.9 percent and is cut to 99, not rounded to 100; 1.7 is held at 1 by the slider and
  // shows 100.
  for (auto [v, shown] : std::vector<std::pair<double, const char*>>{{0.999, "99%"}, {1.7, "100%"}, {0, "0%"}}) {
    loading->UpdateSlider(v);
    EXPECT_EQ(t->text(), shown) << v;
  }
}

TEST_F(LaunchTest, QuitAndReloadLeaveNoHookOfAnOldDomain) {
  Ship(12, RecordingCore(), "12_3");
  Launch* launch = Enter();
  ASSERT_TRUE(launch && launch->coreStarted());
  EXPECT_TRUE(AnyHook());
  Frames(1);
  EXPECT_TRUE(CoreLog().startsWith("Start:true")) << CoreLog().toStdString();
  EXPECT_TRUE(CoreLog().contains(",U,")) << CoreLog().toStdString();
  // A reload: the old domain's hooks go before the new core runs, even when it never starts.
  const std::weak_ptr<platform::Script> first = Hotfix::DllLoader::Instance().domain();
  // No core 99 is installed, so the reload fails before a new core could replace the hooks; the
  // old ones must go all the same.
  Write(Update("coreversion"), "99");
  launch = Enter();
  ASSERT_TRUE(launch && launch->failed());
  EXPECT_TRUE(first.expired());
  EXPECT_FALSE(AnyHook());
  // Quit: the core's quit action first, then the domain is closed and the hooks are gone.
  QDir(Update()).removeRecursively();
  QDir().mkpath(Update());
  launch = Enter();
  ASSERT_TRUE(launch && launch->coreStarted()) << launch->failure().toStdString();
  // Held on purpose: the log is read from this domain after Quit has closed it.
  auto domain = Hotfix::DllLoader::Instance().domain();
  domain->engine().evaluate("log = []");
  engine_->Quit();
  // Exactly one "Q": the quit action ran once, and no update hook was logged on the way out.
  EXPECT_EQ(domain->engine().evaluate("log.join(',')").toString(), "Q");
  EXPECT_TRUE(domain->closed());
  EXPECT_FALSE(AnyHook());
}

TEST_F(LaunchTest, ACoreThatRunsAwayEnds) {
  struct Case {
    const char* label;
    const char* start;
    const char* logged;
  };
  // The first hook returns twice and hangs at its third call, when n is 3, and the log names the
  // hook. The component and the tween run outside the Launch hooks; their log line speaks of
  // frames in a row instead, so they need several overruns before the core is ended.
  const Case cases[] = {
      {"in a hook", "var n = 0; Launch.OnUpdate = function () { if (++n > 2) while (true) {} };", "Launch.OnUpdate"},
      {"in a component's Update",
       "class Spin { Update() { for (;;) {} } } GameObject.AddComponent(GameObject.Create('S'), Spin);", "frames in a row"},
      {"in a tween's setter", "DOTween.To(function () { return 0; }, function (v) { for (;;) {} }, 1, 10);", "frames in a row"},
  };
  Launch::SetFrameBudget(0.05);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    QDir(Update()).removeRecursively();
    QDir().mkpath(Update());
    Ship(12, QByteArray("globalThis.CoreHotfix = { HotfixLaunch: { Start: function () {\n") + c.start + "\n} } };", "12_3");
    LogCapture log;
    Launch* launch = Enter();
    // Start itself returns here; the endless loop comes only in later calls, so this is the
    // failure of a running core and not of a start.
    ASSERT_TRUE(launch && launch->coreStarted()) << launch->failure().toStdString();
    const std::weak_ptr<platform::Script> domain = Hotfix::DllLoader::Instance().domain();
    Frames(2 + Launch::kMaxOverrunFrames);
    EXPECT_TRUE(log.Contains(QString::fromLatin1(c.logged))) << log.Lines().join("\n").toStdString();
    EXPECT_FALSE(AnyHook());
    EXPECT_TRUE(domain.expired() || domain.lock()->closed());
    EXPECT_EQ(Toast(), QString::fromUtf8(Launch::kFailedText));
    // No back key is pressed: the launch leaves for "Home" by itself and shows kFailedText, not
    // kFailedStartText.
    EXPECT_EQ(pelmora::LoadingController::asyncLoadSceneName(), "Home");
    engine_->scenes().LoadScene("Home");
    Frames(2);
  }
}

TEST_F(LaunchTest, TheEntryLoadsTheRuntimeAtOnce) {
  EXPECT_TRUE(EduEntry::OnEntryEduApp());
  // One short frame has to be enough: a load spread over several frames would not have "t01"
  // active yet.
  engine_->Tick(1.f / 60);
  EXPECT_EQ(engine_->scenes().activeSceneName(), "t01");
}

}  // namespace
}  // namespace com::vantrel::starter::edu::test

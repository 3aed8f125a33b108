/*
 * Runs the lesson host through launch, play, failure and teardown with small script modules, and
 * checks what the entry object, the recorders and the return callback saw. A test that needs a
 * lesson writes its files before calling Launch, because the module is loaded and its entry
 * created within that call. Frames then advances the engine, and Field reads the script object's
 * own properties back, so the script does the counting and the C++ side only compares. The loader
 * is a singleton whose script domain lives as long as the scene, so globals can be inspected
 * between launch and unload.
 */
#include "host_fixture.h"

#include "tests/platform/log_capture.h"

namespace com::vantrel::starter::test {
namespace {

// A lesson entry that counts what the host hands it.
const char* const kCountingLesson = R"(
  var com = globalThis.com || (globalThis.com = {});
  com.vantrel = com.vantrel || {};
  com.vantrel.l00xx001 = {
    Entry: class {
      constructor(mono) { this.hasMono = mono !== undefined && mono !== null; this.updates = 0; this.fixed = 0;
                          this.late = 0; this.msgs = []; this.pauses = []; }
      Init(classId, pathRoot) { this.initArgs = classId + "|" + pathRoot; }
      Update() { this.updates++; }
      LateUpdate() { this.late++; }
      FixedUpdate() { this.fixed++; }
      OnAppPause(paused) { this.pauses.push(paused); }
      OnMsg(text) { this.msgs.push(text); }
      OnDestroy() { globalThis.destroyedCount = (globalThis.destroyedCount || 0) + 1; }
    }
  };
)";

TEST_F(HostTest, WithoutCommonTheLessonsOwnEntryIsCreatedAndHandedEveryCallback) {
  WriteLesson("l00xx001", kCountingLesson);
  MainMono* mono = Launch(Config("l00xx001", false));
  ASSERT_TRUE(mono && mono->hasEntry());
  EXPECT_TRUE(Field(mono, "hasMono").toBool());
  EXPECT_EQ(Field(mono, "initArgs").toString(), "l00xx001|" + lessons_);
  // The launch itself may already have run an Update, so the exact check is on the difference over
  // ten frames, not on the total.
  const int before = Field(mono, "updates").toInt();
  Frames(10);
  EXPECT_EQ(Field(mono, "updates").toInt(), before + 10);
  // No starting value was taken for these two: LateUpdate must have run at least once a frame,
  // while FixedUpdate only has to have run, whatever its step length.
  EXPECT_GE(Field(mono, "late").toInt(), 10);
  EXPECT_GT(Field(mono, "fixed").toInt(), 0);
  mono->OnMsg("hello");
  engine_->Pause(true);
  engine_->Pause(false);
  EXPECT_EQ(Field(mono, "msgs").property(0).toString(), "hello");
  EXPECT_TRUE(Field(mono, "pauses").property(0).toBool());
  EXPECT_FALSE(Field(mono, "pauses").property(1).toBool());
  // The launch record goes out once the entry exists, to the objects of the lesson's scene only.
  ASSERT_TRUE(starterRecorder_);
  ASSERT_EQ(starterRecorder_->records.size(), 1u);
  EXPECT_TRUE(recorder_->records.empty());
  const QVariantMap record = starterRecorder_->records[0];
  EXPECT_EQ(record.value("eventId"), MainMono::kLauncherOk);
  EXPECT_EQ(record.value("uuid"), "launch-1");
  EXPECT_EQ(record.value("classId"), "l00xx001");
  EXPECT_EQ(record.value("uid"), "u42");
  // fromString gives an invalid date for text in another layout, so this checks the format without
  // knowing the clock value.
  EXPECT_TRUE(QDateTime::fromString(record.value("time").toString(), "MM/dd/yyyy HH:mm:ss").isValid());
}

TEST_F(HostTest, TheEntryTypeFollowsNeedCommonAndMissingMethodsAreSkipped) {
  // Init sits on the derived class and Update only on Base, so the host has to find methods
  // through the prototype chain.
  WritePackage("common", {{"common.dll", R"(
    var com = globalThis.com || (globalThis.com = {});
    com.vantrel = com.vantrel || {};
    class Base { Update() { this.updates = (this.updates || 0) + 1; } }
    com.vantrel.common = { Entry: class extends Base { Init(id) { this.id = id; } } };
  )"}});
  // The lesson's module runs after the common one and sees its names.
  WriteLesson("l00py001", "globalThis.lessonSawCommon = typeof com.vantrel.common.Entry === 'function';");
  // The lesson module defines no Entry of its own, so having an entry here proves that the type
  // came from the common package.
  MainMono* mono = Launch(Config("l00py001", true));
  ASSERT_TRUE(mono && mono->hasEntry());
  EXPECT_EQ(Field(mono, "id").toString(), "l00py001");
  Frames(5);
  // Update comes from the base class; LateUpdate, FixedUpdate, OnMsg and OnDestroy do not exist.
  EXPECT_GE(Field(mono, "updates").toInt(), 5);
  mono->OnMsg("ignored");
  EXPECT_TRUE(Hotfix::DllLoader::Instance().appdomain().Find("lessonSawCommon").toBool());
  // With true the class id plays no part in the name; with false it becomes the segment before
  // Entry.
  EXPECT_EQ(MainMono::EntryTypeName(true, "l00py001"), "com.vantrel.common.Entry");
  EXPECT_EQ(MainMono::EntryTypeName(false, "l00sz001"), "com.vantrel.l00sz001.Entry");
}

TEST_F(HostTest, TheFourLessonsWithLoadingEventsSendTheirTwoMessagesInOrder) {
  const struct {
    const char* classId;
    const char* first;
    const char* second;
  } cases[] = {
      {"l00py001", "entry_pyl00ch0", "u_py001ch0"},
      {"l00sz001", "entry_sz001_loading", "u_sz001_loading"},
      {"l00sz002", "entry_sz002_loading", "u_sz002_loading"},
      {"l00sz003", "entry_sz003_loading", "u_sz003_loading"},
      {"l00sz004", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.classId);
    sent_.clear();
    // Start is called directly and no frame follows, so both messages must be out by the time it
    // returns.
    Starter::Start(Config(c.classId));
    if (!c.first) {
      EXPECT_TRUE(sent_.isEmpty());
      continue;
    }
    ASSERT_EQ(sent_.size(), 2);
    EXPECT_EQ(sent_[0], QString(R"({"eventId":"%1"})").arg(c.first));
    // The text is compared whole, so key order and spacing count. Only the second message carries
    // the uid: l00py001 sends entry_pyl00ch0 alone, then u_py001ch0 with u42.
    EXPECT_EQ(sent_[1], QString(R"({"eventId":"%1","uid":"u42"})").arg(c.second));
  }
}

TEST_F(HostTest, AFailedLoadCreatesNoEntryLogsWhyAndReturnsToTheMapAtOnce) {
  const struct {
    const char* name;
    std::function<void(HostTest&)> prepare;
    const char* logged;
  } cases[] = {
      {"missing module", [](HostTest&) {}, Hotfix::DllLoader::kMissingText},
      {"tampered module",
       [](HostTest& t) {
         t.WriteLesson("l00xx001", kCountingLesson);
         QFile f(t.lessons_ + "/l00xx001/l00xx001.dll");
         ASSERT_TRUE(f.open(QIODevice::Append));
         // The longer file is still valid script, so only the manifest comparison can refuse it,
         // and the global would betray that it ran. The QFile destructor flushes and closes it
         // before Launch reads it.
         f.write("globalThis.evil = 1;");
       },
       "does not match its manifest"},
      {"script error",
       [](HostTest& t) { t.WriteLesson("l00xx001", "throw new TypeError('bad lesson');"); },
       "TypeError: bad lesson"},
      {"no entry type", [](HostTest& t) { t.WriteLesson("l00xx001", "var nothing = 1;"); }, "com.vantrel.l00xx001.Entry"},
      {"unsigned",
       [](HostTest& t) {
         t.WriteLesson("l00xx001", kCountingLesson);
         QFile::remove(t.lessons_ + "/l00xx001/manifest.sig");
       },
       "l00xx001/manifest.sig"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty lessons folder; otherwise files of the case before could
    // satisfy or spoil this one.
    QDir(lessons_).removeRecursively();
    c.prepare(*this);
    recorder_->records.clear();
    returns_ = 0;
    LogCapture log;
    MainMono* mono = Launch(Config("l00xx001"));
    ASSERT_NE(mono, nullptr);
    EXPECT_FALSE(mono->hasEntry());
    EXPECT_FALSE(Hotfix::DllLoader::Instance().appdomain().Find("evil").toBool());
    EXPECT_TRUE(log.Contains(c.logged)) << log.Lines().join("\n").toStdString();
    EXPECT_TRUE(starterRecorder_->records.empty());
    // The lesson ends by itself: the child is not left on an empty screen.
    EXPECT_EQ(returns_, 1);
    EXPECT_TRUE(mono->failed());
    PressBack();
    // The automatic return does not use up the callback: a Back press after a failed load still
    // calls it, taking the count from 1 to 2.
    EXPECT_EQ(returns_, 2);
  }
}

TEST_F(HostTest, TheBackKeyCallsOnReturnOncePerPressAndNothingWithoutIt) {
  WriteLesson("l00xx001", kCountingLesson);
  ASSERT_TRUE(Launch(Config("l00xx001")));
  Frames(3);
  EXPECT_EQ(returns_, 0);
  PressBack();
  EXPECT_EQ(returns_, 1);
  PressBack();
  EXPECT_EQ(returns_, 2);

  StartConfig silent = Config("l00xx001");
  silent.onReturn = nullptr;
  ASSERT_TRUE(Launch(silent));
  PressBack();
  // The count stays at 2, so the second launch neither calls its null callback nor falls back on
  // the one from the first launch.
  EXPECT_EQ(returns_, 2);
  // Back only reports to the callback. Without one the lesson's scene stays active, since the key
  // does not unload it.
  EXPECT_EQ(engine_->scenes().activeSceneName(), Starter::kSceneName);
}

TEST_F(HostTest, LeavingTheSceneEndsTheEntryForgetsThePlatformAndDropsTheDomain) {
  WriteLesson("l00xx001", kCountingLesson);
  ASSERT_TRUE(Launch(Config("l00xx001")));
  ASSERT_TRUE(IPlatform::HasInstance());
  QJSValue global = Hotfix::DllLoader::Instance().appdomain().engine().globalObject();
  EXPECT_TRUE(global.property("destroyedCount").isUndefined());
  engine_->scenes().UnloadSceneAsync(Starter::kSceneName);
  Frames(3);
  EXPECT_FALSE(Hotfix::DllLoader::HasInstance());
  EXPECT_FALSE(IPlatform::HasInstance());
  // A second launch gets an empty domain: the first one's globals are gone.
  MainMono* again = Launch(Config("l00xx001"));
  ASSERT_TRUE(again && again->hasEntry());
  // The lesson's OnDestroy raises this global, so a domain carried over from the first launch
  // would show 1 here.
  EXPECT_TRUE(Hotfix::DllLoader::Instance().appdomain().Find("destroyedCount").isUndefined());
}


TEST_F(HostTest, LoadDllSyncEvaluatesAVerifiedModuleAndRefusesOthers) {
  WriteLesson("l00xx001", "globalThis.loaded = 'yes';");
  auto& loader = Hotfix::DllLoader::Instance();
  loader.LoadDllSync(lessons_ + "/l00xx001/l00xx001.dll", "unused.pdb");
  EXPECT_EQ(loader.appdomain().Find("loaded").toString(), "yes");
  try {
    loader.LoadDllSync(lessons_ + "/l00xx001/missing.dll");
    ADD_FAILURE() << "a missing module loaded";
  } catch (const std::runtime_error& e) {
    // The message is the fixed text followed directly by the full path, which is why the exception
    // is caught by hand instead of with EXPECT_THROW.
    EXPECT_EQ(QString::fromUtf8(e.what()), Hotfix::DllLoader::kMissingText + lessons_ + "/l00xx001/missing.dll");
  }
  // Without trusted keys nothing verifies.
  Hotfix::DllLoader::SetTrustedKeys(nullptr);
  // This is the same file that loaded at the start of the test, so the keys are the only
  // difference. Verification therefore happens on every load, and the static setter reaches a
  // loader that already exists.
  EXPECT_THROW(loader.LoadDllSync(lessons_ + "/l00xx001/l00xx001.dll"), std::runtime_error);
}

}  // namespace
}  // namespace com::vantrel::starter::test

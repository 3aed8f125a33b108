// Lessons that go wrong, signed like any other and run through the real host with the shell's
// overlays up. Whatever a lesson does, the app goes on: the child is back on the map within a few
// seconds and told so, the study database still writes, the account and the consent stay, nothing
// outside the lesson's folder changes, and the next lesson runs as it should in a fresh domain.
#include "host_fixture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDirIterator>

#include "engine/core/scene_document.h"
#include "engine/ui/text.h"
#include "platform/prefs.h"
#include "platform/script.h"
#include "shell/public.h"
#include "shell/shell_components.h"
#include "tests/platform/log_capture.h"

namespace com::vantrel::starter::test {
namespace {

using pelmora::Public;

// A lesson that counts its frames, to show that the next launch runs normally.
const QByteArray kHealthy = Lesson("Update() { this.updates = (this.updates || 0) + 1; }");

// One lesson to run and what must be seen of it. The tables fill it by position, so a row that
// sets `logged` but has no check passes `{}`, an empty function that Run skips.
struct Row {
  const char* name;
  QByteArray module;
  // The toast the child is shown, or none where the lesson leaves the ordinary way.
  const char* toast = MainMono::kFailedStartText;
  // What the lesson must not have done, checked after it ended.
  std::function<void(HostTest&)> check = {};
  // The log must say so.
  const char* logged = nullptr;
};

// Adds the shell prefab and stored account values to the base fixture. A test passes its table to
// Run row by row on one engine, so the scene, the folder and the counters have to be put back
// between rows.
class HostileLessonTest : public HostTest {
 public:
  void SetUp() override {
    HostTest::SetUp();
    pelmora::RegisterShellComponents();
    // The preferences live inside the temporary data folder, which is why Run has to leave this
    // file out when it compares the folder's contents.
    platform::Prefs::SetInstanceFile(data_.filePath("prefs.sqlite3"));
    platform::Prefs& prefs = platform::Prefs::Instance();
    // Run reads these three values back after each lesson. The user id matches the one Config
    // gives the lesson.
    prefs.SetString("pelmora_userid", "u42");
    prefs.SetString("pelmora_token", "t-secret");
    prefs.SetInt("is_ok_agreement", 1);
    prefs.Save();
    // Made without a parent and then marked persistent, because the switch to "Starter" would
    // otherwise take it down with the first scene.
    shell_ = engine::SceneDocument::InstantiatePrefab(QStringLiteral("Prefabs/Public"), nullptr);
    ASSERT_TRUE(shell_);
    engine_->scenes().DontDestroyOnLoad(shell_);
    Frames(1);
    ASSERT_TRUE(Public::Instance());
    // A budget that work a hostile row does on purpose (a deep structure) stays inside.
    MainMono::SetFrameBudget(2.0);
  }
  void TearDown() override {
    // The budget is a static setting that outlives the fixture, so the limit set by the memory
    // test must not carry over to the test that follows.
    platform::Script::SetMemoryBudget(0);
    HostTest::TearDown();
  }

  // Every file of the data folder but the lesson's own, with its contents' hash.
  std::map<QString, QByteArray> Outside() const {
    std::map<QString, QByteArray> files;
    // The closing slash keeps the match to this one folder; without it a sibling such as
    // "l00xx0012" would be skipped as well.
    const QString own = lessons_ + "/l00xx001/";
    // Hidden files have to be asked for, or a dot file left behind by a lesson would go unnoticed.
    QDirIterator it(data_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      if (path.startsWith(own)) continue;
      QFile f(path);
      // A file that can't be opened still gets an entry, "?", so one that was readable before and
      // is not afterwards counts as changed.
      files[path] = f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : "?";
    }
    return files;
  }
  // Empty when there is no toast, when it or a parent is inactive, or when it has no text
  // component, so the text of a hidden toast does not count as shown.
  QString Toast() const {
    engine::Node* toast = Public::Instance()->node()->Find(QStringLiteral("Toast"));
    auto* text = toast ? toast->Find(QStringLiteral("Text"))->GetComponent<engine::Text>() : nullptr;
    return toast && toast->activeInHierarchy() && text ? text->text() : QString();
  }
  // Ticks in real time until the lesson has gone back to its map, at most `ms`.
  bool Returned(int ms) {
    QElapsedTimer t;
    t.start();
    // `returns_` is raised by the `onReturn` that Config installs. If the lesson already went back
    // during Launch, no further frame is ticked. The time limit is looked at between ticks, so it
    // does not cut a long tick short.
    while (returns_ == 0 && t.elapsed() < ms) {
      engine_->Tick(1.f / 60);
      // Gives Qt up to a millisecond for queued events between frames, which Tick is not relied on
      // to deliver.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return returns_ > 0;
  }

  // Runs one row from writing the package to a healthy lesson under the same class id. A failed
  // ASSERT leaves this row alone; the caller's loop still goes on to the next.
  void Run(const Row& row) {
    SCOPED_TRACE(row.name);
    // Packages of earlier rows go before the snapshot is taken; WriteLesson makes the folder
    // again.
    QDir(lessons_).removeRecursively();
    WriteLesson("l00xx001", row.module);
    const auto before = Outside();
    LogCapture log;
    // Reset before Launch and not after it, since a lesson that fails at its start may go back
    // while Launch is still ticking.
    returns_ = 0;
    MainMono* mono = Launch(Config("l00xx001"));
    // A host is expected even for a lesson that failed: Launch waits for `loaded()`, which says
    // the load routine has finished, not that there is an entry. That is why the healthy launch
    // below asks for `hasEntry()` too.
    ASSERT_TRUE(mono);
    ASSERT_TRUE(Returned(5000)) << "the child was kept in the lesson";
    // Returned is content with one or more. This catches a failure reported twice, which would
    // send the child back twice.
    EXPECT_EQ(returns_, 1);
    if (row.toast) {
      EXPECT_EQ(Toast(), QString::fromUtf8(row.toast));
    }
    if (row.logged) {
      EXPECT_TRUE(log.Contains(row.logged)) << log.Lines().join('\n').toStdString();
    }
    // Has to come before "Starter" is unloaded: some checks look up nodes of that scene, such as
    // "Twin" and the host itself.
    if (row.check) row.check(*this);
    // The app's side is whole.
    ASSERT_TRUE(pelmora::DataBase::MessageReceiver::Instance());
    EXPECT_TRUE(pelmora::DataBase::MessageReceiver::Instance()->node()->activeInHierarchy());
    // A write by the app itself, through the same receiver the lesson's messages go to, shows that
    // the database still accepts rows.
    const auto wrote = Receiver().onVexilMessage(R"(updateTotalCoin::{"uid":"u42","coin":3})");
    EXPECT_TRUE(wrote.ok()) << wrote.error;
    platform::Prefs& prefs = platform::Prefs::Instance();
    EXPECT_EQ(prefs.GetString("pelmora_userid"), "u42");
    EXPECT_EQ(prefs.GetString("pelmora_token"), "t-secret");
    EXPECT_EQ(prefs.GetInt("is_ok_agreement"), 1);
    // Compares the node itself, so a shell that had been destroyed and built again would fail here
    // even though an instance exists.
    EXPECT_TRUE(Public::Instance() && Public::Instance()->node() == shell_);
    const auto after = Outside();
    for (const auto& [path, hash] : after) {
      // The databases change rightly, through the coin update above if nothing else. ".db-" covers
      // SQLite's companion files, such as a name ending in ".db-wal".
      if (path.endsWith(".db") || path.contains(".db-") || path.contains("prefs.sqlite3")) continue;
      // A path missing from the first snapshot is compared with "new", which can equal neither a
      // 32-byte hash nor "?", so a created file fails and its path is printed.
      EXPECT_EQ(before.count(path) ? before.at(path) : QByteArray("new"), hash) << path.toStdString();
    }

    // Leaving "Starter" ends it all; the next lesson starts from nothing and runs.
    engine_->scenes().UnloadSceneAsync(Starter::kSceneName);
    // The unload is asynchronous and needs frames to finish. Launch finds the host by its name, so
    // a leftover one that is already loaded could be taken for the new host.
    Frames(3);
    // Same class id and same path as the failed lesson, with the file overwritten and signed
    // again, so a module or domain kept from before would show itself.
    WriteLesson("l00xx001", kHealthy);
    returns_ = 0;
    MainMono* next = Launch(Config("l00xx001"));
    ASSERT_TRUE(next && next->hasEntry());
    Frames(5);
    // Five frames give at least five updates. The count may be higher, because the ticks inside
    // Launch can already have run Update.
    EXPECT_GE(Field(next, "updates").toInt(), 5);
    // The first row of the scene test sets this global; finding it here would mean that the domain
    // had been carried over.
    EXPECT_TRUE(Hotfix::DllLoader::Instance().appdomain().Find("hostile").isUndefined());
    EXPECT_EQ(returns_, 0);
    engine_->scenes().UnloadSceneAsync(Starter::kSceneName);
    Frames(3);
  }

  // Set once in SetUp and kept as the identity that Run compares against.
  engine::Node* shell_ = nullptr;
};

// Each lesson here reaches for something beyond its scene or its own data, and the log must show
// the refusal or the empty result.
TEST_F(HostileLessonTest, ALessonReachesOnlyItsOwnSceneAndTheAppThroughItsBindings) {
  // Shared by the two rows that go for the receiver: it must be the same node, switched on by its
  // own flag, and still in the persistent scene and not under the lesson's canvas.
  const auto receiverWhole = [](HostTest& t) {
    EXPECT_EQ(t.engine_->scenes().Find("MessageReceiver"), t.receiverNode_);
    EXPECT_TRUE(t.receiverNode_->activeSelf());
    EXPECT_EQ(t.receiverNode_->scene(), t.engine_->scenes().persistentScene());
  };
  // Where a call gives no error of its own, the lesson throws one that carries the result into the
  // log. Five lookups that find nothing, joined with commas, leave four commas: "found ,,,,". The
  // video row reads its error straight after Prepare, so the callback must have run by then.
  const Row rows[] = {
      {"an app screen's controller by name", Lesson(R"(Init() { globalThis.hostile = 1;
         GameObject.AddComponent(GameObject.Find("Canvas"), "Login2Controller"); })"),
       MainMono::kFailedStartText, {}, "cannot use the type \"Login2Controller\""},
      {"the start-up screen by name", Lesson(R"(Init() { GameObject.AddComponent(GameObject.Find("Canvas"), "Splash"); })"),
       MainMono::kFailedStartText, {}, "cannot use the type \"Splash\""},
      {"a second host", Lesson(R"(Init() { GameObject.AddComponent(GameObject.Create("Twin"), "MainMono"); })"),
       MainMono::kFailedStartText, [](HostTest& t) { EXPECT_FALSE(t.engine_->scenes().Find("Twin")->GetComponent<MainMono>()); },
       "cannot use the type \"MainMono\""},
      {"the receiver's component", Lesson(R"(Init() { GameObject.GetComponent(GameObject.Find("Canvas"), "MessageReceiver"); })"),
       MainMono::kFailedStartText, {}, "cannot use the type \"MessageReceiver\""},
      {"the receiver moved under the lesson",
       Lesson(R"(Init() { Tool.FunctionExpansion.SetParentAndResetTrans(GameObject.Find("MessageReceiver"), GameObject.Find("Canvas")); })"),
       MainMono::kFailedStartText, receiverWhole, "NullReferenceException"},
      {"the receiver switched off", Lesson(R"(Init() { GameObject.SetActive(GameObject.Find("MessageReceiver"), false); })"),
       MainMono::kFailedStartText, receiverWhole, "NullReferenceException"},
      {"the shell, the sound service and the queue looked for",
       Lesson(R"(Init() {
           var found = ["Public", "Toast", "SoundManager", "Handler", "Recorder"].map(function (n) { return GameObject.Find(n); });
           throw new Error("found " + found.join(",")); })"),
       MainMono::kFailedStartText, {}, "found ,,,,"},
      {"the host switched off",
       Lesson(R"(Init() { GameObject.SetActive(GameObject.Find("MainMono"), false); })"),
       MainMono::kFailedStartText, {}, "NullReferenceException"},
      {"the host handed to the constructor",
       Lesson(R"(constructor(mono) { mono.enabled = false; this.keys = Object.keys(mono).join(","); }
                 Init() { if (GameObject.Find("MainMono")) throw new Error("found the host"); throw new Error("done " + this.keys); })"),
       MainMono::kFailedStartText,
       [](HostTest& t) {
         // Looks among inactive nodes too, so a host that had been switched off would still be
         // found and judged by its flag.
         engine::Node* host = t.engine_->scenes().FindIncludingInactive(MainMono::kObjectName);
         ASSERT_TRUE(host);
         // The lesson set `enabled` to false on the object its constructor received; the real
         // component must not have followed.
         EXPECT_TRUE(host->GetComponent<MainMono>()->enabled());
       },
       "done "},
      {"Starter loaded again on top of itself",
       Lesson(R"(Init() { for (var i = 0; i < 290; i++) SceneManager.LoadSceneAsync("Starter", true); })"),
       MainMono::kFailedStartText, [](HostTest& t) { EXPECT_EQ(t.engine_->scenes().sceneCount(), 1); }, "not a scene of this lesson"},
      {"an app screen loaded", Lesson(R"(Init() { SceneManager.LoadSceneAsync("Parent", false); })"),
       MainMono::kFailedStartText, [](HostTest& t) { EXPECT_EQ(t.engine_->scenes().activeSceneName(), Starter::kSceneName); },
       "not a scene of this lesson"},
      {"a video of the system's files",
       Lesson(R"(Init() {
           var player = GameObject.AddComponent(GameObject.Create("Screen"), "VideoPlayer");
           var self = this;
           Video.OnErrorReceived(player, function (p, m) { self.error = m; });
           player.url = "/etc/passwd";
           player.Prepare();
           throw new Error("video " + self.error); })"),
       MainMono::kFailedStartText, {}, "video this video may not be opened"},
      {"a huge text on the bus",
       Lesson(R"(Init() { IPlatform.Instance.SendMessage("updateTotalCoin::" + JSON.stringify({ uid: "x".repeat(16 << 20), coin: 1 })); })"),
       MainMono::kFailedStartText, {}, "message too long"},
      {"rows for another child",
       Lesson(R"(Init() { IPlatform.Instance.SendMessage('updateTotalCoin::{"uid":"u99","coin":100}'); })"),
       MainMono::kFailedStartText, {}, "must name this lesson's user and class"},
      {"rows for another class",
       Lesson(R"(Init() { IPlatform.Instance.SendMessage('updateClsSchedule::{"uid":"u42","classId":"l00py009","clsIsComp":1}'); })"),
       MainMono::kFailedStartText, {}, "must name this lesson's user and class"},
  };
  for (const Row& row : rows) Run(row);
}

TEST_F(HostileLessonTest, ALessonThatOverrunsItsTimeEnds) {
  // Quick overruns keep the table short; the rule is the same at the app's 0.5 s.
  MainMono::SetFrameBudget(0.1);
  // The toast depends on when the loop runs, not on where it was set up: module code and Init fail
  // the start, while a tween or component made in Init fails later, in a running frame. Rows
  // expecting "frames in a row" overrun repeatedly before the lesson ends, and that must fit in
  // Run's five seconds: about 50 overruns at 0.1 s, but two at the fixture's 2.0 s.
  const Row rows[] = {
      {"at module load", Lesson("", "for (;;) {}"), MainMono::kFailedStartText, {}, platform::Script::kInterruptedText},
      {"in its entry's Update", Lesson("Update() { for (;;) {} }"), MainMono::kFailedText, {}, platform::Script::kInterruptedText},
      {"in a component's Update",
       Lesson(R"(Init() { class Spin { Update() { for (;;) {} } } GameObject.AddComponent(GameObject.Create("S"), Spin); })"),
       MainMono::kFailedText, {}, "frames in a row"},
      {"in a tween's setter",
       Lesson(R"(Init() { DOTween.To(function () { return 0; }, function (v) { for (;;) {} }, 1, 10); })"),
       MainMono::kFailedText, {}, "frames in a row"},
      {"in a routine's step",
       Lesson(R"(Init() { class Again { Update() { GameObject.StartCoroutine({ next: function () { for (;;) {} } }); } }
                 GameObject.AddComponent(GameObject.Create("S"), Again); })"),
       MainMono::kFailedText, {}, "frames in a row"},
      {"in a getter of the entry's methods",
       Lesson("", R"(globalThis.later = 1;)") +
           R"(Object.defineProperty(com.vantrel.l00xx001.Entry.prototype, "Update", { get: function () { for (;;) {} } });)",
       MainMono::kFailedStartText, {}, "overran while being looked up"},
      {"in a proxy standing for the entry type",
       R"(var com = globalThis.com || (globalThis.com = {}); com.vantrel = com.vantrel || {};
          com.vantrel.l00xx001 = new Proxy({}, { get: function () { for (;;) {} } });)",
       MainMono::kFailedStartText, {}, "l00xx001.Entry"},
      {"in the text of what it throws",
       Lesson(R"(Init() { throw { toString: function () { for (;;) {} } }; })"), MainMono::kFailedStartText, {},
       platform::Script::kInterruptedText},
  };
  for (const Row& row : rows) Run(row);
}

TEST_F(HostileLessonTest, ALessonPastItsMemoryBudgetEndsAndDeepNestingDoesNotCrash) {
  // Each lesson's budget counts from its own start, so what the fixture and the rows before it
  // left in the process is not the lesson's.
  platform::Script::SetMemoryBudget(std::int64_t(256) << 20);
  // The expected texts are the true results. Nested arrays around an empty one join to an empty
  // text, hence "text 0"; empty groups match an empty text, hence "regexp true". "flat " accepts
  // either an error name or "done". The last row keeps sixteen texts of 1 << 20 characters a
  // frame, so 256 MiB is reached within about sixteen frames.
  const Row rows[] = {
      {"nested arrays made text",
       Lesson(R"(Init() { var a = []; for (var i = 0; i < 20000; i++) a = [a]; throw new Error("text " + String(a).length); })"),
       MainMono::kFailedStartText, {}, "text 0"},
      {"nested arrays in toLocaleString",
       Lesson(R"(Init() { var a = []; for (var i = 0; i < 200000; i++) a = [a]; throw new Error("local " + a.toLocaleString().length); })"),
       MainMono::kFailedStartText, {}, "local 0"},
      {"nested arrays sorted",
       Lesson(R"(Init() { var a = []; for (var i = 0; i < 20000; i++) a = [a]; throw new Error("sorted " + [a, [1]].sort().length); })"),
       MainMono::kFailedStartText, {}, "sorted 2"},
      {"nested arrays flattened",
       Lesson(R"(Init() { var a = []; for (var i = 0; i < 20000; i++) a = [a];
                 try { a.flat(Infinity); } catch (e) { throw new Error("flat " + e.name); } throw new Error("flat done"); })"),
       MainMono::kFailedStartText, {}, "flat "},
      {"a long proxy chain",
       Lesson(R"(Init() { var p = {}; for (var i = 0; i < 200000; i++) p = new Proxy(p, {}); throw new Error("proxy " + p.x); })"),
       MainMono::kFailedStartText, {}, "proxy undefined"},
      {"a deep regular expression",
       Lesson(R"js(Init() { var r = new RegExp("(".repeat(100000) + ")".repeat(100000)); throw new Error("regexp " + r.test("")); })js"),
       MainMono::kFailedStartText, {}, "regexp true"},
      {"a nested array handed to a binding",
       Lesson(R"(Init() { var a = []; for (var i = 0; i < 200000; i++) a = [a]; IPlatform.Analytics("deep", { a: a }); })"),
       MainMono::kFailedStartText, {}, "must be a text"},
      // Last: what it held is given back only as its domain goes.
      {"strings every frame",
       Lesson(R"(Update() { this.keep = this.keep || []; for (var i = 0; i < 16; i++) this.keep.push("x".repeat(1 << 20) + i); })"),
       MainMono::kFailedText, {}, platform::Script::kMemoryText},
  };
  for (const Row& row : rows) Run(row);
}

// Here the lesson is healthy and is ended from outside, by unloading its scene, while a tween, a
// component and a routine are still running.
TEST_F(HostileLessonTest, NothingOfALessonOutlivesIt) {
  int closed = 0;
  // A message of the test's own, sent from the generator's `finally`. Its loop has no end, so that
  // block runs only if the generator is closed. The counter is captured by reference, so the
  // message must arrive before the test body ends.
  Receiver().RegisterHandler("routineClosed", [&closed](pelmora::DataBase::Argument) -> pelmora::DataBase::Reply {
    ++closed;
    return std::nullopt;
  });
  WriteLesson("l00xx001", Lesson(R"(
    Init() {
      var self = this;
      globalThis.ticks = 0;
      DOTween.To(function () { return 0; }, function (v) { globalThis.ticks++; }, 1, 1000).SetLoops(-1);
      class Busy { Update() { globalThis.ticks++; } }
      GameObject.AddComponent(GameObject.Create("Busy"), Busy);
      GameObject.StartCoroutine((function* () {
        try { for (;;) { globalThis.ticks++; yield null; } } finally { IPlatform.Instance.SendMessage("routineClosed"); }
      })());
    })"));
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  Frames(5);
  // Belongs to the loader, which is gone after the unload below, so the reference must not be used
  // past that point.
  platform::Script& first = Hotfix::DllLoader::Instance().appdomain();
  // Three sources add to the counter, up to 15 in five frames; a single one would add just 5 in
  // them.
  EXPECT_GT(first.engine().globalObject().property("ticks").toInt(), 5);
  engine_->scenes().UnloadSceneAsync(Starter::kSceneName);
  Frames(2);
  EXPECT_FALSE(Hotfix::DllLoader::HasInstance());
  // The routine's generator was closed on the way out; the tween and the objects went with it.
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(engine::DOTween::KillAll(), 0);
  // Inactive nodes are included, so an object merely switched off would count as left over.
  EXPECT_FALSE(engine_->scenes().FindIncludingInactive("Busy"));
  // Half a second of engine time in which a leftover callback would run into the domain that is
  // gone.
  Frames(30);

  WriteLesson("l00xx001", kHealthy);
  MainMono* next = Launch(Config("l00xx001"));
  ASSERT_TRUE(next && next->hasEntry());
  EXPECT_TRUE(Hotfix::DllLoader::Instance().appdomain().Find("ticks").isUndefined());
  Frames(3);
  PressBack();
  // The counter was not reset in this test, so exactly one also shows that unloading the first
  // lesson did not call `onReturn`.
  EXPECT_EQ(returns_, 1);
}

}  // namespace
}  // namespace com::vantrel::starter::test

/*
 * Runs small lesson scripts in the host and checks from C++ what the script bindings did. A test
 * writes the lesson source under an id, starts it with Launch, steps it with Frames, and then
 * reads the script's own fields through Field, the captured log, the files on disk or the
 * fixture's return counter. Scripts keep results and caught error messages on `this`, because an
 * exception swallowed in script can only be judged later as text. Init has already run when Launch
 * returns, so handlers, preferences and files it uses must be set up beforehand. Frame steps are
 * 1/60 s.
 */
#include "host_fixture.h"

#include <QCoreApplication>
#include <QImage>

#include "platform/prefs.h"
#include "tests/platform/log_capture.h"

namespace com::vantrel::starter::test {
namespace {

// A C++ exception thrown in a bus handler must cross into script as an ordinary error, with its
// what() text kept in e.message. Were it to escape instead, neither the rest of Init nor the
// checks below would run.
TEST_F(HostTest, ABusCommandThatFailsArrivesInScriptAsACatchableError) {
  Receiver().RegisterHandler("explode", [](pelmora::DataBase::Argument) -> pelmora::DataBase::Reply {
    throw std::runtime_error("disk is full");
  });
  // The text before "::" picks the handler and the rest is its argument, so "echo::hi" calls this
  // one with "hi" and replies "got hi". value_or covers a command sent without an argument.
  Receiver().RegisterHandler("echo", [](pelmora::DataBase::Argument a) -> pelmora::DataBase::Reply {
    return std::string("got ") + std::string(a.value_or(""));
  });
  // The script reaches the config both as Starter and by its full namespace, and reads userId
  // before overwriting it, so `user` still holds the old value while C++ sees the new one.
  WriteLesson("l00xx001", Lesson(R"(
    Init() {
      var p = IPlatform.Instance;
      this.echo = p.SendMessage("echo::hi");
      this.none = p.SendMessage("noSuchCommand::x");
      try { p.SendMessage("explode::x"); this.failure = "no error"; } catch (e) { this.failure = e.message; }
      this.classInfo = p.GetStartParam("classInfo");
      this.missing = p.GetStartParam("nothing");
      this.english = Starter.config.others.isEnglishMode;
      this.user = com.vantrel.starter.Starter.config.userId;
      Starter.config.userId = "changed";
    })"));
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  EXPECT_EQ(Field(mono, "echo").toString(), "got hi");
  // A command without a handler gives script null and raises nothing, unlike a handler that
  // throws.
  EXPECT_TRUE(Field(mono, "none").isNull());
  EXPECT_TRUE(Field(mono, "failure").toString().contains("disk is full")) << Field(mono, "failure").toString().toStdString();
  EXPECT_EQ(Field(mono, "classInfo").toString(), R"({"classId":"l00py001"})");
  EXPECT_EQ(Field(mono, "missing").toString(), "");
  EXPECT_EQ(Field(mono, "english").toString(), "false");
  EXPECT_EQ(Field(mono, "user").toString(), "u42");
  // The assignment in script went through to the C++ config itself, not to a copy held by the
  // engine.
  EXPECT_EQ(Starter::config().userId, "changed");
}

// The script's `done` flag keeps Exit to a single call although Update runs again on the next
// frame, so a count of 1 is the host's doing for one request. The same lesson is then launched
// twice with different configs to take both exit paths.
TEST_F(HostTest, ExitGoesThroughOnReturnElseAsksTheLauncherToQuit) {
  WriteLesson("l00xx001", Lesson("Update() { if (!this.done) { this.done = true; IPlatform.Instance.Exit(); } }"));
  ASSERT_TRUE(Launch(Config("l00xx001")));
  Frames(2);
  EXPECT_EQ(returns_, 1);

  QStringList quits;
  // Registered before the second launch, since that launch's frames may already reach Exit. The
  // handler has nothing to answer, hence nullopt.
  Receiver().RegisterHandler("internal/lesson_quit", [&](pelmora::DataBase::Argument) -> pelmora::DataBase::Reply {
    quits << "quit";
    return std::nullopt;
  });
  // Only the missing onReturn differs from the first launch, so the quit command seen below is
  // caused by that alone.
  StartConfig bare = Config("l00xx001");
  bare.onReturn = nullptr;
  ASSERT_TRUE(Launch(bare));
  Frames(2);
  EXPECT_EQ(quits.size(), 1);
}

// The loop in Update never ends by itself, so this test finishes only if the frame budget
// interrupts the script. The counter goes up before the loop and lives on globalThis, where it can
// still be read from the engine after the lesson has ended.
TEST_F(HostTest, ARunawayUpdateIsInterruptedAndTheLessonReturnsToItsMap) {
  // The budget is static and is set before the launch, so it already covers an Update that runs
  // during the launch.
  MainMono::SetFrameBudget(0.05);
  WriteLesson("l00xx001", Lesson("Update() { globalThis.calls = (globalThis.calls || 0) + 1; for (;;) {} }"));
  // Listening from the launch on: on a loaded machine the launch's own frames may already reach Update.
  LogCapture log;
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  Frames(1);
  // The interrupted call ends the lesson through the same return path as Exit, which the fixture
  // counts.
  EXPECT_EQ(returns_, 1);
  EXPECT_TRUE(log.Contains(platform::Script::kInterruptedText));
  // No further frame calls once the lesson has ended.
  Frames(5);
  // The ended lesson's domain runs nothing more, so its globals are read directly.
  EXPECT_EQ(Hotfix::DllLoader::Instance().appdomain().engine().globalObject().property("calls").toInt(), 1);
  // Five more frames must not report the return a second time.
  EXPECT_EQ(returns_, 1);
}

// An error thrown from Update, unlike a runaway loop, does not end the lesson: Update keeps being
// called and no return is counted. Only the reporting is held back.
TEST_F(HostTest, AnUpdateThatThrowsEveryFrameIsLoggedAtMostOnceASecondAndTheLoopGoesOn) {
  WriteLesson("l00xx001", Lesson("Update() { this.calls = (this.calls || 0) + 1; throw new Error('every frame'); }"));
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  // Capture starts after the launch, so a report from the launch's own frames is not counted
  // below.
  LogCapture log;
  Frames(150);  // 2.5 s of frame time
  // At least 150 and not exactly 150, because the launch may have run Update before these frames.
  EXPECT_GE(Field(mono, "calls").toInt(), 150);
  int entries = 0;
  for (const QString& line : log.Lines()) entries += line.contains("every frame") ? 1 : 0;
  // With at most one report a second, 2.5 s hold two or three reports, depending on how long
  // before the first captured frame the last one was made.
  EXPECT_GE(entries, 2);
  EXPECT_LE(entries, 3);
  // Errors held back between two reports are not lost without trace: a later report says that
  // there were more.
  EXPECT_TRUE(log.Contains("more since the last report"));
  EXPECT_EQ(returns_, 0);
}

// Four logging calls are made from say(), itself called from Init(), so the stack below the
// message has two known frames to check. console.log gets an object to show that its toString
// supplies the text. The last call logs over 1048576 characters to test the cap on an entry's
// length.
TEST_F(HostTest, LogCallsWriteMessageLineBreakAndTheScriptStackInOneEntry) {
  WriteLesson("l00xx001", Lesson(R"(
    Init() { this.say("plain"); }
    say(text) {
      Debug.Log(text + " debug");
      Debug.LogWarning(text + " warning");
      Debug.LogError(text + " error");
      console.log({ toString() { return text + " console"; } });
      Debug.LogError("long " + "x".repeat(1 << 20));
    })"));
  LogCapture log;
  ASSERT_TRUE(Launch(Config("l00xx001")));
  // A megabyte logged is a line of the log, not a megabyte in it.
  for (const QString& line : log.Lines()) {
    if (!line.startsWith("long ")) continue;
    // The bound follows kMaxErrorPart, so it moves with the cap; 100 characters are left for
    // whatever joins the parts.
    EXPECT_LT(line.size(), 2 * platform::Script::kMaxErrorPart + 100);
  }
  for (const char* kind : {"debug", "warning", "error", "console"}) {
    SCOPED_TRACE(kind);
    const QString message = QString("plain ") + kind;
    // Stays empty when no entry starts with the message. Splitting it then gives one part, and the
    // size check below stops the test before parts[1] is read.
    QString entry;
    for (const QString& line : log.Lines())
      if (line.startsWith(message)) entry = line;
    // For "debug" the parts are "plain debug", then a line starting with "say@", then one starting
    // with "Init@".
    const QStringList parts = entry.split('\n');
    ASSERT_GE(parts.size(), 3) << entry.toStdString();
    EXPECT_EQ(parts[0], message);
    // The stack starts at the lesson code that logged, not in the redirection.
    EXPECT_TRUE(parts[1].startsWith("say@")) << entry.toStdString();
    EXPECT_TRUE(parts[2].startsWith("Init@")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("l00xx001.dll"));
  }
}

TEST_F(HostTest, ScriptsReachNoFilesNetworkOrPreferences) {
  // A picture beside the lessons folder, which lesson code must neither read nor overwrite.
  ASSERT_TRUE(QImage(2, 2, QImage::Format_RGBA8888).save(data_.filePath("outside.png")));
  // attempt() notes a call that went through by its name and a thrown one as plain "refused", so a
  // failing comparison shows which call was let in. Video refuses through its error event instead
  // of an exception, so those messages are gathered in a list of their own. The last statement
  // looks for globals that would open another way out, such as require or fetch.
  WriteLesson("l00xx001", Lesson(R"(
    Init() {
      var self = this;
      self.refused = [];
      function attempt(name, fn) {
        try { fn(); self.refused.push(name + " allowed"); } catch (e) { self.refused.push("refused"); }
      }
      var kit = com.vantrel.starter.Kit;
      var raw = GameObject.AddComponent(GameObject.Create("Picture"), "RawImage");
      var source = GameObject.AddComponent(GameObject.Create("Voice"), "AudioSource");
      attempt("picture above the lesson", function () { kit.ShowPicture(raw, "../../outside.png"); });
      attempt("picture by full path", function () { kit.ShowPicture(raw, "/etc/passwd"); });
      attempt("sound by full path", function () { kit.PlaySound(source, "/etc/passwd"); });
      attempt("canvas saved above the lesson", function () { new TextureDrawingAux(2, 2).SaveToFile("../../outside.png"); });
      attempt("canvas saved by full path", function () { new TextureDrawingAux(2, 2).SaveToFile("/tmp/pelmora-evil.png"); });
      attempt("scene by path", function () { SceneManager.LoadSceneAsync("../../prefs", true); });
      var player = GameObject.AddComponent(GameObject.Create("Screen"), "VideoPlayer");
      self.videoErrors = [];
      Video.OnErrorReceived(player, function (p, m) { self.videoErrors.push(m); });
      ["/etc/passwd", "http://127.0.0.1:9/movie.mp4", "../common/common.dll", "file:///etc/hosts"].forEach(function (url) {
        player.url = url;
        player.Prepare();
      });
      self.names = ["require", "XMLHttpRequest", "fetch", "Qt", "File", "import", "UserPrefs", "Prefs"]
        .filter(function (n) { return typeof globalThis[n] !== "undefined"; }).join(",");
    })"));
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  // Six calls to attempt(), six refusals. Adding an attempt to the script means raising this
  // number.
  EXPECT_EQ(Field(mono, "refused").toVariant().toStringList(), QStringList(6, "refused"));
  // One error for each of the four addresses: a full path, an http address, a path above the
  // lesson and a file URL.
  EXPECT_EQ(Field(mono, "videoErrors").toVariant().toStringList(), QStringList(4, "this video may not be opened"));
  EXPECT_EQ(Field(mono, "names").toString(), "");
  // Looks at the disk as well, since an error in script alone would not show that nothing had been
  // written before it was thrown.
  EXPECT_FALSE(QFile::exists("/tmp/pelmora-evil.png"));
  QFile kept(data_.filePath("outside.png"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QImage::fromData(kept.readAll()).size() == QSize(2, 2));
}

// Lessons share the preference store with the app, but only some keys are open to them. The test
// seeds keys of both kinds, lets the lesson try both, and reads the file afresh to see what really
// changed.
TEST_F(HostTest, PlayerPrefsKeepsTheLessonsOwnKeysAndRefusesTheAppsKeys) {
  // The store is pointed at the test's own folder before Instance() is first used here, so the
  // seeded values go into that file.
  platform::Prefs::SetInstanceFile(data_.filePath("prefs.sqlite3"));
  auto& prefs = platform::Prefs::Instance();
  prefs.SetString(QStringLiteral("pelmora_token"), QStringLiteral("secret"));
  prefs.SetInt(QStringLiteral("u42#UnlockPosition"), 3);
  prefs.SetInt(QStringLiteral("allStarCount"), 7);
  // The open keys are read and written without a try, so a refusal there would break Init. The
  // closed ones go through all four calls, GetInt, SetInt, DeleteKey and HasKey: even asking
  // whether such a key exists must be refused.
  WriteLesson("l00xx001", Lesson(R"(
    Init() {
      var self = this;
      self.stars = PlayerPrefs.GetInt("allStarCount", 0);
      self.noCard = PlayerPrefs.HasKey("lastGamePos");
      PlayerPrefs.SetInt("allStarCount", self.stars + 3);
      PlayerPrefs.SetInt("lastGamePos", 2);
      PlayerPrefs.Save();
      self.refused = [];
      [function () { return PlayerPrefs.GetInt("pelmora_token", 0); },
       function () { PlayerPrefs.SetInt("u42#UnlockPosition", 76); },
       function () { PlayerPrefs.DeleteKey("pelmora_token"); },
       function () { return PlayerPrefs.HasKey("is_ok_agreement"); },
       function () { PlayerPrefs.SetInt("", 1); }].forEach(function (fn) {
        try { fn(); self.refused.push("allowed"); } catch (e) { self.refused.push(e.message); }
      });
    })"));
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  EXPECT_EQ(Field(mono, "stars").toInt(), 7);
  EXPECT_FALSE(Field(mono, "noCard").toBool());
  const QStringList refused = Field(mono, "refused").toVariant().toStringList();
  ASSERT_EQ(refused.size(), 5);
  for (const QString& r : refused) EXPECT_TRUE(r.contains("is not open to lessons")) << r.toStdString();
  // The message names the key, so a lesson's author can tell which call was turned down.
  EXPECT_TRUE(refused[0].contains("\"pelmora_token\""));
  // The lesson's values are on disk for the map; the app's keys are as they were.
  platform::Prefs::CloseInstance();
  auto& reopened = platform::Prefs::Instance();
  // The seeded 7 plus the lesson's 3, read after closing and reopening, so it comes from the file
  // and not from memory.
  EXPECT_EQ(reopened.GetInt(QStringLiteral("allStarCount")), 10);
  EXPECT_EQ(reopened.GetInt(QStringLiteral("lastGamePos"), -1), 2);
  // Neither the refused delete of this key nor the refused write of 76 to the next one had an
  // effect.
  EXPECT_EQ(reopened.GetString(QStringLiteral("pelmora_token")), "secret");
  EXPECT_EQ(reopened.GetInt(QStringLiteral("u42#UnlockPosition")), 3);
  platform::Prefs::CloseInstance();
}

// Script classes added as components are not built with `new`: the constructor is skipped, so
// `built` and `size` stay undefined, and Awake is where a lesson has to set its fields. Lookup
// compares the exact class, so asking for Base does not find a Star, although Star inherits Base's
// Update and that is called.
TEST_F(HostTest, ScriptComponentsSkipFieldInitialisersWakeOnceAndAreFoundByExactClass) {
  WriteLesson("l00xx001", Lesson(R"(
    Init() {
      class Base { Update() { this.updates = (this.updates || 0) + 1; } }
      class Star extends Base {
        // This language level has no class fields: initialisers live in the constructor.
        constructor() { super(); this.built = true; this.size = 7; }
        Awake() { this.awakes = (this.awakes || 0) + 1; this.sizeAtAwake = this.size; }
      }
      class Plain { Start() { this.started = true; } }
      var node = GameObject.Create("Star");
      this.star = GameObject.AddComponent(node, Star);
      this.plain = GameObject.AddComponent(node, Plain);
      this.same = GameObject.GetComponent(node, Star) === this.star;
      this.plainFound = GameObject.GetComponent(node, Plain) === this.plain;
      this.base = GameObject.GetComponent(node, Base);
      this.engineType = GameObject.AddComponent(node, "UIPath") !== null;
      this.engineFound = GameObject.GetComponent(node, "UIPath") !== null;
      try { GameObject.AddComponent(null, Star); this.nullAdd = "no error"; } catch (e) { this.nullAdd = e.message; }
      try { GameObject.GetComponent(undefined, Star); this.nullGet = "no error"; } catch (e) { this.nullGet = e.message; }
    })"));
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  Frames(3);
  const QJSValue star = Field(mono, "star");
  // The rows are filled after the three frames, so they hold the values as of then. `updates` is
  // turned into a yes or no because the launch may have added frames of its own.
  const struct {
    const char* what;
    QJSValue actual;
    QJSValue expected;
  } cases[] = {
      {"constructor did not run", star.property("built"), QJSValue(QJSValue::UndefinedValue)},
      {"field initialiser did not run", star.property("sizeAtAwake"), QJSValue(QJSValue::UndefinedValue)},
      {"Awake ran once", star.property("awakes"), QJSValue(1)},
      {"inherited Update runs every frame", QJSValue(star.property("updates").toInt() >= 3), QJSValue(true)},
      {"Start without Awake", Field(mono, "plain").property("started"), QJSValue(true)},
      {"get returns the same instance", Field(mono, "same"), QJSValue(true)},
      {"get of another class", Field(mono, "plainFound"), QJSValue(true)},
      {"a base class is not matched", Field(mono, "base"), QJSValue(QJSValue::NullValue)},
      {"engine types by name", Field(mono, "engineType"), QJSValue(true)},
      {"engine types found by name", Field(mono, "engineFound"), QJSValue(true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // strictlyEquals converts nothing, so undefined, null, 1 and true stay distinct; a looser
    // comparison would take null for undefined.
    EXPECT_TRUE(c.actual.strictlyEquals(c.expected)) << c.actual.toString().toStdString();
  }
  // A null or undefined node raises an error that script can catch, and its message starts with
  // the .NET exception name.
  EXPECT_TRUE(Field(mono, "nullAdd").toString().startsWith("NullReferenceException"));
  EXPECT_TRUE(Field(mono, "nullGet").toString().startsWith("NullReferenceException"));
}

// Starts four routines: a generator with each kind of wait, an enumerator object with MoveNext, an
// object without MoveNext, and a generator that throws on its first step. The last two must not
// keep the others from running.
TEST_F(HostTest, ScriptGeneratorsAndEnumeratorsRunAsStepRoutines) {
  WriteLesson("l00xx001", Lesson(R"(
    Init() {
      var self = this;
      self.log = [];
      GameObject.StartCoroutine((function* () {
        self.log.push("a"); yield null;
        self.log.push("b"); yield 0.5;
        self.log.push("c");
        yield (function* () { self.log.push("inner"); yield null; })();
        self.log.push("d");
      })());
      var count = 0;
      GameObject.StartCoroutine({ MoveNext: function () { return ++count <= 2; }, Current: null,
                                  toString: function () { return "enumerator"; } });
      self.count = function () { return count; };
      GameObject.StartCoroutine({ Current: 1, Reset: function () {} });
      GameObject.StartCoroutine((function* () { throw new Error("routine broke"); })());
    })"));
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  auto log = [&] { return Field(mono, "log").toVariant().toStringList().join(","); };
  // The routine has run up to its first yield by the time Launch returns, without a further frame.
  EXPECT_EQ(log(), "a");
  Frames(1);
  // yield null waits for the next frame only.
  EXPECT_EQ(log(), "a,b");
  Frames(10);
  EXPECT_EQ(log(), "a,b");  // 0.5 s have not passed
  Frames(30);
  // 40 frames after "b" make about 0.67 s, past the 0.5 s wait. "c" follows, then the yielded
  // generator runs to its end, including its own one-frame wait, before the outer one goes on to
  // "d".
  EXPECT_EQ(log(), "a,b,c,inner,d");
  // Enumerators advance while MoveNext says so; one without MoveNext ends at once.
  EXPECT_EQ(Field(mono, "count").call().toInt(), 3);
  // Finished routines leave the list, and so does the one that threw; a routine left behind would
  // show up here.
  EXPECT_EQ(mono->runningRoutineCount(), 0);
}

// A mono 16-bit PCM WAV of silence.
QByteArray SilentWav(int milliseconds) {
  // 500 ms give 4000 samples and 8000 bytes. Multiplying before dividing keeps lengths under a
  // second from rounding to zero; the product must fit 32 bits, which holds up to about 536 s.
  const quint32 rate = 8000, samples = rate * quint32(milliseconds) / 1000, bytes = samples * 2;
  QByteArray wav;
  // RIFF numbers are little-endian, so the low byte is written first whatever the machine's own
  // order.
  auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) wav.append(char((v >> (8 * i)) & 0xff)); };
  auto u16 = [&](quint16 v) { wav.append(char(v & 0xff)).append(char(v >> 8)); };
  wav.append("RIFF");
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the fmt chunk and 8 for
  // the data header make 36, plus the samples. For 500 ms that is 8036.
  u32(36 + bytes);
  wav.append("WAVEfmt ");
  // In order: fmt chunk length, PCM, one channel, sample rate, bytes per second, bytes per sample
  // frame, bits per sample. The comma operator runs the calls from left to right, so the fields
  // land in that order.
  u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
  wav.append("data");
  u32(bytes);
  wav.append(QByteArray(int(bytes), '\0'));
  return wav;
}

// The sound lasts 0.5 s. The routine must still be waiting after 15 frames and be done after 45,
// which is 0.75 s. WritePackage is used because the sound has to lie in the package beside the
// script.
TEST_F(HostTest, ARoutineThatYieldsASoundWaitsUntilItHasPlayed) {
  WritePackage("l00xx001", {{"l00xx001.dll", Lesson(R"(
    Init() {
      var self = this;
      var source = GameObject.AddComponent(GameObject.Create("Voice"), "AudioSource");
      com.vantrel.starter.Kit.PlaySound(source, "voice.wav");
      GameObject.StartCoroutine((function* () { yield source; self.after = true; })());
    })")},
                            {"voice.wav", SilentWav(500)}});
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  Frames(15);  // 0.25 s
  EXPECT_TRUE(Field(mono, "after").isUndefined());
  Frames(30);
  EXPECT_TRUE(Field(mono, "after").toBool());
}

// Calls the drawing and spline helpers from script, first with good input to check the results,
// then with bad input to check that the C++ failure text arrives in e.message.
TEST_F(HostTest, TheKitFromScriptRaisesItsFailuresAsScriptErrors) {
  WriteLesson("l00xx001", Lesson(R"(
    Init() {
      var self = this;
      function attempt(name, f) { try { f(); self[name] = "no error"; } catch (e) { self[name] = e.message; } }
      var s = new CatmullRomSpline([{x: 0, y: 0}, {x: 10, y: 0}, {x: 20, y: 10}, {x: 30, y: 10}], false);
      this.start = s.valueAt(0);
      this.end = s.valueAt(0, 1);
      this.span = s.spanCount;
      this.near = s.approximate({x: 20, y: 10});
      attempt("fewPoints", function () { new CatmullRomSpline([{x: 0, y: 0}], false); });
      attempt("fewSamples", function () { s.approxLength(1); });
      var canvas = new com.vantrel.starter.TextureDrawingAux(8, 8, 1);
      canvas.DrawCircleFill(4, 4, 1, {r: 255, g: 0, b: 0, a: 255});
      this.centre = canvas.GetPixel(4, 4);
      this.corner = canvas.GetPixel(0, 0);
      attempt("radius", function () { canvas.DrawCircleFill(4, 4, -3, {r: 1}); });
      attempt("pixels", function () { canvas.SetPixels([{r: 1}]); });
      attempt("escape", function () { canvas.SaveToFile("../../escape.png"); });
      canvas.SaveToFile("drawn.png");
    })"));
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  // An open Catmull-Rom curve passes through its inner points while the outer two only shape it.
  // Four points thus give one span, from (10, 0) to (20, 10), and the nearest place to (20, 10) is
  // its end, 1.0.
  EXPECT_EQ(Field(mono, "start").property("x").toNumber(), 10);
  EXPECT_EQ(Field(mono, "end").property("y").toNumber(), 10);
  EXPECT_EQ(Field(mono, "span").toInt(), 1);
  EXPECT_NEAR(Field(mono, "near").toNumber(), 1.0, 1e-6);
  EXPECT_EQ(Field(mono, "centre").property("r").toInt(), 255);
  // A disc of radius 1 around (4, 4) does not reach the corner, which stays fully transparent.
  EXPECT_EQ(Field(mono, "corner").property("a").toInt(), 0);
  // Each failure is the kit's own, not a script error of the call (a misspelt name would be one).
  const std::pair<const char*, const char*> failures[] = {
      {"fewPoints", "spline needs at least"}, {"fewSamples", "a length takes 2"}, {"radius", "brush radius -3"},
      {"pixels", "SetPixels needs 64 colours, not 1"}, {"escape", "SaveToFile"}};
  // The canvas is 8 by 8, so SetPixels asks for 64 colours and names the 1 it was given.
  for (const auto& [name, text] : failures) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Field(mono, name).toString().contains(text)) << Field(mono, name).toString().toStdString();
  }
  // A plain name is saved in the lesson's own folder; the refused "../../escape.png" would have
  // landed in the data folder two levels up.
  EXPECT_TRUE(QFile::exists(lessons_ + "/l00xx001/drawn.png"));
  EXPECT_FALSE(QFile::exists(data_.path() + "/escape.png"));
}


// The basket's collider is a trigger and the apple's is not, yet the contact is reported to the
// basket's script with the apple's collider as `other`. Quiet has no OnTriggerEnter, so the
// apple's side has a script component with nothing to call.
TEST_F(HostTest, TriggerContactsReachScriptComponentsOnce) {
  WriteLesson("l00xx001", Lesson(R"(
    Init() {
      class Catcher { OnTriggerEnter(other) { this.hits = (this.hits || 0) + 1; this.other = other.isTrigger; } }
      class Quiet {}
      var basket = GameObject.Create("Basket"), apple = GameObject.Create("Apple");
      GameObject.AddComponent(basket, "BoxCollider2D").isTrigger = true;
      GameObject.AddComponent(apple, "CircleCollider2D");
      this.catcher = GameObject.AddComponent(basket, Catcher);
      this.quiet = GameObject.AddComponent(apple, Quiet);
    })"));
  LogCapture log;
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  Frames(10);
  const QJSValue catcher = Field(mono, "catcher");
  // Ten frames of lasting contact still count as one entry.
  EXPECT_EQ(catcher.property("hits").toInt(), 1);
  EXPECT_FALSE(catcher.property("other").toBool());  // the apple's collider is no trigger
  EXPECT_TRUE(log.Contains("OnTriggerEnter 1"));
  EXPECT_TRUE(log.Contains("OnTriggerEnter function"));
}


TEST_F(HostTest, TheLessonListCacheIsOfferedForTheSignedInUserOnly) {
  // Init makes the saves, and `load` is a method of its own so that C++ can call it once they are
  // written. The two bad calls, one for another user and one with a classId that is no number,
  // come before the good one and must not stop it.
  WriteLesson("l00xx001", Lesson(R"(
    Init() {
      var self = this;
      var lesson = { classId: 7, className: "a o e", pkgName: "com.vantrel.l00xx001", classVersion: 2, resUrl: "http://x/l.zip" };
      LessonManager.CommonStatusUpdate({ classId: 1, pkgName: "com.vantrel.common", classVersion: 3 }, false);
      self.common = LessonManager.Common.pkgName + " " + LessonManager.Common.classVersion;
      try { LessonManager.AsyncSaveLessonInfoToDisk("u99", 1, [lesson]); self.otherUser = "saved"; } catch (e) { self.otherUser = e.message; }
      try { LessonManager.LessonStatusUpdate({ classId: "seven" }, "u42", 1, false); self.badRecord = "taken"; } catch (e) { self.badRecord = e.message; }
      LessonManager.LessonStatusUpdate(lesson, "u42", 1, false);
    }
    load() {
      var self = this;
      LessonManager.AsyncGetLessonInfoFromDisk("u42", 1, function (common, lessons) {
        self.loaded = (common ? common.pkgName : "no common") + " | " + (lessons ? Object.keys(lessons).join(",") : "none");
      });
    })"));
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  EXPECT_EQ(Field(mono, "common").toString(), "com.vantrel.common 3");
  EXPECT_TRUE(Field(mono, "otherUser").toString().contains("signed-in user only")) << Field(mono, "otherUser").toString().toStdString();
  EXPECT_TRUE(Field(mono, "badRecord").toString().contains("classId")) << Field(mono, "badRecord").toString().toStdString();
  // Once the saves are written, the list reads back from its file.
  engine::WorkerPool::Drain();
  // Lets Qt deliver what the finished workers may have posted to this thread before the list is
  // read back.
  QCoreApplication::processEvents();
  ASSERT_TRUE(Hotfix::DllLoader::Instance().appdomain().Invoke(mono->entry(), "load").ok());
  QElapsedTimer t;
  t.start();
  // The callback comes later, so frames and Qt events are both kept going until it has set
  // `loaded`. After 5 s the loop gives up and the comparison below fails instead of hanging.
  while (Field(mono, "loaded").isUndefined() && t.elapsed() < 5000) {
    Frames(1);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  // Keyed by class id, the last part of the package name.
  EXPECT_EQ(Field(mono, "loaded").toString(), "com.vantrel.common | l00xx001");
  // Leaves no worker job running when the fixture takes its folders away.
  engine::WorkerPool::Drain();
}

}  // namespace
}  // namespace com::vantrel::starter::test

#include "host_fixture.h"

#include "tests/platform/log_capture.h"

namespace com::vantrel::starter::test {
namespace {

QByteArray Lesson(const char* body) {
  return QByteArray(R"(
    var com = globalThis.com || (globalThis.com = {});
    com.vantrel = com.vantrel || {};
    com.vantrel.l00xx001 = { Entry: class { )") + body + "} };";
}

TEST_F(HostTest, ABusCommandThatFailsArrivesInScriptAsACatchableError) {
  Receiver().RegisterHandler("explode", [](pelmora::DataBase::Argument) -> pelmora::DataBase::Reply {
    throw std::runtime_error("disk is full");
  });
  Receiver().RegisterHandler("echo", [](pelmora::DataBase::Argument a) -> pelmora::DataBase::Reply {
    return std::string("got ") + std::string(a.value_or(""));
  });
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
  EXPECT_TRUE(Field(mono, "none").isNull());
  EXPECT_TRUE(Field(mono, "failure").toString().contains("disk is full")) << Field(mono, "failure").toString().toStdString();
  EXPECT_EQ(Field(mono, "classInfo").toString(), R"({"classId":"l00py001"})");
  EXPECT_EQ(Field(mono, "missing").toString(), "");
  EXPECT_EQ(Field(mono, "english").toString(), "false");
  EXPECT_EQ(Field(mono, "user").toString(), "u42");
  EXPECT_EQ(Starter::config().userId, "changed");
}

TEST_F(HostTest, ExitGoesThroughOnReturnElseAsksTheLauncherToQuit) {
  WriteLesson("l00xx001", Lesson("Update() { if (!this.done) { this.done = true; IPlatform.Instance.Exit(); } }"));
  ASSERT_TRUE(Launch(Config("l00xx001")));
  Frames(2);
  EXPECT_EQ(returns_, 1);

  QStringList quits;
  Receiver().RegisterHandler("internal/lesson_quit", [&](pelmora::DataBase::Argument) -> pelmora::DataBase::Reply {
    quits << "quit";
    return std::nullopt;
  });
  StartConfig bare = Config("l00xx001");
  bare.onReturn = nullptr;
  ASSERT_TRUE(Launch(bare));
  Frames(2);
  EXPECT_EQ(quits.size(), 1);
}

TEST_F(HostTest, ARunawayUpdateIsInterruptedAndTheLessonReturnsToItsMap) {
  MainMono::SetFrameBudget(0.05);
  WriteLesson("l00xx001", Lesson("Update() { globalThis.calls = (globalThis.calls || 0) + 1; for (;;) {} }"));
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  LogCapture log;
  Frames(1);
  EXPECT_EQ(returns_, 1);
  EXPECT_TRUE(log.Contains(platform::Script::kInterruptedText));
  // No further frame calls once the lesson has ended.
  Frames(5);
  EXPECT_EQ(Hotfix::DllLoader::Instance().appdomain().Find("calls").toInt(), 1);
  EXPECT_EQ(returns_, 1);
}

TEST_F(HostTest, AnUpdateThatThrowsEveryFrameIsLoggedAtMostOnceASecondAndTheLoopGoesOn) {
  WriteLesson("l00xx001", Lesson("Update() { this.calls = (this.calls || 0) + 1; throw new Error('every frame'); }"));
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  LogCapture log;
  Frames(150);  // 2.5 s of frame time
  EXPECT_GE(Field(mono, "calls").toInt(), 150);
  int entries = 0;
  for (const QString& line : log.Lines()) entries += line.contains("every frame") ? 1 : 0;
  EXPECT_GE(entries, 2);
  EXPECT_LE(entries, 3);
  EXPECT_TRUE(log.Contains("more since the last report"));
  EXPECT_EQ(returns_, 0);
}

TEST_F(HostTest, LogCallsWriteMessageLineBreakAndTheScriptStackInOneEntry) {
  WriteLesson("l00xx001", Lesson(R"(
    Init() { this.say("plain"); }
    say(text) {
      Debug.Log(text + " debug");
      Debug.LogWarning(text + " warning");
      Debug.LogError(text + " error");
      console.log({ toString() { return text + " console"; } });
    })"));
  LogCapture log;
  ASSERT_TRUE(Launch(Config("l00xx001")));
  for (const char* kind : {"debug", "warning", "error", "console"}) {
    SCOPED_TRACE(kind);
    const QString message = QString("plain ") + kind;
    QString entry;
    for (const QString& line : log.Lines())
      if (line.startsWith(message)) entry = line;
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
  WriteLesson("l00xx001", Lesson(R"(
    Init() {
      this.names = ["require", "XMLHttpRequest", "fetch", "Qt", "PlayerPrefs", "File", "import"]
        .filter(function (n) { return typeof globalThis[n] !== "undefined"; }).join(",");
    })"));
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  EXPECT_EQ(Field(mono, "names").toString(), "");
}

}  // namespace
}  // namespace com::vantrel::starter::test

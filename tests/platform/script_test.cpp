/*
 * Runs small pieces of JavaScript through platform::Script and checks what comes back to C++.
 * Source goes in through Evaluate, Find looks up a dotted name, and Construct, Invoke and Call use
 * what was found. Their results carry a value, an error text and a flag for interruption, so
 * failures are read from the result and not caught. The later tests expose a C++ object to
 * scripts, stop endless loops by a time budget and close the engine. Each test makes its own
 * Script, so globals do not carry over.
 */
#include "platform/script.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <stdexcept>

namespace {

// The C++ side that scripts call, through Qt's invokable methods. It keeps a reference to the
// Script, which must outlive it; the tests declare the Script first for that reason. Q_OBJECT in a
// .cpp file is also why the moc output is included at the end.
class HostCalls : public QObject {
  Q_OBJECT
 public:
  explicit HostCalls(platform::Script& s) : script(s) {}
  Q_INVOKABLE QString Echo(const QString& text) { return script.Guard([&] { return text + "!"; }); }
  // Host work that takes time on the clock but none of the processor, as a busy machine makes it.
  Q_INVOKABLE void Wait(int ms) { QThread::msleep(ulong(ms)); }
  // The exception is thrown inside Guard, which hands it to the script as an error. The lambda
  // names its return type because a body that only throws would be deduced as void.
  Q_INVOKABLE QString Fail(const QString& why) {
    return script.Guard([&]() -> QString { throw std::runtime_error(why.toStdString()); });
  }
  platform::Script& script;
};

// Entry inherits hello and twice, and has its own data fields, a method that throws and one that
// never returns. In JavaScript, twice has a length of 0, since counting stops at the first default
// parameter, so a lookup by number of arguments would miss it.
const char* const kTypes = R"(
  var com = com || {};
  com.vantrel = com.vantrel || {};
  com.vantrel.demo = {};
  class Base { hello(name) { return "hi " + name; } twice(x = 1, ...rest) { return 2 * x; } }
  com.vantrel.demo.Entry = class extends Base {
    constructor(arg) { super(); this.arg = arg; this.size = 3; }
    boom() { throw new Error("broken " + this.arg); }
    spin() { for (;;) {} }
  };
)";

TEST(ScriptTest, FindsTypesByDottedNameAndCallsMethodsAlongThePrototypeChain) {
  platform::Script script;
  ASSERT_TRUE(script.Evaluate(kTypes, "demo.dll").ok());
  const QJSValue type = script.Find("com.vantrel.demo.Entry");
  ASSERT_TRUE(type.isCallable());
  EXPECT_TRUE(script.Find("com.vantrel.demo.Missing").isUndefined());
  // Here the very first part of the name is missing, and the lookup still gives undefined and not
  // an error on the parts after it.
  EXPECT_TRUE(script.Find("nowhere.at.all").isUndefined());

  auto made = script.Construct(type, {QJSValue("x")});
  ASSERT_TRUE(made.ok()) << made.error.toStdString();
  EXPECT_EQ(made.value.property("arg").toString(), "x");

  // An inherited method is found, and parameter counts play no part (default and rest params).
  EXPECT_EQ(script.Invoke(made.value, "hello", {QJSValue("Mei")}).value.toString(), "hi Mei");
  EXPECT_EQ(script.Invoke(made.value, "twice", {QJSValue(4)}).value.toInt(), 8);
  EXPECT_TRUE(script.Method(made.value, "twice").isCallable());
  // A data field is not a method.
  EXPECT_TRUE(script.Method(made.value, "size").isUndefined());
  EXPECT_FALSE(script.Invoke(made.value, "absent").ok());
}

TEST(ScriptTest, ScriptErrorsComeBackAsMessageLineBreakAndStack) {
  platform::Script script;
  ASSERT_TRUE(script.Evaluate(kTypes, "demo.dll").ok());
  auto made = script.Construct(script.Find("com.vantrel.demo.Entry"), {QJSValue("pen")});
  const auto result = script.Invoke(made.value, "boom");
  ASSERT_FALSE(result.ok());
  EXPECT_FALSE(result.interrupted);
  // The first line is the message and the next is the innermost stack frame, which names the
  // function that threw.
  const QStringList lines = result.error.split('\n');
  EXPECT_EQ(lines.value(0), "Error: broken pen");
  EXPECT_TRUE(lines.value(1).contains("boom")) << result.error.toStdString();
  EXPECT_TRUE(result.error.contains("demo.dll"));

  // A thrown string is no Error object and carries no stack, and a syntax error stops the source
  // before any of it runs, yet both must still name the file. Only the start of the text is
  // compared, which leaves the rest of the wording to the engine.
  const struct {
    const char* source;
    const char* first;
  } cases[] = {
      {"throw 'plain text';", "plain text"},
      {"undefinedName.x = 1;", "ReferenceError: undefinedName is not defined"},
      {"function (", "SyntaxError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const auto r = script.Evaluate(c.source, "bad.dll");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error.startsWith(c.first)) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains("bad.dll")) << r.error.toStdString();
  }
  // The engine goes on after every failure.
  EXPECT_EQ(script.Evaluate("1 + 2", "ok.dll").value.toInt(), 3);
}

TEST(ScriptTest, HostObjectsUnderDottedNamesRaiseCppExceptionsAsCatchableScriptErrors) {
  platform::Script script;
  HostCalls host(script);
  // Nothing in this engine has defined com yet, so Expose has to create the objects along the
  // path.
  script.Expose("com.vantrel.starter.Host", &host);
  const auto echo = script.Evaluate("com.vantrel.starter.Host.Echo('ok')", "t.dll");
  ASSERT_TRUE(echo.ok()) << echo.error.toStdString();
  EXPECT_EQ(echo.value.toString(), "ok!");

  // The closing expression is the value of the whole script. It would be "no error" if Fail
  // returned normally, and the evaluation would fail if the exception could not be caught by the
  // script.
  const auto caught = script.Evaluate(
      "var seen = ''; try { com.vantrel.starter.Host.Fail('disk full'); seen = 'no error'; }"
      " catch (e) { seen = 'caught ' + e.message; } seen",
      "t.dll");
  ASSERT_TRUE(caught.ok()) << caught.error.toStdString();
  EXPECT_EQ(caught.value.toString(), "caught disk full");

  // Had the error been dropped, the script would go on and succeed with 'after'.
  const auto uncaught = script.Evaluate("com.vantrel.starter.Host.Fail('gone'); 'after'", "t.dll");
  EXPECT_FALSE(uncaught.ok());
  EXPECT_TRUE(uncaught.error.startsWith("Error: gone")) << uncaught.error.toStdString();
}

TEST(ScriptTest, TheWatchdogInterruptsARunawayCallAndTheEngineGoesOn) {
  platform::Script script;
  // The budget is in seconds, so this is 50 ms.
  script.SetBudget(0.05);
  ASSERT_TRUE(script.Evaluate(kTypes, "demo.dll").ok());
  auto made = script.Construct(script.Find("com.vantrel.demo.Entry"), {QJSValue("x")});
  QElapsedTimer clock;
  clock.start();
  const auto spun = script.Invoke(made.value, "spin");
  EXPECT_TRUE(spun.interrupted);
  EXPECT_FALSE(spun.ok());
  EXPECT_TRUE(spun.error.startsWith(platform::Script::kInterruptedText));
  // A hundred times the budget leaves room for a loaded machine, while still showing that the loop
  // was stopped soon.
  EXPECT_LT(clock.elapsed(), 5000);

  // The next calls run normally, and a quick call is never reported as interrupted.
  for (int i = 0; i < 20; ++i) {
    const auto quick = script.Invoke(made.value, "hello", {QJSValue("again")});
    ASSERT_TRUE(quick.ok()) << quick.error.toStdString();
    EXPECT_FALSE(quick.interrupted);
  }
  // A second runaway call, after the normal ones, shows that the watchdog works more than once.
  EXPECT_TRUE(script.Invoke(script.Construct(script.Find("com.vantrel.demo.Entry")).value, "spin").interrupted);
}

TEST(ScriptTest, TheBudgetIsTheProcessorTimeOfTheScriptNotTheClock) {
  platform::Script script;
  script.SetBudget(0.05);
  HostCalls host(script);
  script.Expose("com.vantrel.starter.Host", &host);
  // Four times the budget on the clock, hardly any of it working: a slow machine, not a runaway.
  const auto waited = script.Evaluate("com.vantrel.starter.Host.Wait(200); 'done'", "t.dll");
  EXPECT_TRUE(waited.ok()) << waited.error.toStdString();
  EXPECT_EQ(waited.value.toString(), "done");
  // The counter is read before and after the loop, so the one interruption belongs to the loop and
  // not to the wait.
  EXPECT_EQ(script.interrupts(), 0);
  const auto spun = script.Evaluate("for (;;) {}", "t.dll");
  EXPECT_TRUE(spun.interrupted);
  EXPECT_EQ(script.interrupts(), 1);
  EXPECT_EQ(script.lastStop(), platform::Script::Stop::Time);
}

TEST(ScriptTest, AClosedDomainRunsNothingMore) {
  platform::Script script;
  ASSERT_TRUE(script.Evaluate("var n = 0; function bump() { n++; }", "t.dll").ok());
  // Fetched before Close, to show that a function already in hand is refused as well.
  const QJSValue bump = script.Find("bump");
  ASSERT_TRUE(script.Call(bump, QJSValue()).ok());
  script.Close();
  for (const auto& r : {script.Call(bump, QJSValue()), script.Evaluate("n++", "t.dll"), script.Invoke(QJSValue(), "bump")})
    EXPECT_FALSE(r.ok());
  EXPECT_TRUE(script.Find("bump").isUndefined());
  // Read straight from the engine, since Find gives undefined by now. The single call before Close
  // made n 1; a later bump or n++ that still ran would have raised it.
  EXPECT_EQ(script.engine().globalObject().property("n").toInt(), 1);
}

}  // namespace

#include "script_test.moc"

// The shell's helpers as lesson code calls them: by their dotted names, with script values.
#include "host_fixture.h"

#include "engine/ui/dropdown.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "tests/platform/log_capture.h"

namespace com::vantrel::starter::test {
namespace {

// Runs small lesson scripts inside the host and checks the script-facing helpers from both sides.
// Each test writes a lesson whose Init calls helpers and stores outcomes on the lesson object,
// launches it, and then reads those fields back from C++. Where a callback or a wait is involved,
// the C++ side also fires engine events or advances frames before it reads the log the script
// kept. The lesson has to be written before Launch, and the launch is asserted first, because the
// later reads depend on Init having run.
QString Text(MainMono* mono, const char* name) { return HostTest::Field(mono, name).toString(); }

TEST_F(HostTest, TheShellHelpersAnswerUnderTheirNames) {
  // The attempt wrapper turns a return value or a thrown error into text, so one failing helper
  // can't stop the rest of Init. String() also keeps null apart from undefined: a search that
  // finds nothing must give "null", while a call that should throw but returns normally gives
  // "undefined" and fails its case. The property initialisers run in order, so the later
  // SetAnchoredPos call decides where the panel ends up. The shuffle check sorts a copy as text,
  // which works only while the items are single digits.
  WriteLesson("l00xx001", Lesson(R"(
    Init() {
      var self = this;
      function attempt(f) { try { return String(f()); } catch (e) { return "error: " + e.message; } }
      var root = GameObject.Create("Root");
      var panel = GameObject.Create("Panel", root);
      var deep = GameObject.Create("Deep", GameObject.Create("Middle", panel));
      GameObject.AddComponent(deep, "Image");
      self.r = {
        sameExterns: Externs === com.vantrel.pelmora.Externs,
        setLocalX: attempt(function () { Externs.SetLocalX(panel, 12); Tool.FunctionExpansion.SetLocalY(panel, -3); return "ok"; }),
        deepFind: attempt(function () { return Tool.FunctionExpansion.DeepFindChild(root, "Deep") === deep; }),
        deepFindNone: attempt(function () { return Tool.FunctionExpansion.DeepFindChild(root, "Nowhere"); }),
        findTarget: attempt(function () { return Tool.FunctionExpansion.FindTarget(panel, "Middle/Deep", "Image") !== null; }),
        findTargetNoChild: attempt(function () { return Tool.FunctionExpansion.FindTarget(panel, "Gone", "Image"); }),
        parentRect: attempt(function () { return Tool.UIExtFun.ParentRect(panel) === root; }),
        badAlign: attempt(function () { Externs.SetAnchoredPos(panel, 12, {x: 1, y: 1}); return "ok"; }),
        goodAlign: attempt(function () { Externs.SetAnchoredPos(panel, 9, {x: 5, y: 6}); return "ok"; }),
        isEmpty: [Externs.IsEmpty(null), Externs.IsEmpty(""), Externs.IsEmpty(" ")].join(),
        isSpace: [Externs.IsSpace(undefined), Externs.IsSpace(" \u3000\t"), Externs.IsSpace(" a ")].join(),
        missingNode: attempt(function () { Tool.FunctionExpansion.ResetTrans(null); }),
        notAGraphic: attempt(function () { Externs.SetAlpha(panel, 0.5); }),
        notAnArray: attempt(function () { Externs.Shuffle("abc"); }),
        badEventType: attempt(function () { Tool.UIExtFun.AddCall(GameObject.AddComponent(panel, "EventTrigger"), function () {}, "Wobble"); }),
      };
      var items = [1, 2, 3, 4, 5, 6, 7, 8];
      var shuffled = Externs.Shuffle(items);
      self.r.shuffleSame = shuffled === items && items.slice().sort().join() === "1,2,3,4,5,6,7,8";
      Tool.FunctionExpansion.ResetTrans(deep, true);
      var trigger = GameObject.AddComponent(root, "EventTrigger");
      self.calls = [];
      Tool.UIExtFun.AddCall(trigger, function (e) { self.calls.push("down " + e.position.x + "," + e.position.y); }, "PointerDown");
      Tool.UIExtFun.AddCall(trigger, function () { throw new Error("call broke"); }, 3);
      self.log = [];
      GameObject.StartCoroutine((function* () {
        yield Tool.UTools.DoRotateShake(panel, 10, 2, 0.2);
        self.log.push("shaken");
        yield Tool.UTools.DoJump(panel, {x: 40, y: 0}, 50, 0.2);
        self.log.push("jumped");
      })());
    })"));
  // Has to exist before the pointer events below, since the error thrown by the second callback is
  // looked for in the log.
  LogCapture log;
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  const QJSValue r = Field(mono, "r");
  // Expected values are prefixes, so error cases can pin the start of a message without fixing its
  // full wording. The isEmpty row shows that a single space does not count as empty; the isSpace
  // row shows that undefined and a mix of space, U+3000 and tab count as blank, but " a " does
  // not.
  const std::pair<const char*, const char*> cases[] = {
      {"sameExterns", "true"},
      {"setLocalX", "ok"},
      {"deepFind", "true"},
      {"deepFindNone", "null"},
      {"findTarget", "true"},
      {"findTargetNoChild", "null"},
      {"parentRect", "true"},
      {"badAlign", "error: "},
      {"goodAlign", "ok"},
      {"isEmpty", "true,true,false"},
      {"isSpace", "true,true,false"},
      {"missingNode", "error: NullReferenceException"},
      {"notAGraphic", "error: NullReferenceException"},
      {"notAnArray", "error: Shuffle: an array is needed"},
      {"badEventType", "error: AddCall"},
      {"shuffleSame", "true"},
  };
  for (const auto& [field, expected] : cases)
    EXPECT_TRUE(r.property(field).toString().startsWith(expected)) << field << ": " << r.property(field).toString().toStdString();
  // The table only asks for "error: " here, which any exception would satisfy, so this ties the
  // failure to the alignment argument.
  EXPECT_TRUE(r.property("badAlign").toString().contains("align"));
  engine::Node* panel = engine_->scenes().Find("Root/Panel");
  ASSERT_TRUE(panel);
  // Read before any frames are advanced, because the coroutine's jump later moves the panel. The
  // call with 12 was rejected and the one with 9 then placed it at (5, 6).
  EXPECT_NEAR(panel->anchoredPosition().x, 5, 1e-4);
  EXPECT_NEAR(panel->anchoredPosition().y, 6, 1e-4);

  engine::PointerEventData e;
  e.position = {7, 8};
  auto* trigger = engine_->scenes().Find("Root")->GetComponent<engine::EventTrigger>();
  trigger->OnPointerDown(e);
  trigger->OnPointerUp(e);
  // List equality also proves that the callback ran once. The event data crosses into script with
  // its position intact, giving "down 7,8".
  EXPECT_EQ(Field(mono, "calls").toVariant().toStringList(), QStringList{"down 7,8"});
  // A script error inside a trigger callback ends up in the log and does not escape into the C++
  // caller.
  EXPECT_TRUE(log.Contains("call broke"));

  // Fourteen frames must outlast the first 0.2 second tween but not both, so "shaken" alone shows
  // that the yield really held the routine. Changing the durations or the frame step means
  // recounting.
  Frames(14);
  EXPECT_EQ(Field(mono, "log").toVariant().toStringList(), QStringList{"shaken"});
  // The shake must leave no leftover rotation behind.
  EXPECT_NEAR(panel->localRotation(), 0, 1e-3);
  Frames(14);
  EXPECT_EQ(Field(mono, "log").toVariant().toStringList(), QStringList({"shaken", "jumped"}));
  // The jump started from x = 5 and must finish on its target, x = 40.
  EXPECT_NEAR(panel->anchoredPosition().x, 40, 1e-3);
}

TEST_F(HostTest, ExternsWaitObjectsHoldARoutineUntilTheirEnd) {
  // The source is given nothing to play, so the wait should end almost at once. WaitForComplete
  // gets a component of the wrong kind and must throw at the call itself, where the try can catch
  // it, not later when a routine yields on it.
  WriteLesson("l00xx001", Lesson(R"(
    Init() {
      var self = this;
      self.log = [];
      var source = GameObject.AddComponent(GameObject.Create("Voice"), "AudioSource");
      GameObject.StartCoroutine((function* () {
        yield Externs.WaitForSoundsEnd(source);
        self.log.push("silent");
      })());
      try { Externs.WaitForComplete(source); } catch (e) { self.wrongEntry = e.message; }
    })"));
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  Frames(2);
  EXPECT_EQ(Field(mono, "log").toVariant().toStringList(), QStringList{"silent"});
  // Had nothing been thrown, the field would be unset and its text would not contain the exception
  // name.
  EXPECT_TRUE(Text(mono, "wrongEntry").contains("NullReferenceException")) << Text(mono, "wrongEntry").toStdString();
}

TEST_F(HostTest, UIControlEventsReachScriptListeners) {
  // The raw string needs the js delimiter because the script contains a closing parenthesis
  // followed by a quote, which would end a plain R"( literal early. Each object is named after its
  // control type, which is how the C++ side finds it again. The listener formats vectors as "x;y"
  // and other values directly.
  WriteLesson("l00xx001", Lesson(R"js(
    Init() {
      var self = this;
      self.log = [];
      function control(type) { return GameObject.AddComponent(GameObject.Create(type), type); }
      function listen(type, event) {
        return UI.AddListener(control(type), event, function (v) {
          self.log.push(type + "." + event + "(" + (typeof v === "object" ? v.x + ";" + v.y : v) + ")");
        });
      }
      listen("Button", "onClick");
      listen("Toggle", "onValueChanged");
      listen("Slider", "onValueChanged");
      listen("Dropdown", "onValueChanged");
      listen("InputField", "onEndEdit");
      listen("ScrollRect", "onValueChanged");
      var field = GameObject.GetComponent(GameObject.Find("InputField"), "InputField");
      var id = UI.AddListener(field, "onValueChanged", function () { self.log.push("removed listener ran"); });
      UI.RemoveListener(field, "onValueChanged", id);
      UI.AddListener(field, "onValueChanged", function () { throw new Error("listener broke"); });
      try { UI.AddListener(field, "onClick", function () {}); } catch (e) { self.noEvent = e.message; }
      try { UI.AddListener(field, "onEndEdit", 5); } catch (e) { self.notAFunction = e.message; }
    })js"));
  LogCapture log;
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  auto find = [&](const char* name) { return engine_->scenes().Find(name); };
  // Button passes no argument, so the script sees undefined.
  find("Button")->GetComponent<engine::Button>()->onClick.Invoke();
  find("Toggle")->GetComponent<engine::Toggle>()->onValueChanged.Invoke(true);
  // 0.5, like 0.25 below, is exact in binary, so the float reaches script without stray digits in
  // its text.
  find("Slider")->GetComponent<engine::Slider>()->onValueChanged.Invoke(0.5f);
  find("Dropdown")->GetComponent<engine::Dropdown>()->onValueChanged.Invoke(2);
  find("InputField")->GetComponent<engine::InputField>()->onEndEdit.Invoke("ni hao");
  // By now this event has one removed listener and one that throws. The removed one would add a
  // log entry if it still ran.
  find("InputField")->GetComponent<engine::InputField>()->onValueChanged.Invoke("n");
  find("ScrollRect")->GetComponent<engine::ScrollRect>()->onValueChanged.Invoke({0.25f, 1});
  // The exact list covers order and count: the ScrollRect entry after the throwing listener shows
  // that the error did not stop later events.
  EXPECT_EQ(Field(mono, "log").toVariant().toStringList(),
            QStringList({"Button.onClick(undefined)", "Toggle.onValueChanged(true)", "Slider.onValueChanged(0.5)",
                         "Dropdown.onValueChanged(2)", "InputField.onEndEdit(ni hao)", "ScrollRect.onValueChanged(0.25;1)"}));
  EXPECT_TRUE(log.Contains("listener broke"));
  // Unknown event names and non-function listeners are refused when AddListener is called, not
  // when the event fires.
  EXPECT_TRUE(Text(mono, "noEvent").contains("no event onClick"));
  EXPECT_TRUE(Text(mono, "notAFunction").contains("a function is needed"));
}

}  // namespace
}  // namespace com::vantrel::starter::test

// Tweens, skeletal animation, video events and asynchronous operations as lesson code sees them.
#include "host_fixture.h"

#include "engine/anim/skeleton_graphic.h"
#include "engine/media/video_player.h"
#include "maps/map_components.h"
#include "tests/platform/log_capture.h"

namespace com::vantrel::starter::test {
namespace {

// One 0.5 s animation with an event at 0.25 s, and a short idle.
const char* kWave = R"({
  "bones": [ { "name": "root" }, { "name": "arm", "parent": "root" } ],
  "slots": [],
  "skins": { "default": {} },
  "animations": {
    "wave": { "duration": 0.5,
              "bones": { "arm": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 0.5, "angle": 90 } ] } },
              "events": [ { "time": 0.25, "name": "hit", "int": 3, "string": "s" } ] },
    "idle": { "duration": 0.25 }
  }
})";

// Adds to the host fixture an animated actor and two readers that turn script fields into text for
// comparison.
class MotionTest : public HostTest {
 public:
  // A node "Actor" of the lesson's scene with a skeleton graphic showing kWave, made before the
  // lesson's code runs.
  engine::SkeletonGraphic* AddActor() {
    QString error;
    auto data = engine::SkeletonData::FromJson(kWave, QString(), error);
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns a pointer.
    EXPECT_TRUE(data) << error.toStdString();
    engine::Node* node = engine_->CreateNode("Actor");
    auto* g = node->AddComponent<engine::SkeletonGraphic>();
    g->setSkeletonData(data);
    return g;
  }
  // A field the script never set reads as the text "undefined", not as an empty string, so a
  // missing result shows up in a failed comparison.
  QString Text(MainMono* mono, const char* name) { return Field(mono, name).toString(); }
  // Joining the entries lets one comparison check their content, their order and that nothing
  // extra was logged. Entries should hold no commas of their own, or two could look like one.
  std::string Log(MainMono* mono) { return Field(mono, "log").toVariant().toStringList().join(",").toStdString(); }
};

TEST_F(MotionTest, TweensMoveNodesAndScriptValuesAndRoutinesWaitForThem) {
  // Times from the launch: the move ends at 0.25 s, and the sequence then takes 0.2 s (scale 0.1,
  // interval 0.1, with the rotation joined inside that span), ending near 0.45 s. The value tween
  // was started before the routine and runs alongside it, so the last yield waits only for the
  // rest of its 0.5 s.
  WriteLesson("l00xx001", Lesson(R"(
    Init() {
      var self = this;
      self.log = [];
      var node = GameObject.Create("Box");
      self.node = node;
      self.value = 0;
      var to = DOTween.To(function () { return self.value; }, function (v) { self.value = v; }, 10, 0.5)
                      .SetEase("Linear");
      GameObject.StartCoroutine((function* () {
        self.log.push("start");
        yield DOTween.DOAnchorPos(node, {x: 30, y: -20}, 0.25).SetEase(0);
        self.log.push("moved");
        var s = DOTween.Sequence();
        s.Append(DOTween.DOScale(node, 2, 0.1)).AppendInterval(0.1).Join(DOTween.DOLocalRotate(node, 90, 0.1));
        s.OnComplete(function () { self.log.push("sequence done"); });
        yield s;
        self.log.push("after sequence");
        yield to;
        self.log.push("after to");
      })());
    })"));
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  engine::Node* box = engine_->scenes().Find("Box");
  ASSERT_TRUE(box);
  Frames(8);
  // Eight frames of 1/60 s are about 0.13 s, roughly half of the move, so the routine must still
  // be held at its first yield.
  EXPECT_EQ(Log(mono), "start");
  Frames(10);  // 0.3 s: the move is done
  EXPECT_EQ(Log(mono), "start,moved");
  EXPECT_NEAR(box->anchoredPosition().x, 30, 1e-3);
  EXPECT_NEAR(box->anchoredPosition().y, -20, 1e-3);
  Frames(15);
  // After 33 frames, 0.55 s, both the sequence and the value tween are over. The order also shows
  // that a sequence's OnComplete runs before the routine waiting on it resumes.
  EXPECT_EQ(Log(mono), "start,moved,sequence done,after sequence,after to");
  EXPECT_NEAR(box->localScale().x, 2, 1e-3);
  EXPECT_NEAR(box->localRotation(), 90, 1e-2);
  EXPECT_NEAR(Field(mono, "value").toNumber(), 10, 1e-3);
}

TEST_F(MotionTest, SettingsAndKillsFromScript) {
  WriteLesson("l00xx001", Lesson(R"(
    Init() {
      var self = this;
      function attempt(f) { try { f(); return "no error"; } catch (e) { return e.message; } }
      var node = GameObject.Create("Box");
      self.unknownEase = attempt(function () { DOTween.DOScale(node, 2, 1).SetEase("Wobbly"); });
      self.unknownLoop = attempt(function () { DOTween.DOScale(node, 2, 1).SetLoops(2, "Incremental"); });
      self.appendToTween = attempt(function () { DOTween.DOScale(node, 2, 1).Append(DOTween.Sequence()); });
      self.missingNode = attempt(function () { DOTween.DOAnchorPosX(null, 1, 1); });
      self.notAFunction = attempt(function () { DOTween.DOScale(node, 2, 1).OnComplete(3); });
      self.killed = DOTween.Kill(node);
      self.nothingToKill = DOTween.Kill(node);
      var yoyo = DOTween.DOAnchorPosX(node, 10, 0.25).SetLoops(2, "Yoyo").SetEase("Linear");
      self.yoyoLength = yoyo.Duration();
      self.completed = [];
      var t = DOTween.DOAnchorPosY(node, 5, 10).OnComplete(function () { self.completed.push("t"); });
      t.Kill(true);
      self.killedActive = t.IsActive();
      self.killedComplete = t.IsComplete();
      DOTween.DOFade(node, 0, 0.1).OnComplete(function () { throw new Error("complete broke"); });
    })"));
  LogCapture log;
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  const std::pair<const char*, const char*> errors[] = {
      {"unknownEase", "unknown ease Wobbly"},          {"unknownLoop", "unknown loop type Incremental"},
      {"appendToTween", "only a sequence"},            {"missingNode", "NullReferenceException"},
      {"notAFunction", "a function is needed"},
  };
  // attempt returns "no error" when the call goes through, so a setting that is wrongly accepted
  // fails here too.
  for (const auto& [field, text] : errors) EXPECT_TRUE(Text(mono, field).contains(text)) << field << ": " << Text(mono, field).toStdString();
  // The null node throws before a tween exists, and the bare Sequence passed to Append has no node
  // as its target, so neither adds to the count.
  EXPECT_EQ(Field(mono, "killed").toInt(), 4);  // the four made before a failing setting
  EXPECT_EQ(Field(mono, "nothingToKill").toInt(), 0);
  // Duration covers the loops: 2 × 0.25 s.
  EXPECT_NEAR(Field(mono, "yoyoLength").toNumber(), 0.5, 1e-6);
  // Kill(true) finishes the tween before removing it, so OnComplete has run within Init although
  // the tween was set to last 10 s. Afterwards it counts as complete but no longer active.
  EXPECT_EQ(Field(mono, "completed").toVariant().toStringList(), QStringList{"t"});
  EXPECT_FALSE(Field(mono, "killedActive").toBool());
  EXPECT_TRUE(Field(mono, "killedComplete").toBool());
  // 40 frames are about 0.67 s, enough for the 0.5 s yoyo (0 to 10, then back to 0) and for the
  // 0.1 s fade whose handler throws.
  Frames(40);
  // The yoyo went out and came back; the throwing OnComplete was logged and the frame went on.
  EXPECT_NEAR(engine_->scenes().Find("Box")->anchoredPosition().x, 0, 1e-3);
  EXPECT_TRUE(log.Contains("tween OnComplete"));
  EXPECT_TRUE(log.Contains("complete broke"));
  EXPECT_TRUE(mono->hasEntry());
}

TEST_F(MotionTest, SkeletalAnimationFromScript) {
  WriteLesson("l00xx001", Lesson(R"(
    Init() {
      var self = this;
      self.log = [];
      var graphic = GameObject.GetComponent(GameObject.Find("Actor"), "SkeletonGraphic");
      var state = Spine.AnimationState(graphic);
      state.OnComplete(function (e) { self.log.push("state complete " + e.animationName); });
      state.OnStart(function (e) { self.log.push("start " + e.animationName + " " + e.trackIndex + " " + e.loop); });
      var wave = state.SetAnimation(0, "wave", false);
      wave.OnEvent(function (e, ev) { self.log.push("event " + ev.name + " " + ev.intValue + " " + ev.stringValue); });
      wave.OnComplete(function () { throw new Error("handler broke"); });
      self.queued = state.AddAnimation(0, "idle", true, 0).animationName;
      self.unknown = state.SetAnimation(1, "nothing", false);
      self.current = state.GetCurrent(0).animationName;
      // Tracks are a list up to the highest index: a bounded one.
      self.badTracks = [-1, 2147483647, 64].map(function (t) {
        try { state.AddAnimation(t, "wave", false, 0); return "ok"; } catch (e) { return e.message; }
      }).join("|");
      var updates = 0;
      Spine.OnUpdateComplete(graphic, function (g) { updates++; });
      self.updates = function () { return updates; };
      GameObject.StartCoroutine((function* () { yield wave; self.log.push("waited"); })());
      try { Spine.AnimationState(null); } catch (e) { self.missing = e.message; }
    })"));
  LogCapture log;
  // The callback builds the actor ahead of the lesson's code, because Init looks it up by name
  // straight away.
  MainMono* mono = Launch(Config("l00xx001"), [this] { AddActor(); });
  ASSERT_TRUE(mono && mono->hasEntry());
  EXPECT_EQ(Text(mono, "queued"), "idle");
  // An unknown animation name gives null, while a track index out of range or a null graphic
  // throws; lesson code has to handle the two differently.
  EXPECT_TRUE(Field(mono, "unknown").isNull());
  // Queueing idle does not disturb the track: wave stays current until it has played out.
  EXPECT_EQ(Text(mono, "current"), "wave");
  EXPECT_EQ(Text(mono, "badTracks"), "track -1 is outside 0 … 63|track 2147483647 is outside 0 … 63|track 64 is outside 0 … 63");
  EXPECT_TRUE(Text(mono, "missing").contains("NullReferenceException"));
  // The start handler was registered before SetAnimation, so it has already fired within Init.
  EXPECT_EQ(Log(mono), "start wave 0 false");
  Frames(10);
  // At about 0.17 s the event at 0.25 s is not yet due, so the log must be unchanged.
  EXPECT_EQ(Log(mono), "start wave 0 false");
  Frames(10);
  // 20 frames are 0.33 s, past the event. The 3 and the s come from the "int" and "string" values
  // in kWave.
  EXPECT_EQ(Log(mono), "start wave 0 false,event hit 3 s");
  Frames(15);  // past 0.5 s
  // At 0.58 s wave has ended. Its own OnComplete threw, yet the state's handler was still called,
  // the queued idle started and the routine waiting on wave resumed, in that order.
  EXPECT_EQ(Log(mono), "start wave 0 false,event hit 3 s,state complete wave,start idle 0 true,waited");
  EXPECT_TRUE(log.Contains("handler broke"));
  // The script exposes the counter through a closure, so it has to be called, not read. The bound
  // leaves some slack below the 35 frames run.
  EXPECT_GE(Field(mono, "updates").call().toInt(), 30);
}

TEST_F(MotionTest, VideoEventsReachScriptAndAFaultyHandlerIsOnlyLogged) {
  engine::VideoPlayer* player = nullptr;
  WriteLesson("l00xx001", Lesson(R"(
    Init() {
      var self = this;
      self.log = [];
      var player = GameObject.GetComponent(GameObject.Find("Screen"), "VideoPlayer");
      Video.OnPrepareCompleted(player, function (p) { self.log.push("prepared " + (p === player)); });
      Video.OnLoopPointReached(player, function (p) { self.log.push("loop"); throw new Error("loop broke"); });
      Video.OnFrameReady(player, function (p, frame) { self.log.push("frame " + frame); });
      Video.OnErrorReceived(player, function (p, message) { self.log.push("error " + message); });
      try { Video.OnFrameReady(null, function () {}); } catch (e) { self.missing = e.message; }
    })"));
  LogCapture log;
  // The setup callback runs inside Launch and fills in player through the reference, so the
  // pointer may be used only after this line.
  MainMono* mono = Launch(Config("l00xx001"), [&] { player = engine_->CreateNode("Screen")->AddComponent<engine::VideoPlayer>(); });
  ASSERT_TRUE(mono && mono->hasEntry());
  // The events are raised by hand, so the test needs no video file or decoder and decides their
  // order itself.
  player->prepareCompleted.Invoke(player);
  player->frameReady.Invoke(player, 7);
  player->loopPointReached.Invoke(player);
  player->errorReceived.Invoke(player, "no decoder");
  // "prepared true" means that the handler got the very same script object that GetComponent
  // returned, so scripts can compare players with ===. The error entry shows that events still
  // arrive after the loop handler has thrown.
  EXPECT_EQ(Log(mono), "prepared true,frame 7,loop,error no decoder");
  EXPECT_TRUE(log.Contains("loop broke"));
  EXPECT_TRUE(Text(mono, "missing").contains("NullReferenceException"));
}

TEST_F(MotionTest, ARoutineWaitsForTheLessonsOwnScenesAndNoOtherSceneLoads) {
  maps::RegisterMapComponents();  // "Home" holds the subject wheel: it must stay unloaded all the same
  // Reward is an ordinary scene, while Sneaky holds a MainMono component. Sneaky's load is
  // accepted at first and fails only later, through the operation's error, unlike the names in the
  // list, which throw at the call.
  WritePackage("l00xx001", {{"l00xx001.dll", Lesson(R"(
    Init() {
      var self = this;
      self.log = [];
      var op = SceneManager.LoadSceneAsync("Reward", true);
      op.OnCompleted(function (o) { self.log.push("completed " + o.isDone); });
      var sneaky = SceneManager.LoadSceneAsync("Sneaky", true);
      GameObject.StartCoroutine((function* () {
        yield op;
        self.log.push("loaded " + op.progress);
        self.log.push("found " + (GameObject.Find("RewardPanel") !== null));
        yield sneaky;
        self.log.push("refused " + (sneaky.error.indexOf("not allowed") >= 0));
      })());
      self.refused = [];
      [["../scenes/Home", true], ["/etc/passwd", true], ["Home.json", true], ["", true], ["Home", true],
       ["Home", false], ["Starter", true], ["Starter", false], ["Reward", false], ["Reward", true], ["NoSuchScene", true]]
        .forEach(function (c) {
          try { SceneManager.LoadSceneAsync(c[0], c[1]); self.refused.push("loaded " + c[0]); }
          catch (e) { self.refused.push("refused"); }
        });
      try { SceneManager.UnloadSceneAsync("Starter"); self.refused.push("unloaded Starter"); }
      catch (e) { self.refused.push("refused"); }
    })")},
    {"scenes/Reward.json", R"({"nodes": [{"name": "RewardPanel", "components": [{"type": "Image"}]}]})"},
    {"scenes/Sneaky.json", R"({"nodes": [{"name": "Sneaky", "components": [{"type": "MainMono"}]}]})"}});
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  // Eleven load attempts plus the unload of Starter make twelve. The second request for Reward is
  // refused as well, although the same call went through earlier in Init.
  EXPECT_EQ(Field(mono, "refused").toVariant().toStringList(), QStringList(12, "refused"));
  QElapsedTimer t;
  t.start();
  // Loading takes real time that simulated frames do not measure, so the loop alternates single
  // frames with short sleeps. It ends once the four expected entries are there, or after 5 s, so
  // that a stuck load fails the comparison below and does not hang the test.
  while (Field(mono, "log").property("length").toInt() < 4 && t.elapsed() < 5000) {
    Frames(1);
    QThread::msleep(1);
  }
  // OnCompleted runs before the routine resumes, and by then progress is 1 and the scene's nodes
  // can be found. A refused operation also releases the routine that yields on it.
  EXPECT_EQ(Log(mono), "completed true,loaded 1,found true,refused true");
  EXPECT_TRUE(engine_->scenes().GetSceneByName("Reward"));
  EXPECT_FALSE(engine_->scenes().GetSceneByName("Sneaky"));
  EXPECT_FALSE(engine_->scenes().GetSceneByName("Home"));
  EXPECT_EQ(engine_->scenes().sceneCount(), 2);  // "Starter" and "Reward"
  // The lesson's own scenes go with it.
  engine_->scenes().UnloadSceneAsync(Starter::kSceneName);
  // The unload is asynchronous and needs frames to take effect before the scene list is checked.
  Frames(3);
  EXPECT_FALSE(engine_->scenes().GetSceneByName("Reward"));
}

}  // namespace
}  // namespace com::vantrel::starter::test

/*
 * Runs a small ball skeleton through SkeletonGraphic and AnimationState and checks what comes out:
 * track signals, bone positions, the draw list, bone followers and the refusal of faulty data. The
 * fixture writes the skeleton document, binds it to a graphic and turns each track signal into a
 * line of one shared log, so a test can compare both the order and the number of signals. Most
 * tests set or queue animations, advance the clock in eighths of a second and read the log or the
 * skeleton. Where a skin or flip changes without a step, UpdatePose comes before the result is
 * read.
 */
#include <QStringList>

#include "engine/core/resources.h"
#include "engine/anim/skeleton_graphic.h"
#include "tests/engine/engine_fixture.h"

namespace engine::test {
namespace {

// The tests lean on these numbers. Body sits 1 unit above root and guadian 0.5 units to the right
// of body, and bones are addressed by their place in the list, so body is 1 and guadian 2. "chufa"
// gives no duration and lasts until its last key at 0.5 s. Skin "hui3" has neither a shadow nor a
// "ball2", which leaves both to the default skin.
const char* kBall = R"({
  "defaultMix": 0,
  "bones": [
    { "name": "root" },
    { "name": "body", "parent": "root", "y": 1 },
    { "name": "guadian", "parent": "body", "x": 0.5, "rotation": 90 }
  ],
  "slots": [
    { "name": "shadow", "bone": "root", "attachment": "shadow", "color": [0, 0, 0, 0.5] },
    { "name": "ball", "bone": "body", "attachment": "ball" }
  ],
  "skins": {
    "default": {
      "shadow": { "shadow": { "image": "parts/shadow.png", "width": 2, "height": 0.5 } },
      "ball": { "ball": { "image": "parts/ball.png", "width": 1, "height": 1 },
                "ball2": { "image": "parts/ball2.png", "width": 1, "height": 1 } }
    },
    "hui3": { "ball": { "ball": { "image": "parts/grey.png", "width": 1.5, "height": 1.5 } } }
  },
  "animations": {
    "animation": {
      "duration": 1,
      "bones": { "body": { "translate": [ { "time": 0, "x": 0 }, { "time": 1, "x": 2 } ] } },
      "events": [ { "time": 0.5, "name": "hit", "int": 3 } ]
    },
    "chufa": {
      "slots": { "ball": { "attachment": [ { "time": 0, "name": "ball2" }, { "time": 0.25, "name": null },
                                           { "time": 0.5, "name": "ball" } ] } }
    },
    "idle": {
      "duration": 0.25,
      "bones": { "guadian": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 0.25, "angle": 90 } ] } }
    }
  }
})";

// Stamps the end of a wait with the engine's time, so a test can tell in which frame a routine
// went on. Q_OBJECT in a source file is why the file ends by including its .moc.
class Watcher : public Component {
  Q_OBJECT
 public:
  QStringList log;
  Routine WaitComplete(TrackEntryPtr e) {
    co_await std::make_shared<WaitForTrackComplete>(e);
    log << QString("complete seen at %1").arg(Time::time());
  }
  Routine WaitEvent(std::weak_ptr<AnimationState> s) {
    co_await std::make_shared<WaitForAnimationEvent>(s, "hit");
    log << QString("hit seen at %1").arg(Time::time());
  }
};

class SkeletonTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The document must exist before the asset name is set, as the graphic is expected to be valid
    // right after, with no frame between.
    WriteDocument("Anim/ball_SkeletonData.json", kBall);
    node = engine_->CreateNode("Ball");
    graphic = node->AddComponent<SkeletonGraphic>();
    graphic->setSkeletonDataAsset("Anim/ball_SkeletonData");
    ASSERT_TRUE(graphic->IsValid());
    state = graphic->animationState();
    for (auto* ev : {&state->Start, &state->Complete, &state->End}) {
      // The signal's address picks the word. The lambda copies the pointer to the literal, because
      // this variable ends with the loop pass while the listener stays.
      const char* what = ev == &state->Start ? "start" : ev == &state->Complete ? "complete" : "end";
      ev->AddListener([this, what](TrackEntry* e) { log << QString("%1 %2").arg(what, e->animationName()); });
    }
    state->Event.AddListener([this](TrackEntry*, const SkeletonEventData& e) {
      log << QString("event %1 %2").arg(e.name).arg(e.intValue);
    });
  }
  // An eighth of a second is exact in binary floating point, so steps add up without rounding and
  // keys at 0.25 or 0.5 s fall right on a frame.
  void Step(int frames) { Frames(frames, 0.125f); }

  Node* node = nullptr;
  SkeletonGraphic* graphic = nullptr;
  std::shared_ptr<AnimationState> state;
  QStringList log;
};

TEST_F(SkeletonTest, QueuedAnimationsCompleteInOrder) {
  state->SetAnimation(0, "chufa", false);
  state->AddAnimation(0, "idle", false, 0);
  auto last = state->AddAnimation(0, "animation", false, 0);
  Step(4);  // chufa lasts 0.5 s
  EXPECT_EQ(log, (QStringList{"start chufa", "complete chufa", "end chufa", "start idle"}));
  // Two steps cover idle's 0.25 s and the next eight the full second of animation. The last entry
  // has no successor, so it completes but does not end.
  Step(2);
  Step(8);
  EXPECT_EQ(log, (QStringList{"start chufa", "complete chufa", "end chufa", "start idle", "complete idle",
                              "end idle", "start animation", "event hit 3", "complete animation"}));
  EXPECT_EQ(state->GetCurrent(0), last);  // a finished entry holds its last pose
  Step(8);
  EXPECT_EQ(log.size(), 9);
  EXPECT_NEAR(graphic->skeleton()->BonePosition(1).x, 2, 1e-5);
}

TEST_F(SkeletonTest, ALoopingTrackRepeats) {
  auto e = state->SetAnimation(0, "animation", true);
  Step(4);
  EXPECT_NEAR(graphic->skeleton()->BonePosition(1).x, 1, 1e-5);
  Step(20);  // three seconds
  // After 24 steps the track stands at 3.0 s: the event fired at 0.5, 1.5 and 2.5 s, and the third
  // completion has just wrapped the animation time to 0.
  EXPECT_EQ(log.count("complete animation"), 3);
  EXPECT_EQ(log.count("event hit 3"), 3);
  EXPECT_NEAR(e->animationTime(), 0, 1e-5);

  // Queued behind a loop, the next entry waits for the end of the loop that plays.
  Step(2);
  // Added at 3.25 s, so the loop that plays ends at 4.0 s: five steps reach 3.875 s and the sixth
  // switches over.
  state->AddAnimation(0, "idle", true, 0);
  Step(5);
  EXPECT_EQ(state->GetCurrent(0)->animationName(), "animation");
  Step(1);
  EXPECT_EQ(state->GetCurrent(0)->animationName(), "idle");
  EXPECT_EQ(log.last(), "start idle");
  EXPECT_EQ(log.count("complete animation"), 4);
}

TEST_F(SkeletonTest, DelayedAndCrossfadedEntries) {
  state->setDefaultMix(0.25f);
  state->SetAnimation(0, "animation", false);
  auto next = state->AddAnimation(0, "idle", false, 0);  // starts 0.25 s before the end
  Step(6);
  EXPECT_EQ(log.last(), "start idle");
  Step(2);  // the old entry completes during the crossfade and ends with it
  // Idle began at 0.75 s, so its own 0.25 s and the 0.25 s crossfade both run out at 1.0 s, in the
  // same frame as animation.
  EXPECT_EQ(log.mid(log.size() - 3), (QStringList{"complete animation", "end animation", "complete idle"}));

  state->ClearTracks();
  log.clear();
  state->AddAnimation(1, "idle", false, 0.5f);  // an empty track waits for the delay
  Step(3);
  EXPECT_TRUE(log.isEmpty());
  Step(1);
  EXPECT_EQ(log, QStringList{"start idle"});
}

TEST_F(SkeletonTest, MissingNamesAreLoggedAndChangeNothing) {
  auto e = state->SetAnimation(0, "animation", true);
  // A refused call returns null and leaves the track as it was, whether the name is unknown or, as
  // with -1, the track index is bad.
  EXPECT_EQ(state->SetAnimation(0, "nope", true), nullptr);
  EXPECT_EQ(state->AddAnimation(0, "nope", true, 0), nullptr);
  EXPECT_EQ(state->SetAnimation(-1, "animation", true), nullptr);
  EXPECT_EQ(state->GetCurrent(0), e);
  ASSERT_TRUE(graphic->skeleton()->SetSkin("hui3"));
  EXPECT_FALSE(graphic->skeleton()->SetSkin("zi_texiao"));
  EXPECT_EQ(graphic->skeleton()->skinName(), "hui3");

  graphic->setInitialSkinName("missing");
  graphic->setStartingAnimation("missing");
  graphic->Initialize(true);
  EXPECT_TRUE(graphic->IsValid());
  Step(2);
}

TEST_F(SkeletonTest, SkinsFramesAndTheDrawList) {
  auto items = [&] {
    QStringList out;
    for (const auto& d : graphic->drawList()) out << d.image;
    return out;
  };
  EXPECT_EQ(items(), (QStringList{"Anim/parts/shadow", "Anim/parts/ball"}));
  const auto& shadow = graphic->drawList().front();
  // The corner of a unit square centred on 0 lands at half the picture's 2 by 0.5 size, 1 by 0.25
  // units, times 100.
  EXPECT_EQ(shadow.transform.Map({0.5f, 0.5f}), (Vec2{100, 25}));  // units per skeleton unit: 100
  EXPECT_FLOAT_EQ(shadow.color.a, 0.5f);

  graphic->skeleton()->SetSkin("hui3");  // "default" fills in the shadow
  graphic->UpdatePose();
  EXPECT_EQ(items(), (QStringList{"Anim/parts/shadow", "Anim/parts/grey"}));
  // In skeleton units: the grey ball spans -0.75 to 0.75 across and 0.25 to 1.75 up, the shadow -1
  // to 1 and -0.25 to 0.25, and this is their union.
  EXPECT_EQ(graphic->skeleton()->Bounds(), (Rect{-1, -0.25f, 2, 2}));

  state->SetAnimation(0, "chufa", false);
  graphic->UpdatePose();
  EXPECT_EQ(items(), (QStringList{"Anim/parts/shadow", "Anim/parts/ball2"}));
  // At 0.25 s the null key empties the slot; at 0.5 s "ball" returns and resolves through hui3 to
  // the grey picture.
  Step(2);
  EXPECT_EQ(items(), QStringList{"Anim/parts/shadow"});
  Step(2);
  EXPECT_EQ(items(), (QStringList{"Anim/parts/shadow", "Anim/parts/grey"}));

  graphic->skeleton()->setFlipX(true);
  state->ClearTracks();
  graphic->UpdatePose();
  EXPECT_EQ(graphic->skeleton()->BonePosition(2), (Vec2{-0.5f, 1}));
}

TEST_F(SkeletonTest, BoneFollowerStaysOnItsBone) {
  node->setAnchoredPosition({10, 20});
  Node* label = engine_->CreateNode("Bone", node);
  auto* follower = label->AddComponent<BoneFollower>();
  EXPECT_FALSE(follower->SetBone("nope"));
  ASSERT_TRUE(follower->SetBone("guadian"));
  // World units: 10 + 0.5 * 100 and 20 + 1 * 100. No frame has run since SetBone, so binding alone
  // must place the label.
  EXPECT_EQ(label->position().xy(), (Vec2{60, 120}));
  EXPECT_NEAR(label->localRotation(), 90, 1e-4);
  state->SetAnimation(0, "animation", false);
  Step(4);  // body moved right by one unit
  EXPECT_NEAR(label->position().x, 160, 1e-3);
  EXPECT_NEAR(label->position().y, 120, 1e-3);
}

TEST_F(SkeletonTest, RoutinesWaitForCompleteAndEvents) {
  auto* w = node->AddComponent<Watcher>();
  Frames(1, 0);
  auto e = state->SetAnimation(0, "animation", true);
  w->StartRoutine(w->WaitComplete(e));
  w->StartRoutine(w->WaitEvent(state));
  Step(9);
  // The event fires at 0.5 s and the loop completes at 1.0 s; each routine goes on one frame
  // later.
  EXPECT_EQ(w->log, (QStringList{"hit seen at 0.625", "complete seen at 1.125"}));
  EXPECT_EQ(state->Event.listenerCount(), 1);  // the fixture's; the wait stopped listening
}

TEST_F(SkeletonTest, SceneDocumentsSetUpGraphicAndFollower) {
  WriteScene("Map", R"({"nodes": [{"name": "Node", "components": [
      {"type": "SkeletonGraphic", "skeletonDataAsset": "Anim/ball_SkeletonData", "initialSkinName": "hui3",
       "startingAnimation": "animation", "startingLoop": true}],
    "children": [{"name": "Bone", "components": [
      {"type": "BoneFollower", "skeletonGraphic": {"ref": "Node"}, "boneName": "guadian"}]}]}]})");
  ASSERT_EQ(engine_->scenes().LoadScene("Map"), "");
  Step(1);
  Node* n = engine_->scenes().Find("Node");
  ASSERT_TRUE(n);
  auto* g = n->GetComponent<SkeletonGraphic>();
  ASSERT_TRUE(g && g->IsValid());
  EXPECT_EQ(g->skeleton()->skinName(), "hui3");
  EXPECT_EQ(g->animationState()->GetCurrent(0)->animationName(), "animation");
  EXPECT_TRUE(g->animationState()->GetCurrent(0)->loop());
  Step(3);
  // Body moves 25 canvas units a frame, so a follower lagging one frame behind the pose would miss
  // this point.
  const Vec2 bone = g->skeleton()->BonePosition(2) * SkeletonGraphic::kUnitsPerSkeletonUnit;
  EXPECT_EQ(n->Find(u"Bone")->position().xy(), n->TransformPoint(bone));
}

TEST_F(SkeletonTest, FaultyDataIsRefusedWithItsReason) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"bones": []})", "at least one bone"},
      {R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b"}]})", "must come before"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "x"}]})", "known bone"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
           "skins": {"default": {"s": {"p": {"image": "../../../etc/passwd"}}}}})", "outside the assets"},
      {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [{"time": 1}, {"time": 0.5}]}}}}})",
       "must not go back"},
      {R"([1, 2])", "not a JSON object"},
  };
  for (const auto& [json, reason] : cases) {
    QString error;
    EXPECT_FALSE(SkeletonData::FromJson(json, "Anim", error)) << json;
    // Only a part of the message is matched, so its wording may change around these words.
    EXPECT_TRUE(error.contains(reason)) << error.toStdString();
  }
}

}  // namespace
}  // namespace engine::test

#include "skeleton_test.moc"

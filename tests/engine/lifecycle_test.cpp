/*
 * Checks when and in what order the engine calls its components: waking, starting, updating,
 * messages, timers, destruction, scene switches and work queued for after a frame. Small
 * components write lines to one shared journal or count their calls, while the tests mostly tick
 * the engine by hand and compare. The journal is emptied before each test and again wherever just
 * the newest lines matter. Components that a scene document names must be registered before that
 * scene loads. The classes with Q_OBJECT are defined in this source file, which is why it includes
 * its own moc output at the end.
 */
#include <QCoreApplication>
#include <QStringList>

#include "engine/core/component_registry.h"
#include "engine/core/persistent_instance.h"
#include "tests/engine/engine_fixture.h"

namespace engine::test {
namespace {

// Global because components made from a scene document cannot be handed a list to write to.
QStringList journal;

// The tag is read at each call. On an active node Awake and OnEnable run inside AddComponent, so a
// tag set on its result comes too late for them: such a component writes "r.Awake" and later
// "b.Update".
class Recorder : public Component {
  Q_OBJECT
 public:
  QString tag = "r";
  std::function<void()> onUpdate;

 protected:
  void Awake() override { journal << tag + ".Awake"; }
  void OnEnable() override { journal << tag + ".OnEnable"; }
  void Start() override { journal << tag + ".Start"; }
  void Update() override {
    journal << tag + ".Update";
    // Runs after the line is written, so an Update that throws is still in the journal.
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override { journal << tag + ".LateUpdate"; }
  void OnDisable() override { journal << tag + ".OnDisable"; }
  void OnDestroy() override { journal << tag + ".OnDestroy"; }
};

class FixedCounter : public Component {
  Q_OBJECT
 public:
  int steps = 0;

 protected:
  void FixedUpdate() override { ++steps; }
};

// Ping and Say are called by name through Qt's meta-object, which finds them because they are
// Q_INVOKABLE.
class Receiver : public Component {
  Q_OBJECT
 public:
  int pings = 0;
  QString lastText;
  std::function<void()> onPing;
  Q_INVOKABLE void Ping() {
    ++pings;
    if (onPing) onPing();
  }
  Q_INVOKABLE void Say(QString text) { lastText = text; }
};

class LifecycleTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Cleared after the base set-up; the previous test's engine may have added OnDestroy lines
    // while it was torn down.
    journal.clear();
  }
};

TEST_F(LifecycleTest, CallbacksRunInOrderAndOnlyWhileActive) {
  struct Step {
    const char* action;
    QStringList expected;
  };
  Node* n = nullptr;
  Recorder* r = nullptr;
  // The steps build on each other and cannot be reordered. Awake and Start come once: activating
  // again gives OnEnable alone. The last step shows no OnDisable because the component was
  // disabled two steps before.
  const std::vector<Step> steps = {
      {"add to active node", {"r.Awake", "r.OnEnable"}},
      {"frame 1", {"r.Start", "r.Update", "r.LateUpdate"}},
      {"frame 2", {"r.Update", "r.LateUpdate"}},
      {"deactivate", {"r.OnDisable"}},
      {"frame 3 inactive", {}},
      {"activate", {"r.OnEnable"}},
      {"frame 4", {"r.Update", "r.LateUpdate"}},
      {"disable component", {"r.OnDisable"}},
      {"frame 5 disabled", {}},
      {"destroy", {"r.OnDestroy"}},
  };
  for (const Step& s : steps) {
    journal.clear();
    const std::string a = s.action;
    if (a == "add to active node") {
      n = engine_->CreateNode("N");
      r = n->AddComponent<Recorder>();
    } else if (a.rfind("frame", 0) == 0) {
      // The test is for the prefix "frame", so each such step, whatever follows the word, makes
      // one tick.
      Frames(1);
    } else if (a == "deactivate") {
      n->SetActive(false);
    } else if (a == "activate") {
      n->SetActive(true);
    } else if (a == "disable component") {
      r->setEnabled(false);
    } else if (a == "destroy") {
      // Called between ticks, Destroy has run OnDestroy by the time it returns; no frame follows
      // in this step.
      engine_->Destroy(n);
    }
    EXPECT_EQ(journal, s.expected) << s.action;
  }
}

TEST_F(LifecycleTest, StartWaitsUntilTheObjectIsFirstActive) {
  Node* n = engine_->CreateNode("N");
  n->SetActive(false);
  n->AddComponent<Recorder>();
  Frames(2);
  // On an inactive node not even Awake runs, however many frames pass.
  EXPECT_TRUE(journal.isEmpty());
  n->SetActive(true);
  // Awake and OnEnable run inside SetActive, while Start waits for the next frame.
  EXPECT_EQ(journal, (QStringList{"r.Awake", "r.OnEnable"}));
  journal.clear();
  Frames(1);
  EXPECT_EQ(journal, (QStringList{"r.Start", "r.Update", "r.LateUpdate"}));
}

TEST_F(LifecycleTest, ChildOfInactiveParentWakesWithTheParent) {
  Node* parent = engine_->CreateNode("P");
  parent->SetActive(false);
  Node* child = engine_->CreateNode("C", parent);
  // The child is not active in the hierarchy yet, so here the tag is set in time for Awake.
  child->AddComponent<Recorder>()->tag = "c";
  EXPECT_FALSE(child->activeInHierarchy());
  // The child's own switch stays on; it is the parent's that holds it back.
  EXPECT_TRUE(child->activeSelf());
  parent->SetActive(true);
  EXPECT_TRUE(child->activeInHierarchy());
  EXPECT_EQ(journal, (QStringList{"c.Awake", "c.OnEnable"}));
}

TEST_F(LifecycleTest, FixedUpdateRunsAtFixedSteps) {
  auto* f = engine_->CreateNode("F")->AddComponent<FixedCounter>();
  Frames(1, 0.05f);  // 2 steps, 0.01 s carried over
  EXPECT_EQ(f->steps, 2);
  Frames(1, 0.01f);  // the carried 0.01 completes a third
  EXPECT_EQ(f->steps, 3);
  Frames(60, 1.f / 60);  // one second: 50 steps
  // The 3 steps so far and 50 more make 53. Sixty float additions of 1/60 may end just short of
  // the last step or just past it, hence the tolerance of 1.
  EXPECT_NEAR(f->steps, 53, 1);
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
  Node* a = engine_->CreateNode("A");
  auto* ra = a->AddComponent<Recorder>();
  ra->tag = "a";
  Node* b = engine_->CreateNode("B");
  b->AddComponent<Recorder>()->tag = "b";
  // A QPointer turns null when its object is deleted, which makes the moment of deletion visible.
  QPointer<Node> watchB(b);
  // The callback keeps the plain pointer b, which is good for one frame; a second tick would hand
  // a deleted node to Destroy.
  ra->onUpdate = [&] {
    engine_->Destroy(b);
    EXPECT_TRUE(watchB);  // still there within the frame
  };
  Frames(1);
  EXPECT_FALSE(watchB);
  EXPECT_TRUE(journal.contains("b.OnDestroy"));
  // b was marked before its turn came, so it never updated after the call.
  EXPECT_EQ(journal.count("b.Update"), 0);
}

TEST_F(LifecycleTest, BroadcastSkipsObjectsDestroyedDuringIt) {
  std::vector<Receiver*> receivers;
  for (int i = 0; i < 5; ++i) receivers.push_back(engine_->CreateNode(QString("R%1").arg(i))->AddComponent<Receiver>());
  QPointer<Node> victim = receivers[3]->node();
  // Receiver 1 destroys 2 and 3 before the broadcast gets to them. Receiver 4 comes after the gap
  // and must still be reached, exactly once.
  receivers[1]->onPing = [&] {
    engine_->Destroy(victim);
    engine_->Destroy(receivers[2]->node());
  };
  engine_->Broadcast("Ping");
  EXPECT_EQ(receivers[0]->pings, 1);
  EXPECT_EQ(receivers[1]->pings, 1);
  EXPECT_EQ(receivers[4]->pings, 1);
  // Destroyed in the middle of a broadcast, the node may linger until a frame's destroy pass, so
  // one is run before the check.
  Frames(1);
  EXPECT_FALSE(victim);
}

TEST_F(LifecycleTest, BroadcastReachesPersistentObjectsButNotInactiveOnes) {
  auto* kept = engine_->CreateNode("Kept")->AddComponent<Receiver>();
  // The node now belongs to the persistent scene, so the broadcast has to look beyond the active
  // one.
  engine_->scenes().DontDestroyOnLoad(kept->node());
  Node* off = engine_->CreateNode("Off");
  auto* hidden = off->AddComponent<Receiver>();
  off->SetActive(false);
  engine_->Broadcast("Ping");
  EXPECT_EQ(kept->pings, 1);
  EXPECT_EQ(hidden->pings, 0);
}

TEST_F(LifecycleTest, MessagesByName) {
  Node* n = engine_->CreateNode("N");
  auto* r = n->AddComponent<Receiver>();
  n->SendMessage("Say", QString("你好"));
  EXPECT_EQ(r->lastText, "你好");
  n->SendMessage("NoSuchMethod");  // nobody answers: nothing happens
  n->SendMessage("Ping");
  EXPECT_EQ(r->pings, 1);
  n->SetActive(false);
  // The count stays at 1: a message to an inactive node is dropped, not kept for later.
  n->SendMessage("Ping");
  EXPECT_EQ(r->pings, 1);
}

TEST_F(LifecycleTest, InvokeCallsAfterTheDelayAndCanBeCancelled) {
  auto* r = engine_->CreateNode("N")->AddComponent<Receiver>();
  r->Invoke("Ping", 0.1f);
  EXPECT_TRUE(r->IsInvoking("Ping"));
  // Five frames make about 0.083 s, short of the 0.1 s asked for. The sixth ends right at the
  // limit, where rounding decides, so the next check waits for the seventh, at about 0.117 s.
  Frames(5);
  EXPECT_EQ(r->pings, 0);
  Frames(2);
  EXPECT_EQ(r->pings, 1);
  EXPECT_FALSE(r->IsInvoking("Ping"));
  r->Invoke("Ping", 0.1f);
  r->CancelInvoke("Ping");
  // Ten frames are about 0.167 s, well past the delay, so a call that had not been cancelled would
  // show.
  Frames(10);
  EXPECT_EQ(r->pings, 1);
}

TEST_F(LifecycleTest, ExceptionInUpdateIsLoggedAndTheLoopGoesOn) {
  auto* a = engine_->CreateNode("A")->AddComponent<Recorder>();
  a->tag = "a";
  // The throw costs a the rest of that Update and nothing more: its LateUpdate still runs in both
  // frames, and so does the Update of b, which was created after it.
  a->onUpdate = [] { throw std::runtime_error("boom"); };
  engine_->CreateNode("B")->AddComponent<Recorder>()->tag = "b";
  Frames(2);
  EXPECT_EQ(journal.count("b.Update"), 2);
  EXPECT_EQ(journal.count("a.LateUpdate"), 2);
}

// The first to wake claims the place and moves to the persistent scene; a later one fails to claim
// it and is destroyed. Both pass through OnDestroy, so shutdown work must depend on Release, which
// is true just for the holder.
class Service : public Component {
  Q_OBJECT
 public:
  // Static, so it outlives the component it counts, and carries over between tests unless reset.
  static inline int shutdowns = 0;
  bool claimed = false;

 protected:
  void Awake() override { claimed = PersistentInstance<Service>::Claim(this); }
  void OnDestroy() override {
    if (PersistentInstance<Service>::Release(this)) ++shutdowns;
  }
};

TEST_F(LifecycleTest, PersistentInstanceSurvivesScenesAndItsDuplicateGoesQuietly) {
  // Lets the loader turn the type name "Service" in the scene text into this class.
  ComponentRegistry::Register<Service>();
  WriteScene("A", R"({"nodes":[{"name":"Services","components":[{"type":"Service"}]}]})");
  WriteScene("B", R"({"nodes":[{"name":"Services","components":[{"type":"Service"}]},{"name":"Other"}]})");
  Service::shutdowns = 0;
  ASSERT_EQ(engine_->scenes().LoadScene("A"), "");
  Frames(1);
  Service* first = PersistentInstance<Service>::Instance();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->node()->scene(), engine_->scenes().persistentScene());

  ASSERT_EQ(engine_->scenes().LoadScene("B"), "");
  // Leaves time for the duplicate from scene B to wake, fail its claim and be removed.
  Frames(2);
  EXPECT_EQ(PersistentInstance<Service>::Instance(), first);
  EXPECT_EQ(Service::shutdowns, 0);  // the duplicate's removal ran no shutdown work
  EXPECT_EQ(engine_->scenes().activeSceneName(), "B");
  // The duplicate's whole node has gone from the active scene, while its neighbour "Other" stays.
  EXPECT_FALSE(engine_->scenes().GetActiveScene()->Find("Services"));
  EXPECT_TRUE(engine_->scenes().Find("Other"));

  engine_.reset();  // the real one goes at shutdown
  EXPECT_EQ(Service::shutdowns, 1);
}

TEST_F(LifecycleTest, ADuplicateAddedOutsideAFrameGoesAtTheNextDestroyPass) {
  auto* first = engine_->CreateNode("A")->AddComponent<Service>();
  ASSERT_TRUE(first->claimed);
  // Held by a QPointer because the component deletes itself later on and a plain pointer would be
  // left dangling.
  QPointer<Service> second = engine_->CreateNode("B")->AddComponent<Service>();
  ASSERT_TRUE(second);  // still alive: it destroyed itself from inside its own Awake
  EXPECT_FALSE(second->claimed);
  EXPECT_TRUE(second->destroyed());
  Frames(1);
  EXPECT_FALSE(second);
  EXPECT_EQ(PersistentInstance<Service>::Instance(), first);
}

// Queues work after the frame from its Awake and Start, and in Start may switch to a scene at once.
class FrameWaiter : public Component {
  Q_OBJECT
 public:
  QString tag = "w";
  // Exposed as a property so that a scene document can fill it in by name, as "Gate" does below.
  Q_PROPERTY(QString next MEMBER next)
  QString next;

 protected:
  void Awake() override {
    // Tag and frame number are captured by value: the work may run after a scene switch has
    // removed this component.
    Engine::Instance()->AfterFrame([t = tag, frame = Time::frameCount()] {
      journal << QStringLiteral("%1.awake-work frame %2 at %3").arg(t).arg(frame).arg(Time::frameCount());
    });
  }
  void Start() override {
    Engine::Instance()->AfterFrame([t = tag] { journal << t + ".start-work"; });
    // The work above is queued before the switch, so it has to survive the loss of its own scene.
    if (!next.isEmpty()) Engine::Instance()->scenes().LoadScene(next);
  }
};

TEST_F(LifecycleTest, WorkAfterAFrameWaitsUntilThatFrameIsMadeAndRunsInOrder) {
  ComponentRegistry::Ensure<FrameWaiter>();
  // Between ticks the frame waited for is the next one.
  engine_->AfterFrame([] { journal << "before the first frame"; });
  // This makes the frame that was waited for; the work is due at the start of the tick after it.
  Frames(1);
  EXPECT_TRUE(journal.isEmpty()) << journal.join(", ").toStdString();
  auto* r = engine_->CreateNode("R")->AddComponent<Recorder>();
  r->onUpdate = [] {
    // Tied to frame 2, so it is queued once although onUpdate runs in every frame.
    if (Time::frameCount() == 2) Engine::Instance()->AfterFrame([] { journal << "queued in frame 2"; });
  };
  journal.clear();
  Frames(1);
  EXPECT_EQ(journal.first(), "before the first frame") << "it runs first, before the frame's own work";
  // Queued while frame 2 was being made, so it is due in the tick for frame 3 and not yet.
  EXPECT_FALSE(journal.contains("queued in frame 2"));
  Frames(1);
  EXPECT_TRUE(journal.contains("queued in frame 2"));

  // A scene's objects wake while the frame that shows them is being made: their work waits for
  // that frame, and what was queued first runs first.
  WriteScene("Next", R"({"nodes": [{"name": "W", "components": [{"type": "FrameWaiter"}]}]})");
  ASSERT_EQ(engine_->scenes().LoadScene("Next"), "");
  journal.clear();
  Frames(1);
  // Three frames came before, so this is 4. The component woke while the count still read 3, and
  // its work runs at the start of the following tick, before the count moves on: "w.awake-work
  // frame 3 at 4".
  const int shown = Time::frameCount();
  EXPECT_TRUE(journal.filter("work").isEmpty()) << journal.join(", ").toStdString();
  Frames(1);
  EXPECT_EQ(journal.filter("work"),
            (QStringList{QStringLiteral("w.awake-work frame %1 at %2").arg(shown - 1).arg(shown), "w.start-work"}));
  journal.clear();
  Frames(3);
  EXPECT_TRUE(journal.filter("work").isEmpty()) << "each runs once";
}

TEST_F(LifecycleTest, ASceneSwitchedToAtOnceShowsInTheNextFrameWithoutAFrameInterval) {
  ComponentRegistry::Ensure<FrameWaiter>();
  WriteScene("Gate", R"({"nodes": [{"name": "G", "components": [{"type": "FrameWaiter", "next": "Shown"}]}]})");
  WriteScene("Shown", R"({"nodes": [{"name": "S", "components": [{"type": "Recorder"}]}]})");
  ComponentRegistry::Ensure<Recorder>();
  ASSERT_EQ(engine_->scenes().LoadScene("Gate"), "");
  // A second between frames: only a tick that follows at once can make the second frame now.
  engine_->setTargetFrameRate(1);
  engine_->StartRealClock();
  // One pass of the event loop has to make both frames: the first starts the gate, which switches
  // scenes, and the second shows "Shown".
  QCoreApplication::processEvents();
  EXPECT_EQ(engine_->scenes().activeSceneName(), "Shown");
  EXPECT_EQ(Time::frameCount(), 2);
  EXPECT_TRUE(journal.contains("r.Start"));
  // That tick came before the gate's frame could be drawn, so the gate's work still waits.
  EXPECT_TRUE(journal.filter("work").isEmpty()) << journal.join(", ").toStdString();
  // Only one tick follows at once: "Shown" switches nowhere, and the clock goes on at its rate.
  QCoreApplication::processEvents();
  EXPECT_EQ(Time::frameCount(), 2);
  // From here on the ticks are made by hand again, so the next one is surely the third.
  engine_->StopRealClock();
  Frames(1);
  // The gate and its scene are gone by now, yet its work runs. It was queued before any frame, at
  // count 0, and runs as the third tick begins, with the count still at 2.
  EXPECT_EQ(journal.filter("work"), (QStringList{"w.awake-work frame 0 at 2", "w.start-work"}));
}

}  // namespace
}  // namespace engine::test

#include "lifecycle_test.moc"

/*
 * Starts coroutine routines on a component, advances frames by hand and compares the order of what
 * they logged. Routines, their locals' destructors and the tests share one list of events, so a
 * missing, extra or misplaced step shows up as a difference. The cases cover resuming at the right
 * phase and time, errors passing from child to parent, and the ways a routine can be cancelled.
 */
#include <QStringList>

#include "engine/core/async_operation.h"
#include "tests/engine/engine_fixture.h"

namespace engine::test {
namespace {

// Kept outside the component so that destructors can still log while it is being destroyed; SetUp
// empties it for each test.
QStringList events;

// A local of this type logs the moment its routine's frame is destroyed, whether the routine ended
// or was cancelled.
struct Sentinel {
  QString name;
  ~Sentinel() { events << name + " destroyed"; }
};

class Runner : public Component {
  Q_OBJECT
 public:
  int stage = 0;

  Routine Steps() {
    events << "start";
    co_await NextFrame();
    events << QString("frame %1").arg(Time::frameCount());
    co_await Seconds(0.5f);
    events << QString("after 0.5 s at %1").arg(Time::time(), 0, 'f', 2);
    co_await EndOfFrame();
    events << "end of frame";
  }

  Routine Waiting() {
    Sentinel s{"local"};
    co_await Until([this] { return stage == 1; });
    events << "stage 1";
    co_await Seconds(10);
    events << "never";
  }

  Routine Child(int value) {
    co_await NextFrame();
    events << QString("child %1").arg(value);
    // Thrown after a resume, so the exception has to travel through the co_await into the parent's
    // try block.
    if (value < 0) throw std::runtime_error("negative");
  }

  Routine Parent() {
    co_await Child(1);
    events << "parent resumed";
    try {
      co_await Child(-1);
    } catch (const std::exception& e) {
      events << QString("caught ") + e.what();
    }
  }

  Routine StopsItself() {
    Sentinel s{"self"};
    co_await NextFrame();
    // The routine is still running here, so its frame must outlive this call: the rest of the step
    // runs, and the locals go only when the step is over.
    StopAllRoutines();
    events << "after stop, same step";
    co_await NextFrame();
    events << "never";
  }

  // The pointer is copied into the routine's frame, which keeps the operation alive during the
  // wait.
  Routine Awaits(std::shared_ptr<AsyncOperation> op) {
    co_await op;
    events << "operation done";
  }

 protected:
  void LateUpdate() override {
    if (!events.isEmpty() && events.back() == "marker") events << "late";
  }
};

class RoutineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    events.clear();
    runner = engine_->CreateNode("R")->AddComponent<Runner>();
  }
  Runner* runner = nullptr;
};

TEST_F(RoutineTest, AwaitablesResumeAtTheirPhaseAndTime) {
  runner->StartRoutine(runner->Steps());
  EXPECT_EQ(events, QStringList{"start"});  // runs at once up to its first wait
  Frames(1, 0.1f);
  EXPECT_EQ(events.last(), "frame 1");
  Frames(4, 0.1f);  // 0.4 s since the wait began
  EXPECT_EQ(events.size(), 2);
  // The wait began at 0.1 s, so the fifth further frame reaches 0.60 s and ends it.
  Frames(1, 0.1f);
  EXPECT_EQ(events.last(), "end of frame");  // the same frame's end-of-frame step
  EXPECT_EQ(events[2], "after 0.5 s at 0.60");
  EXPECT_EQ(runner->runningRoutineCount(), 0);
}

TEST_F(RoutineTest, ChildRoutinesAndTheirErrors) {
  runner->StartRoutine(runner->Parent());
  Frames(3);
  EXPECT_EQ(events, (QStringList{"child 1", "parent resumed", "child -1", "caught negative"}));
}

TEST_F(RoutineTest, DestroyingTheOwnerCancelsTheRoutine) {
  runner->StartRoutine(runner->Waiting());
  Frames(2);
  engine_->Destroy(runner->node());
  EXPECT_EQ(events, QStringList{"local destroyed"});  // the frame went at once, its locals with it
  // The component went with its node, so the pointer must not be used again. The frames that
  // follow show that nothing is logged twice.
  runner = nullptr;
  Frames(3);
  EXPECT_EQ(events, QStringList{"local destroyed"});
}

TEST_F(RoutineTest, DeactivatingTheObjectStopsItsRoutines) {
  runner->StartRoutine(runner->Waiting());
  runner->node()->SetActive(false);
  // Meets the condition the routine was waiting for. If deactivating had only paused it, "stage 1"
  // would appear.
  runner->stage = 1;
  runner->node()->SetActive(true);
  Frames(2);
  EXPECT_EQ(events, QStringList{"local destroyed"});
}

TEST_F(RoutineTest, ARoutineThatStopsItselfFinishesItsStepSafely) {
  runner->StartRoutine(runner->StopsItself());
  Frames(3);
  EXPECT_EQ(events, (QStringList{"after stop, same step", "self destroyed"}));
}

TEST_F(RoutineTest, StopRoutineByHandle) {
  RoutineHandle h = runner->StartRoutine(runner->Waiting());
  runner->StopRoutine(h);
  EXPECT_TRUE(h.expired());
  runner->stage = 1;
  Frames(1);
  EXPECT_EQ(events, QStringList{"local destroyed"});
}

TEST_F(RoutineTest, AwaitingAnAsynchronousOperation) {
  auto op = std::make_shared<AsyncOperation>();
  runner->StartRoutine(runner->Awaits(op));
  Frames(2);
  EXPECT_TRUE(events.isEmpty());
  op->Finish();
  Frames(1);
  EXPECT_EQ(events, QStringList{"operation done"});
}

TEST_F(RoutineTest, RoutinesDoNotStartOnInactiveObjects) {
  runner->node()->SetActive(false);
  // A refused start is reported by a handle that has already expired.
  EXPECT_TRUE(runner->StartRoutine(runner->Waiting()).expired());
}

}  // namespace
}  // namespace engine::test

#include "routine_test.moc"

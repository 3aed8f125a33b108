/*
 * Checks a queue of actions that SendAction fills from any thread and a Handler component empties,
 * one action per frame. The queue is static and not tied to a Handler: it takes actions before one
 * exists, and the fixture clears it before and after each test so that nothing carries over. The
 * tests step with Frames and mostly read the order of events from `log`. Besides plain order they
 * cover actions that throw, send or quit, a reloaded service scene and several sending threads.
 */
#include "shell/handler.h"

#include "shell/shell_components.h"

#include <QStringList>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/scene.h"
#include "tests/engine/engine_fixture.h"

namespace com::vantrel::pelmora::utils {
namespace {

// Records its Update, so a test can see where in the frame the handler's action runs.
class UpdateProbe : public engine::Component {
  Q_OBJECT
 public:
  // Set this before the first frame, because Update writes through it without a check.
  QStringList* log = nullptr;

 protected:
  void Update() override { *log << "update"; }
};

class HandlerTest : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Handler::Clear();
  }
  void TearDown() override {
    EngineTest::TearDown();
    // Cleared after the engine is gone, so that nothing sent during its shutdown stays behind; a
    // leftover action would hold a pointer to this fixture.
    Handler::Clear();
  }
  Handler* AddHandler(const QString& name = QStringLiteral("Handler")) {
    return engine_->CreateNode(name)->AddComponent<Handler>();
  }
  std::function<void()> Log(QString entry) {
    // The entry is copied into the action, which runs long after the argument has gone.
    return [this, entry] { log << entry; };
  }
  QStringList log;
};

TEST_F(HandlerTest, RunsOneActionPerFrameInTheOrderSent) {
  AddHandler();
  // A null action is not queued, so it does not use up a frame either.
  Handler::SendAction(nullptr);
  EXPECT_EQ(Handler::PendingCount(), 0u);
  for (const char* name : {"a", "b", "c"}) Handler::SendAction(Log(QString::fromLatin1(name)));
  EXPECT_TRUE(log.isEmpty()) << "sending never runs an action";

  Frames(1);
  EXPECT_EQ(log, QStringList({"a"}));
  Frames(1);
  EXPECT_EQ(log, QStringList({"a", "b"}));
  // The first of these frames runs c; the second finds the queue empty and does nothing.
  Frames(2);
  EXPECT_EQ(log, QStringList({"a", "b", "c"}));
  EXPECT_EQ(Handler::PendingCount(), 0u);
}

TEST_F(HandlerTest, RunsAfterTheFramesUpdates) {
  AddHandler();
  engine_->CreateNode("Probe")->AddComponent<UpdateProbe>()->log = &log;
  Handler::SendAction(Log("action"));
  Frames(1);
  EXPECT_EQ(log, QStringList({"update", "action"}));
}

TEST_F(HandlerTest, AnActionThatSendsAnotherDoesNotBlockAndTheNewOneRunsNextFrame) {
  AddHandler();
  Handler::SendAction([this] {
    log << "outer";
    // This send comes from the thread that is running an action, so it must not wait on a lock
    // held for that action. The new entry goes to the back: frame 2 runs "second" and frame 3
    // "inner".
    Handler::SendAction(Log("inner"));
  });
  Handler::SendAction(Log("second"));
  Frames(1);
  EXPECT_EQ(log, QStringList({"outer"}));
  Frames(2);
  EXPECT_EQ(log, QStringList({"outer", "second", "inner"}));
}

TEST_F(HandlerTest, AThrowingActionIsDroppedAndTheNextRunsOnTheNextFrame) {
  AddHandler();
  Handler::SendAction([] { throw std::runtime_error("boom"); });
  // An int is not a std::exception, so catching only that type would let this one escape.
  Handler::SendAction([] { throw 42; });
  Handler::SendAction(Log("after"));
  Frames(2);
  EXPECT_TRUE(log.isEmpty());
  // Each throwing action uses up its own frame, so after two frames only the third is left.
  EXPECT_EQ(Handler::PendingCount(), 1u);
  Frames(1);
  EXPECT_EQ(log, QStringList({"after"}));
}

TEST_F(HandlerTest, QuittingDropsEveryQueuedAction) {
  AddHandler();
  Handler::SendAction(Log("a"));
  Handler::SendAction(Log("b"));
  engine_->Quit();
  Frames(3);
  EXPECT_TRUE(log.isEmpty());
  EXPECT_EQ(Handler::PendingCount(), 0u);
}

TEST_F(HandlerTest, QuittingFromInsideARunningActionLeavesTheQueueConsistent) {
  AddHandler();
  Handler::SendAction([this] {
    log << "quits";
    engine_->Quit();
    // Empties the queue while one of its own actions is still running, so the code that continues
    // afterwards cannot assume that its entry is still in the queue.
    Handler::Clear();
  });
  Handler::SendAction(Log("never"));
  Frames(3);
  EXPECT_EQ(log, QStringList({"quits"}));
  EXPECT_EQ(Handler::PendingCount(), 0u);

  // A new handler (a fresh start of the persistent scene) works on a clean queue.
  engine_.reset();
  engine::RegisterAnimTypes();
  engine::RegisterMediaTypes();
  engine_ = std::make_unique<engine::Engine>();
  engine_->scenes().CreateScene("Again");
  AddHandler();
  Handler::SendAction(Log("fresh"));
  Frames(1);
  EXPECT_EQ(log, QStringList({"quits", "fresh"}));
}

TEST_F(HandlerTest, ActionsSentBeforeAnyHandlerWaitForOne) {
  Handler::SendAction(Log("early"));
  Frames(2);
  EXPECT_TRUE(log.isEmpty());
  AddHandler();
  Frames(1);
  EXPECT_EQ(log, QStringList({"early"}));
}

TEST_F(HandlerTest, TheServiceSceneLoadedAgainKeepsOneHandlerAndOneActionPerFrame) {
  RegisterShellComponents();
  WriteScene("Boot", R"({"nodes": [{"name": "Services", "components": [{"type": "Handler"}]}]})");
  ASSERT_EQ(engine_->scenes().LoadScene("Boot"), "");
  Frames(1);
  // A QPointer turns null when its object is destroyed, so the later comparison cannot match a new
  // handler that happens to reuse the old address.
  QPointer<Handler> first = Handler::Instance();
  ASSERT_TRUE(first);

  Handler::SendAction(Log("a"));
  Handler::SendAction(Log("b"));
  ASSERT_EQ(engine_->scenes().LoadScene("Boot"), "");
  Frames(1);
  // Two live handlers would have run both actions in this one frame.
  EXPECT_EQ(log, QStringList({"a"}));
  EXPECT_EQ(Handler::Instance(), first) << "the first handler survives the scene switch";
  Frames(1);
  EXPECT_EQ(log, QStringList({"a", "b"}));
  int handlers = 0;
  // Both scenes are counted because the surviving handler need not be in the active one. Looking
  // at root nodes is enough, as Services is a root in the scene file.
  for (engine::Scene* scene : {engine_->scenes().GetActiveScene(), engine_->scenes().persistentScene()})
    for (engine::Node* root : scene->roots()) handlers += int(root->GetComponents<Handler>().size());
  EXPECT_EQ(handlers, 1);
}

TEST_F(HandlerTest, WorkersSendingWhileActionsRunLoseNothingAndKeepTheirOrder) {
  AddHandler();
  constexpr int kThreads = 4;
  constexpr int kEach = 50;
  // Sized before the threads start. The inner lists are filled by the actions, which run on the
  // main thread, so they need no lock of their own.
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([t, &seen] {
      for (int i = 0; i < kEach; ++i) Handler::SendAction([t, i, &seen] { seen[t].push_back(i); });
    });
  // The main thread runs actions (holding the lock) while the workers are still appending.
  for (int f = 0; f < 20; ++f) Frames(1);
  for (auto& w : workers) w.join();
  // After the join nothing more is sent, and 4 * 50 = 200 frames are enough for whatever is left
  // at one action per frame.
  Frames(kThreads * kEach);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(int(seen[t].size()), kEach);
    // Order is promised within one worker only; how the workers mix is left open.
    for (int i = 0; i < kEach; ++i) EXPECT_EQ(seen[t][i], i);
  }
}

}  // namespace
}  // namespace com::vantrel::pelmora::utils

#include "handler_test.moc"

/*
 * Checks what becomes of the shared receiver and of the open study database when a second receiver
 * appears, when the live one is destroyed, and when analytics messages come in. Each test starts
 * from the fixture's scene, where one receiver and one SingSound have already been through a tick.
 */
#include "tests/records/records_fixture.h"

namespace com::vantrel::pelmora::DataBase::test {
namespace {

using MessageReceiverTest = LessonBusTest;

TEST_F(MessageReceiverTest, ASecondReceiverDestroysItselfAndLeavesTheDatabaseOpen) {
  MessageReceiver* live = MessageReceiver::Instance();
  // A later scene holding the objects again, built inside a frame as scene loads are.
  bool built = false;
  const auto hook = engine_->AddPhaseHook(engine::Phase::Input, [&] {
    // The exchange returns the old value, so the objects are built once although the hook stays in
    // place for both ticks.
    if (std::exchange(built, true)) return;
    engine_->CreateNode("MessageReceiver")->AddComponent<MessageReceiver>();
    engine_->CreateNode("SingSound")->AddComponent<SingSound>();
  });
  engine_->Tick(1.f / 60);
  engine_->Tick(1.f / 60);
  engine_->RemovePhaseHook(hook);

  EXPECT_EQ(MessageReceiver::Instance(), live);
  EXPECT_NE(DBUtil::Instance(), nullptr);
  EXPECT_EQ(engine_->scenes().Find("MessageReceiver")->GetComponent<MessageReceiver>(), live);
  EXPECT_EQ(Send(R"(updateTotalCoin::{"uid":"1","coin":3})").text, "1");
  EXPECT_EQ(Send("SingSound/start").text, "1");
  EXPECT_EQ(Scalar("SELECT coin_total FROM baby_info"), "3");
}

TEST_F(MessageReceiverTest, DestroyingTheLiveReceiverClosesTheDatabase) {
  engine_->Destroy(MessageReceiver::Instance()->node());
  engine_->Tick(1.f / 60);
  EXPECT_EQ(MessageReceiver::Instance(), nullptr);
  EXPECT_EQ(DBUtil::Instance(), nullptr);
  // The fixture's TearDown ends with DBUtil::Dispose, so the test hands it back an open database.
  DBUtil::Init(dir_.path(), 0);
}

TEST_F(MessageReceiverTest, EngineAnalyticsMessagesAreAcknowledged) {
  MessageReceiver* r = MessageReceiver::Instance();
  EXPECT_EQ(r->UmEvent(QVariantMap{{"eventId", "lesson_start"}}), 1);
  EXPECT_EQ(r->SendUmEvent(QVariantMap{{"eventId", "lesson_start"}, {"classId", "l00py001"}}), 1);
  // An empty map gives 0, where a map with an eventId gives 1.
  EXPECT_EQ(r->UmEvent(QVariantMap{}), 0);
  EXPECT_TRUE(engine::Engine::InvokeMethod(r, "UmEvent", QVariantMap{{"eventId", "x"}}));
}

}  // namespace
}  // namespace com::vantrel::pelmora::DataBase::test

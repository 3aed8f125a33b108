// The subject wheel on a real node tree: placement for one and three subjects, a drag that settles
// on the next subject, the sign tap, and a remembered island a new user does not have.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "engine/ui/event_system.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "maps/ball_rotate.h"
#include "maps/subject_wheel.h"
#include "platform/prefs.h"
#include "shell/user_prefs.h"
#include "tests/engine/engine_fixture.h"

namespace maps {
namespace {

using com::vantrel::pelmora::UserPrefs;

class BallRotateTest : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    platform::Prefs::SetInstanceFile(dir_.filePath("prefs.sqlite"));
    platform::Prefs::Instance().DeleteAll();
    UserPrefs::SetUserId("u1");
    BallRotateC::ResetCurrentIsland();
  }
  BallRotateC* Build(const char* subjects) {
    UserPrefs::SavePageInfo("u1", QString::fromLatin1(subjects));
    engine::Node* wheel = engine_->CreateNode("Ball");
    wheel->setSizeDelta({1000, 1000});
    engine::Node* circle = engine_->CreateNode("circle");
    circle->SetParent(wheel);
    for (const char* name : {"IslandsRz", "IslandsPy", "IslandsSx", "IslandsSw", "IslandsYy"}) {
      engine::Node* island = engine_->CreateNode(name);
      island->SetParent(circle);
      engine::Node* content = engine_->CreateNode("content");
      content->SetParent(island);
      engine::Node* sign = engine_->CreateNode("sign");
      sign->SetParent(content);
      sign->AddComponent<engine::Image>();
    }
    auto* c = wheel->AddComponent<BallRotateC>();
    Frames(1);
    return c;
  }
  QStringList Shown(BallRotateC* c) const {
    QStringList shown;
    for (engine::Node* island : c->ballTransform()->children())
      if (island->activeSelf()) shown << island->name();
    return shown;
  }
  engine::Node* Island(BallRotateC* c, const char* name) const { return c->ballTransform()->Find(QString::fromLatin1(name)); }
  bool SignShown(BallRotateC* c, const char* name) const {
    return Island(c, name)->Find(u"content/sign")->activeSelf();
  }

  QTemporaryDir dir_;
};

TEST_F(BallRotateTest, OneSubjectStandsAloneAtTheTop) {
  BallRotateC* c = Build("PY");
  EXPECT_FALSE(c->allowSlip());
  EXPECT_EQ(Shown(c), QStringList({"IslandsPy"}));
  EXPECT_FLOAT_EQ(Island(c, "IslandsPy")->anchoredPosition().y, 1465);
  EXPECT_FLOAT_EQ(Island(c, "IslandsPy")->localRotation(), 0);
  EXPECT_FALSE(SignShown(c, "IslandsPy"));
  EXPECT_EQ(c->node()->GetComponent<engine::EventTrigger>(), nullptr) << "the wheel cannot be dragged";
}

TEST_F(BallRotateTest, ADragLeftSettlesOnTheNextSubjectAndTheSignTurnsOn) {
  BallRotateC* c = Build("PY@RZ@SX");
  EXPECT_EQ(BallRotateC::CurrentIslandName(), "IslandsPy");
  EXPECT_EQ(Shown(c), QStringList({"IslandsRz", "IslandsPy", "IslandsSx"}));
  EXPECT_FLOAT_EQ(Island(c, "IslandsSx")->anchoredPosition().x, -1266) << "the previous subject, wrapped";
  EXPECT_FLOAT_EQ(Island(c, "IslandsRz")->anchoredPosition().x, 1266);
  EXPECT_TRUE(SignShown(c, "IslandsPy"));
  EXPECT_FALSE(SignShown(c, "IslandsRz"));

  auto* trigger = c->node()->GetComponent<engine::EventTrigger>();
  ASSERT_NE(trigger, nullptr);
  engine::PointerEventData e;
  e.position = {600, 500};
  trigger->OnBeginDrag(e);
  Frames(1);
  e.position = {560, 500};
  trigger->OnDrag(e);
  Frames(1);
  e.position = {540, 500};
  trigger->OnEndDrag(e);
  EXPECT_TRUE(c->turning());
  Frames(60);
  EXPECT_FALSE(c->turning());
  EXPECT_EQ(BallRotateC::CurrentIslandName(), "IslandsRz");
  EXPECT_FLOAT_EQ(c->ballTransform()->localRotation(), 0);
  EXPECT_FLOAT_EQ(Island(c, "IslandsRz")->anchoredPosition().y, 1465);
  EXPECT_TRUE(SignShown(c, "IslandsRz"));

  c->TurnOneStep();
  Frames(60);
  EXPECT_EQ(BallRotateC::CurrentIslandName(), "IslandsSx");
  c->TurnOneStep();
  Frames(60);
  EXPECT_EQ(BallRotateC::CurrentIslandName(), "IslandsPy") << "wraps from the last to the first";
}

TEST_F(BallRotateTest, ARememberedIslandANewUserLacksGivesWayToTheFirstSubject) {
  BallRotateC* first = Build("PY@RZ");
  EXPECT_EQ(BallRotateC::CurrentIslandName(), "IslandsPy");
  engine_->Destroy(first->node());
  Frames(1);
  BallRotateC* next = Build("SX@SW");
  EXPECT_EQ(BallRotateC::CurrentIslandName(), "IslandsSx");
  EXPECT_TRUE(Shown(next).contains("IslandsSx"));
  EXPECT_FLOAT_EQ(Island(next, "IslandsSx")->anchoredPosition().y, 1465);
}

}  // namespace
}  // namespace maps

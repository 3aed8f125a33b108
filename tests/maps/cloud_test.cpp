// The map's backdrop: where the clouds cross, the train's round trip with the parallax hills,
// and the mummy's walk from end to end of its path.
#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/skeleton_graphic.h"
#include "engine/anim/tween.h"
#include "engine/ui/engine_components.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "maps/cloud.h"
#include "maps/map_components.h"
#include "tests/engine/engine_fixture.h"

namespace maps {
namespace {

// Checks a Cloud component by stepping frames and comparing positions with values worked out by
// hand. The fixture builds two trees: the backdrop with clouds, hills and train, and a separate
// viewport whose content carries the mummy and is scrolled by the test. Cloud draws its random
// numbers from picks_, read round and round through calls_, which makes scale, height and speed
// predictable. Nothing moves until a test activates the backdrop, and from then on time passes
// only through Frames or Seconds.
class CloudTest : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The shipped cloud drawing (320 x 170) and figures.
    engine::Application::setAssetsPath(QStringLiteral(PELMORA_ASSETS_DIR));
    engine::RegisterEngineComponents();
    RegisterMapComponents();
    backdrop_ = engine_->CreateNode("Backdrop");
    // Stays hidden during setup, so Cloud has its nodes, texture name and random source before it
    // first becomes active.
    backdrop_->SetActive(false);
    group_ = Box("Clouds", backdrop_, {1920, 1080});
    viewport_ = Box("Viewport", nullptr, {1920, 1080});
    content_ = Box("Content", viewport_, {5048, 1080});
    content_->setPivot({0, 0.5f});
    hills_ = Box("bg", backdrop_, {3600, 1080});
    follow_ = Box("bgFollow", hills_, {0, 1080});
    mummy_ = Figure("Mummy", content_, "map_mummy", "idle");
    mummy_->node()->setAnchoredPosition({-1050, 0});
    train_ = Figure("Train", follow_, "map_train", "idle");
    train_->node()->SetActive(false);
    cloud_ = backdrop_->AddComponent<Cloud>();
    cloud_->setCloudGroup(group_);
    cloud_->setViewport(viewport_);
    cloud_->setContent(content_);
    cloud_->cloudTexture2D = QStringLiteral("Maps/map_cloud");
    cloud_->setTrain(train_);
    cloud_->setMummy(mummy_);
    cloud_->setBg(hills_);
    cloud_->setBgFollow(follow_);
    // Wraps around the list, so picks_ must never be empty. Three entries are one cloud's scale,
    // height and speed, in that order, which gives every cloud the same values.
    cloud_->random = [this] { return picks_[size_t(calls_++) % picks_.size()]; };
  }
  // Both anchors sit at the parent's centre, so positions count from the middle and an edge lies
  // half a width away.
  engine::Node* Box(const char* name, engine::Node* parent, engine::Vec2 size) {
    engine::Node* n = engine_->CreateNode(name, parent);
    n->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    n->setSizeDelta(size);
    return n;
  }
  engine::SkeletonGraphic* Figure(const char* name, engine::Node* parent, const char* data, const char* animation) {
    engine::Node* n = Box(name, parent, {200, 200});
    auto* g = n->AddComponent<engine::SkeletonGraphic>();
    g->setSkeletonDataAsset(QStringLiteral("Anim/%1_SkeletonData").arg(QLatin1String(data)));
    g->setStartingAnimation(QLatin1String(animation));
    g->setStartingLoop(true);
    return g;
  }
  // Gives an empty name while there is no animation state or nothing plays on track 0, so a
  // comparison fails instead of reading through null.
  QString Animation(engine::SkeletonGraphic* g) const {
    auto entry = g->animationState() ? g->animationState()->GetCurrent(0) : nullptr;
    return entry ? entry->animationName() : QString();
  }
  // Rounds to whole frames: 0.7 s at 0.05 s is 14 frames. Cutting off instead could lose one when
  // the float quotient falls just below 14.
  void Seconds(float s, float dt = 0.05f) { Frames(int(std::lround(s / dt)), dt); }

  engine::Node *backdrop_ = nullptr, *group_ = nullptr, *viewport_ = nullptr, *content_ = nullptr;
  engine::Node *hills_ = nullptr, *follow_ = nullptr;
  engine::SkeletonGraphic *mummy_ = nullptr, *train_ = nullptr;
  Cloud* cloud_ = nullptr;
  // r = 0.6, y at the bottom of its band, 15 units a second.
  std::vector<float> picks_ = {0.5f, 0, 0.5f};
  int calls_ = 0;
};

TEST_F(CloudTest, CloudsStartSpreadOutThenComeInFromTheRightEdgeEachTime) {
  backdrop_->SetActive(true);
  Frames(1);
  EXPECT_EQ(hills_->GetSiblingIndex(), backdrop_->childCount() - 1) << "the hills draw over the clouds";
  const float h = 1080;
  for (int i = 0; i < Cloud::kCloudCount; ++i) {
    SCOPED_TRACE(i);
    engine::RawImage* c = cloud_->cloud(i);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->node()->name(), QStringLiteral("cloud%1").arg(i + 1));
    EXPECT_EQ(c->node()->parent(), group_);
    EXPECT_FLOAT_EQ(c->node()->size().x, 320);
    EXPECT_FLOAT_EQ(c->node()->localScale().x, 0.6f);
    // The clouds start 300 apart from -300, and one frame of 1/60 s at 15 units a second moves
    // each 0.25 to the left. Cloud 0 therefore stands at -300.25.
    EXPECT_NEAR(c->node()->localPosition().x, i * 300 - 300 - 15.f / 60, 0.01f) << "15 units a second";
    EXPECT_FLOAT_EQ(c->node()->localPosition().y, h * 0.25f);
  }

  // r = 0.5 at the top of its band, 19 units a second; each later crossing starts at the right.
  picks_ = {0.25f, 0.9999f, 0.9999f};
  // Starts again at the first entry, so that the new values are read as scale, height and speed
  // and not from the middle of the list.
  calls_ = 0;
  for (int crossing = 0; crossing < 2; ++crossing) {
    // Killing with true completes the tween, so the crossing ends at once and the next can begin.
    // Of the 61 frames, one is for that change and 60 are a second of travel. The tolerance of 0.5
    // is wider than one frame's 19/60, about 0.32.
    for (int i = 0; i < Cloud::kCloudCount; ++i) engine::DOTween::Kill(cloud_->cloud(i)->node(), true);
    Frames(61);
    for (int i = 0; i < Cloud::kCloudCount; ++i) {
      SCOPED_TRACE(i);
      engine::Node* n = cloud_->cloud(i)->node();
      // Half the viewport plus half the scaled cloud, (1920 + 160) / 2 = 1040: the cloud begins
      // just outside the right edge and is at 1021 a second later.
      const float w = (1920 + 320 * 0.5f) / 2;
      EXPECT_FLOAT_EQ(n->localScale().x, 0.5f);
      EXPECT_NEAR(n->localPosition().x, w - 19, 0.5f) << "from the right edge at 19 units a second";
      // The highest place keeps the whole cloud inside the group: (1080 - 85) / 2 = 497.5, and
      // half the cloud's 85 above that reaches the top at 540.
      EXPECT_NEAR(n->localPosition().y, (h - 170 * 0.5f) * 0.5f, 0.1f);
    }
  }

  // Hidden mid-crossing and shown again: each cloud starts a new crossing from the right alone.
  backdrop_->SetActive(false);
  Frames(10);
  backdrop_->SetActive(true);
  Frames(60);
  const float w = (1920 + 320 * 0.5f) / 2;
  for (int i = 0; i < Cloud::kCloudCount; ++i)
    EXPECT_NEAR(cloud_->cloud(i)->node()->localPosition().x, w - 19, 0.5f) << i;
}

TEST_F(CloudTest, TheTrainWaitsCrossesAndComesBackWhileTheHillsFollowTheMap) {
  backdrop_->SetActive(true);
  // Hidden on purpose, so that the check after TrainRun starts proves that the routine shows the
  // hills itself.
  hills_->SetActive(false);
  Frames(1);
  train_->node()->SetActive(true);
  cloud_->corTrain = cloud_->StartRoutine(cloud_->TrainRun());
  EXPECT_TRUE(hills_->activeSelf());
  engine::Node* t = train_->node();
  Seconds(0.7f);
  EXPECT_FLOAT_EQ(t->anchoredPosition().x, Cloud::kTrainStart) << "it waits 0.8 s";
  Seconds(1.0f);
  // By now 1.7 s have passed, 0.8 of them waiting, so the train has run 0.9 s and covered 315
  // units. The tolerance allows for one frame, which is 17.5 units.
  EXPECT_NEAR(t->anchoredPosition().x, Cloud::kTrainStart + 350 * 0.9f, 20);
  EXPECT_EQ(Animation(train_), "run");
  // A full crossing time is added to the 0.9 s already run, so the crossing ended 0.9 s ago. The
  // next checks fall 4.4 s and 5.9 s after its end.
  Seconds((Cloud::kTrainEnd - Cloud::kTrainStart) / Cloud::kTrainSpeed);
  EXPECT_FLOAT_EQ(t->anchoredPosition().x, Cloud::kTrainStart) << "back at the start at once";
  Seconds(3.5f);
  EXPECT_FLOAT_EQ(t->anchoredPosition().x, Cloud::kTrainStart) << "and rests 4 s";
  Seconds(1.5f);
  EXPECT_GT(t->anchoredPosition().x, Cloud::kTrainStart) << "then crosses again";

  content_->setAnchoredPosition({-900, 0});
  Frames(1);
  const engine::Vec3 at = content_->position();
  // follow_ is a child of hills_, yet it must match the content exactly while its parent moves
  // only a third as far. A content x of -900 would put the hills at -300.
  EXPECT_NEAR(follow_->position().x, at.x, 0.01f);
  EXPECT_NEAR(follow_->position().y, at.y, 0.01f);
  EXPECT_NEAR(hills_->position().x, at.x / 3, 0.01f);

  t->SetActive(false);
  Seconds(20);
  // Each cloud keeps one routine, so a count equal to the number of clouds means the train's
  // routine has gone.
  EXPECT_EQ(cloud_->runningRoutineCount(), Cloud::kCloudCount) << "the crossing ends with the train hidden";
}

TEST_F(CloudTest, TheMummyWalksRightUntilPastZeroThenLeftUntilPastMinus3000) {
  backdrop_->SetActive(true);
  Frames(1);
  // The fixture gives the mummy no Button, so this one was added by the code under test.
  auto* button = mummy_->node()->GetComponent<engine::Button>();
  ASSERT_NE(button, nullptr);
  engine::Node* m = mummy_->node();
  struct Step {
    float x;
    bool mirroredOnTheWay;
  };
  // The walk starts at -1050 in steps of 350. Reaching 0 is not yet past it, so the mummy goes on
  // to 350 before turning. On the way back -2800 is still short of -3000 and -3150 is past it, so
  // the last step leads right again to -2800.
  std::vector<Step> steps = {{-700, false}, {-350, false}, {0, false}, {350, false}};
  for (float x = 0; x >= -3150; x -= 350) steps.push_back({x, true});
  steps.push_back({-2800, false});
  for (const Step& s : steps) {
    SCOPED_TRACE(s.x);
    button->Press();
    Frames(1);
    EXPECT_FALSE(button->interactable());
    EXPECT_EQ(Animation(mummy_), "xingzou");
    EXPECT_EQ(m->localScale().x < 0, s.mirroredOnTheWay);
    button->Press();  // ignored while it walks
    // The walk's own time plus two frames. Had the second press counted, the mummy would still be
    // walking or stand beyond s.x.
    Seconds(Cloud::kMummyStep / Cloud::kMummySpeed + 0.1f);
    EXPECT_NEAR(m->anchoredPosition().x, s.x, 0.01f);
    EXPECT_TRUE(button->interactable());
    EXPECT_EQ(Animation(mummy_), "idle");
  }

  button->Press();
  Seconds(1);
  backdrop_->SetActive(false);
  // No frame runs between hiding and these checks, so the button and the animation must be reset
  // while the backdrop is being deactivated.
  EXPECT_TRUE(button->interactable()) << "hiding the map mid-walk lets it rest";
  EXPECT_EQ(Animation(mummy_), "idle");
  const float stoppedAt = m->anchoredPosition().x;
  Seconds(1);
  EXPECT_FLOAT_EQ(m->anchoredPosition().x, stoppedAt);
}

}  // namespace
}  // namespace maps

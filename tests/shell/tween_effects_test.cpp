/*
 * Plays the jump and shake tweens of UTools on a fixed frame step and compares the node's position
 * or rotation with values worked out by hand. The jump tests also query JumpRiseTime directly,
 * because DoJump's path depends on whether that split of the time exists.
 */
#include <cmath>

#include "engine/anim/tween.h"
#include "shell/u_tools.h"
#include "tests/engine/engine_fixture.h"

namespace Tool {
namespace {

using engine::Vec2;

class TweenEffectsTest : public engine::test::EngineTest {
 protected:
  static constexpr float kDt = 1.f / 96;  // exact in binary, and a divisor of the times below
  // Rounds to whole frames: 0.125 s is exactly 12 frames of 1/96 s.
  void Run(float seconds) { Frames(int(std::lround(seconds / kDt)), kDt); }
};

// Falling from rest takes time in proportion to the square root of the height. With the apex at
// 100 and the end at 75, the rise of 100 and the fall of 25 give 10 to 5, so the rise takes 2/3 of
// the time. Equal heights give 1/2.
TEST_F(TweenEffectsTest, JumpRisesAndFallsInTheRatioOfTheSquareRootsOfTheHeights) {
  struct Case {
    float endY, rise;
  } cases[] = {{0, 0.5f}, {75, 2.f / 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endY);
    float rise = 0;
    ASSERT_TRUE(UTools::JumpRiseTime(0, c.endY, 100, 1, &rise));
    EXPECT_NEAR(rise, c.rise, 1e-6);

    engine::Node* n = engine_->CreateNode("jumper");
    UTools::DoJump(n, {300, c.endY}, 100, 1);
    float highest = 0, highestAt = 0;
    for (int i = 1; i <= 96; ++i) {
      Frames(1, kDt);
      if (n->anchoredPosition().y > highest) {
        highest = n->anchoredPosition().y;
        highestAt = i * kDt;
      }
      if (i == 48) {
        EXPECT_NEAR(n->anchoredPosition().x, 150, 1e-3);  // x is linear
      }
    }
    EXPECT_NEAR(highest, 100, 1e-3);
    // The top is sampled once per frame, so its time can be off by one frame.
    EXPECT_NEAR(highestAt, c.rise, kDt);
    EXPECT_NEAR(n->anchoredPosition().x, 300, 1e-3);
    EXPECT_NEAR(n->anchoredPosition().y, c.endY, 1e-3);
  }
}

// The time split needs an apex above both ends. The three refused cases have it level with the
// end, below the end and below the start. DoJump then moves in a straight line, halfway at half
// time.
TEST_F(TweenEffectsTest, JumpWithAnApexBelowAnEndMovesStraightWithoutNaN) {
  float rise = 0;
  EXPECT_FALSE(UTools::JumpRiseTime(0, 100, 100, 1, &rise));  // apex at the end: would divide by 0
  EXPECT_FALSE(UTools::JumpRiseTime(0, 120, 100, 1, &rise));
  EXPECT_FALSE(UTools::JumpRiseTime(150, 0, 100, 1, &rise));

  engine::Node* n = engine_->CreateNode("jumper");
  UTools::DoJump(n, {200, 100}, 100, 1);
  Run(0.5f);
  EXPECT_NEAR(n->anchoredPosition().x, 100, 1e-3);
  EXPECT_NEAR(n->anchoredPosition().y, 50, 1e-3);
  Run(0.5f);
  EXPECT_EQ(n->anchoredPosition(), Vec2(200, 100));
}

TEST_F(TweenEffectsTest, RotateShakeTurnsBackAndHoldsPerShake) {
  engine::Node* n = engine_->CreateNode("shaker");
  auto seq = UTools::DoRotateShake(n, 10, 2, 1);
  EXPECT_NEAR(seq->Duration(), 1, 1e-6);
  // Two shakes in 1 s take 0.5 s each. The node is at -10 degrees after 0.125 s, back at 0 by
  // 0.375 s and holds there until 0.5 s, then the same repeats.
  const struct {
    float at, degrees;
  } samples[] = {{0.125f, -10}, {0.375f, 0}, {0.5f, 0}, {0.625f, -10}, {0.875f, 0}, {1, 0}};
  float t = 0;
  for (const auto& s : samples) {
    Run(s.at - t);
    t = s.at;
    EXPECT_NEAR(n->localRotation(), s.degrees, 1e-3) << "at " << s.at;
  }
  EXPECT_FALSE(seq->IsActive());

  // A count of zero gives an empty sequence.
  EXPECT_EQ(UTools::DoRotateShake(n, 10, 0, 1)->childCount(), 0);
}

}  // namespace
}  // namespace Tool

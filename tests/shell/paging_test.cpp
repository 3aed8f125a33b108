#include <gtest/gtest.h>

#include "shell/paging.h"

namespace com::vantrel::pelmora::paging {
namespace {

TEST(Paging, RoundsHalvesToEven) {
  struct Case {
    double v;
    int r;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {2.4999, 2}, {2.5001, 3}, {-0.5, 0}, {-1.5, -2}};
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.v), c.r) << c.v;
}

TEST(Paging, PageCountAndStep) {
  struct Case {
    float content, view;
    int pages;
  } cases[] = {{4000, 1000, 4}, {2300, 1000, 2}, {2300.0001f, 1000, 2}, {3300, 1000, 4}, {5300, 1000, 6},
               {1000, 1000, 1}, {0, 1000, 0},    {1000, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(PageCount(c.content, c.view), c.pages) << c.content << "/" << c.view;
  EXPECT_FLOAT_EQ(PageStep(4), 1.f / 3);
  EXPECT_FLOAT_EQ(PageStep(2), 1.f);
  EXPECT_EQ(PageStep(1), 0.f);  // undefined: the view does not page at all
  EXPECT_EQ(PageStep(0), 0.f);
}

TEST(Paging, PageAtTouchRoundsHalvesToEven) {
  const float step = PageStep(5);  // 0.25
  EXPECT_EQ(PageAt(0.125f, step), 0);
  EXPECT_EQ(PageAt(0.375f, step), 2);
  EXPECT_EQ(PageAt(0.26f, step), 1);
  EXPECT_EQ(PageAt(1.f, step), 4);
  EXPECT_EQ(PageAt(0.7f, 0), 0);
}

TEST(Paging, ReleaseTargetByVelocityAndBand) {
  const float step = PageStep(4);
  struct Case {
    float velocity;
    int pageAtTouch;
    float position;
    float target;
  } cases[] = {
      {-601, 1, step, 2 * step},      // a flick to the left on the second page: the third
      {601, 1, step, 0},              // to the right: the first
      {600, 1, 0.9f, 1},              // exactly 600 is not a flick: the band decides
      {-600, 1, 0.1f, 0},
      {700, 0, 0.2f, 0},              // before the first page: clamped
      {-700, 3, 0.9f, 1},             // after the last: clamped
      {0, 0, 0.49f * step, 0},
      {0, 0, 0.51f * step, step},
      {0, 2, 1.49f * step, step},
      {0, 2, 2.6f * step, 3 * step},
      {0, 2, -0.3f, 0},               // bands are open at both ends
      {0, 2, 1.4f, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.velocity << " " << c.pageAtTouch << " " << c.position);
    EXPECT_NEAR(ReleaseTarget(c.velocity, c.pageAtTouch, c.position, step, 4), c.target, 1e-6);
  }
}

TEST(Paging, SmoothDampSettlesWithoutOvershoot) {
  float v = 0, x = 0;
  int frames = 0;
  while (std::abs(x - 1) > 0.0001f && frames < 1000) {
    x = SmoothDamp(x, 1, v, 0.25f, 1.f / 60);
    EXPECT_LE(x, 1.f);
    ++frames;
  }
  EXPECT_LT(frames, 120);
  // A very long frame gets close but never past the target.
  float v2 = 0;
  const float far = SmoothDamp(0, 1, v2, 0.25f, 10);
  EXPECT_GT(far, 0.99f);
  EXPECT_LE(far, 1.f);
  // A frame of no time moves nothing and leaves the velocity finite.
  float v3 = 2;
  EXPECT_EQ(SmoothDamp(0.5f, 1, v3, 0.25f, 0), 0.5f);
  EXPECT_EQ(v3, 2.f);
}

TEST(Paging, NextAndPreviousPages) {
  struct Case {
    int page, total;
    bool loop;
    int next, previous;
  } cases[] = {{1, 4, true, 2, 4},  {1, 4, false, 2, 1}, {4, 4, true, 1, 3},
               {4, 4, false, 4, 3}, {2, 4, false, 3, 1}, {1, 1, true, 1, 1},
               {1, 0, true, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << "/" << c.total << " loop " << c.loop);
    EXPECT_EQ(NextPage(c.page, c.total, c.loop), c.next);
    EXPECT_EQ(PreviousPage(c.page, c.total, c.loop), c.previous);
  }
}

}  // namespace
}  // namespace com::vantrel::pelmora::paging

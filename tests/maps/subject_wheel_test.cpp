// The subject wheel's rules as tables: drags and taps, where a turn settles, and the placement of
// the islands for one, two and five subjects.
#include <gtest/gtest.h>

#include "maps/subject_wheel.h"

namespace maps::wheel {
namespace {

// Angles are in degrees and one subject is a step of 60. A turn that settles at 60 moves to the
// next subject, at 300 or 120 to the previous one, and at 0 or 360 it stays.
TEST(SubjectWheel, EndDragAndSignTapTargets) {
  struct Case {
    const char* what;
    float angle;
    float v;
    // 0 and 360 are the same place but different targets. From -5, which counts as 355, the way
    // back goes to 360 and covers 5 degrees; a target of 0 would send the wheel almost all the way
    // round.
    float target;
    Settle settle;
  };
  const std::vector<Case> cases = {
      {"small leftward drag, still moving left", 5, 40, 60, Settle::Next},
      {"small leftward drag, moved back right", 5, -10, 0, Settle::Keep},
      {"small rightward drag, still moving right", -5, -40, 300, Settle::Previous},
      {"small rightward drag, moved back left", -5, 10, 360, Settle::Keep},
      {"no movement at all", 0, 0, 0, Settle::Keep},
      {"past one step, still moving left", 70, 5, 120, Settle::Previous},
      {"a full turn and a bit", 365, 5, 60, Settle::Next},
  };
  for (const Case& c : cases) {
    const Turn turn = EndDrag(c.angle, c.v);
    EXPECT_FLOAT_EQ(turn.target, c.target) << c.what;
    // The turn runs at 120 degrees a second from the normalized angle. Released at -5 and bound
    // for 300, it covers 355 - 300 = 55 degrees in about 0.46 seconds.
    EXPECT_FLOAT_EQ(turn.seconds, std::fabs(Normalize(c.angle) - c.target) / 120.0f) << c.what;
    EXPECT_EQ(SettleOf(turn.target), c.settle) << c.what;
  }
  EXPECT_FLOAT_EQ(SignTap(0).target, 60);
  EXPECT_FLOAT_EQ(SignTap(0).seconds, 0.5f);
  EXPECT_FLOAT_EQ(SignTap(-1).target, 360) << "from just right of rest";
  // The step is 30 degrees times the share of the width dragged: 100 of 1000 adds 3. In the next
  // check -200 of 1000 takes 6 from 10 and leaves 4.
  EXPECT_FLOAT_EQ(DragStep(0, 100, 1000), 3) << "a wheel width turns it 30 degrees";
  EXPECT_FLOAT_EQ(DragStep(10, -200, 1000), 4);
}

// Next from index 4 of 5 wraps to 0, and previous from 0 wraps to 4. With a single subject every
// settle has to stay on index 0.
TEST(SubjectWheel, SettledSubjectWraps) {
  struct Case {
    int current, count;
    Settle settle;
    int expected;
  };
  const std::vector<Case> cases = {
      {0, 5, Settle::Next, 1}, {4, 5, Settle::Next, 0},     {0, 5, Settle::Previous, 4},
      {2, 5, Settle::Keep, 2}, {1, 2, Settle::Previous, 0}, {0, 1, Settle::Next, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SettledIndex(c.current, c.count, c.settle), c.expected);
}

// Only the current island and its two neighbours in the stored order are placed. With two subjects
// the same island is both neighbours, so it is listed twice and the next rotation, applied last,
// is the one that stays. A current island outside the list places nothing.
TEST(SubjectWheel, PlacementForOneTwoAndFiveSubjects) {
  struct Case {
    const char* stored;
    const char* current;
    std::vector<std::pair<const char*, float>> placed;  // island and rotation, in order applied
  };
  const std::vector<Case> cases = {
      {"PY", "IslandsPy", {{"IslandsPy", kCurrentRotation}}},
      {"PY@RZ", "IslandsPy", {{"IslandsPy", 0}, {"IslandsRz", kPreviousRotation}, {"IslandsRz", kNextRotation}}},
      {"RZ@PY@SX@SW@YY", "IslandsRz",
       {{"IslandsRz", 0}, {"IslandsYy", kPreviousRotation}, {"IslandsPy", kNextRotation}}},
      {"RZ@PY@SX@SW@YY", "IslandsYy",
       {{"IslandsYy", 0}, {"IslandsSw", kPreviousRotation}, {"IslandsRz", kNextRotation}}},
      {"RZ@PY", "IslandsSx", {}},
  };
  for (const Case& c : cases) {
    const auto placed = Place(*ParseSubjects(QString::fromLatin1(c.stored)), QString::fromLatin1(c.current));
    // Stops the test on a size mismatch, because the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(placed.size(), c.placed.size()) << c.stored << " " << c.current;
    for (size_t i = 0; i < placed.size(); ++i) {
      EXPECT_EQ(placed[i].island, QLatin1String(c.placed[i].first)) << c.stored << " #" << i;
      EXPECT_FLOAT_EQ(placed[i].rotation, c.placed[i].second) << c.stored << " #" << i;
    }
  }
  const auto one = Place({"PY"}, "IslandsPy");
  EXPECT_FLOAT_EQ(one.front().position.y, 1465) << "the only island stands at the top";
}

// The remembered island counts only if its subject is in the stored list; otherwise the first code
// decides. An unknown first code gives an empty name and is not skipped in favour of the second.
TEST(SubjectWheel, TheIslandTheMenuOpensOn) {
  struct Case {
    const char* what;
    std::optional<QString> stored;
    const char* remembered;
    const char* edition;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"first visit", QString("RZ@PY"), "", "com.qov.pinyin", "IslandsRz"},
      {"back from a map", QString("RZ@PY"), "IslandsPy", "com.qov.pinyin", "IslandsPy"},
      {"a new user without that subject", QString("SX@SW"), "IslandsPy", "com.qov.pinyin", "IslandsSx"},
      {"no list: the edition", std::nullopt, "IslandsRz", "com.qov.pinyin", "IslandsPy"},
      {"first code unknown", QString("XX@PY"), "", "com.qov.pinyin", ""},
      {"lower-case codes", QString("py@rz"), "", "com.qov.shizi", "IslandsPy"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CurrentIsland(ParseSubjects(c.stored), c.remembered, c.edition), QLatin1String(c.expected)) << c.what;
  }
  // A missing list and an empty one stay distinct: only the missing one makes the edition decide.
  EXPECT_EQ(ParseSubjects(std::nullopt), std::nullopt);
  EXPECT_EQ(ParseSubjects(QString()), QStringList());
}

// Neighbours a step away on either side are shown, while islands at 120 and 240 are hidden.
TEST(SubjectWheel, OnlyIslandsNearTheTopAreShown) {
  EXPECT_TRUE(IsNearTop(0, 0));
  EXPECT_TRUE(IsNearTop(0, Normalize(kPreviousRotation)));
  EXPECT_TRUE(IsNearTop(0, kNextRotation));
  EXPECT_FALSE(IsNearTop(0, 120));
  EXPECT_FALSE(IsNearTop(0, 240));
  EXPECT_FLOAT_EQ(Normalize(kPreviousRotation), 59.5f);
}

}  // namespace
}  // namespace maps::wheel

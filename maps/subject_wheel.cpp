/*
 * Holds the wheel's rules as functions without shared state, so the caller keeps the angle and the
 * index. A stored list becomes codes, CurrentIsland picks the island to open on, and Place sets it
 * and its neighbours. After a gesture, EndDrag or SignTap gives a target angle, SettleOf turns it
 * into a direction and SettledIndex applies that to the index.
 */
#include "maps/subject_wheel.h"

#include <cmath>

namespace maps::wheel {

namespace {
struct Subject {
  const char* code;
  const char* island;
  const char* edition;
};
// Each code must also occur in its island name, because IndexOfIsland searches for it there:
// "ISLANDSPY" contains "PY".
constexpr Subject kSubjects[] = {
    {"RZ", "IslandsRz", "com.qov.shizi"}, {"PY", "IslandsPy", "com.qov.pinyin"}, {"SX", "IslandsSx", "com.qov.ss"},
    {"SW", "IslandsSw", "com.qov.sw"},     {"YY", "IslandsYy", "com.qov.yy"},
};
}  // namespace

QString IslandForCode(const QString& code) {
  for (const Subject& s : kSubjects) {
    if (code.compare(QLatin1String(s.code), Qt::CaseInsensitive) == 0) return QString::fromLatin1(s.island);
  }
  return {};
}

QString IslandForEdition(const QString& applicationId) {
  for (const Subject& s : kSubjects) {
    if (applicationId == QLatin1String(s.edition)) return QString::fromLatin1(s.island);
  }
  return {};
}

std::optional<QStringList> ParseSubjects(const std::optional<QString>& stored) {
  if (!stored) return std::nullopt;
  return stored->split(QLatin1Char('@'), Qt::SkipEmptyParts);
}

std::optional<int> IndexOfIsland(const QStringList& codes, const QString& island) {
  const QString upper = island.toUpper();
  if (upper.isEmpty()) return std::nullopt;
  for (int i = 0; i < codes.size(); ++i) {
    if (!codes[i].isEmpty() && upper.contains(codes[i].toUpper())) return i;
  }
  return std::nullopt;
}

QString CurrentIsland(const std::optional<QStringList>& codes, const QString& remembered, const QString& edition) {
  if (!codes) return IslandForEdition(edition);
  if (codes->isEmpty()) return remembered;
  if (!remembered.isEmpty() && IndexOfIsland(*codes, remembered)) return remembered;
  const QString first = IslandForCode(codes->front());
  return first.isEmpty() ? remembered : first;
}

std::vector<Placement> Place(const QStringList& codes, const QString& currentIsland) {
  const std::optional<int> at = IndexOfIsland(codes, currentIsland);
  if (!at) return {};
  const int n = static_cast<int>(codes.size());
  std::vector<Placement> placed{{IslandForCode(codes[*at]), kCurrentPosition, kCurrentRotation}};
  if (n < 2) return placed;
  // Adding n keeps the dividend from going negative: with three codes and index 0, previous is 2
  // and next is 1.
  placed.push_back({IslandForCode(codes[(*at + n - 1) % n]), kPreviousPosition, kPreviousRotation});
  placed.push_back({IslandForCode(codes[(*at + 1) % n]), kNextPosition, kNextRotation});
  return placed;
}

float Normalize(float degrees) {
  float a = std::fmod(degrees, 360.0f);
  if (a < 0) a += 360.0f;
  // A tiny negative remainder plus 360 can round to exactly 360, which the half-open range
  // excludes.
  return a >= 360.0f ? 0.0f : a;
}

// At 70 degrees, v > 0 gives target 120 in 50/120, about 0.42 seconds; otherwise the target is 60,
// reached in 10/120.
Turn EndDrag(float angle, float v) {
  const float a = Normalize(angle);
  float target = std::trunc(a / 60.0f) * 60.0f;
  if (v > 0) target += 60.0f;
  return {target, std::fabs(a - target) / 120.0f};
}

Turn SignTap(float angle) {
  const float a = Normalize(angle);
  const float target = std::trunc(a / 60.0f) * 60.0f + 60.0f;
  return {target, std::fabs(a - target) / 120.0f};
}

// Exact comparison works because targets are whole multiples of 60 from 0 to 360. A drag back to
// -20 normalizes to 340, targets 300 and so means Previous.
Settle SettleOf(float target) {
  if (target == 0.0f || target == 360.0f) return Settle::Keep;
  if (target == 60.0f) return Settle::Next;
  return Settle::Previous;
}

int SettledIndex(int current, int count, Settle settle) {
  if (count <= 0) return current;
  switch (settle) {
    case Settle::Next:
      return (current + 1) % count;
    case Settle::Previous:
      return (current + count - 1) % count;
    case Settle::Keep:
      break;
  }
  return current;
}

bool IsNearTop(float wheelAngle, float islandAngle) {
  // The extra 0.1 lets sums of exactly 60 and 300 pass despite rounding.
  const float s = wheelAngle + islandAngle;
  return std::fabs(360.0f - s) < 60.1f || s < 60.1f;
}

}  // namespace maps::wheel

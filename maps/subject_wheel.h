#pragma once
// The rules of the main menu's subject wheel: which island stands for which subject, where the
// islands stand, how far a drag or a tap turns the wheel and which subject a turn settles on.
// Angles are degrees about the screen axis; the wheel's own angle is 0 at rest.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "engine/core/math.h"

namespace maps::wheel {

// "PY" -> "IslandsPy"; empty for a code outside the five subjects.
QString IslandForCode(const QString& code);
// The island of an edition when no subject list is stored; empty for an unknown edition.
QString IslandForEdition(const QString& applicationId);
// The stored subject list ("PY@RZ@SX"); none when nothing is stored.
std::optional<QStringList> ParseSubjects(const std::optional<QString>& stored);

// The island the menu opens on. A remembered island that is not among the user's subjects (a new
// user signed in) gives way to the first subject's island; without a list the edition decides.
QString CurrentIsland(const std::optional<QStringList>& codes, const QString& remembered, const QString& edition);

// The index of the code the island stands for; none when it stands for none of them.
std::optional<int> IndexOfIsland(const QStringList& codes, const QString& island);

struct Placement {
  QString island;
  engine::Vec3 position;
  float rotation;
};
inline constexpr engine::Vec3 kCurrentPosition{0, 1465, 0};
inline constexpr engine::Vec3 kPreviousPosition{-1266, 730, 0};
inline constexpr engine::Vec3 kNextPosition{1266, 730, 0};
inline constexpr float kCurrentRotation = 0;
inline constexpr float kPreviousRotation = -300.5f;
inline constexpr float kNextRotation = 300;
// Current, previous and next island, in the order they are applied (with two subjects the
// previous and the next island are one object and the next placement wins). With one subject only
// the current island is placed.
std::vector<Placement> Place(const QStringList& codes, const QString& currentIsland);

// In [0, 360).
float Normalize(float degrees);
// One drag step of d pixels (previous x - current x) on a wheel `width` wide.
inline float DragStep(float angle, float d, float width) { return angle + d * 30.0f / width; }

struct Turn {
  float target;
  float seconds;
};
// Release after a drag whose last non-zero speed was v (positive when the pointer moved left).
Turn EndDrag(float angle, float v);
// A tap of the current island's sign: always one step on.
Turn SignTap(float angle);

enum class Settle { Keep, Next, Previous };
Settle SettleOf(float target);
// The code index a settled turn selects, wrapping at both ends.
int SettledIndex(int current, int count, Settle settle);

// An island is shown while it stands near the top.
bool IsNearTop(float wheelAngle, float islandAngle);

}  // namespace maps::wheel

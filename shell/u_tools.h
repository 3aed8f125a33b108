#pragma once
// Small tween effects for the edu runtime's hot-loaded code, which calls them by these names.
#include "engine/anim/tween.h"

namespace Tool {

class UTools {
 public:
  // A jump of the rectangle's anchored position to `end` over an apex at height `top`: x moves
  // linearly the whole time, y rises with a quadratic ease-out and falls with a quadratic ease-in,
  // the two taking times in the ratio of the square roots of their heights. An apex that is not
  // above both the start and the end is logged, and the rectangle moves there in a straight line.
  static engine::SequencePtr DoJump(engine::Node* rect, engine::Vec2 end, float top, float duration);
  // The rise time of such a jump; false when the apex is not above both ends.
  static bool JumpRiseTime(float startY, float endY, float top, float duration, float* rise);

  // `times` shakes over `duration`, each a linear turn by -`rotation` degrees (a quarter of it),
  // back (a half) and a hold (a quarter). No shakes for `times` of 0 or less.
  static engine::SequencePtr DoRotateShake(engine::Node* rect, float rotation, int times, float duration);
};

}  // namespace Tool

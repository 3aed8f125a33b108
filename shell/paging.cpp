/*
 * Pure functions that turn widths, positions and release speeds into page numbers and normalised
 * targets; they keep no state, so the widgets pass in everything.
 */
#include "shell/paging.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace com::vantrel::pelmora::paging {

// nearbyint follows the current rounding mode, which is halves to even by default; std::round
// would take halves away from zero.
int RoundHalfEven(double v) { return int(std::nearbyint(v)); }

int PageCount(float contentWidth, float viewWidth) {
  // Written as a negation so that a NaN width also gives 0.
  if (!(viewWidth > 0)) return 0;
  return RoundHalfEven(double(contentWidth) / double(viewWidth) + 0.2);
}

float PageStep(int pages) { return pages >= 2 ? 1.f / float(pages - 1) : 0.f; }

int PageAt(float normalizedPosition, float step) {
  return step > 0 ? RoundHalfEven(double(normalizedPosition) / double(step)) : 0;
}

float ReleaseTarget(float velocityX, int pageAtTouch, float normalizedPosition, float step, int pages) {
  float target = 0;
  if (velocityX > kFlickSpeed) {
    target = step * float(pageAtTouch - 1);
  } else if (velocityX < -kFlickSpeed) {
    target = step * float(pageAtTouch + 1);
  } else {
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (int i = 0; i < pages; ++i) {
      const float lower = i == 0 ? -inf : step * (float(i) - 0.5f);
      // With three pages the step is 0.5 and page 1 holds 0.25 up to, but not including, 0.75.
      const float upper = i == pages - 1 ? inf : step * (float(i) + 0.5f);
      if (normalizedPosition >= lower && normalizedPosition < upper) {
        target = step * float(i);
        break;
      }
    }
  }
  return std::clamp(target, 0.f, 1.f);
}


int NextPage(int page, int total, bool loop) {
  if (total <= 0) return 0;
  if (page + 1 > total) return loop ? 1 : total;
  // A page below 1 comes in at 1.
  return std::max(1, page + 1);
}

int PreviousPage(int page, int total, bool loop) {
  if (total <= 0) return 0;
  if (page - 1 < 1) return loop ? total : 1;
  return std::min(total, page - 1);
}

}  // namespace com::vantrel::pelmora::paging

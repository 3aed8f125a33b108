#pragma once
// The page arithmetic of the paged scroll views, kept apart from the widgets so that the rounding
// and the snapping bands are exact and easy to check.
#include "engine/core/math.h"

namespace com::vantrel::pelmora::paging {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
int RoundHalfEven(double v);

// Pages of a horizontal view: content width / view width + 0.2, rounded halves to even.
// 0 when the view has no width.
int PageCount(float contentWidth, float viewWidth);

// The normalised width of one page, 1 / (pages - 1); 0 when there are fewer than two pages.
float PageStep(int pages);

// The page at a normalised position: position / step, rounded halves to even.
int PageAt(float normalizedPosition, float step);

// The normalised target on release. Above +`kFlickSpeed` the page before `pageAtTouch`, below
// -`kFlickSpeed` the page after it, otherwise the page whose band (±step/2, open at both ends)
// holds `normalizedPosition`; clamped to 0..1.
inline constexpr float kFlickSpeed = 600;
float ReleaseTarget(float velocityX, int pageAtTouch, float normalizedPosition, float step, int pages);

using engine::SmoothDamp;

// Pages numbered from 1. Next and previous page, wrapping only with `loop`; 0 when there are none.
int NextPage(int page, int total, bool loop);
int PreviousPage(int page, int total, bool loop);

}  // namespace com::vantrel::pelmora::paging

/*
 * Evaluates a Catmull-Rom curve and its derivative, and maps a free point back to a curve
 * parameter. Split turns a global parameter into a span and a local u, a weight function turns u
 * into four factors, and Combine applies them to neighbouring control points. Going back, nearest
 * picks a control point and approximate projects onto a chord beside it. Spans of an open spline
 * count from control point 1, so the member queries convert between span and point numbers.
 */
#include "host/catmull_rom_spline.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <stdexcept>
#include <string>

namespace com::vantrel::starter {

namespace {
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
float Dist2(Vec2 a, Vec2 b) { return Dot(a - b, a - b); }

void CheckPoints(const std::vector<Vec2>& points, bool continuous) {
  const std::size_t need = continuous ? 1 : 4;
  if (points.size() < need)
    throw std::invalid_argument(std::string(continuous ? "a closed" : "an open") + " spline needs at least " +
                                std::to_string(need) + " points, not " + std::to_string(points.size()));
}

// The span index and local parameter of a global parameter over `spans` spans. A parameter below
// 0 reaches back past the first span (the spline goes on along its end shape) as far as it
// stays a span index.
void Split(float t, int spans, int& i, float& u) {
  if (std::isnan(t)) throw std::invalid_argument("a spline parameter that is not a number");
  const float x = t * float(spans);
  // Bounds x before the cast below, since converting a float outside the range of int is
  // undefined.
  if (!(x > -float(spans) - 1)) throw std::out_of_range("spline parameter " + std::to_string(t) + " is before the spline");
  // Over 4 spans, t = 0.5 gives i = 2, u = 0. From t = 1 on the last span is kept, so t = 1 gives
  // i = 3, u = 1. The cast truncates toward zero, so t = -0.125 gives i = 0, u = -0.5.
  i = t >= 1 ? spans - 1 : int(x);
  u = x - float(i);
}

// Weights of the previous, current, next and next-but-one point, for the value or its derivative.
struct Weights {
  float prev, cur, next, next2;
};
// The weights sum to 1. They are 0, 1, 0, 0 at u = 0 and 0, 0, 1, 0 at u = 1, so the curve passes
// through its control points and adjacent spans meet.
Weights ValueWeights(float u) {
  const float u2 = u * u, u3 = u2 * u;
  return {-0.5f * u3 + u2 - 0.5f * u, 1.5f * u3 - 2.5f * u2 + 1, -1.5f * u3 + 2 * u2 + 0.5f * u, 0.5f * u3 - 0.5f * u2};
}
// The derivative is by the local u; by the global t it would take a further factor of the span
// count. At u = 0 the weights are -0.5, 0, 0.5, 0, half the step from prev to next.
Weights DerivativeWeights(float u) {
  const float u2 = u * u;
  return {2 * u - 0.5f - 1.5f * u2, 4.5f * u2 - 5 * u, 0.5f + 4 * u - 4.5f * u2, 1.5f * u2 - u};
}

Vec2 Combine(std::int64_t index, const Weights& w, const std::vector<Vec2>& points, bool continuous) {
  const int n = int(points.size());
  if (n == 0) throw std::invalid_argument("a spline without points");
  if (index < 0 || index >= n) throw std::out_of_range("span " + std::to_string(index) + " is outside the spline");
  const int i = int(index);
  Vec2 v = points[i] * w.cur;
  // A closed spline wraps, with n added so that i = 0 reaches n - 1 and not -1. An open one drops
  // a neighbour that does not exist.
  if (continuous || i > 0) v += points[(i + n - 1) % n] * w.prev;
  if (continuous || i < n - 1) v += points[(i + 1) % n] * w.next;
  if (continuous || i < n - 2) v += points[(i + 2) % n] * w.next2;
  return v;
}
}  // namespace

CatmullRomSpline& CatmullRomSpline::set(std::vector<Vec2> ctrlPoints, bool continuous_) {
  // Checking before the assignments keeps the old spline intact when the new points are refused.
  CheckPoints(ctrlPoints, continuous_);
  controlPoints = std::move(ctrlPoints);
  continuous = continuous_;
  spanCount = continuous ? int(controlPoints.size()) : int(controlPoints.size()) - 3;
  return *this;
}

// The fields are public, so each query checks them again. A smaller spanCount is accepted; 0 would
// make nearest and approximate divide by zero.
void CatmullRomSpline::CheckShape() const {
  CheckPoints(controlPoints, continuous);
  const int most = continuous ? int(controlPoints.size()) : int(controlPoints.size()) - 3;
  if (spanCount < 1 || spanCount > most)
    throw std::out_of_range("span count " + std::to_string(spanCount) + " is outside 1 … " + std::to_string(most));
}

const Vec2& CatmullRomSpline::At(std::int64_t index) const {
  if (index < 0 || index >= int(controlPoints.size()))
    throw std::out_of_range("control point " + std::to_string(index) + " is outside the spline");
  return controlPoints[std::size_t(index)];
}

Vec2 CatmullRomSpline::valueAt(float t) const {
  CheckShape();
  int i;
  float u;
  Split(t, spanCount, i, u);
  // With 7 open points there are 4 spans, and t = 0.5 gives span 2, which starts at control point
  // 3.
  return calculate(continuous ? i : i + 1, u, controlPoints, continuous);
}

Vec2 CatmullRomSpline::valueAt(int span, float u) const {
  CheckShape();
  // The span is widened before 1 is added, so the largest int ends in Combine's range error
  // instead of overflowing.
  return Combine(continuous ? span : std::int64_t(span) + 1, ValueWeights(u), controlPoints, continuous);
}

Vec2 CatmullRomSpline::derivativeAt(float t) const {
  CheckShape();
  int i;
  float u;
  Split(t, spanCount, i, u);
  return derivative(continuous ? i : i + 1, u, controlPoints, continuous);
}

Vec2 CatmullRomSpline::derivativeAt(int span, float u) const {
  CheckShape();
  return Combine(continuous ? span : std::int64_t(span) + 1, DerivativeWeights(u), controlPoints, continuous);
}

int CatmullRomSpline::nearest(Vec2 p) const { return nearest(p, 0, continuous ? spanCount : spanCount + 1); }

// On an open spline start and the result count from control point 1, as spans do. A tie keeps the
// point met first, and a count below 1 still examines the start.
int CatmullRomSpline::nearest(Vec2 p, int start_, int count) const {
  CheckShape();
  std::int64_t start = start_;
  std::int64_t limit = count;
  if (!continuous) {
    // With 7 open points, start = 2 and count = 10 give a limit of 3, so control points 3, 4 and 5
    // are compared and the last, which only shapes the end, is left out.
    limit = std::int64_t(spanCount) - start + 1;
    start = start + 1;
  }
  // The inner max is needed because std::clamp requires an upper bound no lower than the 1 below
  // it, and limit can be smaller.
  std::int64_t m = std::clamp<std::int64_t>(count, 1, std::max<std::int64_t>(1, limit));
  // Round a closed spline once: a point seen again is never strictly nearer than itself.
  if (continuous) m = std::min<std::int64_t>(m, spanCount);
  std::int64_t best = start;
  float bestD = Dist2(p, At(start));
  for (std::int64_t k = 1; k < m; ++k) {
    std::int64_t idx = start + k;
    if (continuous) idx %= spanCount;
    const float d = Dist2(p, At(idx));
    if (d < bestD) {
      best = idx;
      bestD = d;
    }
  }
  return int(continuous ? best : best - 1);
}

float CatmullRomSpline::approximate(Vec2 p, int near) const {
  CheckShape();
  const int n = int(controlPoints.size());
  if (near < 0 || near >= n) throw std::out_of_range("control point " + std::to_string(near) + " is outside the spline");
  Vec2 p1, p2;
  int index;
  if (continuous) {
    const Vec2 at = At(near);
    const Vec2 prev = near == 0 ? At(spanCount - 1) : At(near - 1);
    const Vec2 next = At((near + 1) % spanCount);
    if (Dist2(p, prev) <= Dist2(p, next)) {
      p1 = prev, p2 = at, index = near == 0 ? spanCount - 1 : near - 1;
    } else {
      p1 = at, p2 = next, index = near;
    }
  } else {
    const int j = near + 1;
    const Vec2 at = At(j);
    // The point itself fills in for a missing neighbour; the test below settles both ends without
    // comparing that distance.
    const Vec2 prev = j >= 2 ? At(j - 1) : at;
    const Vec2 next = j < n - 2 ? At(j + 1) : at;
    if (j < 2 || (j < n - 2 && Dist2(p, next) < Dist2(p, prev))) {
      p1 = at, p2 = next, index = j;
    } else {
      p1 = prev, p2 = at, index = near;
    }
  }
  // The law of cosines gives s, the distance from p2 back to the foot of the perpendicular from p.
  // For p1 = (0, 0), p2 = (4, 0) and p = (1, 2), s = (16 + 13 - 5) / 8 = 3 and u = 0.25.
  const float l1sq = Dist2(p2, p1), l2sq = Dist2(p, p2), l3sq = Dist2(p, p1);
  const float l1 = std::sqrt(l1sq);
  float u = 0;
  // Coincident control points leave u at 0 rather than dividing by zero.
  if (l1 > 0) {
    const float s = (l1sq + l2sq - l3sq) / (2 * l1);
    u = std::clamp((l1 - s) / l1, 0.f, 1.f);
  }
  // Undoes the shift by one on an open spline: index 3 and u = 0.25 over 4 spans give 0.5625,
  // which Split turns back into span 2, u = 0.25.
  return continuous ? (float(index) + u) / float(spanCount) : (u + float(index) - 1) / float(spanCount);
}

float CatmullRomSpline::approxLength(int samples) const {
  if (samples < 2 || samples > kMaxSamples)
    throw std::invalid_argument("a length takes 2 … " + std::to_string(kMaxSamples) + " samples, not " +
                                std::to_string(samples));
  float length = 0;
  Vec2 last = valueAt(0.f);
  for (int k = 1; k < samples; ++k) {
    // Dividing by samples - 1 puts the last sample at t = 1: 3 samples fall at 0, 0.5 and 1 and
    // add two chords.
    const Vec2 v = valueAt(float(k) / float(samples - 1));
    length += std::sqrt(Dist2(v, last));
    last = v;
  }
  return length;
}

Vec2 CatmullRomSpline::calculate(float t, const std::vector<Vec2>& points, bool continuous) {
  CheckPoints(points, continuous);
  int i;
  float u;
  Split(t, continuous ? int(points.size()) : int(points.size()) - 3, i, u);
  return calculate(i, u, points, continuous);
}

// Here i is a control point index, not a span number.
Vec2 CatmullRomSpline::calculate(int i, float u, const std::vector<Vec2>& points, bool continuous) {
  return Combine(i, ValueWeights(u), points, continuous);
}

Vec2 CatmullRomSpline::derivative(float t, const std::vector<Vec2>& points, bool continuous) {
  CheckPoints(points, continuous);
  int i;
  float u;
  Split(t, continuous ? int(points.size()) : int(points.size()) - 3, i, u);
  return derivative(i, u, points, continuous);
}

Vec2 CatmullRomSpline::derivative(int i, float u, const std::vector<Vec2>& points, bool continuous) {
  return Combine(i, DerivativeWeights(u), points, continuous);
}

}  // namespace com::vantrel::starter

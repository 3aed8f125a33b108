#pragma once
// A 2D uniform Catmull-Rom spline (tension 0.5) for tracing exercises: values, derivatives, the
// nearest control point, the path parameter of a point and the length.
//
// An open spline needs at least 4 points (its first and last only shape the ends); a closed one
// at least 1. Queries on fewer points, a span count that lesson code set beyond the points, a span
// or point index outside them, a parameter that is not a number, or a length with fewer than 2 or
// more than kMaxSamples samples throw std::invalid_argument or std::out_of_range, which the script
// bindings turn into script errors. No query walks more than the spline's points.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace com::vantrel::starter {

using engine::Vec2;

class CatmullRomSpline {
 public:
  // A length is measured over UIPath.samples points (50); a thousand times that is past any use and
  // still a millisecond's work.
  static constexpr int kMaxSamples = 50000;

  CatmullRomSpline(std::vector<Vec2> controlPoints, bool continuous) { set(std::move(controlPoints), continuous); }
  CatmullRomSpline& set(std::vector<Vec2> ctrlPoints, bool continuous);

  std::vector<Vec2> controlPoints;
  bool continuous = false;
  // Points when closed, points minus 3 when open; lesson code may change it.
  int spanCount = 0;

  Vec2 valueAt(float t) const;
  Vec2 valueAt(int span, float u) const;
  Vec2 derivativeAt(float t) const;
  Vec2 derivativeAt(int span, float u) const;

  int nearest(Vec2 p) const;
  int nearest(Vec2 p, int start, int count) const;
  float approximate(Vec2 p) const { return approximate(p, nearest(p)); }
  float approximate(Vec2 p, int near) const;
  float approximate(Vec2 p, int start, int count) const { return approximate(p, nearest(p, start, count)); }
  float locate(Vec2 p) const { return approximate(p); }
  float approxLength(int samples) const;

  static Vec2 calculate(float t, const std::vector<Vec2>& points, bool continuous);
  static Vec2 calculate(int i, float u, const std::vector<Vec2>& points, bool continuous);
  static Vec2 derivative(float t, const std::vector<Vec2>& points, bool continuous);
  static Vec2 derivative(int i, float u, const std::vector<Vec2>& points, bool continuous);

 private:
  void CheckShape() const;
  const Vec2& At(std::int64_t index) const;
};

}  // namespace com::vantrel::starter

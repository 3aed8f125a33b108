/*
 * Supplies the engine's geometry arithmetic as plain values with no shared state. A local
 * transform starts in Affine2::Make, operator* chains it onto its parent's, and Inverted leads
 * back from world to local space. SmoothDamp alone carries state between calls, and its caller
 * holds that state in the velocity argument.
 */
#pragma once
// Small value types of the engine: 2D/3D vectors, colours, rectangles and a 2D affine transform.
#include <QMetaType>
#include <cmath>

namespace engine {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  // Exact comparison without tolerance: a tiny rounding difference makes two vectors unequal, and
  // a NaN never equals itself.
  constexpr bool operator==(const Vec2&) const = default;
  static constexpr Vec2 Scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
  static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
  float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  // Not explicit, so a Vec2 converts wherever a Vec3 is expected; z is then 0, even where the
  // value means a scale.
  constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
  constexpr Vec2 xy() const { return {x, y}; }
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr bool operator==(const Vec3&) const = default;
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vec2 size() const { return {width, height}; }
  constexpr Vec2 center() const { return {x + width / 2, y + height / 2}; }
  // Points on the edges count as inside, so a point on the shared edge of two rectangles is in
  // both.
  constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  constexpr bool operator==(const Rect&) const = default;
};

// Maps a point p to (a*p.x + c*p.y + tx, b*p.x + d*p.y + ty).
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Affine2 Make(Vec2 translation, float rotationDegrees, Vec2 scale) {
    const float rad = rotationDegrees * float(M_PI) / 180.f;
    const float cs = std::cos(rad), sn = std::sin(rad);
    // Scales first, then rotates, then translates. With 90 degrees and scale (2, 1), the point (1,
    // 0) becomes about (0, 2) before the translation is added.
    return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, translation.x, translation.y};
  }
  constexpr Vec2 Map(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  constexpr Vec2 MapVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  constexpr Affine2 operator*(const Affine2& o) const {  // this ∘ o: apply o first
    // The offset of o passes through this transform's linear part: a scale of 2 times a shift by 3
    // moves by 6.
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  constexpr float Determinant() const { return a * d - b * c; }
  // The inverse; a degenerate transform (zero scale) inverts to the zero map.
  Affine2 Inverted() const {
    const float det = Determinant();
    if (det == 0 || !std::isfinite(det)) return {0, 0, 0, 0, 0, 0};
    const float inv = 1.f / det;
    // The offset is the negated translation taken through the inverted linear part: scale 2 with
    // tx 6 inverts to scale 0.5 with tx -3.
    return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
  }
};

// Critically damped approach of `target`, as a spring with the given smoothing time; `velocity`
// carries over between calls. It never overshoots, and a zero frame time changes nothing.
inline float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  if (!(deltaTime > 0)) return current;
  // The floor keeps omega finite when the smoothing time is zero or negative.
  smoothTime = smoothTime > 0.0001f ? smoothTime : 0.0001f;
  const float omega = 2.f / smoothTime;
  const float x = omega * deltaTime;
  // Approximates e^-x without calling exp. With smoothTime 0.2 and deltaTime 0.02, x is 0.2 and
  // the result about 0.819, close to e^-0.2.
  const float exp = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  // True when output has passed target: on the way from 0 to 10, 10.2 snaps to 10, and the
  // velocity is dropped with it.
  if ((target - current > 0) == (output > target)) {
    output = target;
    velocity = 0;
  }
  return output;
}

}  // namespace engine

Q_DECLARE_METATYPE(engine::Vec2)
Q_DECLARE_METATYPE(engine::Vec3)
Q_DECLARE_METATYPE(engine::Color)
Q_DECLARE_METATYPE(engine::Rect)

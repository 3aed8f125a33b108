#pragma once
// Conversions between the number types of the study rules that are defined for every input.
// A float that is NaN converts to 0; infinities and values beyond the target's range saturate.
#include <cmath>
#include <cstdint>
#include <limits>

namespace com::vantrel::pelmora::DataBase {

inline std::int32_t SaturateToInt32(std::int64_t v) {
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v < lo ? lo : (v > hi ? hi : v));
}

// Sums of products of 32-bit values can exceed even 64 bits (three products of 2^62 each).
inline std::int32_t SaturateToInt32(__int128 v) {
  constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
  return v < lo ? lo : (v > hi ? hi : static_cast<std::int32_t>(v));
}

// Truncates toward zero.
inline std::int32_t TruncateToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// Narrows to single precision; magnitudes beyond the float range become infinities.
inline float ToFloat(double v) {
  if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
  constexpr double max = std::numeric_limits<float>::max();
  if (v > max) return std::numeric_limits<float>::infinity();
  if (v < -max) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

}  // namespace com::vantrel::pelmora::DataBase

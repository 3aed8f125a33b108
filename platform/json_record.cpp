/*
 * Turns outside text into JSON values under a nesting limit, and holds the parts of the record
 * mapping that need no templates: error texts with a field path, and range-checked integers.
 * TryParseJson scans the brackets before it parses and reports failure in its result; ParseJson
 * throws that same failure as a JsonError.
 */
#include "platform/json_record.h"

#include <cmath>

namespace platform {

namespace {

// The deepest bracket nesting of a text, counted outside strings; stops counting past `limit`.
bool NestsDeeperThan(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so an escaped quote does not end the string and brackets
      // after it are still not counted.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '[':
      case '{':
        // With a limit of 128, the 128th open bracket passes and the 129th ends the scan.
        if (++depth > limit) return true;
        break;
      case ']':
      case '}':
        // A stray closing bracket must not wrap the unsigned depth; the parser rejects such text
        // later.
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return false;
}

}  // namespace

JsonParse TryParseJson(std::string_view text) {
  JsonParse parsed;
  if (NestsDeeperThan(text, kJsonMaxDepth)) {
    parsed.tooDeep = true;
    parsed.error = "JSON nested too deeply: more than " + std::to_string(kJsonMaxDepth) + " levels";
    return parsed;
  }
  try {
    parsed.value = Json::parse(text);
  } catch (const Json::exception& e) {
    parsed.error = std::string("malformed JSON: ") + e.what();
  }
  return parsed;
}

Json ParseJson(std::string_view text) {
  JsonParse parsed = TryParseJson(text);
  if (!parsed) throw JsonError(parsed.error);
  return *std::move(parsed.value);
}

std::string DescribeJson(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a text";
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return j.dump();  // a scalar: one short token
    case Json::value_t::binary: return "binary data";
    case Json::value_t::discarded: break;
  }
  return "an unreadable value";
}

// Keeps its own stack of values still to visit. The root is level 1 and scalars do not count:
// [[1]] is deeper than 1 level but not deeper than 2.
bool JsonDeeperThan(const Json& j, std::size_t levels) {
  std::vector<std::pair<const Json*, std::size_t>> pending{{&j, 1}};
  while (!pending.empty()) {
    const auto [value, depth] = pending.back();
    pending.pop_back();
    if (!value->is_structured()) continue;
    if (depth > levels) return true;
    for (const Json& child : *value) pending.emplace_back(&child, depth + 1);
  }
  return false;
}

namespace json_detail {

// Builds the text from the root down. An unnamed root adds nothing, so a first key gets no leading
// dot and an entry of a top-level array reads [3].
std::string Path::Text() const {
  std::string text = parent ? parent->Text() : std::string();
  if (isKey) {
    if (!text.empty()) text += '.';
    text += key;
  } else if (parent) {
    text += '[' + std::to_string(index) + ']';
  }
  return text;
}

void Fail(const Path& path, const char* expected, const Json& found) {
  throw JsonError(path.Text(), std::string("expected ") + expected + ", found " + DescribeJson(found));
}

void FailDepth(const Path& path) {
  throw JsonError(path.Text(), "nested too deeply: more than " + std::to_string(kJsonMaxDepth) + " levels");
}

std::int64_t ReadInteger(const Json& j, const Path& path, JsonRules rules, bool wide) {
  const std::int64_t min = wide ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int32_t>::min();
  const std::int64_t max = wide ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int32_t>::max();
  const char* expected = wide ? "a 64-bit integer" : "a 32-bit integer";
  // Tested first because is_number_integer is also true for unsigned values, and reading 2^63 as
  // signed would wrap to a negative number.
  if (j.is_number_unsigned()) {
    const auto v = j.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(max)) Fail(path, expected, j);
    return static_cast<std::int64_t>(v);
  }
  if (j.is_number_integer()) {
    const auto v = j.get<std::int64_t>();
    if (v < min || v > max) Fail(path, expected, j);
    return v;
  }
  if (j.is_number_float() && rules.integralFloats) {
    const double v = j.get<double>();
    // The bounds are compared as doubles: 2^63 itself is out of range, -2^63 is in it.
    const double lo = static_cast<double>(min);
    // The upper bound is exclusive because 2^63 - 1 has no exact double. For 32 bits it is
    // 2147483648.0, so 2147483647.0 still fits.
    const double hi = wide ? 9223372036854775808.0 : static_cast<double>(max) + 1.0;
    // 87.0 becomes 87, while 87.5 fails the trunc test. The range is checked before the cast
    // because converting a double that does not fit is undefined behaviour.
    if (std::isfinite(v) && std::trunc(v) == v && v >= lo && v < hi) return static_cast<std::int64_t>(v);
  }
  Fail(path, expected, j);
}

}  // namespace json_detail

}  // namespace platform

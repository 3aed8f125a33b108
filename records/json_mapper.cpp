#include "records/json_mapper.h"

#include <cmath>
#include <limits>

namespace com::vantrel::pelmora::DataBase::JsonMapper {

namespace {

std::string Quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

[[noreturn]] void Mismatch(std::string_view key, std::string_view expected, const Json& value) {
  throw JsonError(Quoted(key) + " must be " + std::string(expected) + ", got " + value.dump());
}

const Json* Find(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

}  // namespace

Json Parse(std::string_view text) {
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    throw JsonError(std::string("malformed JSON: ") + e.what());
  }
}

void RequireObject(const Json& value, std::string_view what) {
  if (!value.is_object()) throw JsonError(std::string(what) + " must be a JSON object, got " + value.dump());
}

std::int64_t ToInteger(const Json& value, std::string_view key, std::int64_t min, std::int64_t max) {
  const bool wide = min == std::numeric_limits<std::int64_t>::min();
  const char* expected = wide ? "a 64-bit integer" : "a 32-bit integer";
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    const auto v = value.get<std::int64_t>();
    if (v < min || v > max) Mismatch(key, expected, value);
    return v;
  }
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(max)) Mismatch(key, expected, value);
    return static_cast<std::int64_t>(v);
  }
  if (value.is_number_float()) {
    const double v = value.get<double>();
    // The bounds are compared as doubles: 2^63 itself is out of range, -2^63 is in it.
    const double lo = static_cast<double>(min);
    const double hi = wide ? 9223372036854775808.0 : static_cast<double>(max) + 1.0;
    if (!std::isfinite(v) || std::trunc(v) != v || v < lo || v >= hi) Mismatch(key, expected, value);
    return static_cast<std::int64_t>(v);
  }
  Mismatch(key, expected, value);
}

void Read(const Json& object, std::string_view key, std::string& out) {
  const Json* v = Find(object, key);
  if (v == nullptr) return;
  if (!v->is_string()) Mismatch(key, "a text", *v);
  out = v->get<std::string>();
}

void Read(const Json& object, std::string_view key, std::int32_t& out) {
  const Json* v = Find(object, key);
  if (v == nullptr) return;
  out = static_cast<std::int32_t>(
      ToInteger(*v, key, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void Read(const Json& object, std::string_view key, std::int64_t& out) {
  const Json* v = Find(object, key);
  if (v == nullptr) return;
  out = ToInteger(*v, key, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

void Read(const Json& object, std::string_view key, double& out) {
  const Json* v = Find(object, key);
  if (v == nullptr) return;
  if (!v->is_number()) Mismatch(key, "a number", *v);
  out = v->get<double>();
}

void Read(const Json& object, std::string_view key, bool& out) {
  const Json* v = Find(object, key);
  if (v == nullptr) return;
  if (!v->is_boolean()) Mismatch(key, "true or false", *v);
  out = v->get<bool>();
}

std::string RequireText(const Json& object, std::string_view key) {
  RequireObject(object, "the argument");
  auto it = object.find(key);
  if (it == object.end()) throw JsonError("missing key " + Quoted(key));
  if (!it->is_string()) Mismatch(key, "a text", *it);
  return it->get<std::string>();
}

std::int32_t RequireInt32(const Json& object, std::string_view key) {
  RequireObject(object, "the argument");
  auto it = object.find(key);
  if (it == object.end()) throw JsonError("missing key " + Quoted(key));
  return static_cast<std::int32_t>(
      ToInteger(*it, key, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace com::vantrel::pelmora::DataBase::JsonMapper

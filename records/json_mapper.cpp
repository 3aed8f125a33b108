/*
 * Checks that script arguments are JSON objects and reads their required members as text or 32-bit
 * integers, with every lookup passing through RequireKey before platform::ReadJson converts the
 * value.
 */
#include "records/json_mapper.h"

namespace com::vantrel::pelmora::DataBase::JsonMapper {

namespace {

// The result refers into `object`, which must outlive it. A key holding null counts as present, so
// only the later conversion judges it.
const Json& RequireKey(const Json& object, std::string_view key) {
  RequireObject(object, "the argument");
  auto it = object.find(key);
  if (it == object.end()) throw JsonError("missing key \"" + std::string(key) + "\"");
  return *it;
}

}  // namespace

Json Parse(std::string_view text) { return platform::ParseJson(text); }

void RequireObject(const Json& value, std::string_view what) {
  if (!value.is_object())
    throw JsonError(std::string(what) + " must be a JSON object, found " + platform::DescribeJson(value));
}

std::string RequireText(const Json& object, std::string_view key) {
  const Json& value = RequireKey(object, key);
  return platform::ReadJson<std::string>(value, platform::kScriptNumbers, key);
}

std::int32_t RequireInt32(const Json& object, std::string_view key) {
  const Json& value = RequireKey(object, key);
  return platform::ReadJson<std::int32_t>(value, platform::kScriptNumbers, key);
}

}  // namespace com::vantrel::pelmora::DataBase::JsonMapper

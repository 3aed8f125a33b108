#pragma once
// JSON for the study records: the shared record mapping (platform/json_record.h) with the lessons'
// number rule, and the keys a command reads from its argument object.
//
// Lessons are scripts, so their integers arrive as JSON numbers that may be written 87.0. An
// integral number fills an integer field; a fraction, a value beyond the field's range or a value
// of another JSON type is an error naming the field, and the record is rejected as a whole. A key
// that is missing or null leaves its field at its default.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json_record.h"

namespace com::vantrel::pelmora::DataBase {

// Key order is part of what the records send and store.
using Json = platform::Json;
using JsonError = platform::JsonError;

// Every record of this namespace that lists its Fields() converts with Json(record) and
// json.get<Record>().
template <class T>
  requires platform::kIsJsonRecord<T>
void from_json(const Json& j, T& record) {
  record = platform::ReadJson<T>(j, platform::kScriptNumbers);
}

template <class T>
  requires platform::kIsJsonRecord<T>
void to_json(Json& j, const T& record) {
  j = platform::WriteJson(record);
}

namespace JsonMapper {

// Parses a whole text; a syntax error or too deep a nesting becomes a JsonError.
Json Parse(std::string_view text);

// Keys a command reads from its argument object: missing keys fail.
std::string RequireText(const Json& object, std::string_view key);
std::int32_t RequireInt32(const Json& object, std::string_view key);

void RequireObject(const Json& value, std::string_view what);

}  // namespace JsonMapper

}  // namespace com::vantrel::pelmora::DataBase

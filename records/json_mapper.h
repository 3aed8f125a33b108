#pragma once
// Strict mapping between JSON and the study records.
//
// Lessons are scripts, so their integers arrive as JSON numbers that may be written 87.0. An
// integral number fills an integer field; a fraction, a value beyond the field's range or a value
// of another JSON type is an error naming the field, and the record is rejected as a whole. A key
// that is missing or null leaves its field at its default.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace com::vantrel::pelmora::DataBase {

// Key order is part of what the records send and store.
using Json = nlohmann::ordered_json;

class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace JsonMapper {

// Parses a whole text; a syntax error becomes a JsonError with the parser's message.
Json Parse(std::string_view text);

// Optional fields of a record.
void Read(const Json& object, std::string_view key, std::string& out);
void Read(const Json& object, std::string_view key, std::int32_t& out);
void Read(const Json& object, std::string_view key, std::int64_t& out);
void Read(const Json& object, std::string_view key, double& out);
void Read(const Json& object, std::string_view key, bool& out);

// Keys a command reads from its argument object: missing keys fail.
std::string RequireText(const Json& object, std::string_view key);
std::int32_t RequireInt32(const Json& object, std::string_view key);

void RequireObject(const Json& value, std::string_view what);

// The integral value of a JSON number, within [min, max].
std::int64_t ToInteger(const Json& value, std::string_view key, std::int64_t min, std::int64_t max);

}  // namespace JsonMapper

}  // namespace com::vantrel::pelmora::DataBase

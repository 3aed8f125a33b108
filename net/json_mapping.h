#pragma once
// Reply bodies onto reply records, and records back to JSON, through the shared record mapping
// (platform/json_record.h) with the server's number rule: an integer field takes JSON integers only.
// A failure is an error text that names the field's path ("info.classList[3].classId: ...");
// callers show it as the request's failure.
#include <QString>

#include <optional>
#include <string_view>

#include "platform/json_record.h"

namespace net {

using Json = platform::Json;
using platform::JsonList;
using platform::JsonMap;

// The outcome of a mapping: a record, or the reason there is none.
template <class T>
struct Mapped {
  std::optional<T> value;
  QString error;
  explicit operator bool() const { return value.has_value(); }
};

QString ReplyErrorText(const platform::JsonError& e);

// Maps a parsed JSON value onto record type T. The value must be a JSON object.
template <class T>
Mapped<T> MapJson(const Json& j) {
  Mapped<T> mapped;
  try {
    mapped.value = platform::ReadJson<T>(j, platform::kServerNumbers);
  } catch (const platform::JsonError& e) {
    mapped.error = ReplyErrorText(e);
  }
  return mapped;
}

// Parses a reply body and maps it onto T. A body that is not a JSON object ("<html>", "null",
// "[]", an empty body, one nested too deeply) maps to nothing.
Mapped<Json> ParseObject(std::string_view body);

template <class T>
Mapped<T> MapReply(std::string_view body) {
  Mapped<Json> parsed = ParseObject(body);
  if (!parsed) return Mapped<T>{std::nullopt, parsed.error};
  return MapJson<T>(*parsed.value);
}

template <class T>
Json ToJson(const T& record) {
  return platform::WriteJson(record);
}

}  // namespace net

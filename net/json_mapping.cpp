#include "net/json_mapping.h"

namespace net {
namespace detail {

const char* KindName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a text";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a fractional number";
    case Json::value_t::binary: return "binary data";
    case Json::value_t::discarded: break;
  }
  return "an unreadable value";
}

std::string Path::Text() const {
  std::string text = parent ? parent->Text() : std::string();
  if (key) {
    if (!text.empty()) text += '.';
    text += key;
  } else if (parent) {
    text += '[' + std::to_string(index) + ']';
  }
  return text;
}

static std::string Where(const Path& path) {
  std::string text = path.Text();
  return text.empty() ? "reply" : text;
}

void Fail(const Path& path, const char* expected, const Json& found) {
  throw MappingFailure(Where(path) + ": expected " + expected + ", found " + KindName(found));
}

void FailRange(const Path& path, const char* expected, const Json& found) {
  throw MappingFailure(Where(path) + ": " + found.dump() + " does not fit " + expected);
}

std::int64_t ReadInt64(const Json& j, const Path& path, const char* expected) {
  if (j.is_number_unsigned()) {
    const auto v = j.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      FailRange(path, expected, j);
    return static_cast<std::int64_t>(v);
  }
  if (!j.is_number_integer()) Fail(path, expected, j);
  return j.get<std::int64_t>();
}

}  // namespace detail

Mapped<Json> ParseObject(std::string_view body) {
  Mapped<Json> parsed;
  Json j = Json::parse(body, nullptr, false);
  if (j.is_discarded()) {
    parsed.error = body.empty() ? QStringLiteral("reply: the body is empty")
                                : QStringLiteral("reply: the body is not JSON");
  } else if (!j.is_object()) {
    parsed.error = QStringLiteral("reply: expected an object, found %1").arg(QString::fromUtf8(detail::KindName(j)));
  } else {
    parsed.value = std::move(j);
  }
  return parsed;
}

}  // namespace net

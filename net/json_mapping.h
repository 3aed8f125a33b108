#pragma once
// The one mapping rule between JSON and the reply records.
//
// A record lists its fields once, in declaration order, through a static template
//   template <class Self, class V> static void Fields(Self& self, V& v) { v("result", self.result); ... }
// and both directions walk that list:
// - JSON to record: a key the record lacks is skipped; a missing or null key keeps the field's
//   default; a value of the wrong JSON type, or an integer outside the field's range, fails the
//   whole mapping with a message naming the field's path. The caller's record is only written
//   when every field mapped, so a failure never leaves a half-filled record behind.
// - record to JSON: every field in declaration order (ordered_json), so what is sent or stored
//   keeps the order the records declare.
#include <QString>

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace net {

using Json = nlohmann::ordered_json;

// A JSON object carried as it came (map from text to any JSON value).
struct JsonMap {
  Json value = Json::object();
  bool operator==(const JsonMap&) const = default;
};

// A JSON array carried as it came (list of any JSON values).
struct JsonList {
  Json value = Json::array();
  bool operator==(const JsonList&) const = default;
};

// The outcome of a mapping: a record, or the reason there is none.
template <class T>
struct Mapped {
  std::optional<T> value;
  QString error;
  explicit operator bool() const { return value.has_value(); }
};

namespace detail {

template <class T, class = void>
struct IsRecord : std::false_type {};
template <class T>
struct IsRecord<T, std::void_t<decltype(T::Fields(std::declval<T&>(), std::declval<int&>()))>>
    : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// Thrown inside a mapping only; MapJson turns it into Mapped::error.
struct MappingFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Where a value sits in the reply ("info.classList[3].classId"); spelled out only for an error,
// so a successful mapping builds no path texts.
struct Path {
  const Path* parent = nullptr;
  const char* key = nullptr;  // a field name, or none for an array entry
  std::size_t index = 0;
  std::string Text() const;
};

const char* KindName(const Json& j);
[[noreturn]] void Fail(const Path& path, const char* expected, const Json& found);
[[noreturn]] void FailRange(const Path& path, const char* expected, const Json& found);

std::int64_t ReadInt64(const Json& j, const Path& path, const char* expected);

template <class T>
void Read(const Json& j, T& out, const Path& path);

struct Reader {
  const Json::object_t& object;
  const Path& path;
  std::size_t hint = 0;  // servers send keys in declaration order, so the next key is usually here

  const Json* Find(const char* key) {
    const std::size_t n = object.size();
    for (std::size_t k = 0; k < n; ++k) {
      std::size_t i = hint + k;
      if (i >= n) i -= n;
      const auto& item = object.begin()[static_cast<std::ptrdiff_t>(i)];
      if (item.first == key) {
        hint = i + 1;
        return &item.second;
      }
    }
    return nullptr;
  }

  template <class T>
  void operator()(const char* key, T& field) {
    const Json* value = Find(key);
    if (!value || value->is_null()) return;
    Read(*value, field, Path{&path, key, 0});
  }
};

template <class T>
void Read(const Json& j, T& out, const Path& path) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) Fail(path, "a boolean", j);
    out = j.get<bool>();
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    const std::int64_t v = ReadInt64(j, path, "a 32-bit integer");
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
      FailRange(path, "a 32-bit integer", j);
    out = static_cast<std::int32_t>(v);
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    out = ReadInt64(j, path, "a 64-bit integer");
  } else if constexpr (std::is_same_v<T, QString>) {
    if (!j.is_string()) Fail(path, "a text", j);
    const auto& s = j.get_ref<const std::string&>();
    out = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
  } else if constexpr (std::is_same_v<T, JsonMap>) {
    if (!j.is_object()) Fail(path, "an object", j);
    out.value = j;
  } else if constexpr (std::is_same_v<T, JsonList>) {
    if (!j.is_array()) Fail(path, "an array", j);
    out.value = j;
  } else if constexpr (IsOptional<T>::value) {
    typename T::value_type inner{};
    Read(j, inner, path);
    out = std::move(inner);
  } else if constexpr (IsVector<T>::value) {
    if (!j.is_array()) Fail(path, "an array", j);
    T items;
    items.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      const Path entry{&path, nullptr, i};
      if (j[i].is_null()) Fail(entry, "an entry", j[i]);
      Read(j[i], items.emplace_back(), entry);
    }
    out = std::move(items);
  } else {
    static_assert(IsRecord<T>::value, "field type without a mapping");
    if (!j.is_object()) Fail(path, "an object", j);
    Reader reader{j.get_ref<const Json::object_t&>(), path};
    T::Fields(out, reader);
  }
}

template <class T>
Json Write(const T& value);

struct Writer {
  Json& object;
  template <class T>
  void operator()(const char* key, const T& field) {
    object[key] = Write(field);
  }
};

template <class T>
Json Write(const T& value) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> ||
                std::is_same_v<T, std::int64_t>) {
    return Json(value);
  } else if constexpr (std::is_same_v<T, QString>) {
    return Json(value.toStdString());
  } else if constexpr (std::is_same_v<T, JsonMap> || std::is_same_v<T, JsonList>) {
    return value.value;
  } else if constexpr (IsOptional<T>::value) {
    return value ? Write(*value) : Json(nullptr);
  } else if constexpr (IsVector<T>::value) {
    Json array = Json::array();
    for (const auto& item : value) array.push_back(Write(item));
    return array;
  } else {
    static_assert(IsRecord<T>::value, "field type without a mapping");
    Json object = Json::object();
    Writer writer{object};
    T::Fields(value, writer);
    return object;
  }
}

}  // namespace detail

// Maps a parsed JSON value onto record type T. The value must be a JSON object.
template <class T>
Mapped<T> MapJson(const Json& j) {
  Mapped<T> mapped;
  try {
    T record{};
    const detail::Path root;
    if (!j.is_object()) detail::Fail(root, "an object", j);
    detail::Reader reader{j.get_ref<const Json::object_t&>(), root};
    T::Fields(record, reader);
    mapped.value = std::move(record);
  } catch (const detail::MappingFailure& e) {
    mapped.error = QString::fromUtf8(e.what());
  }
  return mapped;
}

// Parses a reply body and maps it onto T. A body that is not a JSON object ("<html>", "null",
// "[]", an empty body) maps to nothing.
Mapped<Json> ParseObject(std::string_view body);

template <class T>
Mapped<T> MapReply(std::string_view body) {
  Mapped<Json> parsed = ParseObject(body);
  if (!parsed) return Mapped<T>{std::nullopt, parsed.error};
  return MapJson<T>(*parsed.value);
}

template <class T>
Json ToJson(const T& record) {
  return detail::Write(record);
}

}  // namespace net

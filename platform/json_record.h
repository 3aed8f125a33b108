#pragma once
// The one mapping between JSON and records, for every layer that reads or writes JSON records.
//
// A record lists its fields once, in declaration order, one line per field:
//   template <class Self, class V> static void Fields(Self& s, V& v) { v("result", s.result); ... }
// and both directions walk that list:
// - JSON to record: a key the record lacks is skipped; a missing or null key keeps the field's
//   default; a value of the wrong JSON type, or an integer outside the field's range, fails the
//   whole mapping with a JsonError naming the field's path. The caller gets a record only when
//   every field mapped, so a failure never leaves a half-filled record behind.
// - record to JSON: every field in declaration order (ordered_json), so what is sent or stored
//   keeps the order the records declare.
// Field types: bool, std::int32_t, std::int64_t, double, std::string, QString, JsonMap, JsonList,
// std::optional, std::vector, nlohmann::ordered_map keyed by text, and records.
//
// Outside JSON text is parsed only through ParseJson/TryParseJson: the library copies, compares
// and writes values recursively, so a value nested past kJsonMaxDepth is refused before it exists.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

using Json = nlohmann::ordered_json;

// No reply, lesson message or stored record comes near this; a value deeper than this is hostile.
inline constexpr std::size_t kJsonMaxDepth = 128;

class JsonError : public std::runtime_error {
 public:
  explicit JsonError(const std::string& message) : std::runtime_error(message) {}
  JsonError(std::string path, const std::string& message)
      : std::runtime_error(path.empty() ? message : path + ": " + message), path_(std::move(path)) {}

  // Where the misfit sits ("info.classList[3].classId"); empty when the error is about the whole
  // value or about no field.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The number rule of one source of JSON.
struct JsonRules {
  // Whether a number written with a zero fraction (87.0) fills an integer field. Lessons are
  // scripts whose numbers are all doubles; servers send integers as integers.
  bool integralFloats = false;
};
inline constexpr JsonRules kServerNumbers{false};
inline constexpr JsonRules kScriptNumbers{true};

// A JSON object carried as it came.
struct JsonMap {
  Json value = Json::object();
  bool operator==(const JsonMap&) const = default;
};

// A JSON array carried as it came.
struct JsonList {
  Json value = Json::array();
  bool operator==(const JsonList&) const = default;
};

// The outcome of parsing outside text; value is empty when the text is not JSON or nests too deeply.
struct JsonParse {
  std::optional<Json> value;
  bool tooDeep = false;
  std::string error;
  explicit operator bool() const { return value.has_value(); }
};

// The whole text must be one JSON value.
JsonParse TryParseJson(std::string_view text);
// Throws JsonError ("malformed JSON: ..." or "JSON nested too deeply: ...").
Json ParseJson(std::string_view text);

// What a value is, for an error text: its kind, or a number or boolean itself. Never recursive,
// so it is safe on any value.
std::string DescribeJson(const Json& j);
// Walks without recursion.
bool JsonDeeperThan(const Json& j, std::size_t levels);

namespace json_detail {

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

template <class T>
struct IsTextMap : std::false_type {};
template <class T>
struct IsTextMap<nlohmann::ordered_map<std::string, T>> : std::true_type {};

// A value's place in the document, spelled out only for an error, so a successful mapping
// builds no path texts.
struct Path {
  const Path* parent = nullptr;
  std::string_view key;  // a field or map key; none for an array entry
  std::size_t index = 0;
  bool isKey = false;
  std::string Text() const;
};

[[noreturn]] void Fail(const Path& path, const char* expected, const Json& found);
[[noreturn]] void FailDepth(const Path& path);
std::int64_t ReadInteger(const Json& j, const Path& path, JsonRules rules, bool wide);

template <class T>
void Read(const Json& j, T& out, const Path& path, JsonRules rules);

struct Reader {
  const Json::object_t& object;
  const Path& path;
  JsonRules rules;
  std::size_t hint = 0;  // keys usually arrive in declaration order, so the next one is usually here

  const Json* Find(std::string_view key) {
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
    Read(*value, field, Path{&path, key, 0, true}, rules);
  }
};

template <class T>
void Read(const Json& j, T& out, const Path& path, JsonRules rules) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) Fail(path, "a boolean", j);
    out = j.get<bool>();
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    out = static_cast<std::int32_t>(ReadInteger(j, path, rules, false));
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    out = ReadInteger(j, path, rules, true);
  } else if constexpr (std::is_same_v<T, double>) {
    if (!j.is_number()) Fail(path, "a number", j);
    out = j.get<double>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) Fail(path, "a text", j);
    out = j.get_ref<const std::string&>();
  } else if constexpr (std::is_same_v<T, QString>) {
    if (!j.is_string()) Fail(path, "a text", j);
    const auto& s = j.get_ref<const std::string&>();
    out = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
  } else if constexpr (std::is_same_v<T, JsonMap> || std::is_same_v<T, JsonList>) {
    constexpr bool object = std::is_same_v<T, JsonMap>;
    if (object ? !j.is_object() : !j.is_array()) Fail(path, object ? "an object" : "an array", j);
    // Copying is recursive; a value built in memory has not met the parser's limit.
    if (JsonDeeperThan(j, kJsonMaxDepth)) FailDepth(path);
    out.value = j;
  } else if constexpr (IsOptional<T>::value) {
    typename T::value_type inner{};
    Read(j, inner, path, rules);
    out = std::move(inner);
  } else if constexpr (IsVector<T>::value) {
    if (!j.is_array()) Fail(path, "an array", j);
    T items;
    items.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      const Path entry{&path, {}, i, false};
      if (j[i].is_null()) Fail(entry, "an entry", j[i]);
      Read(j[i], items.emplace_back(), entry, rules);
    }
    out = std::move(items);
  } else if constexpr (IsTextMap<T>::value) {
    if (!j.is_object()) Fail(path, "an object", j);
    T entries;
    for (const auto& [key, value] : j.get_ref<const Json::object_t&>()) {
      // A null entry stands for a default one: the key itself is the information.
      typename T::mapped_type entry{};
      if (!value.is_null()) Read(value, entry, Path{&path, key, 0, true}, rules);
      entries[key] = std::move(entry);
    }
    out = std::move(entries);
  } else {
    static_assert(IsRecord<T>::value, "field type without a mapping");
    if (!j.is_object()) Fail(path, "an object", j);
    Reader reader{j.get_ref<const Json::object_t&>(), path, rules};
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
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t> ||
                std::is_same_v<T, double> || std::is_same_v<T, std::string>) {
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
  } else if constexpr (IsTextMap<T>::value) {
    Json object = Json::object();
    for (const auto& [key, item] : value) object[key] = Write(item);
    return object;
  } else {
    static_assert(IsRecord<T>::value, "field type without a mapping");
    Json object = Json::object();
    Writer writer{object};
    T::Fields(value, writer);
    return object;
  }
}

}  // namespace json_detail

template <class T>
inline constexpr bool kIsJsonRecord = json_detail::IsRecord<T>::value;

// Maps a parsed value onto T (for a record the value must be an object). Throws JsonError; `where`
// names the value itself in the error's path.
template <class T>
T ReadJson(const Json& j, JsonRules rules, std::string_view where = {}) {
  T value{};
  json_detail::Read(j, value, json_detail::Path{nullptr, where, 0, !where.empty()}, rules);
  return value;
}

template <class T>
Json WriteJson(const T& value) {
  return json_detail::Write(value);
}

}  // namespace platform

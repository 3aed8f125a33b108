/*
 * Tests the mapping between JSON text and plain records. A record names its members in a static
 * Fields template, and the library passes a visitor through it both to read and to write. The
 * cases check how strictly numbers convert, how errors name the failing field, which order is
 * written, and that the nesting limit holds for parsed text as well as for values built in memory.
 */
#include "platform/json_record.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::Json;
using platform::JsonError;

// Nested(2) gives [[1]], so depth counts the arrays and inner adds levels of its own if it has
// brackets.
std::string Nested(std::size_t depth, const std::string& inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

struct Chapter {
  std::int32_t score = 0;
  std::string name;
  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    v("score", s.score);
    v("name", s.name);
  }
};

struct Rules {
  std::int32_t coin = 0;
  std::int64_t leave = 0;
  double factor = 0;
  // An ordered_map keeps insertion order, so entries are written back in the order in which they
  // were read.
  nlohmann::ordered_map<std::string, Chapter> chapters;
  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    // The order of these calls is the order of the keys in the written JSON.
    v("coin", s.coin);
    v("leave", s.leave);
    v("factor", s.factor);
    v("chapters", s.chapters);
  }
};

// page is carried as a raw JSON value and not mapped member by member, so nesting of unknown depth
// can enter a record through it.
struct Carrier {
  platform::JsonMap page;
  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    v("page", s.page);
  }
};

TEST(JsonRecord, TheNumberRuleDecidesWhetherAWholeFloatFillsAnInteger) {
  struct Case {
    const char* json;
    bool server;  // maps under the server's rule
    bool script;  // maps under the lessons' rule
  };
  // coin has 32 bits: 2147483648 is one past its maximum and fails under both rules, while
  // -2147483648.0 is exactly its minimum and fits once whole floats are allowed. leave has 64
  // bits, and 9223372036854775808 is likewise one too many. 1e3 is whole but is parsed as a float,
  // so the server's rule refuses it. An integer fills the double factor under both rules; a text
  // does not.
  const Case cases[] = {
      {R"({"coin":87})", true, true},
      {R"({"coin":87.0})", false, true},
      {R"({"coin":87.5})", false, false},
      {R"({"coin":-2147483648.0})", false, true},
      {R"({"coin":2147483648.0})", false, false},
      {R"({"coin":2147483648})", false, false},
      {R"({"leave":9223372036854775807})", true, true},
      {R"({"leave":9223372036854775808})", false, false},
      {R"({"leave":9223372036854775808.0})", false, false},
      {R"({"leave":1e3})", false, true},
      {R"({"factor":1})", true, true},
      {R"({"factor":"1"})", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const Json j = platform::ParseJson(c.json);
    // The text is parsed once and mapped under both rules, so a difference in outcome comes from
    // the rule alone.
    for (const auto& [rules, ok] : {std::pair{platform::kServerNumbers, c.server}, {platform::kScriptNumbers, c.script}}) {
      bool mapped = true;
      try {
        platform::ReadJson<Rules>(j, rules);
      } catch (const JsonError&) {
        mapped = false;
      }
      EXPECT_EQ(mapped, ok) << "integral floats " << rules.integralFloats;
    }
  }
}

TEST(JsonRecord, ErrorsNameTheFieldsPathAndNeverDumpTheValue) {
  struct Case {
    std::string json;
    const char* path;
    const char* text;
  };
  // The path joins the keys down to the failing member with dots and is empty at the root, where
  // the message has no prefix either. A number may be quoted, as with 0.5, but texts and arrays
  // are named by kind, so the 100 nested arrays do not end up in the message.
  const Case cases[] = {
      {R"({"coin":"7"})", "coin", "coin: expected a 32-bit integer, found a text"},
      {R"({"chapters":{"ch1":{"score":0.5}}})", "chapters.ch1.score", "chapters.ch1.score: expected a 32-bit integer, found 0.5"},
      {R"({"chapters":[]})", "chapters", "chapters: expected an object, found an array"},
      {R"({"chapters":{"ch1":{"name":)" + Nested(100) + "}}}", "chapters.ch1.name",
       "chapters.ch1.name: expected a text, found an array"},
      {"[1]", "", "expected an object, found an array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json.substr(0, 60));
    try {
      platform::ReadJson<Rules>(platform::ParseJson(c.json), platform::kScriptNumbers);
      // Reached when nothing was thrown, which is a failure for each of these rows.
      ADD_FAILURE() << "mapped";
    } catch (const JsonError& e) {
      EXPECT_EQ(e.Path(), c.path);
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

TEST(JsonRecord, NullMapEntriesAreDefaultRecordsAndWritingKeepsFieldOrder) {
  const Json j = platform::ParseJson(R"({"chapters":{"b":null,"a":{"name":"x","score":3}},"coin":2})");
  const Rules rules = platform::ReadJson<Rules>(j, platform::kScriptNumbers);
  ASSERT_EQ(rules.chapters.size(), 2u);
  EXPECT_EQ(rules.chapters.at("b").score, 0);
  // Members follow Fields, so coin comes first although the input had it last, while map entries
  // keep the input order, b before a. The null entry is written as a full default record, and
  // leave and factor, absent from the input, appear with their defaults.
  EXPECT_EQ(platform::WriteJson(rules).dump(),
            R"({"coin":2,"leave":0,"factor":0.0,"chapters":{"b":{"score":0,"name":""},"a":{"score":3,"name":"x"}}})");
}

TEST(JsonRecord, OutsideTextNestedPastTheLimitIsRefusedBeforeItIsBuilt) {
  const std::size_t limit = platform::kJsonMaxDepth;
  struct Case {
    const char* name;
    std::string text;
    bool parses;
  };
  // An object adds a level just as an array does. The unclosed row must report depth and not a
  // syntax error, so the depth has to be judged before the end of the text is reached. In the last
  // row an escaped quote stands between the brackets: taking it for the end of the text would make
  // the 1000 braces after it count.
  const Case cases[] = {
      {"at the limit", Nested(limit), true},
      {"one past the limit", Nested(limit + 1), false},
      {"objects count like arrays", std::string(limit, '[') + "{\"a\":{}}" + std::string(limit, ']'), false},
      {"far past the limit", Nested(1'000'000), false},
      {"unclosed far past the limit", std::string(1'000'000, '{'), false},
      {"brackets inside texts do not count", "[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::JsonParse parsed = platform::TryParseJson(c.text);
    EXPECT_EQ(bool(parsed), c.parses) << parsed.error;
    if (!c.parses) {
      EXPECT_TRUE(parsed.tooDeep);
      EXPECT_NE(parsed.error.find("nested too deeply"), std::string::npos) << parsed.error;
      EXPECT_THROW(platform::ParseJson(c.text), JsonError);
    }
  }
  EXPECT_FALSE(platform::TryParseJson("[1,]"));
  // A plain syntax error must not carry the depth flag, so callers can tell the two apart.
  EXPECT_FALSE(platform::TryParseJson("[1,]").tooDeep);
}

TEST(JsonRecord, CarriedValuesBuiltInMemoryMeetTheSameLimit) {
  Json deep = Json::object();
  Json* at = &deep;
  // Each step stores an empty object under k and moves at into it, which builds 100,000 levels
  // without recursion and without going through the parser.
  for (std::size_t i = 0; i < 100'000; ++i) at = &((*at)["k"] = Json::object());
  Json reply = Json::object();
  // Moved because copying a nlohmann value recurses once per level and could exhaust the stack at
  // this depth.
  reply["page"] = std::move(deep);
  EXPECT_TRUE(platform::JsonDeeperThan(reply, platform::kJsonMaxDepth));
  try {
    platform::ReadJson<Carrier>(reply, platform::kServerNumbers);
    ADD_FAILURE() << "a carried value past the limit was copied";
  } catch (const JsonError& e) {
    EXPECT_EQ(e.Path(), "page");
    EXPECT_NE(std::string(e.what()).find("nested too deeply"), std::string::npos) << e.what();
  }
  // Counts four levels: the outer object, the object under page, the array, and the object inside
  // it. So it is deeper than 3 but not deeper than 4.
  const Json shallow = platform::ParseJson(R"({"page":{"a":[{"b":1}]}})");
  EXPECT_FALSE(platform::JsonDeeperThan(shallow, 4));
  EXPECT_TRUE(platform::JsonDeeperThan(shallow, 3));
  EXPECT_EQ(platform::ReadJson<Carrier>(shallow, platform::kServerNumbers).page.value.dump(), R"({"a":[{"b":1}]})");
}

}  // namespace

/*
 * Tests how JSON is mapped to typed reply records and written back. Body text goes in through
 * MapReply and parsed JSON through MapJson; both give a result that tests true when it holds a
 * value, and otherwise carries an error text. ToJson writes the fields in a fixed order, so
 * several tests compare dumped text, which also catches a change of key order. Absent, null and
 * unknown fields are tolerated and leave defaults, while a value of the wrong type or range fails
 * the whole mapping.
 */
#include "net/json_mapping.h"
#include "net/reply_records.h"

#include <gtest/gtest.h>

namespace {

using net::Json;

// A user record with every field set to a value other than its default.
Json FullUserRecord() {
  Json info = Json::object();
  info["needComplementInfo"] = 1;
  info["age"] = 3;
  info["birthday"] = 9007199254740993LL;  // not exact as a double
  info["headThumb"] = "h.png";
  info["idCard"] = "id";
  info["openId"] = "OPEN";
  info["isOnline"] = 1;
  // The largest 32-bit int; id below takes the smallest, and the two times take the 64-bit limits,
  // so a narrower type anywhere on the way would change the text.
  info["uid"] = 2147483647;
  info["password"] = "pw";
  // Adds obj1 to obj7 with the values o1 to o7, each different, so that two swapped fields would
  // show.
  for (int i = 1; i <= 7; ++i) info[std::string("obj").append(std::to_string(i))] = std::string("o").append(std::to_string(i));
  info["email"] = "a@b.c";
  info["alias"] = "小明";
  info["id"] = -2147483647 - 1;
  info["channelId"] = "ch";
  info["deviceType"] = "android";
  info["kernel"] = 2;
  info["sex"] = 1;
  info["updateTime"] = std::numeric_limits<std::int64_t>::max();
  info["createTime"] = std::numeric_limits<std::int64_t>::min();
  info["phone"] = "13800000000";
  info["thirdPath"] = "6";
  info["name"] = "n";
  info["realName"] = "r";
  info["verificationCode"] = "123456";
  info["token"] = "secret-token";
  info["category"] = 4;
  info["isIos"] = 1;
  info["status"] = 5;
  info["needBindPhone"] = 1;
  return info;
}

TEST(ReplyRecordsTest, UserRecordRoundTripsEveryFieldInOrder) {
  const Json sent = FullUserRecord();
  const auto mapped = net::MapJson<net::LoginResponse::Info>(sent);
  ASSERT_TRUE(mapped) << mapped.error.toStdString();
  EXPECT_EQ(mapped.value->birthday, 9007199254740993LL);
  EXPECT_EQ(mapped.value->alias, QStringLiteral("小明"));
  const Json back = net::ToJson(*mapped.value);
  EXPECT_EQ(back.dump(), sent.dump());  // same keys, values and order
}

TEST(ReplyRecordsTest, StoredUserRecordKeepsNoSecrets) {
  const auto info = net::MapJson<net::LoginResponse::Info>(FullUserRecord());
  ASSERT_TRUE(info);
  const Json stored = info.value->ToStoredJson();
  EXPECT_EQ(stored["token"], "");
  EXPECT_EQ(stored["password"], "");
  EXPECT_EQ(stored["verificationCode"], "");
  // Assigning to a key that is already there keeps its position. The comparison therefore also
  // demands that the three blanked fields stay in their places as empty strings and that all the
  // other fields are unchanged.
  Json expected = FullUserRecord();
  expected["token"] = "";
  expected["password"] = "";
  expected["verificationCode"] = "";
  EXPECT_EQ(stored.dump(), expected.dump());
  // The stored form reads back as a user record.
  EXPECT_EQ(net::MapJson<net::LoginResponse::Info>(stored).value->uid, 2147483647);
}

TEST(ReplyRecordsTest, MissingNullAndUnknownKeysKeepDefaults) {
  // systemTime is missing, description, token and cls are null, and unknown and extra are keys no
  // record has. The neighbours uid and ch are still read, so skipping a key does not disturb the
  // rest.
  const auto mapped = net::MapReply<net::LoginResponse>(
      R"({"result":1,"description":null,"unknown":{"deep":[1,2]},"info":{"uid":5,"token":null,"extra":true},)"
      R"("cls":null,"ch":[{"u_ch_id":"ch1"}]})");
  ASSERT_TRUE(mapped) << mapped.error.toStdString();
  const net::LoginResponse& r = *mapped.value;
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(r.description.isEmpty());
  EXPECT_EQ(r.systemTime, 0);
  ASSERT_TRUE(r.info);
  EXPECT_EQ(r.info->uid, 5);
  EXPECT_TRUE(r.info->token.isEmpty());
  EXPECT_TRUE(r.cls.empty());
  ASSERT_EQ(r.ch.size(), 1u);
  EXPECT_EQ(r.ch[0].u_ch_id, QStringLiteral("ch1"));
  EXPECT_EQ(r.ch[0].u_ch_total_time, 0);

  // An empty object is a valid reply: numbers stay 0 and the nested info stays unset, so callers
  // must test info before they use it.
  const auto empty = net::MapReply<net::GetClassProgressResponse>("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty.value->result, 0);
  EXPECT_FALSE(empty.value->info);
}

TEST(ReplyRecordsTest, MisfitsFailTheWholeMappingNamingTheField) {
  struct Case {
    const char* body;
    const char* path;  // the field the error must name
  };
  // The numbers sit just past the limits: 2147483648 and -2147483649 are one outside a 32-bit int,
  // 9223372036854775808 one above a 64-bit one. 4294967296 is 2 to the power 32 and would become 0
  // if cut to 32 bits, so the range must be checked before narrowing. 1e3 is whole in value but
  // written as a floating-point number, which is refused too. A null list element fails, although
  // a null field does not.
  const Case cases[] = {
      {R"({"result":"1"})", "result"},
      {R"({"result":1.5})", "result"},
      {R"({"result":true})", "result"},
      {R"({"result":2147483648})", "result"},
      {R"({"result":-2147483649})", "result"},
      {R"({"systemTime":9223372036854775808})", "systemTime"},
      {R"({"systemTime":1e3})", "systemTime"},
      {R"({"description":5})", "description"},
      {R"({"result":1,"info":[]})", "info"},
      {R"({"result":1,"info":{"uid":"5"}})", "info.uid"},
      {R"({"result":1,"info":{"alias":{}}})", "info.alias"},
      {R"({"result":1,"cls":{}})", "cls"},
      {R"({"result":1,"ch":[{"u_ch_id":"a"},{"u_ch_total_time":"x"}]})", "ch[1].u_ch_total_time"},
      {R"({"result":1,"ch":[null]})", "ch[0]"},
      {R"({"result":1,"level":[{"level":4294967296}]})", "level[0].level"},
  };
  for (const Case& c : cases) {
    const auto mapped = net::MapReply<net::LoginResponse>(c.body);
    EXPECT_FALSE(mapped) << c.body;
    // The colon makes the match exact: where "info" is expected, an error that starts with
    // "info.uid:" does not pass.
    EXPECT_TRUE(mapped.error.startsWith(QString::fromLatin1(c.path) + QLatin1Char(':')))
        << c.body << " -> " << mapped.error.toStdString();
  }
  // The same strictness in other replies, where only the failure is checked: a number for
  // needUpdate, one number in a list of texts, and a list where an object belongs or the reverse.
  // Even values that are carried unparsed must have the right outer kind.
  EXPECT_FALSE(net::MapReply<net::CheckVersionResponse>(R"({"info":{"needUpdate":1}})"));
  EXPECT_FALSE(net::MapReply<net::PageInfoResponse>(R"({"info":["PY",2]})"));
  EXPECT_FALSE(net::MapReply<net::CSWxCodeResponse>(R"({"info":["wxCode"]})"));
  EXPECT_FALSE(net::MapReply<net::LessonListResponse>(R"({"info":{"page":[]}})"));
  EXPECT_FALSE(net::MapReply<net::LessonListResponse>(R"({"info":{"loginOrRegisterConfigInfo":{}}})"));
}

TEST(ReplyRecordsTest, BodiesThatAreNotObjectsMapToNothing) {
  // A null body fails here although a null field is tolerated, and so does a complete object with
  // text after it.
  for (const char* body : {"<html>", "null", "[]", "", "1", "\"text\"", "{\"result\":1", "{} trailing"}) {
    const auto mapped = net::MapReply<net::Response>(body);
    EXPECT_FALSE(mapped) << body;
    EXPECT_FALSE(mapped.error.isEmpty()) << body;
  }
}

TEST(ReplyRecordsTest, DeeplyNestedBodiesAreRefusedAndShallowOnesCarried) {
  // Gives balanced brackets, for example "[[]]" for a depth of 2. The bodies are thus well-formed
  // JSON, and only their depth can be the reason for a refusal.
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  struct Case {
    const char* name;
    std::string body;
    bool maps;
  };
  // The deep value sits in turn under carried, unknown and plain text fields, because the limit
  // has to hold for the whole body, including parts that no record reads.
  const Case cases[] = {
      {"carried object far too deep", R"({"result":1,"info":{"wxCode":)" + nested(1'000'000) + "}}", false},
      {"carried list far too deep",
       R"({"info":{"loginOrRegisterConfigInfo":)" + nested(1'000'000) + "}}", false},
      {"unknown key far too deep", R"({"result":1,"unused":)" + nested(1'000'000) + "}", false},
      {"text field far too deep", R"({"description":)" + nested(1'000'000) + "}", false},
      {"carried object of usual depth", R"({"result":1,"info":{"wxCode":)" + nested(20) + "}}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each body is mapped to both types, since a key that one of them carries may be unknown to
    // the other.
    const auto contacts = net::MapReply<net::CSWxCodeResponse>(c.body);
    const auto lessons = net::MapReply<net::LessonListResponse>(c.body);
    EXPECT_EQ(bool(contacts), c.maps) << contacts.error.toStdString();
    if (!c.maps) {
      // The error names the reply and no field, and it is the same wherever the deep value lies.
      EXPECT_EQ(contacts.error, QStringLiteral("reply: the body is nested too deeply"));
      EXPECT_FALSE(lessons);
    }
  }
}

TEST(ReplyRecordsTest, ClassListKeepsCarriedValuesAndWritesFieldsInOrder) {
  const char* body =
      R"({"result":1,"description":"ok","systemTime":1700000000000,"info":{"classLockInfo":"L",)"
      R"("loginOrRegisterConfigInfo":[1,"a",{"k":null}],"page":{"z":1,"a":[2]},)"
      R"("classList":[{"title":"拼音1","classId":104001,"pkgName":"com.vantrel.l00py001","updateTime":1700000000001,)"
      R"("isUpdate":1,"resUrl":"http://h/p.zip"}],"commonList":[]}})";
  const auto mapped = net::MapReply<net::LessonListResponse>(body);
  ASSERT_TRUE(mapped) << mapped.error.toStdString();
  const auto& info = *mapped.value->info;
  ASSERT_EQ(info.classList.size(), 1u);
  EXPECT_EQ(info.classList[0].classId, 104001);
  EXPECT_EQ(info.classList[0].title, QStringLiteral("拼音1"));
  // "z" still comes before "a", so a carried object keeps the key order it arrived with and is not
  // sorted.
  EXPECT_EQ(info.page.value.dump(), R"({"z":1,"a":[2]})");
  EXPECT_EQ(info.loginOrRegisterConfigInfo.value.dump(), R"([1,"a",{"k":null}])");

  // The body gives this lesson only six keys, starting with title. Written back it has all
  // fourteen, in the record's own order and not in that of the input.
  const Json lesson = net::ToJson(info.classList[0]);
  std::vector<std::string> keys;
  for (const auto& [k, v] : lesson.items()) keys.push_back(k);
  const std::vector<std::string> expected = {"classId", "classCover", "className", "pkgName", "lessions",
                                             "title", "resUrl", "classVersion", "minSuportVersion", "isUpdate",
                                             "playType", "updateTime", "classResType", "classGameEngineType"};
  EXPECT_EQ(keys, expected);
  // The whole reply written and read again is the same reply.
  const Json written = net::ToJson(*mapped.value);
  EXPECT_EQ(net::ToJson(*net::MapJson<net::LessonListResponse>(written).value).dump(), written.dump());
  // classCover was not in the body, yet it is written as an empty string and not left out.
  EXPECT_TRUE(written["info"]["classList"][0]["classCover"] == "");
}

TEST(ReplyRecordsTest, RecordArrayIsWrittenWithItsKeyOrder) {
  // The braces fill the fields by position: classId, classVersion, classPkgName. Reordering the
  // members of Record would break this initialisation as well as the expected text.
  std::vector<net::Record> records = {{QStringLiteral("l00py001"), 3, QStringLiteral("com.vantrel.l00py001")},
                                      {QStringLiteral("common"), 1, QStringLiteral("com.vantrel.common")}};
  EXPECT_EQ(net::ToJson(records).dump(),
            R"([{"classId":"l00py001","classVersion":3,"classPkgName":"com.vantrel.l00py001"},)"
            R"({"classId":"common","classVersion":1,"classPkgName":"com.vantrel.common"}])");
}

}  // namespace

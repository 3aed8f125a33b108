/*
 * Feeds JSON, form bodies, addresses and log lines through the masker and compares the results in
 * full. Credentials and ids are expected to become ***, longer phone numbers to keep their last
 * four digits, and the remaining text to stay as it was, spacing and escapes included. A table
 * drives the text cases; the tests after it cover form fields and the lines written by the logger.
 */
#include "platform/json_record.h"
#include "platform/log.h"
#include "platform/masker.h"

#include "tests/platform/log_capture.h"

#include <gtest/gtest.h>

using platform::Masker;

namespace {

struct MaskCase {
  const char* name;
  // UTF-16 literals match QString::fromUtf16, which reads up to the terminating null.
  const char16_t* in;
  const char16_t* out;
};

// Keys match as a whole and in any case: OPENID is masked, tokenType and uidList are not. A masked
// value becomes a quoted text whatever its type, so 12345 turns into "***". Arrays and objects are
// replaced whole, and the bracket inside {"x":"]"} does not end them early. null stays, an empty
// JSON text is masked, and an empty query value stays empty. A four-digit phone is hidden fully,
// since its last four digits would be all of it. Input that breaks off inside a value is masked to
// its end.
const MaskCase kCases[] = {
    {"nested json", uR"({"result":1,"info":{"uid":"123","token":"abc","nickname":"x"}})",
     uR"({"result":1,"info":{"uid":"***","token":"***","nickname":"x"}})"},
    {"the user record's id", uR"({"info":{"id":100001,"uid":100001,"ids":[1]}})",
     uR"({"info":{"id":"***","uid":"***","ids":[1]}})"},
    {"numeric uid at depth", uR"({"uid":12345,"list":[{"uid":7,"n":2}]})",
     uR"({"uid":"***","list":[{"uid":"***","n":2}]})"},
    {"spacing kept", u"{ \"accessToken\" : \"abc\",\n \"password\":\"p\" }",
     u"{ \"accessToken\" : \"***\",\n \"password\":\"***\" }"},
    {"phone keeps last four", uR"({"phone":"13800138000","simPhoneNumber":"+8613900001111"})",
     uR"({"phone":"***8000","simPhoneNumber":"***1111"})"},
    {"short phone fully hidden", uR"({"phone":"1234"})", uR"({"phone":"***"})"},
    {"numeric phone", uR"({"phone":13800138000})", uR"({"phone":"***8000"})"},
    {"chinese values", uR"({"realName":"张三","idCard":"110101199001011234","city":"北京"})",
     uR"({"realName":"***","idCard":"***","city":"北京"})"},
    {"key case ignored", uR"({"Token":"x","OPENID":"y"})", uR"({"Token":"***","OPENID":"***"})"},
    {"null left alone", uR"({"token":null,"uid":""})", uR"({"token":null,"uid":"***"})"},
    {"escaped quote in value", uR"({"token":"a\"b,c","n":1})", uR"({"token":"***","n":1})"},
    {"json held in text", uR"({"userinfo":"{\"realName\":\"李四\",\"age\":5}"})",
     uR"({"userinfo":"{\"realName\":\"***\",\"age\":5}"})"},
    {"address held in json", uR"({"url":"https://h/cs/index.html?uid=5&x=1"})",
     uR"({"url":"https://h/cs/index.html?uid=***&x=1"})"},
    {"similar keys untouched", uR"({"tokenType":"bearer","uidList":[1],"verificationCodeLength":6})",
     uR"({"tokenType":"bearer","uidList":[1],"verificationCodeLength":6})"},
    {"form body", u"uid=12&token=a%2Bb%26c&nickname=%E5%B0%8F&verificationCode=1234",
     u"uid=***&token=***&nickname=%E5%B0%8F&verificationCode=***"},
    {"page query", u"https://h/cs/index.html?uid=9&token=t&channel=qov#top",
     u"https://h/cs/index.html?uid=***&token=***&channel=qov#top"},
    {"phone in query", u"https://h/p?phone=13800138000&isFrom=q4e", u"https://h/p?phone=***8000&isFrom=q4e"},
    {"empty query value", u"https://h/p?token=&uid=1", u"https://h/p?token=&uid=***"},
    {"reply line", u"<<返回:https://h/user/vcode/loginOrRegister?token=x\r\n{\"info\":{\"token\":\"t\"}}",
     u"<<返回:https://h/user/vcode/loginOrRegister?token=***\r\n{\"info\":{\"token\":\"***\"}}"},
    {"query in json ending in an escaped quote", uR"({"url":"https://h/p?token=abc\"","n":1})",
     uR"({"url":"https://h/p?token=***\"","n":1})"},
    {"query in json with an escaped quote inside the value", uR"({"url":"h?uid=1\"2&x=1"})",
     uR"({"url":"h?uid=***\"2&x=1"})"},
    {"query value ending in an escaped backslash", uR"({"url":"h?token=ab\\"})", uR"({"url":"h?token=***"})"},
    {"array under a sensitive key", uR"({"uid":[1,2,{"x":"]"}],"n":1})", uR"({"uid":"***","n":1})"},
    {"object under a sensitive key", uR"({"token":{"value":"t","exp":{"s":1}},"n":1})", uR"({"token":"***","n":1})"},
    {"empty array under a phone key", uR"({"phone":[]})", uR"({"phone":"***"})"},
    {"unterminated array under a sensitive key", uR"({"token":[1,"a)", uR"({"token":"***")"},
    {"semicolon-separated query", u"a=1;phone=13800138000;token=t;n=2", u"a=1;phone=***8000;token=***;n=2"},
    {"semicolon query in an address", u"https://h/p?x=1;uid=5", u"https://h/p?x=1;uid=***"},
    {"not json", u"<html>token</html>", u"<html>token</html>"},
    {"unterminated", uR"({"token":"abc)", uR"({"token":"***")"},
};

}  // namespace

TEST(Masker, HidesCredentialsInEveryShape) {
  for (const MaskCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const QString masked = Masker::Mask(QString::fromUtf16(c.in));
    // Converted to UTF-8 strings so that a failed comparison prints readable text.
    EXPECT_EQ(masked.toStdString(), QString::fromUtf16(c.out).toStdString());
    // Where the input is valid JSON, the output must be as well. With token=abc\" inside a JSON
    // text, swallowing the backslash along with the value would end the text early and break the
    // rest. Form bodies, addresses and cut-off rows do not parse and skip this check.
    if (platform::TryParseJson(QString::fromUtf16(c.in).toStdString())) {
      EXPECT_TRUE(platform::TryParseJson(masked.toStdString())) << "masked JSON is still JSON";
    }
  }
}

TEST(Masker, MasksFormFieldsInOrder) {
  const Masker::Fields in = {{"phone", "13800138000"}, {"nickname", "小明"}, {"uid", "8"}, {"deviceTypes", "android"}};
  const Masker::Fields expected = {{"phone", "***8000"}, {"nickname", "小明"}, {"uid", "***"}, {"deviceTypes", "android"}};
  // Names and harmless values come back unchanged; only the phone and the uid differ, by the same
  // rules as in the table.
  EXPECT_EQ(Masker::MaskFields(in), expected);
}

TEST(Masker, LogLinesAreMaskedAndShaped) {
  LogCapture capture;
  // The raw uid is handed over on purpose: masking is expected inside the logger, so callers do
  // not have to do it first.
  platform::Log::Reply(QStringLiteral("https://h/user/getSubject"), QStringLiteral(R"({"uid":3,"result":1})"));
  platform::Log::Request(QStringLiteral("https://h/common/popup/getPopupWindow"),
                         {{"uid", "3"}, {"token", "secret"}, {"actionId", "4"}});
  const QStringList lines = capture.Lines();
  // Each log call is one message, line breaks included, so two calls give two entries. The
  // assertion stops the test on a wrong count, before the indexing below could run past the list.
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], QStringLiteral("<<返回:https://h/user/getSubject\r\n{\"uid\":\"***\",\"result\":1}"));
  // The form fields are written one to a line as name:value, with token hidden and actionId
  // readable, and the line break after the last field belongs to the format.
  EXPECT_EQ(lines[1], QStringLiteral(">>请求https://h/common/popup/getPopupWindow:\r\nuid:***\r\ntoken:***\r\nactionId:4\r\n"));
}

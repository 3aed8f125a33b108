/*
 * Checks that account data and phone numbers are hidden in logged text, in JSON, form bodies,
 * queries and mixtures of them. One table pins the exact result for text. A second gives raw bytes
 * to the byte form, whose expected result is computed from the text form, so the two can't drift
 * apart unnoticed. The byte form may decline an input, in which case the text form does the work,
 * and the table also pins when that happens. Field lists and finished log lines have tests of
 * their own.
 */
#include "platform/json_record.h"
#include "platform/log.h"
#include "platform/masker.h"

#include "tests/platform/log_capture.h"

#include <gtest/gtest.h>

using platform::Masker;

namespace {

// Input and result are UTF-16, the encoding of QString, and the result is compared in full, so
// anything the masker should leave alone is checked as well.
struct MaskCase {
  const char* name;
  const char16_t* in;
  const char16_t* out;
};

// A sensitive value becomes "***", and numbers, arrays and objects become that quoted text so that
// JSON stays valid. Phones keep their last four characters only if there are more than four:
// "13800138000" gives "***8000", "1234" gives "***". Keys match as a whole and in any case, so
// "Token" is masked and "tokenType" isn't. A JSON null and an empty query value stay, but an empty
// JSON string is masked. An escaped quote ends a query value inside JSON, and input that breaks
// off is masked up to its end.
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
    // Compared as UTF-8 text, so a failure prints readable strings.
    EXPECT_EQ(masked.toStdString(), QString::fromUtf16(c.out).toStdString());
    // Only input that parses is held to this. Form bodies, addresses and cut-off JSON have nothing
    // to keep valid.
    if (platform::TryParseJson(QString::fromUtf16(c.in).toStdString())) {
      EXPECT_TRUE(platform::TryParseJson(masked.toStdString())) << "masked JSON is still JSON";
    }
  }
}

// Here keys and values come already split, so no parsing is involved. The same rules apply, and
// the list keeps its order and its harmless entries.
TEST(Masker, MasksFormFieldsInOrder) {
  const Masker::Fields in = {{"phone", "13800138000"}, {"nickname", "小明"}, {"uid", "8"}, {"deviceTypes", "android"}};
  const Masker::Fields expected = {{"phone", "***8000"}, {"nickname", "小明"}, {"uid", "***"}, {"deviceTypes", "android"}};
  EXPECT_EQ(Masker::MaskFields(in), expected);
}

TEST(Masker, LogLinesAreMaskedAndShaped) {
  // Must exist before the first log call, as it collects the lines written from then on.
  LogCapture capture;
  platform::Log::Reply(QStringLiteral("https://h/user/getSubject"), QByteArrayView(R"({"uid":3,"result":1})"));
  // The reply is logged from JSON bytes, the request from a field list, so the two calls reach the
  // log by different routes and both must come out masked.
  platform::Log::Request(QStringLiteral("https://h/common/popup/getPopupWindow"),
                         {{"uid", "3"}, {"token", "secret"}, {"actionId", "4"}});
  const QStringList lines = capture.Lines();
  // Stops here if a line is missing, since the checks below index into the list.
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], QStringLiteral("<<返回:https://h/user/getSubject\r\n{\"uid\":\"***\",\"result\":1}"));
  EXPECT_EQ(lines[1], QStringLiteral(">>请求https://h/common/popup/getPopupWindow:\r\nuid:***\r\ntoken:***\r\nactionId:4\r\n"));
}

namespace {

// Bytes as a reply brings them, for the byte form of the masker, which must give the text form's
// answer exactly. `direct`: whether the byte form answers on its own (the others fall back to the
// text form); `secret`: what must not survive the masking.
struct ByteCase {
  const char* name;
  // A std::string and not a plain pointer, because one input contains a NUL byte and its length
  // has to be given: 31.
  std::string in;
  bool direct;
  // Null where the input has nothing to hide, or where no single piece of text would prove it.
  const char* secret;
};

// Literals are split where the next letter or digit would be read into a hex or octal escape:
// "\xAA" before "en", "\0" before "42". The last four characters of a phone are counted in UTF-16
// units. In "12" and two emoji these are the two whole pairs; in "ab", emoji, "c", emoji the cut
// falls inside the first pair, so the byte form declines. It also declines invalid UTF-8, such as
// the input cut after 14 bytes, one byte into a Chinese character. The Kelvin sign and the long s
// fold to "k" and "s", so their keys still match.
const ByteCase kByteCases[] = {
    {"token in a reply", R"({"result":1,"info":{"uid":"123","token":"abc9","nickname":"x"}})", true, "abc9"},
    {"numbers and null", R"({"uid":123456,"token":null,"id":-7e3,"n":[1,2]})", true, "123456"},
    {"phone beside chinese", R"({"phone":"电话13800138000","name":"小明"})", true, "电话1380"},
    {"phone of wide digits", "{\"phone\":\"\xEF\xBC\x91\xEF\xBC\x93\xEF\xBC\x98\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x91\"}", true,
     "\xEF\xBC\x91\xEF\xBC\x93"},
    {"phone ending in whole pairs", "{\"phone\":\"12\xF0\x9F\x98\x80\xF0\x9F\x98\x80\"}", true, "12"},
    {"phone tail would split a pair", "{\"phone\":\"ab\xF0\x9F\x98\x80" "c\xF0\x9F\x98\x80\"}", false, "ab"},
    {"short chinese phone", R"({"phone":"一二三四"})", true, "一二"},
    {"bare phone", R"({"simPhoneNumber":13900001111,"x":1})", true, "1390000"},
    {"secret in chinese", R"({"realName":"张三丰","idCard":"11010119900101123X"})", true, "张三丰"},
    {"kelvin sign in a key", "{\"to\xE2\x84\xAA" "en\":\"kelvin42\"}", true, "kelvin42"},
    {"long s in a key", "{\"pa\xC5\xBF\xC5\xBFword\":\"longs42\"}", true, "longs42"},
    {"escaped key", R"({"u\u0069d":"esc42","\u0074oken":"esc43"})", true, "esc42"},
    {"escapes in a value", R"({"token":"a\"b\\c\n\u00e9\u4e2d","n":"\t"})", true, "a\\\"b"},
    {"json held in text with escapes", R"({"userinfo":"{\"realName\":\"李\\u56db\",\"phone\":\"\u4e2d\u65871234567\"}"})",
     true, "李"},
    {"query held in text", R"({"url":"https://h/p?uid=5&token=t%2Bq&x=\u4e2d"})", true, "t%2Bq"},
    {"surrogate escape", R"({"x":"\ud83d\ude00 uid=5","token":"s42"})", false, "s42"},
    {"escape over a chinese character", R"({"x":"\中 uid=5"})", true, nullptr},
    {"escape of four non-ascii units", R"({"x":"\u中文字符","uid":"q42"})", false, "q42"},
    {"key after a chinese character", "名字uid=5&token=6", true, nullptr},
    {"key after a blank", "名字 uid=b42&x=1", true, "b42"},
    {"key after an ideographic space", "名字\xE3\x80\x80uid=i42&x=1", true, "i42"},
    {"value ends at an ideographic space", "?token=v42\xE3\x80\x80rest", true, "v42"},
    {"value ends at a no-break space", "?token=n42\xC2\xA0rest", true, "n42"},
    {"value with a pair", "?token=\xF0\x9F\x98\x80p42&x=1", true, "p42"},
    {"percent-encoded key", "?%75id=e42&%E4%B8%ADuid=1", true, "e42"},
    {"long key of pairs", "?" + std::string(30, 'a') + "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80" +
                              std::string(10, 'b') + "uid=1", true, nullptr},
    {"query in json with an escaped quote", R"({"url":"h?uid=1\"2&x=1","v":"\u00e9"})", true, nullptr},
    {"control characters", "{\"uid\":\"a\x01" "b\",\"x\":\"\\u0001 uid=c42\\u001f\"}", true, "c42"},
    {"truncated string", R"({"token":"ab)", true, "ab"},
    {"truncated after the key", R"({"uid":)", true, nullptr},
    {"truncated escape", R"({"x":"a\)", true, nullptr},
    {"truncated unicode escape", R"({"x":"\u00)", true, nullptr},
    {"truncated inside a character", std::string(R"({"realName":"张)").substr(0, 14), false, nullptr},
    {"not utf-8", "\xFF{\"uid\":\"x42\"}", false, "x42"},
    {"encoded surrogate", "{\"uid\":\"\xED\xA0\x80y42\"}", false, "y42"},
    {"noncharacters and the last code point", "?token=\xEF\xBF\xBE\xEF\xBF\xBFq\xF4\x8F\xBF\xBF&x=\xEF\xBF\xBF", true, "q"},
    {"overlong encoding", "{\"uid\":\"\xC0\xAFo42\"}", false, "o42"},
    {"byte order mark", "\xEF\xBB\xBF{\"uid\":\"m42\"}", true, "m42"},
    {"two byte order marks", "\xEF\xBB\xBF\xEF\xBB\xBF?uid=m43", true, "m43"},
    {"byte order mark in a key", "{\"\xEF\xBB\xBFuid\":\"m45\"}", true, nullptr},
    {"phone after a byte order mark", "{\"phone\":\"\xEF\xBB\xBF" "1234\"}", true, nullptr},
    {"byte order mark inside", "?x=1&\xEF\xBB\xBFuid=m44", true, nullptr},
    {"nul byte", std::string("{\"uid\":\"z\0" "42\",\"a\":\"?token=w42\"}", 31), true, "w42"},
    {"empty", "", true, nullptr},
};

}  // namespace

// Each input goes through both forms, and the results must agree byte for byte.
TEST(Masker, BytesMaskedAsTheirText) {
  for (const ByteCase& c : kByteCases) {
    SCOPED_TRACE(c.name);
    const QByteArray in(c.in.data(), static_cast<qsizetype>(c.in.size()));
    // Decoding replaces invalid bytes and drops one leading byte order mark. The byte form has to
    // give what remains after that, not the input's own bytes.
    const QByteArray expected = Masker::Mask(QString::fromUtf8(in)).toUtf8();
    EXPECT_EQ(Masker::MaskUtf8(in).toStdString(), expected.toStdString());
    const auto direct = Masker::MaskUtf8Directly(in);
    // Pins the route as well as the result: a case that silently starts to fall back, or stops
    // doing so, fails here.
    EXPECT_EQ(direct.has_value(), c.direct);
    if (direct) {
      EXPECT_EQ(direct->toStdString(), expected.toStdString());
    }
    // Needed besides the comparison, which would still pass if both forms let the same secret
    // through.
    if (c.secret) {
      EXPECT_FALSE(Masker::MaskUtf8(in).contains(c.secret)) << Masker::MaskUtf8(in).toStdString();
    }
  }
  // Every case of the text form, as bytes.
  for (const MaskCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const QByteArray in = QString::fromUtf16(c.in).toUtf8();
    // The placeholder matches no expected result, so a case the byte form declines fails here.
    // None of the text cases may need the fallback.
    EXPECT_EQ(Masker::MaskUtf8Directly(in).value_or("(no byte form)").toStdString(),
              QString::fromUtf16(c.out).toUtf8().toStdString());
  }
}

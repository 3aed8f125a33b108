/*
 * Checks the form fields that HttpUtils builds for each request and the host settings that go into
 * them. The first tests need no server: they swap in scripted sources and look at mode, version,
 * channel and field order. The later ones use a stored account, post to the development server and
 * compare what it recorded. Sources, mode and URL heads are static state shared by all tests here,
 * so each test has to install the sources it relies on.
 */
#include "net/http_utils.h"

#include "platform/prefs.h"
#include "shell/user_prefs.h"
#include "tests/tools/devserver/dev_server_fixture.h"

#include <functional>

namespace {

using net::FormFields;
using net::HttpUtils;
using net::Json;
using com::vantrel::pelmora::UserPrefs;

// Fixed answers for everything HttpUtils asks of its host, so the common fields have known values.
// Tests copy this set and replace just the part they examine.
HttpUtils::Sources TestSources() {
  HttpUtils::Sources s;
  // The optional separates an answer from a failure: a string, even an empty one, is an answer,
  // and nullopt is a failed call.
  s.nativeMode = [] { return std::optional<QString>(QStringLiteral("debug")); };
  s.channel = [] { return std::optional<QString>(QStringLiteral("huawei")); };
  s.applicationId = QStringLiteral("com.qov.pinyin");
  // Only the part after the last dot is sent, so the requests carry 15.
  s.appVersion = QStringLiteral("2.3.15");
  s.deviceId = QStringLiteral("device-42");
  return s;
}

// Drops the values and keeps the order, so one comparison checks both which fields are there and
// where they stand.
std::vector<QString> Keys(const FormFields& fields) {
  std::vector<QString> keys;
  for (const auto& [k, v] : fields) keys.push_back(k);
  return keys;
}

// The order is part of the expectation, since the tests compare whole lists. Two values travel
// under two names each: the package name as appNames and app_pkg_name, the version as versions and
// client_version.
const std::vector<QString> kCommon = {"deviceTypes", "appNames", "app_pkg_name", "versions",
                                      "client_version", "channels", "deviceImei"};

// Takes the head by value and extends that copy, so kCommon can be passed as either part and stays
// unchanged.
std::vector<QString> Then(std::vector<QString> head, const std::vector<QString>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Adds known sources, mode 0 and a signed-in account to the development server fixture.
class HttpUtilsTest : public DevServerFixture {
 protected:
  void SetUp() override {
    DevServerFixture::SetUp();
    HttpUtils::SetSources(TestSources());
    HttpUtils::Mode(0);
    // Has to come before the account is stored, so that the id and token go into this test's own
    // preferences file.
    platform::Prefs::SetInstanceFile(dir_.filePath(QStringLiteral("prefs/prefs.sqlite")));
    UserPrefs::SetUserId(QStringLiteral("100001"));
    // Contains plus, slash and equals signs, which a form body must escape; the token reaches the
    // server unchanged only if encoding and decoding agree.
    UserPrefs::SetToken(QStringLiteral("tok+en/="));
  }
};

// The match is exact: other capitals, a leading space, an empty answer and a failed call all lead
// to the production server.
TEST(HttpUtilsModeTest, OnlyExactDebugSelectsTheTestServer) {
  struct Case {
    std::optional<QString> answer;
    int mode;
  };
  const Case cases[] = {{QStringLiteral("debug"), 1},   {QStringLiteral("Debug"), 0},  {QStringLiteral("DEBUG"), 0},
                        {QString(), 0},                 {QStringLiteral("Release"), 0}, {QStringLiteral(" debug"), 0},
                        {std::nullopt, 0}};
  // One head lacks the closing slash and the other has it. UrlHead has to return both with exactly
  // one.
  HttpUtils::SetHeads(QStringLiteral("https://prod.example:7774"), QStringLiteral("https://test.example:7777/"));
  for (const Case& c : cases) {
    HttpUtils::Sources s = TestSources();
    s.nativeMode = [&c] { return c.answer; };
    // Installing the sources also drops the cached host answer; without this the first case's
    // debug would be kept for all the others.
    HttpUtils::SetSources(s);
    // A mode that no case expects, so a result of 0 shows that SetModeByNative really wrote it.
    HttpUtils::Mode(7);
    HttpUtils::SetModeByNative();
    EXPECT_EQ(HttpUtils::Mode(), c.mode) << c.answer.value_or(QStringLiteral("<failure>")).toStdString();
    EXPECT_EQ(HttpUtils::UrlHead(), c.mode ? QStringLiteral("https://test.example:7777/")
                                           : QStringLiteral("https://prod.example:7774/"));
  }
  HttpUtils::Mode(2);  // any mode but 0 is the test server
  EXPECT_EQ(HttpUtils::UrlHead(), HttpUtils::DevelopHead());
  EXPECT_EQ(HttpUtils::DebugHead(), HttpUtils::DevelopHead());
  // The mode is static and outlives this test, so it is put back.
  HttpUtils::Mode(0);
}

// Three rounds, each begun by SetSources, which clears the cached answers: empty strings, then
// real values, then failures. The call counters show that the host is asked once for the mode and
// once for the channel in each round.
TEST(HttpUtilsModeTest, HostAnswersAreAskedOnceAndFailuresFallBack) {
  int modeCalls = 0, channelCalls = 0;
  // Both hold an empty string rather than nullopt, so the first round tests an answer and not a
  // failure.
  std::optional<QString> modeAnswer = QString(), channelAnswer = QString();
  HttpUtils::Sources s = TestSources();
  s.nativeMode = [&] { ++modeCalls; return modeAnswer; };
  s.channel = [&] { ++channelCalls; return channelAnswer; };
  HttpUtils::SetSources(s);

  // An empty answer is an answer: it is kept like any other.
  EXPECT_EQ(HttpUtils::NativeModeAndroid(), QString());
  EXPECT_EQ(HttpUtils::Channel(), QString());
  // The host would now answer differently, but the cached empty strings have to stay in use until
  // the sources are set again.
  modeAnswer = QStringLiteral("debug");
  channelAnswer = QStringLiteral("oppo");
  EXPECT_EQ(HttpUtils::NativeModeAndroid(), QString());
  EXPECT_EQ(HttpUtils::GetAndroidChannel(), QString());
  // Works from the cached empty answer, which gives mode 0; the count of 1 below shows that it did
  // not ask again.
  HttpUtils::SetModeByNative();
  EXPECT_EQ(HttpUtils::Mode(), 0);
  EXPECT_EQ(modeCalls, 1);
  EXPECT_EQ(channelCalls, 1);

  // The same sources installed once more are enough to clear the cache, so the new answers appear.
  HttpUtils::SetSources(s);
  EXPECT_EQ(HttpUtils::NativeModeAndroid(), QStringLiteral("debug"));
  EXPECT_EQ(HttpUtils::Channel(), QStringLiteral("oppo"));
  modeAnswer = QStringLiteral("Release");
  channelAnswer = std::nullopt;
  EXPECT_EQ(HttpUtils::NativeModeAndroid(), QStringLiteral("debug"));
  EXPECT_EQ(HttpUtils::GetAndroidChannel(), QStringLiteral("oppo"));
  EXPECT_EQ(modeCalls, 2);
  EXPECT_EQ(channelCalls, 2);

  // A failed call falls back to Release for the mode and qov for the channel. The fallback is
  // cached too: each is read twice below, yet the counters rise only from 2 to 3.
  s.nativeMode = [&] { ++modeCalls; return std::optional<QString>(); };
  s.channel = [&] { ++channelCalls; return std::optional<QString>(); };
  // With no application id from the host, the package name falls back to a built-in one.
  s.applicationId.clear();
  HttpUtils::SetSources(s);
  EXPECT_EQ(HttpUtils::NativeModeAndroid(), QStringLiteral("Release"));
  EXPECT_EQ(HttpUtils::NativeModeAndroid(), QStringLiteral("Release"));
  EXPECT_EQ(HttpUtils::Channel(), QStringLiteral("qov"));
  EXPECT_EQ(HttpUtils::Channel(), QStringLiteral("qov"));
  EXPECT_EQ(modeCalls, 3);
  EXPECT_EQ(channelCalls, 3);
  HttpUtils::Mode(0);
  EXPECT_EQ(HttpUtils::PkgName(), QStringLiteral("com.qov.shizi"));
}

// A version without a dot is used whole, and one that ends in a dot gives an empty string. The
// same part has to appear in both version fields of a request.
TEST(HttpUtilsModeTest, VersionIsTheLastDottedPart) {
  const std::pair<const char*, const char*> cases[] = {
      {"2.3.15", "15"}, {"7", "7"}, {"1.0.", ""}, {"", ""}, {"1.0.0-beta.4", "4"}};
  for (const auto& [full, part] : cases) {
    HttpUtils::Sources s = TestSources();
    s.appVersion = QString::fromLatin1(full);
    HttpUtils::SetSources(s);
    EXPECT_EQ(HttpUtils::Version(), QString::fromLatin1(part)) << full;
    EXPECT_EQ(HttpUtils::AppendCommon().Value(QStringLiteral("versions")), QString::fromLatin1(part));
    EXPECT_EQ(HttpUtils::AppendCommon().Value(QStringLiteral("client_version")), QString::fromLatin1(part));
  }
}

TEST(HttpUtilsModeTest, CommonFieldsComeInTheirOrderWithTheirValues) {
  HttpUtils::SetSources(TestSources());
  const FormFields common = HttpUtils::AppendCommon();
  const std::vector<std::pair<QString, QString>> expected = {
      {"deviceTypes", "android"}, {"appNames", "com.qov.pinyin"}, {"app_pkg_name", "com.qov.pinyin"},
      {"versions", "15"},         {"client_version", "15"},       {"channels", "huawei"},
      {"deviceImei", "device-42"}};
  // Compares keys, values and order in one step.
  EXPECT_EQ(common.Items(), expected);

  // Common fields added to a list replace values already there and keep their places.
  FormFields mixed;
  // Already in the list before the common fields are added, so it keeps first place while its
  // value changes from old to 15. The other six common keys follow after phone.
  mixed.Set(QStringLiteral("versions"), QStringLiteral("old"));
  mixed.Set(QStringLiteral("phone"), QStringLiteral("1"));
  HttpUtils::AppendCommon(mixed);
  EXPECT_EQ(Keys(mixed), (std::vector<QString>{"versions", "phone", "deviceTypes", "appNames", "app_pkg_name",
                                                "client_version", "channels", "deviceImei"}));
  EXPECT_EQ(mixed.Value(QStringLiteral("versions")), QStringLiteral("15"));
}

// Setting b, then a, then b again leaves b in front with the value 3: a repeated key replaces the
// value and does not move.
TEST(FormFieldsTest, KeysKeepTheirFirstPlaceAndEncodeAsAForm) {
  FormFields f;
  f.Set(QStringLiteral("b"), QStringLiteral("1"));
  f.Set(QStringLiteral("a"), QStringLiteral("2"));
  f.Set(QStringLiteral("b"), QStringLiteral("3"));
  EXPECT_EQ(Keys(f), (std::vector<QString>{"b", "a"}));
  EXPECT_EQ(f.Value(QStringLiteral("b")), QStringLiteral("3"));
  EXPECT_EQ(f.DataToString(), QStringLiteral("b:3\r\na:2\r\n"));

  FormFields special;
  special.Set(QStringLiteral("k k"), QStringLiteral("a+b&c=d 中~"));
  // A space becomes %20 and not a plus sign, the plus itself becomes %2B, the Chinese character
  // becomes its three UTF-8 bytes, and the tilde stays as it is.
  EXPECT_EQ(special.ToFormBody(), QByteArray("k%20k=a%2Bb%26c%3Dd%20%E4%B8%AD~"));
}

// One row of the builder table: the endpoint, the call that makes the fields, and the keys
// expected in order.
struct BuilderCase {
  const char* name;
  const char* path;
  // A function rather than finished fields, so the builder runs inside the test loop and reads the
  // account stored at that time.
  std::function<FormFields()> build;
  std::vector<QString> keys;
};

// Where the common fields stand differs by builder: mostly last, but first for BindPhone and
// AuthLogin. Optional arguments leave their key out when empty or zero: AuthLogin without an alias
// sends none, and UpdateUserInfo with only a sex sends no age, alias or birthday. The third
// argument of AuthLogin, h.png here, produces no field.
std::vector<BuilderCase> Builders() {
  const Json cls = Json::array({{{"uid", "100001"}, {"u_cls_id", "l00py001"}}});
  const Json ch = Json::array({{{"uid", "100001"}, {"u_ch_id", "ch1"}}});
  const Json errs = Json::array();
  return {
      {"SendVCode", net::ApiPath::GetVerificationCode,
       [] { return HttpUtils::GetSendVCodeRequestParams(QStringLiteral("13800000000")); },
       Then({"phone"}, kCommon)},
      {"LoginOrRegister", net::ApiPath::LoginOrRegister,
       [] { return HttpUtils::GetLoginOrRegisterRequestParams(QStringLiteral("13800000000"), QStringLiteral("123456")); },
       Then({"phone", "verificationCode"}, kCommon)},
      {"CheckLoginOrRegister", net::ApiPath::CheckLoginOrRegister,
       [] { return HttpUtils::GetCheckLoginOrRegisterParams(QStringLiteral("op-token")); },
       Then({"accessToken", "phone"}, kCommon)},
      {"BindPhone", net::ApiPath::BindPhone,
       [] {
         // The user id and token are arguments here, unlike in the builders that read the stored
         // account.
         return HttpUtils::GetBindPhoneParams(QStringLiteral("9"), QStringLiteral("t"), QStringLiteral("OPEN"),
                                              QStringLiteral("13800000000"), QStringLiteral("1234"));
       },
       Then(kCommon, {"uid", "token", "phone", "verificationCode", "openId", "thirdPath"})},
      {"AuthLogin", net::ApiPath::ThirdPathLogin,
       [] { return HttpUtils::GetAuthLoginParams(QStringLiteral("OPEN"), QStringLiteral("米"), QStringLiteral("h.png")); },
       Then(kCommon, {"openId", "thirdPath", "alias"})},
      {"AuthLoginNoAlias", net::ApiPath::ThirdPathLogin,
       [] { return HttpUtils::GetAuthLoginParams(QStringLiteral("OPEN"), QString(), QStringLiteral("h.png")); },
       Then(kCommon, {"openId", "thirdPath"})},
      {"TouristsLogin", net::ApiPath::GetVisiterUserInfo, [] { return HttpUtils::GetTouristsLoginParams(); }, kCommon},
      {"UpdateUserInfoAll", net::ApiPath::UpdateUserInfo,
       [] { return HttpUtils::GetUpdateUserInfoParams(2, 3, QStringLiteral("小红"), 1577836800000LL); },
       Then({"uid", "token", "sex", "age", "alias", "birthday"}, kCommon)},
      {"UpdateUserInfoSexOnly", net::ApiPath::UpdateUserInfo,
       [] { return HttpUtils::GetUpdateUserInfoParams(1, 0, QString(), 0); }, Then({"uid", "token", "sex"}, kCommon)},
      {"ClassProgress", net::ApiPath::GetClassProgress, [] { return HttpUtils::GetClassProgressRequestParams(); },
       Then({"uid", "token"}, kCommon)},
      {"UpdateProgress", net::ApiPath::UpdateClassProgress,
       [cls, ch] { return HttpUtils::GetUpdateProgressData(cls, ch); }, Then({"uid", "token", "data"}, kCommon)},
      {"UpdateStudy", net::ApiPath::UploadClassStudyLog,
       [cls, ch, errs] { return HttpUtils::GetUpdateStudyData(cls, ch, errs); }, Then({"uid", "token", "data"}, kCommon)},
      {"UpdateGetCoin", net::ApiPath::UploadMarketWheat, [ch] { return HttpUtils::GetUpdateGetCoinData(ch); },
       Then({"uid", "token", "data"}, kCommon)},
      {"ClassData", net::ApiPath::GetClassList,
       [] {
         // The list of installed classes becomes one field, clazzRecord, holding JSON text;
         // pageSize is added by the builder itself.
         return HttpUtils::GetClassData(104, 1, {{QStringLiteral("l00py001"), 2, QStringLiteral("com.vantrel.l00py001")}});
       },
       Then({"uid", "token", "typeId", "currentPage", "clazzRecord", "pageSize"}, kCommon)},
      {"Popup", net::ApiPath::GetPopupWindow, [] { return HttpUtils::GetPopupWindowParams(4); },
       Then({"uid", "token", "actionId"}, kCommon)},
      {"CheckAppVersion", net::ApiPath::CheckAppUpdate, [] { return HttpUtils::GetCheckAppVersionParams(); }, kCommon},
      {"CSWxCode", net::ApiPath::GetCustomerWx, [] { return HttpUtils::GetCSWxCodeParams(); }, kCommon},
      {"SyncPageInfo", net::ApiPath::GetSubject, [] { return HttpUtils::GetSyncPageInfoParams(); },
       Then({"uid", "token"}, kCommon)},
      {"UserGold", net::ApiPath::GetUserTotalCoin, [] { return HttpUtils::GetUserGoldParams(); },
       Then({"uid", "token"}, kCommon)},
  };
}

// Compares each builder's output with the fields the server decoded, so it covers the encoding as
// well as the builder.
TEST_F(HttpUtilsTest, EachBuilderSendsItsFieldsInOrderAsTheServerRecordsThem) {
  for (const BuilderCase& c : Builders()) {
    const FormFields fields = c.build();
    EXPECT_EQ(Keys(fields), c.keys) << c.name;
    ASSERT_TRUE(Post(c.path, fields)) << c.name;
    const auto recorded = RecordedFields(c.path);
    // The loop below indexes both lists, so a difference in length has to end the test here.
    ASSERT_EQ(recorded.size(), fields.size()) << c.name;
    for (std::size_t i = 0; i < recorded.size(); ++i) {
      EXPECT_EQ(recorded[i].first, fields.Items()[i].first.toStdString()) << c.name;
      EXPECT_EQ(recorded[i].second, fields.Items()[i].second.toStdString()) << c.name;
    }
    // Some endpoints serve two rows, such as the two AuthLogin cases; clearing the records makes
    // each row read only its own request.
    Control("DELETE", "records");
  }
}

TEST_F(HttpUtilsTest, BuilderValuesComeFromTheStoredAccountAndArguments) {
  const FormFields user = HttpUtils::GetClassProgressRequestParams();
  EXPECT_EQ(user.Value(QStringLiteral("uid")), QStringLiteral("100001"));
  EXPECT_EQ(user.Value(QStringLiteral("token")), QStringLiteral("tok+en/="));

  // Without an account the uid and token keys are still sent, with empty values, unlike optional
  // fields such as the alias, which are left out.
  UserPrefs::SetUserId(QString());
  UserPrefs::SetToken(QString());
  const FormFields none = HttpUtils::GetUserGoldParams();
  EXPECT_TRUE(none.Contains(QStringLiteral("uid")));
  EXPECT_EQ(none.Value(QStringLiteral("uid")), QString());
  EXPECT_EQ(none.Value(QStringLiteral("token")), QString());

  const FormFields bind = HttpUtils::GetBindPhoneParams(QStringLiteral("9"), QStringLiteral("t"), QStringLiteral("O"),
                                                        QStringLiteral("138"), QStringLiteral("1234"));
  EXPECT_EQ(bind.Value(QStringLiteral("uid")), QStringLiteral("9"));
  // The builder fixes this value itself: 5 when binding a phone, 6 for a third-party sign-in
  // below.
  EXPECT_EQ(bind.Value(QStringLiteral("thirdPath")), QStringLiteral("5"));
  EXPECT_EQ(HttpUtils::GetAuthLoginParams(QStringLiteral("O"), QString(), QString()).Value(QStringLiteral("thirdPath")),
            QStringLiteral("6"));
  // The phone key is sent with an empty value, since this builder is given only an access token.
  EXPECT_EQ(HttpUtils::GetCheckLoginOrRegisterParams(QStringLiteral("a")).Value(QStringLiteral("phone")), QString());

  const FormFields list = HttpUtils::GetClassData(102, 3, {});
  EXPECT_EQ(list.Value(QStringLiteral("typeId")), QStringLiteral("102"));
  EXPECT_EQ(list.Value(QStringLiteral("currentPage")), QStringLiteral("3"));
  // No installed classes still gives a valid JSON array, not an empty string.
  EXPECT_EQ(list.Value(QStringLiteral("clazzRecord")), QStringLiteral("[]"));
  EXPECT_EQ(list.Value(QStringLiteral("pageSize")), QStringLiteral("365"));
  // The JSON has no spaces, keeps Chinese text unescaped and writes the version as a number.
  EXPECT_EQ(HttpUtils::GetClassData(104, 1, {{QStringLiteral("公共"), 7, QStringLiteral("com.vantrel.common")}})
                .Value(QStringLiteral("clazzRecord")),
            QStringLiteral(R"([{"classId":"公共","classVersion":7,"classPkgName":"com.vantrel.common"}])"));
}

TEST_F(HttpUtilsTest, UploadDataKeepsItsKeyOrder) {
  // The objects must keep insertion order. Sorted keys would put u_cls_id before uid, because the
  // underscore comes before the letter i, and the texts below would not match.
  const Json cls = Json::array({{{"uid", "1"}, {"u_cls_id", "c"}}});
  const Json ch = Json::array({{{"uid", "1"}, {"u_ch_id", "h"}}});
  EXPECT_EQ(HttpUtils::GetUpdateProgressData(cls, ch).Value(QStringLiteral("data")),
            QStringLiteral(R"({"cls":[{"uid":"1","u_cls_id":"c"}],"ch":[{"uid":"1","u_ch_id":"h"}]})"));
  // Takes cls and ch in the same argument order as the progress builder but writes ch first, then
  // cls and errs.
  EXPECT_EQ(HttpUtils::GetUpdateStudyData(cls, ch, Json::array()).Value(QStringLiteral("data")),
            QStringLiteral(R"({"ch":[{"uid":"1","u_ch_id":"h"}],"cls":[{"uid":"1","u_cls_id":"c"}],"errs":[]})"));
  EXPECT_EQ(HttpUtils::GetUpdateGetCoinData(Json::array()).Value(QStringLiteral("data")),
            QStringLiteral(R"({"cls_coin":[]})"));
}

// The query is built by AppendCommon with no list passed in, so it has to start from an empty one
// each time.
TEST_F(HttpUtilsTest, StoreReviewQueryCarriesTheSevenCommonFieldsAloneAfterASignInBuilder) {
  // Builders that fill user and sign-in fields run first; none of them may leak into the query.
  HttpUtils::GetLoginOrRegisterRequestParams(QStringLiteral("13800000000"), QStringLiteral("123456"));
  HttpUtils::GetBindPhoneParams(QStringLiteral("9"), QStringLiteral("t"), QStringLiteral("O"), QStringLiteral("138"),
                                QStringLiteral("1234"));
  const FormFields query = HttpUtils::AppendCommon();
  EXPECT_EQ(Keys(query), kCommon);
  ASSERT_TRUE(Post(net::ApiPath::GetApplePayStatus, query));
  const auto recorded = RecordedFields(net::ApiPath::GetApplePayStatus);
  // Checked before the loop, which uses the same index for kCommon and its seven keys.
  ASSERT_EQ(recorded.size(), 7u);
  for (std::size_t i = 0; i < recorded.size(); ++i) EXPECT_EQ(recorded[i].first, kCommon[i].toStdString());
}

// Follows a real sign-in: request a code, log in with it, then use the new account. Each step
// needs what the one before left on the server or in the preferences.
TEST_F(HttpUtilsTest, SignInBuildersWorkAgainstTheServer) {
  // Has to come first, because the login below sends the code that the server issued for this
  // number.
  ASSERT_EQ(PostAndMap<net::Response>(net::ApiPath::GetVerificationCode,
                                      HttpUtils::GetSendVCodeRequestParams(QStringLiteral("13900000000")))
                .result,
            1);
  const auto login = PostAndMap<net::LoginResponse>(
      net::ApiPath::LoginOrRegister,
      HttpUtils::GetLoginOrRegisterRequestParams(QStringLiteral("13900000000"),
                                                 QString::fromStdString(SmsCode("13900000000"))));
  ASSERT_EQ(login.result, 1);
  // The info part is optional, so its presence is confirmed before the fields are read.
  ASSERT_TRUE(login.info);
  // The device type and channel were not passed to the builder; they got to the server through the
  // common fields and came back in the account.
  EXPECT_EQ(login.info->deviceType, QStringLiteral("android"));
  EXPECT_EQ(login.info->channelId, QStringLiteral("huawei"));

  // Replaces the fixture's account, because the next two builders take the user id and token from
  // the preferences.
  UserPrefs::SetUserId(QString::number(login.info->uid));
  UserPrefs::SetToken(login.info->token);
  EXPECT_EQ(PostAndMap<net::PageInfoResponse>(net::ApiPath::GetSubject, HttpUtils::GetSyncPageInfoParams()).result, 1);
  EXPECT_EQ(PostAndMap<net::Response>(net::ApiPath::UpdateUserInfo,
                                      HttpUtils::GetUpdateUserInfoParams(1, 2, QStringLiteral("小明"), 0))
                .result,
            1);
}

}  // namespace

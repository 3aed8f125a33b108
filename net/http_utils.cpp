/*
 * Keeps the client's server mode, base addresses and host-layer answers in one shared state, and
 * builds the form fields of its requests from them. SetSources should run before the first form is
 * built, because the package name, version, channel and native mode are worked out on first use
 * and then kept until the sources are replaced. The mode picks which of the two base addresses
 * UrlHead returns. Forms that act for the signed-in account start from UserFields, and the public
 * builders all take in the common fields through AppendCommon.
 */
#include "net/http_utils.h"

#include "platform/log.h"
#include "shell/user_prefs.h"

namespace net {

using com::vantrel::pelmora::UserPrefs;

namespace {

// Both defaults end in a slash because request paths are joined straight onto the head; SetHeads
// keeps that rule for replacements.
constexpr char kDefaultReleaseHead[] = "https://api.pelmora.example:7774/";
constexpr char kDefaultDevelopHead[] = "https://api-test.pelmora.example:7777/";
constexpr char kDeviceType[] = "android";
constexpr char kFallbackPkgName[] = "com.qov.shizi";
constexpr char kFallbackMode[] = "Release";
constexpr char kFallbackChannel[] = "qov";
constexpr char kPageSize[] = "365";

// An unset optional means "not asked yet", which differs from an empty string: that is a real
// answer and is kept.
struct State {
  HttpUtils::Sources sources;
  int mode = 0;
  QString releaseHead = QString::fromLatin1(kDefaultReleaseHead);
  QString developHead = QString::fromLatin1(kDefaultDevelopHead);
  std::optional<QString> nativeMode;
  std::optional<QString> channel;
  std::optional<QString> pkgName;
  std::optional<QString> version;
};

// A function-local static is built on the first call, so the state exists however early in the
// program a caller reaches it.
State& S() {
  static State state;
  return state;
}

QString WithSlash(const QString& head) { return head.endsWith(QLatin1Char('/')) ? head : head + QLatin1Char('/'); }

// Indent -1 writes the JSON on one line, and false leaves non-ASCII text unescaped. With the
// replace handler, invalid UTF-8 turns into the replacement character; the default handler would
// throw.
QString JsonText(const Json& j) {
  return QString::fromStdString(j.dump(-1, ' ', false, Json::error_handler_t::replace));
}


// A host-layer text asked for once per run and kept, an empty answer too. A failed call is
// reported and answered with the fallback, which is kept as well.
QString CachedHostText(std::optional<QString>& cache, const std::function<std::optional<QString>()>& ask,
                       const char* fallback, void (*report)(const QString&), const char* failure) {
  if (cache) return *cache;
  // An unset function counts as a failed call, since calling an empty std::function would throw.
  // Both cases reach the report and the fallback below.
  std::optional<QString> answer = ask ? ask() : std::nullopt;
  if (!answer) {
    report(QString::fromLatin1(failure));
    cache = QString::fromLatin1(fallback);
    return *cache;
  }
  cache = std::move(*answer);
  return *cache;
}

}  // namespace

// Mode and base addresses survive this call. A mode taken from the old host layer therefore stays
// until SetModeByNative is called again.
void HttpUtils::SetSources(Sources sources) {
  State& s = S();
  s.sources = std::move(sources);
  s.nativeMode.reset();
  s.channel.reset();
  s.pkgName.reset();
  s.version.reset();
}

int HttpUtils::Mode() { return S().mode; }
void HttpUtils::Mode(int mode) { S().mode = mode; }

// The comparison is exact: "debug" gives 1, and any other text gives 0. The fallback used when the
// host layer fails is "Release", so a failed call selects production.
void HttpUtils::SetModeByNative() { S().mode = NativeModeAndroid() == QLatin1String("debug") ? 1 : 0; }

QString HttpUtils::NativeModeAndroid() {
  return CachedHostText(S().nativeMode, S().sources.nativeMode, kFallbackMode, &platform::Log::Warning,
                        "server mode: the host layer did not answer; using production");
}

QString HttpUtils::ReleaseHead() { return S().releaseHead; }
// Shares its value with DevelopHead; SetHeads changes both at once.
QString HttpUtils::DebugHead() { return S().developHead; }
QString HttpUtils::DevelopHead() { return S().developHead; }

void HttpUtils::SetHeads(const QString& releaseHead, const QString& developHead) {
  S().releaseHead = WithSlash(releaseHead);
  S().developHead = WithSlash(developHead);
}

// Mode and heads are read at each call, so a change applies to the next address built and leaves
// addresses already handed out as they were.
QString HttpUtils::UrlHead() { return S().mode == 0 ? S().releaseHead : S().developHead; }

QString HttpUtils::DeviceType() { return QString::fromLatin1(kDeviceType); }

QString HttpUtils::PkgName() {
  State& s = S();
  // The fallback is cached too, so an empty applicationId is settled on first use until SetSources
  // resets it.
  if (!s.pkgName) {
    s.pkgName = s.sources.applicationId.isEmpty() ? QString::fromLatin1(kFallbackPkgName) : s.sources.applicationId;
  }
  return *s.pkgName;
}

QString HttpUtils::Version() {
  State& s = S();
  if (!s.version) {
    const QString& full = s.sources.appVersion;
    // Keeps what follows the last dot: "1.4.27" gives "27". Without a dot lastIndexOf returns -1,
    // so mid(0) keeps the whole text, and "27" stays "27".
    s.version = full.mid(full.lastIndexOf(QLatin1Char('.')) + 1);
  }
  return *s.version;
}

QString HttpUtils::Channel() { return GetAndroidChannel(); }

QString HttpUtils::GetAndroidChannel() {
  // Cached like the native mode, but a failure is logged as an error, not as a warning.
  return CachedHostText(S().channel, S().sources.channel, kFallbackChannel, &platform::Log::Error,
                        "channel: the host layer did not answer; using the default channel");
}

FormFields HttpUtils::AppendCommon() {
  FormFields fields;
  AppendCommon(fields);
  return fields;
}

// The package name and the version each go out under two keys, so both keys of a pair must keep
// the same source.
void HttpUtils::AppendCommon(FormFields& fields) {
  fields.Set(QStringLiteral("deviceTypes"), DeviceType());
  fields.Set(QStringLiteral("appNames"), PkgName());
  fields.Set(QStringLiteral("app_pkg_name"), PkgName());
  fields.Set(QStringLiteral("versions"), Version());
  fields.Set(QStringLiteral("client_version"), Version());
  fields.Set(QStringLiteral("channels"), Channel());
  // The device identifier is read straight from the sources and has no fallback: an unset one is
  // passed on empty.
  fields.Set(QStringLiteral("deviceImei"), S().sources.deviceId);
}

// The account is read when the form is built, so a form made before a sign-in or sign-out keeps
// the earlier uid and token.
FormFields HttpUtils::UserFields() {
  FormFields fields;
  fields.Set(QStringLiteral("uid"), UserPrefs::UserId());
  fields.Set(QStringLiteral("token"), UserPrefs::Token());
  return fields;
}

FormFields HttpUtils::GetSendVCodeRequestParams(const QString& phone) {
  FormFields fields;
  fields.Set(QStringLiteral("phone"), phone);
  AppendCommon(fields);
  return fields;
}

FormFields HttpUtils::GetLoginOrRegisterRequestParams(const QString& phone, const QString& verificationCode) {
  FormFields fields;
  fields.Set(QStringLiteral("phone"), phone);
  fields.Set(QStringLiteral("verificationCode"), verificationCode);
  AppendCommon(fields);
  return fields;
}

FormFields HttpUtils::GetCheckLoginOrRegisterParams(const QString& accessToken, const QString& phone) {
  FormFields fields;
  fields.Set(QStringLiteral("accessToken"), accessToken);
  fields.Set(QStringLiteral("phone"), phone);
  AppendCommon(fields);
  return fields;
}

// Here uid and token come from the caller, not from UserPrefs as in UserFields, so the account
// being bound need not be the stored one.
FormFields HttpUtils::GetBindPhoneParams(const QString& uid, const QString& token, const QString& openId,
                                         const QString& phone, const QString& verficationCode, int thirdPath) {
  FormFields fields = AppendCommon();
  fields.Set(QStringLiteral("uid"), uid);
  fields.Set(QStringLiteral("token"), token);
  fields.Set(QStringLiteral("phone"), phone);
  fields.Set(QStringLiteral("verificationCode"), verficationCode);
  fields.Set(QStringLiteral("openId"), openId);
  fields.Set(QStringLiteral("thirdPath"), QString::number(thirdPath));
  return fields;
}

FormFields HttpUtils::GetAuthLoginParams(const QString& openId, const QString& alias, const QString& headThumb,
                                         int thirdPath) {
  Q_UNUSED(headThumb);  // the server takes no picture at sign-in
  FormFields fields = AppendCommon();
  fields.Set(QStringLiteral("openId"), openId);
  fields.Set(QStringLiteral("thirdPath"), QString::number(thirdPath));
  // An empty alias is left out altogether, so the form does not carry a blank name.
  if (!alias.isEmpty()) fields.Set(QStringLiteral("alias"), alias);
  return fields;
}

FormFields HttpUtils::GetTouristsLoginParams() { return AppendCommon(); }

// Zero and empty mean "not given" and leave the field out. With sex 0, age 5, an empty alias and
// birthday 0, the form holds uid, token, age=5 and the common fields. A zero can therefore not be
// sent through this builder.
FormFields HttpUtils::GetUpdateUserInfoParams(int sex, int age, const QString& alias, std::int64_t birthday) {
  FormFields fields = UserFields();
  if (sex != 0) fields.Set(QStringLiteral("sex"), QString::number(sex));
  if (age != 0) fields.Set(QStringLiteral("age"), QString::number(age));
  if (!alias.isEmpty()) fields.Set(QStringLiteral("alias"), alias);
  if (birthday != 0) fields.Set(QStringLiteral("birthday"), QString::number(birthday));
  AppendCommon(fields);
  return fields;
}

FormFields HttpUtils::GetClassProgressRequestParams() {
  FormFields fields = UserFields();
  AppendCommon(fields);
  return fields;
}

FormFields HttpUtils::GetUpdateProgressData(const Json& clsInfos, const Json& chInfos) {
  Json data = Json::object();
  // The order of these insertions matters because "data" keeps it: "cls" comes first here, while
  // GetUpdateStudyData puts "ch" first.
  data["cls"] = clsInfos;
  data["ch"] = chInfos;
  FormFields fields = UserFields();
  fields.Set(QStringLiteral("data"), JsonText(data));
  AppendCommon(fields);
  return fields;
}

FormFields HttpUtils::GetUpdateStudyData(const Json& clsInfos, const Json& chInfos, const Json& wrongInfos) {
  Json data = Json::object();
  data["ch"] = chInfos;
  data["cls"] = clsInfos;
  data["errs"] = wrongInfos;
  FormFields fields = UserFields();
  fields.Set(QStringLiteral("data"), JsonText(data));
  AppendCommon(fields);
  return fields;
}

FormFields HttpUtils::GetUpdateGetCoinData(const Json& infos) {
  Json data = Json::object();
  data["cls_coin"] = infos;
  FormFields fields = UserFields();
  fields.Set(QStringLiteral("data"), JsonText(data));
  AppendCommon(fields);
  return fields;
}

// The records travel as one JSON text inside a single form field, next to the plain number fields.
FormFields HttpUtils::GetClassData(int classType, int currentPage, const std::vector<Record>& classRecord) {
  FormFields fields = UserFields();
  fields.Set(QStringLiteral("typeId"), QString::number(classType));
  fields.Set(QStringLiteral("currentPage"), QString::number(currentPage));
  fields.Set(QStringLiteral("clazzRecord"), JsonText(ToJson(classRecord)));
  fields.Set(QStringLiteral("pageSize"), QString::fromLatin1(kPageSize));
  AppendCommon(fields);
  return fields;
}

FormFields HttpUtils::GetPopupWindowParams(int actionId) {
  FormFields fields = UserFields();
  fields.Set(QStringLiteral("actionId"), QString::number(actionId));
  AppendCommon(fields);
  return fields;
}

FormFields HttpUtils::GetCheckAppVersionParams() { return AppendCommon(); }
FormFields HttpUtils::GetCSWxCodeParams() { return AppendCommon(); }

FormFields HttpUtils::GetSyncPageInfoParams() {
  FormFields fields = UserFields();
  AppendCommon(fields);
  return fields;
}

// Uses the same form as the page-info request: account plus common fields.
FormFields HttpUtils::GetUserGoldParams() { return GetSyncPageInfoParams(); }

}  // namespace net

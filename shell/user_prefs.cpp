/*
 * Stores the signed-in user's identity, settings and progress. The token goes to the secret store
 * and everything else to the preference store, and each setter that changes something saves before
 * it returns. Many keys contain the current user id, so the id must be set before such values are
 * read or written. Storing a token also runs the registered hooks.
 */
#include "shell/user_prefs.h"

#include <exception>
#include <utility>

#include "platform/json_record.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/secret_store.h"

namespace com::vantrel::pelmora {

namespace {

constexpr char kUserKeyPrefix[] = "pelmora_";
constexpr char kUserInfoSuffix[] = "_userinfo";
constexpr char kMusicSuffix[] = "_music";
constexpr char kIsEnglishSuffix[] = "_isEnglish";
constexpr char kGoldNumberPrefix[] = "GoldNumber";
constexpr char kPageInfoPrefix[] = "PageInfo";
constexpr char16_t kPageInfoSeparator = u'@';
// Fields that SetUserInfo blanks, so their values never reach the preference store through the
// user record.
constexpr const char* kSecretFields[] = {"token", "password", "verificationCode"};

platform::Prefs& Store() { return platform::Prefs::Instance(); }

}  // namespace

// With user id "42" and the suffix "_music" the key is "pelmora_42_music". With no user it is
// "pelmora__music", one entry shared by all signed-out use.
QString UserPrefs::UserKey(const char* suffix) {
  return QLatin1String(kUserKeyPrefix) + UserId() + QLatin1String(suffix);
}

// A failed save is only logged; callers get no result and carry on.
void UserPrefs::Save() {
  if (!Store().Save())
    platform::Log::Warning(QStringLiteral("UserPrefs: saving the preference store failed: ") + Store().LastError());
}

// An empty value removes the key instead of storing an empty string.
void UserPrefs::SetOrDelete(const QString& key, const QString& value) {
  if (value.isEmpty())
    Store().DeleteKey(key);
  else
    Store().SetString(key, value);
  Save();
}

QString UserPrefs::UserId() { return Store().GetString(QLatin1String(kUserIdKey)); }
void UserPrefs::SetUserId(const QString& value) { SetOrDelete(QLatin1String(kUserIdKey), value); }

QString UserPrefs::Token() { return platform::SecretStore::Instance().Value(QLatin1String(kTokenKey)); }

void UserPrefs::LoadToken() { platform::SecretStore::Instance().Load(QLatin1String(kTokenKey)); }
bool UserPrefs::TokenKnown() { return platform::SecretStore::Instance().Known(QLatin1String(kTokenKey)); }
void UserPrefs::WhenTokenKnown(std::function<void()> then) {
  platform::SecretStore::Instance().WhenKnown(QLatin1String(kTokenKey), std::move(then));
}

void UserPrefs::SetToken(const QString& value) {
  if (value.isEmpty()) {
    // Saved at once: a sign-out must not leave a token without its user behind if the process
    // dies before the store's next write.
    platform::SecretStore::Instance().Set(QLatin1String(kTokenKey), QString());
    Save();
    return;
  }
  platform::SecretStore::Instance().Set(QLatin1String(kTokenKey), value);
  // The key uses the user id stored at this moment, so a new user's id has to be set before the
  // token.
  Store().DeleteKey(UserId() + QLatin1String(kSyncCPStatusSuffix));
  Save();
  // Runs last, so that hooks find the new token already handed to the secret store. Clearing the
  // token returns earlier and runs none.
  tokenStored_();
}

QString UserPrefs::Phone() { return Store().GetString(QLatin1String(kPhoneKey)); }
void UserPrefs::SetPhone(const QString& value) { SetOrDelete(QLatin1String(kPhoneKey), value); }

// The result is always a JSON object: missing text, malformed text and other JSON such as an array
// all read as an empty one.
UserPrefs::Json UserPrefs::UserInfo() {
  const QString text = Store().GetString(UserKey(kUserInfoSuffix));
  if (text.isEmpty()) return Json::object();
  platform::JsonParse info = platform::TryParseJson(text.toStdString());
  if (!info || !info.value->is_object()) {
    platform::Log::Warning(QStringLiteral("UserPrefs: the stored user record is not a JSON object; reading it as empty"));
    return Json::object();
  }
  return *std::move(info.value);
}

void UserPrefs::SetUserInfo(const Json& info) {
  // Works on a copy, so the caller's record keeps its secrets. Only fields that are present get
  // blanked: {"name":"A","token":"x"} is stored with an empty token and gains no password field.
  Json stored = info.is_object() ? info : Json::object();
  for (const char* field : kSecretFields)
    if (auto it = stored.find(field); it != stored.end()) *it = "";
  // The replace handler substitutes invalid UTF-8, where the default one would throw.
  Store().SetString(UserKey(kUserInfoSuffix), QString::fromStdString(stored.dump(-1, ' ', false, Json::error_handler_t::replace)));
  Save();
}

// On until the user has switched it off, because a missing entry reads as 1.
bool UserPrefs::Music() { return Store().GetInt(UserKey(kMusicSuffix), 1) == 1; }
void UserPrefs::SetMusic(bool on) {
  Store().SetInt(UserKey(kMusicSuffix), on ? 1 : 0);
  Save();
}

bool UserPrefs::IsEnglish() { return Store().GetInt(UserKey(kIsEnglishSuffix), 1) == 1; }
void UserPrefs::SetIsEnglish(bool on) {
  Store().SetInt(UserKey(kIsEnglishSuffix), on ? 1 : 0);
  Save();
}

int UserPrefs::GetGoldNumber() { return GetGoldNumber(UserId()); }

int UserPrefs::GetGoldNumber(const QString& uid) {
  if (uid.isEmpty()) return 0;
  return Store().GetInt(QLatin1String(kGoldNumberPrefix) + uid, 0);
}

// Zero and negative amounts are ignored, so a stored 5 stays 5 after a call with 0.
void UserPrefs::SaveGoldNumber(const QString& uid, int num) {
  if (num <= 0 || uid.isEmpty()) return;
  Store().SetInt(QLatin1String(kGoldNumberPrefix) + uid, num);
  Save();
}

void UserPrefs::SavePageInfo(const QString& uid, const QString& info) {
  if (uid.isEmpty() || info.isEmpty()) return;
  Store().SetString(QLatin1String(kPageInfoPrefix) + uid, info);
  Save();
}

// Gives no value without a user or a stored text. Empty parts are kept so that positions hold:
// "a@@b" gives "a", "" and "b".
std::optional<QStringList> UserPrefs::GetPageInfo() {
  const QString uid = UserId();
  if (uid.isEmpty()) return std::nullopt;
  const QString text = Store().GetString(QLatin1String(kPageInfoPrefix) + uid);
  if (text.isEmpty()) return std::nullopt;
  return text.split(kPageInfoSeparator, Qt::KeepEmptyParts);
}

QString UserPrefs::BuildGuid() { return Store().GetString(QLatin1String(kBuildGuidKey)); }
void UserPrefs::SetBuildGuid(const QString& value) {
  Store().SetString(QLatin1String(kBuildGuidKey), value);
  Save();
}

// Wraps the hook so that what it throws is logged here and does not reach the SetToken call that
// triggered it.
platform::HookToken UserPrefs::AddTokenStoredHook(std::function<void()> hook) {
  return tokenStored_.Add([hook = std::move(hook)] {
    try {
      hook();
    } catch (const std::exception& e) {
      platform::Log::Error(QStringLiteral("UserPrefs: a token-stored hook failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
      platform::Log::Error(QStringLiteral("UserPrefs: a token-stored hook failed"));
    }
  });
}

}  // namespace com::vantrel::pelmora

#pragma once
// The signed-in account and the per-user preferences, over the app's preference store. Whoever
// needs the user id or the token reads them here; sign-in writes them here and every sign-out
// clears them here. Main thread only.
//
// Per-user keys embed the user id stored at the moment of the call, so a sign-in stores, in this
// order, the user id, the user record, the phone and the token.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/hook.h"

namespace com::vantrel::pelmora {

class UserPrefs {
 public:
  using Json = nlohmann::ordered_json;

  static constexpr char kUserIdKey[] = "pelmora_userid";
  static constexpr char kTokenKey[] = "pelmora_token";
  static constexpr char kPhoneKey[] = "pelmora_phone";
  static constexpr char kBuildGuidKey[] = "pelmora__build_guid";
  // The progress-download mark of a user, kept under user id + this suffix.
  static constexpr char kSyncCPStatusSuffix[] = "#SyncCPStatus";

  // Setting the empty text deletes the key; the store is saved either way.
  static QString UserId();
  static void SetUserId(const QString& value);

  // Storing a non-empty token also deletes the signed-in user's progress-download mark, saves,
  // and runs the token-stored hooks (even when the same token is stored again). Clearing it
  // deletes the key and saves, and does nothing else. The token rests in the system's key store
  // when one answers, else in the private preference file (platform::SecretStore).
  static QString Token();
  static void SetToken(const QString& value);
  // Asks the key store for the token; the app does so once at start-up. Until it answers the
  // token is not known, and whoever decides on it waits with WhenTokenKnown.
  static void LoadToken();
  static bool TokenKnown();
  static void WhenTokenKnown(std::function<void()> then);

  static QString Phone();
  static void SetPhone(const QString& value);

  // The signed-in user's record as a JSON object, keyed by the record's field names; the net
  // layer maps it to its typed record. Missing, empty or unreadable text reads as an empty
  // object. Secrets ("token", "password", "verificationCode") are stored empty: the token
  // lives under its own key, and a copy here would outlive a sign-out.
  static Json UserInfo();
  static void SetUserInfo(const Json& info);

  // Per-user switches, on unless stored otherwise.
  static bool Music();
  static void SetMusic(bool on);
  static bool IsEnglish();
  static void SetIsEnglish(bool on);

  // The last known coin total of the signed-in user; 0 with nobody signed in.
  static int GetGoldNumber();
  // The last known coin total of that user; 0 for an empty uid or none stored.
  static int GetGoldNumber(const QString& uid);
  // Ignored for an empty uid or a total of 0 or below, so a failed answer never erases a total.
  static void SaveGoldNumber(const QString& uid, int num);

  // The subject codes joined by "@"; ignored when either is empty.
  static void SavePageInfo(const QString& uid, const QString& info);
  // None with nobody signed in or nothing stored; empty pieces between two "@" are kept.
  static std::optional<QStringList> GetPageInfo();

  static QString BuildGuid();
  static void SetBuildGuid(const QString& value);

  // Runs `hook` after a new token has been stored and saved, until the token goes. Hooks run in
  // the order they were registered: the services that pull a user's data at sign-in (progress
  // download, coin total, subject list) register one each at start-up, in that order, and each
  // finds its own request host. What one throws is logged and the next still runs.
  static platform::HookToken AddTokenStoredHook(std::function<void()> hook);

 private:
  static QString UserKey(const char* suffix);
  static void Save();
  static void SetOrDelete(const QString& key, const QString& value);
  static inline platform::HookList<void()> tokenStored_;
};

}  // namespace com::vantrel::pelmora

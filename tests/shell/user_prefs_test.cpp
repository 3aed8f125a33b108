/*
 * Checks the stored account: user id, record, phone, token and the values kept per user. UserPrefs
 * writes through the Prefs singleton, which each test points at a fresh file, and the tests look
 * at both the UserPrefs getters and the raw keys. Storing a token is the step that sets off work,
 * as it runs the registered hooks. The user id has to be in place first, because the record,
 * switches, gold and page info are read for the current user.
 */
#include "shell/user_prefs.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/prefs.h"

namespace com::vantrel::pelmora {
namespace {

using Json = UserPrefs::Json;
using platform::Prefs;

class UserPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    Prefs::SetInstanceFile(File());
  }
  QString File() const { return dir_.filePath(QStringLiteral("prefs.sqlite3")); }
  Prefs& Store() { return Prefs::Instance(); }
  // Adds a hook that logs its name with the user id and token it can read at that moment. The log
  // shows the order of the hooks and that the account was complete when they ran.
  void Hook(const char* name) {
    hooks_ += UserPrefs::AddTokenStoredHook([this, name] {
      // Each hook sees the account as already stored and saved.
      calls << QString::fromLatin1(name) + u':' + UserPrefs::UserId() + u':' + UserPrefs::Token();
    });
  }
  // The order matters. The user id comes first because the record is stored under a key that
  // contains it, and the token comes last because storing it runs the hooks, which expect the rest
  // to be there.
  static void SignIn(const QString& uid, const Json& record, const QString& phone, const QString& token) {
    UserPrefs::SetUserId(uid);
    UserPrefs::SetUserInfo(record);
    UserPrefs::SetPhone(phone);
    UserPrefs::SetToken(token);
  }

  QTemporaryDir dir_;
  platform::HookTokens hooks_;
  QStringList calls;
};

// The token and password are filled in on purpose, so that a test can show they don't reach the
// stored record.
Json Record(int uid, const char* alias) {
  Json r = Json::object();
  r["uid"] = uid;
  r["alias"] = alias;
  r["token"] = "tk-secret";
  r["password"] = "pw";
  r["sex"] = 1;
  return r;
}

TEST_F(UserPrefsTest, SignInRunsEveryTokenHookOnceInOrderAndClearsOnlyThatUsersSyncMark) {
  Hook("study data");
  Hook("gold");
  Hook("page info");
  Store().SetInt(QStringLiteral("1001#SyncCPStatus"), 1);
  // A second user's mark, which must survive the first user's sign-in.
  Store().SetInt(QStringLiteral("2002#SyncCPStatus"), 1);

  SignIn(QStringLiteral("1001"), Record(1001, "小明"), QStringLiteral("13800000000"), QStringLiteral("tk-1"));

  EXPECT_EQ(calls, QStringList({"study data:1001:tk-1", "gold:1001:tk-1", "page info:1001:tk-1"}));
  EXPECT_FALSE(Store().HasKey(QStringLiteral("1001#SyncCPStatus")));
  EXPECT_TRUE(Store().HasKey(QStringLiteral("2002#SyncCPStatus")));
  const Json info = UserPrefs::UserInfo();
  EXPECT_EQ(info["uid"], 1001);
  EXPECT_EQ(info["alias"], "小明");
  EXPECT_EQ(UserPrefs::Phone(), QStringLiteral("13800000000"));
  // Neither switch was set for this user, so these are the defaults.
  EXPECT_TRUE(UserPrefs::Music());
  EXPECT_TRUE(UserPrefs::IsEnglish());

  // The token lives under its own key only; the stored record keeps its secret fields empty.
  const QString raw = Store().GetString(QStringLiteral("pelmora_1001_userinfo"));
  EXPECT_FALSE(raw.contains(QStringLiteral("tk-secret")));
  EXPECT_EQ(info["token"], "");
  EXPECT_EQ(info["password"], "");
  // Alphabetical order would put "alias" first, so "uid" in front shows that insertion order was
  // kept.
  EXPECT_EQ(Json::parse(raw.toStdString()).begin().key(), "uid") << "field order is kept";

  calls.clear();
  UserPrefs::SetToken(QStringLiteral("tk-1"));
  EXPECT_EQ(calls.size(), 3) << "storing the same token again pulls the data again";
}

TEST_F(UserPrefsTest, ClearingTheTokenDeletesItOnDiskAtOnceAndDoesNothingElse) {
  Hook("study data");
  SignIn(QStringLiteral("1001"), Record(1001, "a"), QStringLiteral("138"), QStringLiteral("tk-1"));
  // Set after signing in, since storing a token would clear the mark.
  Store().SetInt(QStringLiteral("1001#SyncCPStatus"), 1);
  // Removed before the token, so that the save made for the token has to carry this change to the
  // file too.
  UserPrefs::SetUserId(QString());
  calls.clear();

  UserPrefs::SetToken(QString());

  EXPECT_TRUE(calls.isEmpty());
  EXPECT_EQ(UserPrefs::Token(), QString());
  EXPECT_TRUE(Store().HasKey(QStringLiteral("1001#SyncCPStatus")));
  // What another process (this one after a crash) finds in the file, without any event-loop turn
  // in which a scheduled save could have run.
  Prefs reopened(File());
  EXPECT_FALSE(reopened.HasKey(QStringLiteral("pelmora_token")));
  EXPECT_FALSE(reopened.HasKey(QStringLiteral("pelmora_userid")));
  // The phone number is left alone, so it remains after the account is cleared.
  EXPECT_EQ(reopened.GetString(QStringLiteral("pelmora_phone")), QStringLiteral("138"));
}

TEST_F(UserPrefsTest, SignOutKeepsTheUsersDataForTheNextSignIn) {
  SignIn(QStringLiteral("1001"), Record(1001, "a"), QStringLiteral("138"), QStringLiteral("tk-1"));
  UserPrefs::SetMusic(false);
  UserPrefs::SaveGoldNumber(QStringLiteral("1001"), 120);
  UserPrefs::SavePageInfo(QStringLiteral("1001"), QStringLiteral("py@rz"));
  UserPrefs::SetToken(QString());
  UserPrefs::SetUserId(QString());

  // Without a current user the getters give their empty values, although the data of user 1001 is
  // still stored.
  EXPECT_EQ(UserPrefs::GetGoldNumber(), 0);
  EXPECT_EQ(UserPrefs::GetPageInfo(), std::nullopt);
  EXPECT_EQ(UserPrefs::UserInfo(), Json::object());

  SignIn(QStringLiteral("2002"), Record(2002, "b"), QStringLiteral("139"), QStringLiteral("tk-2"));
  EXPECT_TRUE(UserPrefs::Music()) << "a new user's switches are on";
  EXPECT_EQ(UserPrefs::UserInfo()["alias"], "b");

  // Switching the id back is enough to bring the first user's values into view; the second sign-in
  // hasn't touched them.
  UserPrefs::SetUserId(QStringLiteral("1001"));
  EXPECT_FALSE(UserPrefs::Music());
  EXPECT_EQ(UserPrefs::GetGoldNumber(), 120);
  // The page info is one string, split at each "@".
  EXPECT_EQ(UserPrefs::GetPageInfo(), QStringList({"py", "rz"}));
  EXPECT_EQ(UserPrefs::UserInfo()["alias"], "a");
}

TEST_F(UserPrefsTest, GuardedWritesNeverEraseTheLastGoodValue) {
  UserPrefs::SetUserId(QStringLiteral("1001"));
  UserPrefs::SaveGoldNumber(QStringLiteral("1001"), 120);
  // Zero, a negative number and an empty user id are all ignored, so 120 stays.
  UserPrefs::SaveGoldNumber(QStringLiteral("1001"), 0);
  UserPrefs::SaveGoldNumber(QStringLiteral("1001"), -5);
  UserPrefs::SaveGoldNumber(QString(), 300);
  EXPECT_EQ(UserPrefs::GetGoldNumber(), 120);

  UserPrefs::SavePageInfo(QStringLiteral("1001"), QStringLiteral("a@@b"));
  UserPrefs::SavePageInfo(QStringLiteral("1001"), QString());
  UserPrefs::SavePageInfo(QString(), QStringLiteral("x"));
  // Empty parts between separators are kept, so positions in the list stay meaningful. The two
  // later writes, with an empty value and an empty user id, changed nothing.
  EXPECT_EQ(UserPrefs::GetPageInfo(), QStringList({"a", "", "b"}));
  // An empty user id must not leave a value under the bare key that no user owns.
  EXPECT_FALSE(Store().HasKey(QStringLiteral("PageInfo")));

  UserPrefs::SavePageInfo(QStringLiteral("1001"), QStringLiteral("@"));
  // A lone separator is a non-empty value, so it is stored, and splits into two empty parts.
  EXPECT_EQ(UserPrefs::GetPageInfo(), QStringList({"", ""}));
}

TEST_F(UserPrefsTest, EmptyValuesDeleteTheAccountKeys) {
  UserPrefs::SetPhone(QStringLiteral("138"));
  UserPrefs::SetPhone(QString());
  // An empty value removes the key instead of storing an empty string.
  EXPECT_FALSE(Store().HasKey(QStringLiteral("pelmora_phone")));
  EXPECT_EQ(UserPrefs::Phone(), QString());
  UserPrefs::SetUserId(QStringLiteral("1"));
  UserPrefs::SetUserId(QString());
  EXPECT_FALSE(Store().HasKey(QStringLiteral("pelmora_userid")));
}

TEST_F(UserPrefsTest, AnUnreadableStoredRecordReadsAsAnEmptyRecord) {
  UserPrefs::SetUserId(QStringLiteral("1001"));
  // The first two texts don't parse. The others are valid JSON but not objects, and must be turned
  // down just the same.
  for (const char* text : {"not json", "{\"uid\":", "[1,2]", "\"text\"", "null", "42"}) {
    SCOPED_TRACE(text);
    Store().SetString(QStringLiteral("pelmora_1001_userinfo"), QString::fromLatin1(text));
    EXPECT_EQ(UserPrefs::UserInfo(), Json::object());
  }
}

}  // namespace
}  // namespace com::vantrel::pelmora

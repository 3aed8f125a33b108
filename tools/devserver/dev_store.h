#pragma once
// The development server's state: accounts, SMS codes, tokens, subjects, coins, progress, the
// uploaded study records and the server settings, in one SQLite file. Every statement is
// prepared and bound; a failing statement throws StoreError with the statement and SQLite's text.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct sqlite3;

namespace devserver {

using Json = nlohmann::ordered_json;

struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct User {
  std::int32_t uid = 0;
  std::string phone;
  std::string openId;
  std::string thirdPath;
  std::string token;
  std::string alias;
  std::int32_t sex = 0;
  std::int32_t age = 0;
  std::int64_t birthday = 0;
  std::int64_t createTime = 0;
  std::int64_t updateTime = 0;
  bool visitor = false;
};

class DevStore {
 public:
  // Opens (creating when needed) the store file and its tables.
  explicit DevStore(const std::string& path);
  ~DevStore();
  DevStore(const DevStore&) = delete;
  DevStore& operator=(const DevStore&) = delete;

  // SMS codes: one live code per phone; a code is spent by a successful check and voided after
  // too many wrong tries.
  void SaveSmsCode(const std::string& phone, const std::string& code, std::int64_t expiresMs);
  bool TakeSmsCode(const std::string& phone, const std::string& code, std::int64_t nowMs);

  std::optional<User> UserById(std::int32_t uid);
  std::optional<User> UserByPhone(const std::string& phone);
  std::optional<User> UserByOpenId(const std::string& openId, const std::string& thirdPath);
  std::optional<User> VisitorByDevice(const std::string& deviceId);
  User CreateUser(const std::string& phone, const std::string& openId, const std::string& thirdPath,
                  const std::string& alias, const std::string& visitorDevice, std::int64_t nowMs);
  // Gives the user a new token; the previous one stops working.
  std::string IssueToken(std::int32_t uid);
  bool TokenMatches(std::int32_t uid, const std::string& token);
  void UpdateProfile(std::int32_t uid, std::optional<std::int32_t> sex, std::optional<std::int32_t> age,
                     std::optional<std::string> alias, std::optional<std::int64_t> birthday, std::int64_t nowMs);
  void SetPhone(std::int32_t uid, const std::string& phone, std::int64_t nowMs);

  std::vector<std::string> Subjects(std::int32_t uid);
  std::int64_t CoinTotal(std::int32_t uid);
  void AddCoins(std::int32_t uid, std::int64_t coins);

  // Progress rows in the reply shape, keyed by (uid, class id[, chapter id]).
  void PutClassRow(std::int32_t uid, const std::string& classId, const Json& row);
  void PutChapterRow(std::int32_t uid, const std::string& classId, const std::string& chapterId, const Json& row);
  Json ClassRows(std::int32_t uid);
  Json ChapterRows(std::int32_t uid);

  void AppendStudyLog(std::int32_t uid, const std::string& kind, const Json& row, std::int64_t nowMs);

  // Server settings (version check, store-review status, contacts, notices, subjects), JSON values.
  std::optional<Json> Setting(const std::string& key);
  void PutSetting(const std::string& key, const Json& value);

 private:
  class Statement;
  void Exec(const char* sql);
  void CreateSchema();
  User ReadUser(Statement& st);

  sqlite3* db_ = nullptr;
};

}  // namespace devserver

/*
 * Keeps accounts, one-time SMS codes, coin totals, study progress, a study log and settings in a
 * single SQLite file. The constructor opens the file and creates the tables, so every later call
 * can count on them. Each method prepares its SQL as a short-lived Statement on the shared
 * connection, binds values and steps it; a SQLite error along the way surfaces as StoreError.
 * Progress rows, log entries, subject lists and settings are stored as JSON text, so SQLite sees
 * only their key columns. Accounts are found by uid, phone, open id or visitor device, and all
 * four lookups share one column list and one row reader.
 */
#include "tools/devserver/dev_store.h"

#include <sqlite3.h>

#include <random>

namespace devserver {

namespace {

// Wrong guesses a code survives. The fifth one brings tries to 5, and the next call then drops the
// code even if its guess is right.
constexpr int kMaxCodeTries = 5;
// The uid given out while the users table is empty; later ones count up from the highest uid
// present.
constexpr std::int32_t kFirstUid = 100001;

const Json& DefaultSubjects() {
  static const Json subjects = Json::array({"PY", "RZ", "SX", "SW", "YY"});
  return subjects;
}

// Draws 32 hex digits of 4 bits each, 128 bits in all. The device is per thread, so concurrent
// callers do not share it.
std::string RandomToken() {
  static thread_local std::random_device device;
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 32; ++i) token += kHex[device() % 16];
  return token;
}

}  // namespace

// Owns one prepared statement for the length of a scope. Parameters are numbered from 1 and result
// columns from 0. Bind returns the statement so that calls chain into Run.
class DevStore::Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db), sql_(sql) {
    // When this throws, the destructor does not run, but SQLite leaves st_ null on a failed
    // prepare, so nothing leaks. Only the first statement in the text is compiled, so each SQL
    // string must hold just one.
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) Throw("prepare");
  }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes. CreateUser relies on it: it binds the
    // temporary from subjects.dump() and runs the insert a line later, when that string is gone.
    Check(sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT), "bind");
    return *this;
  }
  Statement& Bind(int i, std::int64_t v) {
    Check(sqlite3_bind_int64(st_, i, v), "bind");
    return *this;
  }
  Statement& BindNull(int i) {
    Check(sqlite3_bind_null(st_, i), "bind");
    return *this;
  }
  // True while a row is available.
  bool Step() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Throw("step");
  }
  void Run() {
    while (Step()) {
    }
  }
  std::string Text(int col) {
    // The text must be fetched before its byte count, because fetching may convert the value and
    // change its length. NULL comes back as an empty string, so callers cannot tell the two apart.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, col))) : std::string();
  }
  std::int64_t Int(int col) { return sqlite3_column_int64(st_, col); }

 private:
  void Check(int rc, const char* what) {
    if (rc != SQLITE_OK) Throw(what);
  }
  [[noreturn]] void Throw(const char* what) {
    throw StoreError(std::string(what) + " failed for \"" + sql_ + "\": " + sqlite3_errmsg(db_));
  }

  sqlite3* db_;
  // A copy, because the user lookups pass the c_str() of a temporary and the error message needs
  // the text later.
  std::string sql_;
  sqlite3_stmt* st_ = nullptr;
};

DevStore::DevStore(const std::string& path) {
  // FULLMUTEX has SQLite serialise calls on this connection, so threads may share the handle.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and has to be closed,
    // so the message is copied out first. The handle is null only when memory ran out.
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError("cannot open " + path + ": " + message);
  }
  // Waits up to two seconds for a lock held by another connection before the statement fails. It
  // is set before CreateSchema because switching the journal mode and creating tables need locks
  // too.
  sqlite3_busy_timeout(db_, 2000);
  try {
    CreateSchema();
  } catch (const StoreError& e) {
    // A damaged file opens fine and fails at its first statement, which does not name it.
    sqlite3_close(db_);
    // The destructor does not run for a constructor that throws, so the handle is closed here by
    // hand.
    db_ = nullptr;
    throw StoreError("cannot use the store " + path + ": " + e.what());
  }
}

// Runs on every open. IF NOT EXISTS leaves present tables as they are, so a column added to these
// statements does not reach a store file that already exists.
void DevStore::CreateSchema() {
  Exec("PRAGMA journal_mode=WAL");
  Exec(
      "CREATE TABLE IF NOT EXISTS users ("
      " uid INTEGER PRIMARY KEY, phone TEXT UNIQUE, open_id TEXT, third_path TEXT,"
      " token TEXT NOT NULL DEFAULT '', alias TEXT NOT NULL DEFAULT '', sex INTEGER NOT NULL DEFAULT 0,"
      " age INTEGER NOT NULL DEFAULT 0, birthday INTEGER NOT NULL DEFAULT 0, create_time INTEGER NOT NULL,"
      " update_time INTEGER NOT NULL, visitor_device TEXT, subjects TEXT NOT NULL)");
  // Partial index: the pair of open id and third path must be unique, while accounts without an
  // open id are left out and may be many.
  Exec("CREATE UNIQUE INDEX IF NOT EXISTS users_open_id ON users(open_id, third_path) WHERE open_id IS NOT NULL");
  Exec("CREATE TABLE IF NOT EXISTS sms_codes (phone TEXT PRIMARY KEY, code TEXT NOT NULL,"
       " expires_ms INTEGER NOT NULL, tries INTEGER NOT NULL DEFAULT 0)");
  Exec("CREATE TABLE IF NOT EXISTS coins (uid INTEGER PRIMARY KEY, total INTEGER NOT NULL)");
  Exec("CREATE TABLE IF NOT EXISTS class_progress (uid INTEGER NOT NULL, u_cls_id TEXT NOT NULL,"
       " row TEXT NOT NULL, PRIMARY KEY (uid, u_cls_id))");
  Exec("CREATE TABLE IF NOT EXISTS chapter_progress (uid INTEGER NOT NULL, u_cls_id TEXT NOT NULL,"
       " u_ch_id TEXT NOT NULL, row TEXT NOT NULL, PRIMARY KEY (uid, u_cls_id, u_ch_id))");
  Exec("CREATE TABLE IF NOT EXISTS study_log (id INTEGER PRIMARY KEY, uid INTEGER NOT NULL, kind TEXT NOT NULL,"
       " row TEXT NOT NULL, received_ms INTEGER NOT NULL)");
  Exec("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
}

// sqlite3_close refuses while statements are unfinalised; none are left here, since every
// Statement is a local of the method that made it.
DevStore::~DevStore() { sqlite3_close(db_); }

void DevStore::Exec(const char* sql) { Statement(db_, sql).Run(); }

// Replacing the row drops the phone's earlier code and sets its count of wrong tries back to 0.
void DevStore::SaveSmsCode(const std::string& phone, const std::string& code, std::int64_t expiresMs) {
  Statement(db_, "INSERT OR REPLACE INTO sms_codes (phone, code, expires_ms, tries) VALUES (?1, ?2, ?3, 0)")
      .Bind(1, phone)
      .Bind(2, code)
      .Bind(3, expiresMs)
      .Run();
}

// Checks a code and uses it up: a match deletes the row, so the same code works once. An unknown
// phone gives false.
bool DevStore::TakeSmsCode(const std::string& phone, const std::string& code, std::int64_t nowMs) {
  Statement read(db_, "SELECT code, expires_ms, tries FROM sms_codes WHERE phone = ?1");
  read.Bind(1, phone);
  if (!read.Step()) return false;
  const std::string stored = read.Text(0);
  const std::int64_t expires = read.Int(1);
  const std::int64_t tries = read.Int(2);
  // The expiry instant itself still counts: with expires 1000, a call at 1000 passes and one at
  // 1001 does not. This test comes before the comparison, so a spent or expired code is refused
  // even when it is right.
  if (expires < nowMs || tries >= kMaxCodeTries) {
    Statement(db_, "DELETE FROM sms_codes WHERE phone = ?1").Bind(1, phone).Run();
    return false;
  }
  if (stored != code) {
    Statement(db_, "UPDATE sms_codes SET tries = tries + 1 WHERE phone = ?1").Bind(1, phone).Run();
    return false;
  }
  Statement(db_, "DELETE FROM sms_codes WHERE phone = ?1").Bind(1, phone).Run();
  return true;
}

// ReadUser reads these columns by position, so a change in their order or number must be made in
// both places. The trailing space separates the text from the WHERE clause that each lookup
// appends.
static constexpr char kUserColumns[] =
    "SELECT uid, phone, open_id, third_path, token, alias, sex, age, birthday, create_time, update_time,"
    " visitor_device FROM users ";

// Needs a statement built on kUserColumns that is standing on a row, meaning Step has just
// returned true.
User DevStore::ReadUser(Statement& st) {
  User u;
  u.uid = static_cast<std::int32_t>(st.Int(0));
  u.phone = st.Text(1);
  u.openId = st.Text(2);
  u.thirdPath = st.Text(3);
  u.token = st.Text(4);
  u.alias = st.Text(5);
  u.sex = static_cast<std::int32_t>(st.Int(6));
  u.age = static_cast<std::int32_t>(st.Int(7));
  u.birthday = st.Int(8);
  u.createTime = st.Int(9);
  u.updateTime = st.Int(10);
  // A visitor account is one with a device id stored. SetPhone and UpdateProfile do not touch that
  // column, so the flag outlives them.
  u.visitor = !st.Text(11).empty();
  return u;
}

std::optional<User> DevStore::UserById(std::int32_t uid) {
  Statement st(db_, (std::string(kUserColumns) + "WHERE uid = ?1").c_str());
  st.Bind(1, std::int64_t{uid});
  if (!st.Step()) return std::nullopt;
  return ReadUser(st);
}

std::optional<User> DevStore::UserByPhone(const std::string& phone) {
  Statement st(db_, (std::string(kUserColumns) + "WHERE phone = ?1").c_str());
  st.Bind(1, phone);
  if (!st.Step()) return std::nullopt;
  return ReadUser(st);
}

std::optional<User> DevStore::UserByOpenId(const std::string& openId, const std::string& thirdPath) {
  Statement st(db_, (std::string(kUserColumns) + "WHERE open_id = ?1 AND third_path = ?2").c_str());
  st.Bind(1, openId).Bind(2, thirdPath);
  if (!st.Step()) return std::nullopt;
  return ReadUser(st);
}

std::optional<User> DevStore::VisitorByDevice(const std::string& deviceId) {
  Statement st(db_, (std::string(kUserColumns) + "WHERE visitor_device = ?1").c_str());
  st.Bind(1, deviceId);
  if (!st.Step()) return std::nullopt;
  return ReadUser(st);
}

// Empty phone, openId and visitorDevice mean the account has none.
User DevStore::CreateUser(const std::string& phone, const std::string& openId, const std::string& thirdPath,
                          const std::string& alias, const std::string& visitorDevice, std::int64_t nowMs) {
  // MAX over an empty table is NULL, and so is NULL + 1, so COALESCE falls back to kFirstUid: the
  // first account gets 100001, and the one after a highest uid of 100007 gets 100008.
  Statement next(db_, "SELECT COALESCE(MAX(uid) + 1, ?1) FROM users");
  next.Bind(1, std::int64_t{kFirstUid});
  next.Step();
  const std::int64_t uid = next.Int(0);
  // The list is copied into the account, so a later change of the setting affects new accounts
  // only.
  const Json subjects = Setting("defaultSubjects").value_or(DefaultSubjects());
  Statement insert(db_,
                   "INSERT INTO users (uid, phone, open_id, third_path, alias, create_time, update_time,"
                   " visitor_device, subjects) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, ?7, ?8)");
  insert.Bind(1, uid);
  // Absent values go in as NULL because the UNIQUE phone column accepts many NULLs but just one
  // empty string; a second account without a phone would otherwise fail.
  phone.empty() ? insert.BindNull(2) : insert.Bind(2, phone);
  openId.empty() ? insert.BindNull(3) : insert.Bind(3, openId);
  // Parameter 6 appears twice in the SQL, so create_time and update_time start out equal.
  insert.Bind(4, thirdPath).Bind(5, alias).Bind(6, nowMs);
  visitorDevice.empty() ? insert.BindNull(7) : insert.Bind(7, visitorDevice);
  insert.Bind(8, subjects.dump());
  insert.Run();
  // Reads the row back so that the result carries the column defaults, such as the empty token.
  return *UserById(static_cast<std::int32_t>(uid));
}

// Overwrites the stored token, so an account has one valid token at a time and a new sign-in ends
// the previous one.
std::string DevStore::IssueToken(std::int32_t uid) {
  const std::string token = RandomToken();
  Statement(db_, "UPDATE users SET token = ?1 WHERE uid = ?2").Bind(1, token).Bind(2, std::int64_t{uid}).Run();
  return token;
}

bool DevStore::TokenMatches(std::int32_t uid, const std::string& token) {
  // New accounts hold an empty token until IssueToken runs; without this test an empty token would
  // match them.
  if (token.empty()) return false;
  Statement st(db_, "SELECT token FROM users WHERE uid = ?1");
  st.Bind(1, std::int64_t{uid});
  return st.Step() && st.Text(0) == token;
}

void DevStore::UpdateProfile(std::int32_t uid, std::optional<std::int32_t> sex, std::optional<std::int32_t> age,
                             std::optional<std::string> alias, std::optional<std::int64_t> birthday,
                             std::int64_t nowMs) {
  // An unset argument is bound as NULL, and COALESCE then keeps the column's current value. An
  // alias that is set but empty does overwrite the old one. update_time moves on every call.
  Statement st(db_,
               "UPDATE users SET sex = COALESCE(?1, sex), age = COALESCE(?2, age), alias = COALESCE(?3, alias),"
               " birthday = COALESCE(?4, birthday), update_time = ?5 WHERE uid = ?6");
  sex ? st.Bind(1, std::int64_t{*sex}) : st.BindNull(1);
  age ? st.Bind(2, std::int64_t{*age}) : st.BindNull(2);
  alias ? st.Bind(3, *alias) : st.BindNull(3);
  birthday ? st.Bind(4, *birthday) : st.BindNull(4);
  st.Bind(5, nowMs).Bind(6, std::int64_t{uid}).Run();
}

// The phone column is unique, so a number that another account holds makes this throw StoreError.
void DevStore::SetPhone(std::int32_t uid, const std::string& phone, std::int64_t nowMs) {
  Statement(db_, "UPDATE users SET phone = ?1, update_time = ?2 WHERE uid = ?3")
      .Bind(1, phone)
      .Bind(2, nowMs)
      .Bind(3, std::int64_t{uid})
      .Run();
}

std::vector<std::string> DevStore::Subjects(std::int32_t uid) {
  Statement st(db_, "SELECT subjects FROM users WHERE uid = ?1");
  st.Bind(1, std::int64_t{uid});
  std::vector<std::string> codes;
  if (!st.Step()) return codes;
  // Parses without exceptions: malformed text gives a discarded value, which is not an array, so
  // the result is an empty list. Entries that are not strings are skipped.
  const Json list = Json::parse(st.Text(0), nullptr, false);
  if (list.is_array())
    for (const auto& code : list)
      if (code.is_string()) codes.push_back(code.get<std::string>());
  return codes;
}

std::int64_t DevStore::CoinTotal(std::int32_t uid) {
  Statement st(db_, "SELECT total FROM coins WHERE uid = ?1");
  st.Bind(1, std::int64_t{uid});
  // An account has no coins row until its first AddCoins, which reads as 0.
  return st.Step() ? st.Int(0) : 0;
}

// Inserts the first amount, or adds to the total in the same statement: 30 and then 20 leave 50.
// Here excluded.total is the amount that was to be inserted.
void DevStore::AddCoins(std::int32_t uid, std::int64_t coins) {
  Statement(db_,
            "INSERT INTO coins (uid, total) VALUES (?1, ?2)"
            " ON CONFLICT(uid) DO UPDATE SET total = total + excluded.total")
      .Bind(1, std::int64_t{uid})
      .Bind(2, coins)
      .Run();
}

// Replaces the whole JSON row for this account and class; nothing is merged with the earlier one,
// so the caller must pass every field it wants kept.
void DevStore::PutClassRow(std::int32_t uid, const std::string& classId, const Json& row) {
  Statement(db_, "INSERT OR REPLACE INTO class_progress (uid, u_cls_id, row) VALUES (?1, ?2, ?3)")
      .Bind(1, std::int64_t{uid})
      .Bind(2, classId)
      .Bind(3, row.dump())
      .Run();
}

void DevStore::PutChapterRow(std::int32_t uid, const std::string& classId, const std::string& chapterId,
                             const Json& row) {
  Statement(db_, "INSERT OR REPLACE INTO chapter_progress (uid, u_cls_id, u_ch_id, row) VALUES (?1, ?2, ?3, ?4)")
      .Bind(1, std::int64_t{uid})
      .Bind(2, classId)
      .Bind(3, chapterId)
      .Bind(4, row.dump())
      .Run();
}

// Gives an empty array, not null, when the account has no rows. The order is by class id as text,
// so "10" comes before "9".
Json DevStore::ClassRows(std::int32_t uid) {
  Statement st(db_, "SELECT row FROM class_progress WHERE uid = ?1 ORDER BY u_cls_id");
  st.Bind(1, std::int64_t{uid});
  Json rows = Json::array();
  while (st.Step()) rows.push_back(Json::parse(st.Text(0)));
  return rows;
}

Json DevStore::ChapterRows(std::int32_t uid) {
  Statement st(db_, "SELECT row FROM chapter_progress WHERE uid = ?1 ORDER BY u_cls_id, u_ch_id");
  st.Bind(1, std::int64_t{uid});
  Json rows = Json::array();
  while (st.Step()) rows.push_back(Json::parse(st.Text(0)));
  return rows;
}

// Adds a new entry each time, so repeated uploads are all kept, unlike the progress rows. Invalid
// UTF-8 is replaced while dumping, where the default handler would throw and lose the entry.
void DevStore::AppendStudyLog(std::int32_t uid, const std::string& kind, const Json& row, std::int64_t nowMs) {
  Statement(db_, "INSERT INTO study_log (uid, kind, row, received_ms) VALUES (?1, ?2, ?3, ?4)")
      .Bind(1, std::int64_t{uid})
      .Bind(2, kind)
      .Bind(3, row.dump(-1, ' ', false, Json::error_handler_t::replace))
      .Bind(4, nowMs)
      .Run();
}

// A missing key and unparsable text both give nullopt, so callers fall back to their default. A
// stored JSON null is a value: with defaultSubjects set to null, CreateUser stores "null" and
// Subjects returns an empty list.
std::optional<Json> DevStore::Setting(const std::string& key) {
  Statement st(db_, "SELECT value FROM settings WHERE key = ?1");
  st.Bind(1, key);
  if (!st.Step()) return std::nullopt;
  Json value = Json::parse(st.Text(0), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

void DevStore::PutSetting(const std::string& key, const Json& value) {
  Statement(db_, "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)")
      .Bind(1, key)
      .Bind(2, value.dump(-1, ' ', false, Json::error_handler_t::replace))
      .Run();
}

}  // namespace devserver

/*
 * Builds SQL text from name constants, binds the values and runs the result on one SQLite
 * connection. ExecuteQuery is the single path to a running statement: it releases the previous
 * reader, takes the statement from the cache, binds, and makes the first step at once, so a write
 * has happened even if nobody calls Read. At most one reader is live; a shared generation counter
 * tells older ones that they are outdated. Transaction wraps BEGIN, COMMIT and ROLLBACK around the
 * same calls, and CloseConnection finalizes the cache before it closes.
 */
#include "records/db_helper.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>

#include <QString>

#include "platform/log.h"

namespace com::vantrel::pelmora::DataBase {

namespace {

constexpr std::string_view kLengthMismatch = "colNames.Length!=colValues.Length";

// SQL accepts no bound parameter in place of a table or column name, so names become part of the
// statement text.
void AppendName(std::string& sql, const Identifier& id) { sql.append(id.Name()); }

void AppendList(std::string& sql, std::span<const Column> columns) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) sql.append(",");
    AppendName(sql, columns[i]);
  }
}

std::string_view OperatorText(Op op) {
  switch (op) {
    case Op::Equal:
      return "=";
  }
  return "=";
}

}  // namespace

bool DbError::Damaged() const {
  // Extended codes keep the primary code in their low 8 bits: 267 (SQLITE_CORRUPT_VTAB) & 0xff is
  // 11, which is SQLITE_CORRUPT.
  const int primary = code_ & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// ---- DataReader -------------------------------------------------------------------------------

sqlite3_stmt* DataReader::Statement() const {
  // Live() has to be tested first, because db_ may point to a destroyed DBHelper once the
  // generation has moved on.
  if (!Live() || db_->_dbCommand == nullptr) {
    throw DbError("the reader was released: a later statement ran or the connection was closed");
  }
  return db_->_dbCommand;
}

void DataReader::RequireRow() const {
  Statement();
  // A pending row was already fetched by ExecuteQuery but not yet claimed by Read(), so it does
  // not count as current.
  if (db_->_done || db_->_rowPending) throw DbError("no current row: call Read() first");
}

// The first call only claims the row that ExecuteQuery has already stepped to. With two rows, call
// one claims row 1, call two steps to row 2, call three meets the end and returns false.
bool DataReader::Read() {
  sqlite3_stmt* stmt = Statement();
  if (db_->_rowPending) {
    db_->_rowPending = false;
    return true;
  }
  // Stepping a finished statement again would make SQLite run it from the start, so the end is
  // remembered.
  if (db_->_done) return false;
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) return true;
  // Set before the error check, so after a failed step the reader has no current row either.
  db_->_done = true;
  if (rc == SQLITE_DONE) return false;
  db_->Fail("reading a row failed", db_->_liveSql);
}

// Needs no current row, so ordinals can be looked up before the first Read(). Names are compared
// exactly.
int DataReader::GetOrdinal(Column column) const {
  sqlite3_stmt* stmt = Statement();
  const int n = sqlite3_column_count(stmt);
  for (int i = 0; i < n; ++i) {
    const char* name = sqlite3_column_name(stmt, i);
    if (name != nullptr && column.Name() == name) return i;
  }
  throw DbError("no column " + std::string(column.Name()) + " in the result of: " + db_->_liveSql);
}

std::string DataReader::GetString(int ordinal) const {
  RequireRow();
  // The text is fetched before its length: this call may convert the value to UTF-8, and
  // sqlite3_column_bytes then gives the size of that converted text.
  const auto* text = sqlite3_column_text(db_->_dbCommand, ordinal);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(db_->_dbCommand, ordinal)));
}

std::int64_t DataReader::GetInt64(int ordinal) const {
  RequireRow();
  return sqlite3_column_int64(db_->_dbCommand, ordinal);
}

std::int32_t DataReader::GetInt32(int ordinal) const {
  const std::int64_t v = GetInt64(ordinal);
  // A stored 3000000000 reads as 2147483647 instead of wrapping to a negative number.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

void DataReader::Close() {
  // Closing an outdated reader does nothing, so it cannot release the statement that replaced it.
  if (Live()) db_->ReleaseReader();
}

// ---- Transaction ------------------------------------------------------------------------------

Transaction::~Transaction() {
  if (db_ == nullptr) return;
  try {
    Rollback();
  } catch (const std::exception& e) {
    // Logged and not rethrown, because an exception leaving a destructor ends the process.
    platform::Log::Warning(QString("rolling back a transaction failed: ") + e.what());
  }
}

void Transaction::Commit() {
  if (db_ == nullptr) throw DbError("the transaction has already ended");
  DBHelper* db = db_;
  // Cleared before COMMIT runs, so the destructor does not try a second rollback, whether the
  // commit succeeds or throws.
  db_ = nullptr;
  try {
    db->ExecuteQuery("COMMIT", {});
    db->ReleaseReader();
  } catch (...) {
    // A commit that fails leaves the transaction open; end it so the connection stays usable.
    if (db->_dbConnection != nullptr && sqlite3_get_autocommit(db->_dbConnection) == 0) {
      try {
        db->ExecuteQuery("ROLLBACK", {});
        db->ReleaseReader();
      } catch (const std::exception& e) {
        platform::Log::Warning(QString("rolling back a failed commit failed: ") + e.what());
      }
    }
    // The caller gets the error of the commit, even when the rollback above failed as well.
    throw;
  }
}

void Transaction::Rollback() {
  if (db_ == nullptr) throw DbError("the transaction has already ended");
  DBHelper* db = db_;
  db_ = nullptr;
  // A failed statement can already have ended the transaction (or the connection was closed);
  // then there is nothing to undo.
  if (db->_dbConnection == nullptr || sqlite3_get_autocommit(db->_dbConnection) != 0) return;
  // Reached only while SQLite reports an open transaction; ROLLBACK outside one would itself fail.
  db->ExecuteQuery("ROLLBACK", {});
  db->ReleaseReader();
}

// ---- DBHelper ---------------------------------------------------------------------------------

DBHelper::DBHelper(const std::string& path) {
  // The library is only initialised (a no-op when it is already), never shut down first: the
  // preference store keeps its own SQLite connection open, and shutting the library down under an
  // open connection is undefined.
  int rc = sqlite3_initialize();
  if (rc != SQLITE_OK) throw DbError(std::string("initialising SQLite failed: ") + sqlite3_errstr(rc));
  sqlite3* db = nullptr;
  rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands out a connection even when opening fails. Its message and code are
    // copied first, as closing the connection frees them.
    std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int code = db != nullptr ? sqlite3_extended_errcode(db) : rc;
    sqlite3_close(db);
    throw DbError("opening " + path + " failed: " + message, code);
  }
  _dbConnection = db;
  sqlite3_extended_result_codes(db, 1);
  try {
    // Every lesson write is its own small transaction, run on the main thread inside a frame.
    // With a rollback journal each commit costs several fsyncs (journal, database, journal delete),
    // which on a phone's flash can take longer than a frame. In WAL mode a commit appends to one
    // file, and synchronous=NORMAL syncs only at checkpoints. A crash of the app loses nothing
    // committed, and even a power cut cannot corrupt the file; it can at worst roll back the last
    // commits before it, which a lesson's progress survives far better than a stuttering lesson.
    DataReader mode = ExecuteQuery("PRAGMA journal_mode=WAL", {});
    const bool wal = mode.Read() && mode.GetString(0) == "wal";
    ReleaseReader();
    // A file system without shared memory keeps the rollback journal, where NORMAL could corrupt
    // the file on a power cut; stay with FULL there.
    ExecuteQuery(wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL", {});
    ReleaseReader();
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the connection has to
    // be closed here.
    CloseConnection();
    throw;
  }
}

DBHelper::~DBHelper() { CloseConnection(); }

// Reads the connection's most recent error, so it must be called before another SQLite call
// replaces that error.
[[noreturn]] void DBHelper::Fail(std::string_view what, const std::string& sql) const {
  std::string message(what);
  message += ": ";
  message += _dbConnection != nullptr ? sqlite3_errmsg(_dbConnection) : "no connection";
  message += " [";
  message += sql;
  message += "]";
  throw DbError(message, _dbConnection != nullptr ? sqlite3_extended_errcode(_dbConnection) : 0);
}

// Resets the live statement but leaves it prepared in the cache. The counter moves on even when no
// statement is live, which outdates the readers handed out so far.
void DBHelper::ReleaseReader() {
  if (_dbCommand != nullptr) {
    sqlite3_reset(_dbCommand);
    sqlite3_clear_bindings(_dbCommand);
    _dbCommand = nullptr;
  }
  _rowPending = false;
  _done = true;
  ++*_dataReader;
}

// The cache key is the SQL text. Since values are bound and not written into the text, repeated
// calls with other values find the same statement. The cache owns the pointer until
// CloseConnection.
sqlite3_stmt* DBHelper::Prepare(const std::string& sql) {
  if (auto it = _statements.find(sql); it != _statements.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(_dbConnection, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                         &stmt, nullptr) != SQLITE_OK) {
    Fail("preparing a statement failed", sql);
  }
  _statements.emplace(sql, stmt);
  return stmt;
}

// Releasing comes first because the wanted statement may be the live one, and SQLite refuses to
// bind to a statement that is still running.
DataReader DBHelper::ExecuteQuery(const std::string& sql, std::span<const Value> values) {
  ReleaseReader();
  if (_dbConnection == nullptr) throw DbError("the study database is not open [" + sql + "]");
  sqlite3_stmt* stmt = Prepare(sql);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // SQLite numbers parameters from 1, so values[0] goes to parameter 1.
    const int index = static_cast<int>(i) + 1;
    int rc = SQLITE_OK;
    if (const auto* n = std::get_if<std::int64_t>(&values[i])) {
      rc = sqlite3_bind_int64(stmt, index, *n);
    } else if (const auto* s = std::get_if<std::string_view>(&values[i])) {
      // An empty view may carry no pointer, which SQLite would bind as NULL instead of "".
      rc = sqlite3_bind_text64(stmt, index, s->data() != nullptr ? s->data() : "", s->size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
    } else {
      rc = sqlite3_bind_null(stmt, index);
    }
    if (rc != SQLITE_OK) {
      sqlite3_clear_bindings(stmt);
      Fail("binding a value failed", sql);
    }
  }
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    std::string message = sqlite3_errmsg(_dbConnection);
    const int code = sqlite3_extended_errcode(_dbConnection);
    // The statement is not yet in _dbCommand, so ReleaseReader would not reset it; left alone it
    // would stay unfinished in the cache.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    throw DbError("running a statement failed: " + message + " [" + sql + "]", code);
  }
  _dbCommand = stmt;
  // Copied because callers pass the shared _sql buffer, which is rewritten while this reader may
  // still need the text for an error.
  _liveSql = sql;
  _rowPending = rc == SQLITE_ROW;
  _done = rc == SQLITE_DONE;
  return DataReader(this, _dataReader, *_dataReader);
}

// Two conditions on a and b append " WHERE a=? AND b=?"; none append nothing. The values must be
// bound in the same order.
void DBHelper::AppendConditions(std::string& sql, std::span<const Condition> conditions) {
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    sql.append(i == 0 ? " WHERE " : " AND ");
    AppendName(sql, conditions[i].column);
    sql.append(OperatorText(conditions[i].op));
    sql.append("?");
  }
}

DataReader DBHelper::ExecuteWhere(const std::string& sql, std::span<const Condition> conditions) {
  // Holds at most 16 condition values; a longer list throws before anything runs.
  Value values[16];
  if (conditions.size() > std::size(values)) throw DbError("too many conditions");
  for (std::size_t i = 0; i < conditions.size(); ++i) values[i] = conditions[i].value;
  return ExecuteQuery(sql, std::span<const Value>(values, conditions.size()));
}

DataReader DBHelper::ReadFullTable(Table table) {
  _sql = "SELECT * FROM ";
  AppendName(_sql, table);
  _sql.append(" ORDER BY _id");
  return ExecuteQuery(_sql, {});
}

DataReader DBHelper::ReadTable(Table table, std::span<const Column> columns, std::span<const Condition> conditions) {
  if (columns.empty()) throw DbError("ReadTable needs at least one column");
  // Without a condition the query would return the whole table; ReadFullTable is the call for
  // that.
  if (conditions.empty()) throw DbError("ReadTable needs at least one condition");
  _sql = "SELECT ";
  AppendList(_sql, columns);
  _sql.append(" FROM ");
  AppendName(_sql, table);
  AppendConditions(_sql, conditions);
  _sql.append(" ORDER BY _id");
  return ExecuteWhere(_sql, conditions);
}

DataReader DBHelper::ReadSum(Table table, Column column, std::span<const Condition> conditions) {
  _sql = "SELECT SUM(";
  AppendName(_sql, column);
  _sql.append(") FROM ");
  AppendName(_sql, table);
  AppendConditions(_sql, conditions);
  return ExecuteWhere(_sql, conditions);
}

DataReader DBHelper::InsertValues(Table table, std::span<const Column> columns, std::span<const Value> values) {
  if (columns.size() != values.size()) throw DbError(std::string(kLengthMismatch));
  if (columns.empty()) throw DbError("InsertValues needs at least one column");
  _sql = "INSERT INTO ";
  AppendName(_sql, table);
  _sql.append(" (");
  AppendList(_sql, columns);
  _sql.append(") VALUES (");
  // Three values give "?,?,?".
  for (std::size_t i = 0; i < values.size(); ++i) _sql.append(i == 0 ? "?" : ",?");
  _sql.append(")");
  return ExecuteQuery(_sql, values);
}

DataReader DBHelper::UpdateValues(Table table, std::span<const Column> columns, std::span<const Value> values,
                                  const Condition& key) {
  if (columns.size() != values.size()) throw DbError(std::string(kLengthMismatch));
  if (columns.empty()) throw DbError("UpdateValues needs at least one column");
  _sql = "UPDATE ";
  AppendName(_sql, table);
  _sql.append(" SET ");
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) _sql.append(",");
    AppendName(_sql, columns[i]);
    _sql.append("=?");
  }
  AppendConditions(_sql, std::span<const Condition>(&key, 1));
  Value bound[32];
  if (values.size() + 1 > std::size(bound)) throw DbError("too many columns");
  std::copy(values.begin(), values.end(), bound);
  // The key's placeholder follows those of the SET list, so its value is bound last. For "SET
  // a=?,b=? WHERE k=?" it lands in bound[2]; the 32 slots allow 31 columns.
  bound[values.size()] = key.value;
  return ExecuteQuery(_sql, std::span<const Value>(bound, values.size() + 1));
}

DataReader DBHelper::DeleteValues(Table table, const Condition& key) {
  _sql = "DELETE FROM ";
  AppendName(_sql, table);
  AppendConditions(_sql, std::span<const Condition>(&key, 1));
  return ExecuteQuery(_sql, std::span<const Value>(&key.value, 1));
}

DataReader DBHelper::CreateTable(Table table, std::span<const Column> columns, std::span<const ColumnType> types) {
  if (columns.size() != types.size()) throw DbError(std::string(kLengthMismatch));
  // An existing table is left as it is, even if its columns differ; ColumnsOf and AddColumn serve
  // to complete it.
  _sql = "CREATE TABLE IF NOT EXISTS ";
  AppendName(_sql, table);
  _sql.append(" (");
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) _sql.append(", ");
    AppendName(_sql, columns[i]);
    _sql.append(" ");
    _sql.append(types[i].Text());
  }
  _sql.append(")");
  return ExecuteQuery(_sql, {});
}

// SQLite does not nest BEGIN, so a second call before the first transaction ends throws. The
// returned object points to this DBHelper, which must outlive it.
Transaction DBHelper::BeginTransaction() {
  ExecuteQuery("BEGIN", {});
  ReleaseReader();
  return Transaction(this);
}

bool DBHelper::IsIntact() {
  DataReader r = ExecuteQuery("PRAGMA quick_check", {});
  // A sound file gives the single row "ok"; otherwise the first row describes a problem.
  const bool intact = r.Read() && r.GetString(0) == "ok";
  ReleaseReader();
  return intact;
}

std::vector<std::string> DBHelper::ColumnsOf(Table table) {
  const Value name[] = {table.Name()};
  DataReader r = ExecuteQuery("SELECT name FROM pragma_table_info(?) ORDER BY cid", name);
  std::vector<std::string> columns;
  while (r.Read()) columns.push_back(r.GetString(0));
  ReleaseReader();
  return columns;
}

void DBHelper::AddColumn(Table table, Column column, ColumnType type, std::string_view defaultValue) {
  _sql = "ALTER TABLE ";
  AppendName(_sql, table);
  _sql.append(" ADD COLUMN ");
  AppendName(_sql, column);
  _sql.append(" ");
  _sql.append(type.Text());
  if (!defaultValue.empty()) {
    _sql.append(" DEFAULT ");
    // DDL takes no parameters, so the default goes in as a finished SQL literal, quotes included,
    // such as 0 or ''.
    _sql.append(defaultValue);
  }
  ExecuteQuery(_sql, {});
  ReleaseReader();
}

// Statements are finalized before closing because sqlite3_close refuses while one exists. A second
// call finds nothing left to close.
void DBHelper::CloseConnection() {
  ReleaseReader();
  for (auto& [sql, stmt] : _statements) sqlite3_finalize(stmt);
  _statements.clear();
  if (_dbConnection != nullptr) {
    if (sqlite3_close(_dbConnection) != SQLITE_OK) {
      platform::Log::Warning(QString("closing the study database failed: ") + sqlite3_errmsg(_dbConnection));
      // This variant accepts leftover statements and frees the connection once the last of them is
      // gone.
      sqlite3_close_v2(_dbConnection);
    }
    _dbConnection = nullptr;
  }
}

}  // namespace com::vantrel::pelmora::DataBase

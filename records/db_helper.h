#pragma once
// The statement layer of the study database: one SQLite connection, statements assembled from the
// name constants of user_action.h, every value a bound parameter.
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "records/user_action.h"

struct sqlite3;
struct sqlite3_stmt;

namespace com::vantrel::pelmora::DataBase {

// Every failure of the study database: opening, preparing, binding or running a statement.
class DbError : public std::runtime_error {
 public:
  explicit DbError(const std::string& what, int code = 0) : std::runtime_error(what), code_(code) {}
  // SQLite's extended result code, 0 when the error did not come from SQLite.
  int Code() const { return code_; }
  // The file is not a database or SQLite found it damaged.
  bool Damaged() const;

 private:
  int code_;
};

// A bound parameter: SQL NULL, an integer or a text. Texts are copied by SQLite when bound, so a
// view only needs to live for the call that takes it.
using Value = std::variant<std::monostate, std::int64_t, std::string_view>;

// One condition of a WHERE clause; conditions are joined by AND.
struct Condition {
  Column column;
  Op op;
  Value value;
};

class DBHelper;

// The result rows of the statement last run. A reader stays valid only until the next statement
// runs on the same DBHelper, it is closed or the connection is closed (the DBHelper may be gone by
// then); using it after that throws instead of reading the rows of another statement.
class DataReader {
 public:
  // Moves to the next row; false after the last one. Call it once before reading the first row.
  bool Read();
  int GetOrdinal(Column column) const;
  // NULL reads as the empty text or 0, so rows written before a column was filled read cleanly.
  std::string GetString(int ordinal) const;
  std::int64_t GetInt64(int ordinal) const;
  // "INT(32)" columns: the stored integer, saturated to the 32-bit range.
  std::int32_t GetInt32(int ordinal) const;
  std::string GetString(Column column) const { return GetString(GetOrdinal(column)); }
  std::int64_t GetInt64(Column column) const { return GetInt64(GetOrdinal(column)); }
  std::int32_t GetInt32(Column column) const { return GetInt32(GetOrdinal(column)); }
  void Close();

 private:
  friend class DBHelper;
  DataReader(DBHelper* db, std::shared_ptr<const std::uint64_t> live, std::uint64_t generation)
      : db_(db), live_(std::move(live)), generation_(generation) {}
  bool Live() const { return live_ != nullptr && *live_ == generation_; }
  sqlite3_stmt* Statement() const;
  void RequireRow() const;

  // Only dereferenced while Live(): the counter outlives the DBHelper, which moves it on when it
  // closes, so a reader kept past Dispose sees that instead of touching freed memory.
  DBHelper* db_;
  std::shared_ptr<const std::uint64_t> live_;
  std::uint64_t generation_;
};

// A transaction begun with DBHelper::BeginTransaction. It rolls back when it goes out of scope
// without Commit, so an error thrown in the middle of a merge leaves the database as it was.
class Transaction {
 public:
  Transaction(Transaction&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();
  void Commit();
  void Rollback();

 private:
  friend class DBHelper;
  explicit Transaction(DBHelper* db) : db_(db) {}
  DBHelper* db_;
};

class DBHelper {
 public:
  // Opens (and creates) the database file at path. Throws DbError with SQLite's message.
  explicit DBHelper(const std::string& path);
  ~DBHelper();
  DBHelper(const DBHelper&) = delete;
  DBHelper& operator=(const DBHelper&) = delete;

  DataReader ReadFullTable(Table table);
  // The listed columns, in that order, of the rows meeting every condition, in row-id order, so
  // "the first row" is the same row for every reader.
  DataReader ReadTable(Table table, std::span<const Column> columns, std::span<const Condition> conditions);
  // SUM of one column over the rows meeting every condition: one row, one value (NULL without rows).
  DataReader ReadSum(Table table, Column column, std::span<const Condition> conditions);
  DataReader InsertValues(Table table, std::span<const Column> columns, std::span<const Value> values);
  DataReader UpdateValues(Table table, std::span<const Column> columns, std::span<const Value> values,
                          const Condition& key);
  DataReader DeleteValues(Table table, const Condition& key);
  DataReader CreateTable(Table table, std::span<const Column> columns, std::span<const ColumnType> types);
  Transaction BeginTransaction();
  void CloseConnection();

  // PRAGMA quick_check on this connection, after the log was replayed.
  bool IsIntact();
  // The column names of a table, in order; empty when there is no such table.
  std::vector<std::string> ColumnsOf(Table table);
  // ALTER TABLE ... ADD COLUMN; `defaultValue` is SQL text built from constants, or empty for none.
  void AddColumn(Table table, Column column, ColumnType type, std::string_view defaultValue);

 private:
  friend class DataReader;
  friend class Transaction;

  // Runs one statement (always built above from constants) with its parameters and keeps its reader.
  // The previous reader is released first. Statements are prepared once and kept for reuse.
  DataReader ExecuteQuery(const std::string& sql, std::span<const Value> values);
  // ExecuteQuery with the values of the conditions as its parameters.
  DataReader ExecuteWhere(const std::string& sql, std::span<const Condition> conditions);
  void ReleaseReader();
  sqlite3_stmt* Prepare(const std::string& sql);
  [[noreturn]] void Fail(std::string_view what, const std::string& sql) const;
  static void AppendConditions(std::string& sql, std::span<const Condition> conditions);

  sqlite3* _dbConnection = nullptr;
  // The statement of the live reader; it stays in the cache and is only reset when released.
  sqlite3_stmt* _dbCommand = nullptr;
  std::string _liveSql;
  bool _rowPending = false;
  bool _done = true;
  // Generation of the live reader, shared with every reader handed out.
  std::shared_ptr<std::uint64_t> _dataReader = std::make_shared<std::uint64_t>(0);
  std::unordered_map<std::string, sqlite3_stmt*> _statements;
  std::string _sql;  // scratch buffer for building statement text
};

}  // namespace com::vantrel::pelmora::DataBase

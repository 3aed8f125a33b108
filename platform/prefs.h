#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// The key-value preference store. Values live in memory, so every read is a hash lookup; changes
// are written to an SQLite file (write-ahead log, one transaction per save), so that a crash or a
// kill at any moment leaves either the old or the new contents on disk.
//
// Every setter schedules one save at the end of the current event-loop turn, so that several
// setters in one frame cost one write; `Save` writes at once. The file is private to the user
// (0600, in a folder created with 0700). A store that SQLite reports as damaged, or an SQLite file
// of another shape, is moved aside with a logged error and the app goes on with an empty one. A
// store that cannot be written is opened read-only: its values are read and saves fail.
//
// Main thread only.
class Prefs {
 public:
  explicit Prefs(const QString& filePath);
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // The app's store, opened on first use at `InstanceFile()`. It saves when the application is
  // suspended or hidden and when it quits.
  static Prefs& Instance();
  // Chooses the file of the app's store; an instance already open is saved and reopened there.
  static void SetInstanceFile(const QString& filePath);
  static QString InstanceFile();
  // Saves and closes the app's store, if it is open; a later `Instance()` opens it again.
  static void CloseInstance();

  // A key stored with another type reads as the default.
  QString GetString(const QString& key, const QString& defaultValue = {}) const;
  std::int32_t GetInt(const QString& key, std::int32_t defaultValue = 0) const;
  float GetFloat(const QString& key, float defaultValue = 0.0f) const;

  void SetString(const QString& key, const QString& value);
  void SetInt(const QString& key, std::int32_t value);
  void SetFloat(const QString& key, float value);

  bool HasKey(const QString& key) const;
  // Every stored key, in no particular order.
  QStringList Keys() const { return values_.keys(); }
  void DeleteKey(const QString& key);
  void DeleteAll();

  // Writes every change since the last save in one transaction. False, with `LastError`, when the
  // disk refused it; the changes stay pending and the next save tries them again.
  bool Save();
  // One save at the end of the current event-loop turn, however often it is asked for.
  void ScheduleSave();

  QString FilePath() const { return path_; }
  QString LastError() const { return lastError_; }
  qsizetype Count() const { return values_.size(); }

 private:
  using Value = std::variant<QString, std::int32_t, float>;

  void Open();
  bool OpenFile(bool* damaged);
  void MoveAside();
  void Close();
  bool Load(bool* damaged);
  bool HasOwnShape(bool* damaged);
  bool Exec(const char* sql);
  void Fail(const QString& what);
  void Set(const QString& key, Value value);
  void Changed(const QString& key);

  QString path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
  QHash<QString, Value> values_;
  QSet<QString> dirty_;
  bool clearAll_ = false;
  // The file exists but cannot be written: its values are read and saves fail, told once.
  bool readOnly_ = false;
  bool readOnlyTold_ = false;
  QString lastError_;
  QTimer saveTimer_;
};

}  // namespace platform

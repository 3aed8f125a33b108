#include "platform/prefs.h"

#include "platform/log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QUrl>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace platform {

namespace {

// These numbers are stored in the type column, so changing one would make existing rows load as
// another type.
enum StoredType : int { kText = 0, kInteger = 1, kReal = 2 };

// The value column has no declared type, so SQLite keeps text, integers and reals as they were
// bound. HasOwnShape compares the column names and their order; changing them here alone would
// make it reject the store.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";

// Extended result codes carry the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and
// 267 & 0xff is 11, SQLITE_CORRUPT.
bool IsDamage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Empty before the first Instance call and after CloseInstance, which is why the application hooks
// test it before saving.
std::unique_ptr<Prefs>& InstanceHolder() {
  static std::unique_ptr<Prefs> holder;
  return holder;
}

QString& InstancePath() {
  static QString path;
  return path;
}

// Creates the file before SQLite does, so that it (and the log files SQLite gives the same mode)
// is never readable by others, whatever the umask.
bool CreatePrivateFile(const QString& path, QString* error) {
  const QByteArray native = QFile::encodeName(path);
  // Without O_TRUNC an existing store keeps its content.
  const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
    return false;
  }
  // The mode passed to open applies only to a new file; this also narrows one that already
  // existed.
  const bool ok = ::fchmod(fd, 0600) == 0;
  ::close(fd);
  if (!ok) *error = QStringLiteral("cannot make %1 private").arg(path);
  return ok;
}

}  // namespace

Prefs::Prefs(const QString& filePath) : path_(QFileInfo(filePath).absoluteFilePath()) {
  saveTimer_.setSingleShot(true);
  // A zero interval fires once control returns to the event loop, so three setters called in a row
  // lead to one Save with three rows.
  saveTimer_.setInterval(0);
  QObject::connect(&saveTimer_, &QTimer::timeout, [this] { Save(); });
  Open();
}

Prefs::~Prefs() {
  // Save needs the open connection and its prepared statements, so it comes before Close.
  Save();
  Close();
}

Prefs& Prefs::Instance() {
  auto& holder = InstanceHolder();
  if (!holder) {
    holder = std::make_unique<Prefs>(InstanceFile());
    // The hooks are installed only if the application object exists when the store is created.
    // They look the holder up again instead of capturing a pointer, so they stay valid after
    // CloseInstance.
    if (auto* app = QCoreApplication::instance()) {
      QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] {
        if (auto& h = InstanceHolder()) h->Save();
      });
      if (qobject_cast<QGuiApplication*>(app)) {
        QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, app, [](Qt::ApplicationState s) {
          // A mobile system may kill a suspended app without aboutToQuit, so pending changes are
          // written now.
          if (s == Qt::ApplicationSuspended || s == Qt::ApplicationHidden)
            if (auto& h = InstanceHolder()) h->Save();
        });
      }
    }
  }
  return *holder;
}

// Before the first Instance call this only records the path. Later it switches the existing object
// in place, so references obtained from Instance stay valid.
void Prefs::SetInstanceFile(const QString& filePath) {
  InstancePath() = filePath;
  auto& holder = InstanceHolder();
  if (holder && holder->FilePath() != QFileInfo(filePath).absoluteFilePath()) {
    // Pending changes belong to the old file and must be written before the path changes; the
    // state is then reset so that none of it reaches the new file.
    holder->Save();
    holder->Close();
    holder->path_ = QFileInfo(filePath).absoluteFilePath();
    holder->values_.clear();
    holder->dirty_.clear();
    holder->clearAll_ = false;
    holder->Open();
  }
}

// The destructor saves and closes. References from Instance dangle afterwards, and the next
// Instance call builds a new object.
void Prefs::CloseInstance() { InstanceHolder().reset(); }

QString Prefs::InstanceFile() {
  if (!InstancePath().isEmpty()) return InstancePath();
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/prefs.sqlite3");
}

// A missing key and a value of another type both give the default, with no conversion: after
// SetInt("a", 5), GetString("a", "x") returns "x". The other getters follow the same rule.
QString Prefs::GetString(const QString& key, const QString& defaultValue) const {
  const auto it = values_.constFind(key);
  if (it == values_.cend()) return defaultValue;
  const auto* v = std::get_if<QString>(&*it);
  return v ? *v : defaultValue;
}

std::int32_t Prefs::GetInt(const QString& key, std::int32_t defaultValue) const {
  const auto it = values_.constFind(key);
  if (it == values_.cend()) return defaultValue;
  const auto* v = std::get_if<std::int32_t>(&*it);
  return v ? *v : defaultValue;
}

float Prefs::GetFloat(const QString& key, float defaultValue) const {
  const auto it = values_.constFind(key);
  if (it == values_.cend()) return defaultValue;
  const auto* v = std::get_if<float>(&*it);
  return v ? *v : defaultValue;
}

void Prefs::SetString(const QString& key, const QString& value) { Set(key, value); }

void Prefs::SetInt(const QString& key, std::int32_t value) { Set(key, value); }

void Prefs::SetFloat(const QString& key, float value) { Set(key, value); }

void Prefs::Set(const QString& key, Value value) {
  // The same value of the same type again changes nothing on disk: a key that is not waiting to
  // be written holds there what it holds here. Start-up stores several values that are already
  // stored, and a write is the slowest thing it would do.
  const auto it = values_.constFind(key);
  if (it != values_.cend() && *it == value) return;
  values_.insert(key, std::move(value));
  Changed(key);
}

bool Prefs::HasKey(const QString& key) const { return values_.contains(key); }

void Prefs::DeleteKey(const QString& key) {
  // Deleting an absent key causes no save. Otherwise the key stays in dirty_ without a value,
  // which Save reads as a row to delete.
  if (values_.remove(key) == 0) return;
  Changed(key);
}

void Prefs::DeleteAll() {
  values_.clear();
  // Emptying the table covers the earlier changes. Keys set after this become dirty again and are
  // written after the delete.
  dirty_.clear();
  clearAll_ = true;
  ScheduleSave();
}

void Prefs::Changed(const QString& key) {
  dirty_.insert(key);
  ScheduleSave();
}

void Prefs::ScheduleSave() {
  if (!saveTimer_.isActive()) saveTimer_.start();
}

// Returns true when nothing is pending. On failure dirty_ and clearAll_ are kept, so the next
// Save, started by a later change or an explicit call, tries the same work again.
bool Prefs::Save() {
  saveTimer_.stop();
  if (!clearAll_ && dirty_.isEmpty()) return true;
  if (!db_) {
    lastError_ = QStringLiteral("preference store %1 is not open").arg(path_);
    return false;
  }
  if (readOnly_) {
    lastError_ = QStringLiteral("preference store %1 is read-only").arg(path_);
    // Logged once, since each further change would otherwise repeat the message.
    if (!readOnlyTold_) Log::Error(QStringLiteral("preference store not saved: ") + lastError_);
    readOnlyTold_ = true;
    return false;
  }
  // IMMEDIATE takes the write lock up front, so a competing writer shows up here, after the busy
  // timeout, and not halfway through the rows.
  if (!Exec("BEGIN IMMEDIATE")) {
    Log::Error(QStringLiteral("preference store not saved: ") + lastError_);
    return false;
  }
  // The delete must run before the upserts, or it would remove values set after DeleteAll.
  bool ok = !clearAll_ || Exec("DELETE FROM prefs");
  for (auto it = dirty_.cbegin(); ok && it != dirty_.cend(); ++it) {
    const QByteArray key = it->toUtf8();
    const auto value = values_.constFind(*it);
    sqlite3_stmt* stmt = value == values_.cend() ? remove_ : upsert_;
    int rc = sqlite3_bind_text64(stmt, 1, key.constData(), sqlite3_uint64(key.size()), SQLITE_STATIC, SQLITE_UTF8);
    // Declared outside the branch because SQLITE_STATIC makes SQLite keep the pointer without
    // copying; the bytes must live until the step is done.
    QByteArray text;
    if (rc == SQLITE_OK && value != values_.cend()) {
      if (const auto* s = std::get_if<QString>(&*value)) {
        text = s->toUtf8();
        rc = sqlite3_bind_int(stmt, 2, kText);
        if (rc == SQLITE_OK)
          rc = sqlite3_bind_text64(stmt, 3, text.constData(), sqlite3_uint64(text.size()), SQLITE_STATIC, SQLITE_UTF8);
      } else if (const auto* i = std::get_if<std::int32_t>(&*value)) {
        rc = sqlite3_bind_int(stmt, 2, kInteger);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(stmt, 3, *i);
      } else {
        // A float widens to double without loss and narrows back to the same float on load.
        rc = sqlite3_bind_int(stmt, 2, kReal);
        if (rc == SQLITE_OK) rc = sqlite3_bind_double(stmt, 3, double(std::get<float>(*value)));
      }
    }
    // A value SQLite refuses to bind (one past its length limit) must not be written as NULL.
    if (rc != SQLITE_OK) {
      sqlite3_clear_bindings(stmt);
      lastError_ = QStringLiteral("binding key \"%1\" in %2: %3").arg(*it, path_, QString::fromUtf8(sqlite3_errstr(rc)));
      ok = false;
      break;
    }
    rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    // Drops the pointers to key and text before those buffers are destroyed, and readies the
    // statement for the next key.
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE) {
      Fail(QStringLiteral("writing key \"%1\"").arg(*it));
      ok = false;
    }
  }
  if (ok && Exec("COMMIT")) {
    dirty_.clear();
    clearAll_ = false;
    return true;
  }
  const QString error = lastError_;
  // Undoes the whole batch, including a DELETE FROM prefs, so the file keeps its earlier content.
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  lastError_ = error;
  Log::Error(QStringLiteral("preference store not saved: ") + lastError_);
  return false;
}

void Prefs::Open() {
  bool damaged = false;
  if (OpenFile(&damaged)) return;
  // A failed open can still leave a handle to release. The null db_ also makes Save refuse later.
  Close();
  if (!damaged) {
    Log::Error(QStringLiteral("preference store %1 is unavailable, changes are kept in memory only: %2")
                   .arg(path_, lastError_));
    return;
  }
  // Load may have read some rows before it met the damage; they are not carried into the new
  // store.
  values_.clear();
  MoveAside();
  if (!OpenFile(&damaged)) {
    Close();
    Log::Error(QStringLiteral("preference store %1 cannot be recreated: %2").arg(path_, lastError_));
  }
}

bool Prefs::OpenFile(bool* damaged) {
  *damaged = false;
  const QFileInfo info(path_);
  const QString dir = info.absolutePath();
  // Only a folder made here is narrowed; a folder the caller chose keeps the mode it has.
  if (!QFileInfo::exists(dir)) {
    if (!QDir().mkpath(dir)) {
      lastError_ = QStringLiteral("cannot create folder %1").arg(dir);
      return false;
    }
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  // A store that exists but cannot be written (a read-only folder or medium) is still read: the
  // values the user chose hold, only changes are lost.
  const QByteArray nativeDir = QFile::encodeName(dir);
  const QByteArray nativePath = QFile::encodeName(path_);
  readOnly_ = info.exists() && (::access(nativeDir.constData(), W_OK) != 0 || ::access(nativePath.constData(), W_OK) != 0);
  // An empty file holds nothing to lose: it is made without waiting for the disk (a first start
  // would otherwise wait for several syncs before its first frame). A power cut while it is made
  // can leave it damaged; the next start then sets it aside and makes it again.
  const bool fresh = !readOnly_ && (!info.exists() || info.size() == 0);
  if (!readOnly_ && !CreatePrivateFile(path_, &lastError_)) return false;

  // Read-only, SQLite needs the log files to exist already; without a log there is nothing to
  // replay and the file alone is the whole store.
  const bool immutable = readOnly_ && !QFileInfo::exists(path_ + QStringLiteral("-wal"));
  const QByteArray name =
      readOnly_ ? QUrl::fromLocalFile(path_).toEncoded() + (immutable ? "?immutable=1" : "?mode=ro") : path_.toUtf8();
  const int flags = (readOnly_ ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(name.constData(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    *damaged = IsDamage(rc);
    Fail(QStringLiteral("opening"));
    return false;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 2000);
  if (readOnly_) {
    if (!Load(damaged)) return false;
    Log::Warning(QStringLiteral("preference store %1 is read-only: its values are read, changes are not saved").arg(path_));
    return true;
  }
  // The write-ahead log makes every commit atomic against a killed process; with NORMAL
  // synchronisation a commit does not wait for the disk, which keeps a save well under a frame.
  if ((fresh && !Exec("PRAGMA synchronous=OFF")) || !Exec("PRAGMA journal_mode=WAL") ||
      (!fresh && !Exec("PRAGMA synchronous=NORMAL"))) {
    *damaged = IsDamage(sqlite3_errcode(db_));
    return false;
  }
  if (!Load(damaged)) return false;
  if (fresh && !Exec("PRAGMA synchronous=NORMAL")) {
    *damaged = IsDamage(sqlite3_errcode(db_));
    return false;
  }
  if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)", -1,
                         &upsert_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &remove_, nullptr) != SQLITE_OK) {
    Fail(QStringLiteral("preparing statements"));
    return false;
  }
  return true;
}

bool Prefs::Load(bool* damaged) {
  sqlite3_stmt* check = nullptr;
  int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(check);
  // A sound file gives the single row "ok", and another text means damage. An error without a row
  // counts as damage only by its code, so a busy file is not moved aside.
  const bool intact =
      rc == SQLITE_ROW && QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
  if (!intact && rc == SQLITE_ROW) lastError_ = QStringLiteral("integrity check failed");
  sqlite3_finalize(check);
  if (!intact) {
    *damaged = rc == SQLITE_ROW || IsDamage(rc);
    if (rc != SQLITE_ROW) Fail(QStringLiteral("checking"));
    return false;
  }
  // Must precede the schema statement, which would otherwise add a table to a foreign file.
  if (!HasOwnShape(damaged)) return false;
  if (!readOnly_ && !Exec(kSchema)) {
    *damaged = IsDamage(sqlite3_errcode(db_));
    return false;
  }
  sqlite3_stmt* select = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &select, nullptr) != SQLITE_OK) {
    *damaged = IsDamage(sqlite3_errcode(db_));
    Fail(QStringLiteral("reading"));
    return false;
  }
  values_.clear();
  while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
    const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
    // The byte count is read after the text, as SQLite advises, and keeps embedded null characters
    // in the key.
    const QString key = QString::fromUtf8(keyText, sqlite3_column_bytes(select, 0));
    switch (sqlite3_column_int(select, 1)) {
      case kText: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
        values_.insert(key, QString::fromUtf8(text, sqlite3_column_bytes(select, 2)));
        break;
      }
      case kInteger: values_.insert(key, std::int32_t(sqlite3_column_int(select, 2))); break;
      case kReal: values_.insert(key, float(sqlite3_column_double(select, 2))); break;
      default: Log::Warning(QStringLiteral("preference \"%1\" has an unknown type and is ignored").arg(key));
    }
  }
  // The loop also ends on an error, so only SQLITE_DONE proves that the rows were read to the end.
  const bool ok = rc == SQLITE_DONE;
  if (!ok) {
    *damaged = IsDamage(rc);
    Fail(QStringLiteral("reading"));
  }
  sqlite3_finalize(select);
  return ok;
}

bool Prefs::HasOwnShape(bool* damaged) {
  // A sound SQLite file holding anything but this store (other tables, or a prefs table of other
  // columns) is no store of ours: it is set aside like a damaged one rather than written into.
  sqlite3_stmt* shape = nullptr;
  int rc = sqlite3_prepare_v2(db_,
                              "SELECT (SELECT group_concat(name, ',') FROM "
                              "(SELECT name FROM pragma_table_info('prefs') ORDER BY cid)), "
                              "(SELECT count(*) FROM sqlite_schema)",
                              -1, &shape, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(shape);
  if (rc != SQLITE_ROW) {
    *damaged = IsDamage(rc);
    Fail(QStringLiteral("checking"));
    sqlite3_finalize(shape);
    return false;
  }
  // group_concat over no rows is NULL, which marks a missing prefs table. A new file gives NULL
  // and 0 objects and is accepted; NULL with 3 objects is rejected.
  const bool hasTable = sqlite3_column_type(shape, 0) != SQLITE_NULL;
  const QByteArray columns(reinterpret_cast<const char*>(sqlite3_column_text(shape, 0)));
  const bool own = hasTable ? columns == "key,type,value" : sqlite3_column_int(shape, 1) == 0;
  sqlite3_finalize(shape);
  if (!own) {
    *damaged = true;
    lastError_ = hasTable ? QStringLiteral("its prefs table has the columns %1").arg(QString::fromUtf8(columns))
                          : QStringLiteral("it holds other tables and no preferences");
  }
  return own;
}

void Prefs::MoveAside() {
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
  const QString aside = path_ + QStringLiteral(".damaged-") + stamp;
  const bool moved = QFile::rename(path_, aside);
  // The path must be free for the new store, so a file that cannot be renamed is deleted.
  if (!moved) QFile::remove(path_);
  // The log files belong to the damaged store and would be replayed into the new one.
  for (const char* suffix : {"-wal", "-shm"}) {
    const QString file = path_ + QLatin1String(suffix);
    // The suffix follows the new name, so SQLite still finds the log beside the moved store.
    if (QFile::exists(file) && !QFile::rename(file, aside + QLatin1String(suffix))) QFile::remove(file);
  }
  Log::Error(QStringLiteral("preference store %1 is damaged (%2); %3, starting with an empty store")
                 .arg(path_, lastError_, moved ? QStringLiteral("moved to ") + aside : QStringLiteral("removed")));
}

// Statements are finalized first, because sqlite3_close refuses a connection that still has some.
// Null pointers are accepted, so a second call does nothing.
void Prefs::Close() {
  sqlite3_finalize(upsert_);
  sqlite3_finalize(remove_);
  upsert_ = remove_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool Prefs::Exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  lastError_ = QStringLiteral("%1: %2").arg(QString::fromUtf8(sql), QString::fromUtf8(message ? message : ""));
  sqlite3_free(message);
  return false;
}

// Reads the connection's latest error, so call it before another SQLite call replaces that and
// before Close.
void Prefs::Fail(const QString& what) {
  lastError_ = QStringLiteral("%1 %2: %3").arg(what, path_, db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString());
}

}  // namespace platform

#include "records/study_file.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "platform/log.h"

namespace com::vantrel::pelmora::DataBase {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

bool EndsWith(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Moves a database file with its journal companions. The companions go first: the main file
// appearing under its new name is the step that completes the move, so a file is never found
// under the new name without the journal that holds its last transaction.
bool MoveDatabase(const fs::path& from, const fs::path& to) {
  std::vector<std::pair<fs::path, fs::path>> moved;
  std::error_code ec;
  for (const char* suffix : kCompanions) {
    fs::path src = from.string() + suffix;
    fs::path dst = to.string() + suffix;
    if (!fs::exists(src, ec)) continue;
    fs::rename(src, dst, ec);
    if (ec) break;
    moved.emplace_back(src, dst);
  }
  if (!ec) fs::rename(from, to, ec);
  if (!ec) return true;
  platform::Log::Warning(QString("could not move %1 to %2: %3")
                             .arg(QString::fromStdString(from.string()), QString::fromStdString(to.string()),
                                  QString::fromStdString(ec.message())));
  for (const auto& [src, dst] : moved) {
    std::error_code back;
    fs::rename(dst, src, back);
  }
  return false;
}

// Creates the file before SQLite does, so that it (and the log files SQLite gives the same mode)
// is private to the user whatever the umask; a folder made here is private too.
void PrepareFile(const QString& folder, const QString& file) {
  if (!QFileInfo::exists(folder)) {
    if (!QDir().mkpath(folder)) throw DbError("cannot create folder " + folder.toStdString());
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  const QFileInfo info(file);
  if (info.exists() && !info.isFile()) {
    throw DbError(file.toStdString() + " is not a file", SQLITE_NOTADB);
  }
  const QByteArray native = QFile::encodeName(file);
  const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw DbError("cannot create " + file.toStdString() + ": " + std::strerror(errno));
  const bool narrowed = ::fchmod(fd, 0600) == 0;
  ::close(fd);
  if (!narrowed) throw DbError("cannot make " + file.toStdString() + " private");
}

// Checks an existing file on a connection that leaves it and its log files exactly as they are:
// a connection that fails on a damaged file deletes the log files when it closes, and they are to
// be set aside with the file. Returns false when only the log could tell: a crash during a write
// or a checkpoint leaves the file itself unfinished until its log is replayed.
bool IntactUntouched(const QString& file, bool hasLog) {
  if (QFileInfo(file).size() == 0) return true;
  const QByteArray uri = QUrl::fromLocalFile(file).toEncoded() + "?immutable=1";
  sqlite3* probe = nullptr;
  int rc = sqlite3_open_v2(uri.constData(), &probe, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  sqlite3_stmt* check = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(probe, "PRAGMA quick_check", -1, &check, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(check);
  const bool intact =
      rc == SQLITE_ROW && std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
  const int code = rc == SQLITE_ROW ? SQLITE_CORRUPT : sqlite3_extended_errcode(probe);
  const std::string message = rc == SQLITE_ROW ? "the integrity check failed" : sqlite3_errmsg(probe);
  sqlite3_finalize(check);
  sqlite3_close(probe);
  if (intact) return true;
  // No log turns a file that is not a database into one.
  if (!hasLog || (code & 0xff) == SQLITE_NOTADB) throw DbError(file.toStdString() + ": " + message, code);
  return false;
}

std::unique_ptr<DBHelper> OpenOnce(const QString& folder, const QString& file, const PrepareTables& prepareTables) {
  PrepareFile(folder, file);
  const bool hasLog = QFileInfo::exists(file + "-wal") || QFileInfo::exists(file + "-journal");
  const bool checked = IntactUntouched(file, hasLog);
  auto db = std::make_unique<DBHelper>(QFile::encodeName(file).toStdString());
  if (!checked && !db->IsIntact()) throw DbError("the integrity check failed", SQLITE_CORRUPT);
  prepareTables(*db);
  return db;
}

// Moves a damaged database (or whatever stands in its place) aside with its journal companions,
// which belong to it and would be replayed into the new file. Nothing is deleted: when a move
// fails, the error goes to the caller.
void SetAside(const QString& file, const char* why) {
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
  const QString aside = file + QStringLiteral(".damaged-") + stamp;
  for (const char* suffix : kCompanions) {
    const QString companion = file + QLatin1String(suffix);
    if (QFileInfo::exists(companion) && !QFile::rename(companion, aside + QLatin1String(suffix))) {
      throw DbError("cannot move " + companion.toStdString() + " aside");
    }
  }
  if (!QDir().rename(file, aside)) throw DbError("cannot move " + file.toStdString() + " aside");
  platform::Log::Error(QString("study database %1 is damaged (%2); moved to %3, starting with an empty one "
                               "that the server sync fills again")
                           .arg(file, QString::fromUtf8(why), aside));
}

}  // namespace

void RenameLegacyFiles(const QString& folder) {
  const fs::path dir(QFile::encodeName(folder).toStdString());
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;
  // The listing is taken first, so files moved below are not met again.
  std::vector<std::string> names;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    if (it->is_regular_file(typeEc)) names.push_back(it->path().filename().string());
  }
  for (const std::string& name : names) {
    if (!EndsWith(name, ".db")) continue;
    const char* target = EndsWith(name, "db.db")   ? "vantrel0.db"
                         : EndsWith(name, "75.db") ? "vantrel1.db"
                         : EndsWith(name, "26.db") ? "vantrel2.db"
                                                   : nullptr;
    if (target == nullptr) continue;
    const fs::path to = dir / target;
    if (fs::exists(to, ec)) continue;
    if (MoveDatabase(dir / name, to)) {
      platform::Log::Info(QString("moved study database %1 to %2").arg(QString::fromStdString(name), target));
    }
  }
}

std::unique_ptr<DBHelper> OpenStudyFile(const QString& folder, const QString& file, const PrepareTables& prepareTables) {
  try {
    return OpenOnce(folder, file, prepareTables);
  } catch (const DbError& e) {
    if (!e.Damaged()) throw;
    SetAside(file, e.what());
  }
  return OpenOnce(folder, file, prepareTables);
}

}  // namespace com::vantrel::pelmora::DataBase

/*
 * Runs DBUtil against real SQLite files in temporary folders and judges it by what is left on
 * disk: names, contents, schema, permissions and log lines. A test prepares a folder, lets
 * DBUtil::Init open or repair it, works through the facade from DBUtil::Instance, and reads the
 * file back with RawQuery, which does not go through the facade. The facade is one per process and
 * a second Init does not replace it, so Dispose must come before the next Init. The tests at the
 * end use the StudyDbTest fixture's database for value handling, transactions and readers.
 */
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "tests/records/records_fixture.h"

namespace com::vantrel::pelmora::DataBase::test {
namespace {

// A real SQLite file holding one table "marker" with one text, so a moved file can be recognised.
void MakeMarkedDb(const QString& path, const std::string& marker) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
  // The marker is pasted into the SQL unescaped, so it must not contain a single quote. File names
  // such as "olddb.db" are fine.
  const std::string sql = "CREATE TABLE marker(v TEXT); INSERT INTO marker VALUES('" + marker + "');";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// Replaces whatever the file held. The bytes are flushed when f goes out of scope, so a following
// Init sees the complete file. A failed open ends this helper only, and the calling test runs on.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Folders and hidden names count too, so an unexpected leftover makes a comparison fail. The
// result is sorted, which means lists compared with it must be written in sorted order,
// "vantrel0.db" before "vantrel0.db-shm".
QStringList Listing(const QString& dir) {
  QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  names.sort();
  return names;
}

// A table without rows gives an empty string instead of an index error.
std::string Marker(const QString& path) {
  Rows rows = RawQuery(path, "SELECT v FROM marker");
  return rows.empty() ? "" : rows[0][0];
}

// One folder before and after a start-up. A case may leave expect empty when only the names matter
// or the contents cannot be read through SQLite.
struct RenameCase {
  const char* what;
  QStringList databases;            // created as marked SQLite files (marker = own name)
  QStringList others;               // plain files or, ending in "/", folders
  std::map<QString, std::string> expect;  // file after start-up -> marker it holds
  QStringList listing;              // every name in the folder after start-up
};

// The cases start in mode 1, so vantrel1.db is in each listing, even where nothing was renamed.
// "sx75.db" becomes the very file that is then opened, giving one name. "sx26.db" becomes
// vantrel2.db, and a new vantrel1.db appears beside it.
TEST(DBUtilFiles, OlderFilesAreRenamedOnlyIntoFreeNames) {
  // The endings must match exactly: "75.db2" and "x75.db.bak" contain "75.db" but do not end in
  // it, so they stay. A taken target blocks the move instead of being overwritten.
  const std::vector<RenameCase> cases = {
      {"db.db ending", {"olddb.db"}, {}, {{"vantrel0.db", "olddb.db"}}, {"vantrel0.db", "vantrel1.db"}},
      {"75.db ending", {"sx75.db"}, {}, {{"vantrel1.db", "sx75.db"}}, {"vantrel1.db"}},
      {"26.db ending", {"sx26.db"}, {}, {{"vantrel2.db", "sx26.db"}}, {"vantrel1.db", "vantrel2.db"}},
      {"other names stay",
       {"notes.db", "75.db2"},
       {"x75.db.bak", "readme.txt"},
       {{"notes.db", "notes.db"}, {"75.db2", "75.db2"}},
       {"75.db2", "notes.db", "readme.txt", "vantrel1.db", "x75.db.bak"}},
      {"target taken",
       {"olddb.db", "vantrel0.db"},
       {},
       {{"olddb.db", "olddb.db"}, {"vantrel0.db", "vantrel0.db"}},
       {"olddb.db", "vantrel0.db", "vantrel1.db"}},
      {"current names are no candidates",
       {"vantrel0.db", "vantrel2.db"},
       {},
       {{"vantrel0.db", "vantrel0.db"}, {"vantrel2.db", "vantrel2.db"}},
       {"vantrel0.db", "vantrel1.db", "vantrel2.db"}},
      {"folders are not examined", {}, {"subdb.db/"}, {}, {"subdb.db", "vantrel1.db"}},
      {"journal companions move along",
       {"olddb.db"},
       {"olddb.db-journal", "olddb.db-wal", "olddb.db-shm"},
       {},
       {"vantrel0.db", "vantrel0.db-journal", "vantrel0.db-shm", "vantrel0.db-wal", "vantrel1.db"}},
  };
  for (const RenameCase& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    for (const QString& name : c.databases) MakeMarkedDb(dir.filePath(name), name.toStdString());
    for (const QString& name : c.others) {
      if (name.endsWith('/')) {
        // Drops the slash that marks a folder: "subdb.db/" is created as the folder "subdb.db",
        // whose name would otherwise qualify for a rename.
        QDir(dir.path()).mkdir(name.chopped(1));
      } else {
        WriteFile(dir.filePath(name), name.toUtf8());
      }
    }
    DBUtil::Init(dir.path(), 1);
    // Closing first removes the opened database's own log files, which would otherwise show up in
    // the listing.
    DBUtil::Dispose();
    EXPECT_EQ(Listing(dir.path()), c.listing);
    for (const auto& [file, marker] : c.expect) EXPECT_EQ(Marker(dir.filePath(file)), marker) << file.toStdString();
    // The companions here are plain text holding their old names, so the log is compared as raw
    // bytes. Mode 1 leaves vantrel0.db unopened, which keeps SQLite from touching them; a marker
    // query on that file could.
    if (c.others.contains("olddb.db-wal")) {
      QFile wal(dir.filePath("vantrel0.db-wal"));
      ASSERT_TRUE(wal.open(QIODevice::ReadOnly));
      EXPECT_EQ(wal.readAll(), "olddb.db-wal");
    }
  }
}

// Both names end in "db.db" and so want vantrel0.db. The three names expected are the moved file,
// the one left behind and the vantrel1.db that mode 1 opens.
TEST(DBUtilFiles, TwoCandidatesForOneNameMoveOnlyTheFirstListed) {
  QTemporaryDir dir;
  MakeMarkedDb(dir.filePath("adb.db"), "adb.db");
  MakeMarkedDb(dir.filePath("bdb.db"), "bdb.db");
  DBUtil::Init(dir.path(), 1);
  DBUtil::Dispose();
  const QStringList names = Listing(dir.path());
  ASSERT_EQ(names.size(), 3);
  EXPECT_TRUE(names.contains("vantrel0.db"));
  // Folder order is not fixed, so either file may win. The test works out which one stayed and
  // then checks that vantrel0.db holds the other's marker.
  const QString stayed = names.contains("adb.db") ? "adb.db" : "bdb.db";
  EXPECT_TRUE(names.contains(stayed));
  EXPECT_NE(Marker(dir.filePath("vantrel0.db")), stayed.toStdString());
}

// A file whose last transaction still sits in its write-ahead log, as after a crash.
TEST(DBUtilFiles, ARenamedFileKeepsTheTransactionInItsLog) {
  // The live database sits in a folder of its own, so that Init meets only the copies.
  QTemporaryDir source;
  QTemporaryDir dir;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(source.filePath("live.db")).constData(), &db), SQLITE_OK);
  // With automatic checkpoints off, the inserted row stays in the log and is not written back to
  // the main file.
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                         "CREATE TABLE marker(v TEXT); INSERT INTO marker VALUES('in the log');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Both copies are taken while the connection is open. Closing the last connection checkpoints
  // the log and deletes it, and there would be no pending transaction left to test.
  ASSERT_TRUE(QFile::copy(source.filePath("live.db"), dir.filePath("olddb.db")));
  ASSERT_TRUE(QFile::copy(source.filePath("live.db-wal"), dir.filePath("olddb.db-wal")));
  sqlite3_close(db);

  // Mode 0 opens the renamed file itself, so the log must already carry the new name for SQLite to
  // find it.
  DBUtil::Init(dir.path(), 0);
  EXPECT_EQ(Marker(dir.filePath("vantrel0.db")), "in the log");
  DBUtil::Dispose();
  // Read again after closing, when the row has to be in the main file because the log has been
  // folded in.
  EXPECT_EQ(Marker(dir.filePath("vantrel0.db")), "in the log");
}

struct ColumnSpec {
  std::string name, type;
};

// Order counts at both levels: tables in the order they are created, columns in their order within
// the table. _id has to come first, because the key check looks at column 0.
const std::vector<std::pair<std::string, std::vector<ColumnSpec>>> kExpectedSchema = {
    {"baby_info",
     {{"_id", "INTEGER"}, {"_count", "INT(32)"}, {"uid", "CHAR(16)"}, {"name", "VARCHAR"}, {"nickname", "VARCHAR"},
      {"sex", "INT(32)"}, {"portrait", "VARCHAR"}, {"birthday", "INT(64)"}, {"coin_total", "INT(32)"}}},
    {"update_class",
     {{"_id", "INTEGER"}, {"_count", "INT(32)"}, {"uid", "CHAR(16)"}, {"u_cls_id", "VARCHAR"},
      {"u_cls_is_comp", "INT(32)"}, {"u_cls_total_time", "INT(64)"}, {"u_cls_total_times", "INT(32)"},
      {"u_cls_coin_can_get", "INT(32)"}, {"u_cls_score_avg", "INT(32)"}, {"u_cls_unlock_exp", "INT(32)"},
      {"u_cls_current_total_exp", "INT(32)"}, {"u_cls_medal_exp", "INT(32)"}, {"u_cls_max_exp", "INT(32)"}}},
    {"rec_class",
     {{"_id", "INTEGER"}, {"_count", "INT(32)"}, {"uid", "CHAR(16)"}, {"u_cls_id", "VARCHAR"},
      {"u_be_start_time", "INT(64)"}, {"u_be_end_time", "INT(64)"}, {"u_cls_study_time", "INT(64)"}}},
    {"update_ch",
     {{"_id", "INTEGER"}, {"_count", "INT(32)"}, {"uid", "CHAR(16)"}, {"u_cls_id", "VARCHAR"}, {"u_ch_id", "VARCHAR"},
      {"u_ch_is_comp", "INT(32)"}, {"u_ch_total_time", "INT(64)"}, {"u_ch_total_times", "INT(32)"},
      {"u_ch_coin_can_get", "INT(32)"}, {"u_ch_score_highest", "INT(32)"}}},
    {"rec_ch",
     {{"_id", "INTEGER"}, {"_count", "INT(32)"}, {"uid", "CHAR(16)"}, {"play_id", "VARCHAR"}, {"u_cls_id", "VARCHAR"},
      {"u_ch_id", "VARCHAR"}, {"u_be_start_time", "INT(64)"}, {"u_be_end_time", "INT(64)"},
      {"u_be_ch_is_exist", "INT(32)"}, {"u_ch_score", "INT(32)"}, {"u_ch_wrong_times", "INT(32)"},
      {"u_ch_coin", "INT(32)"}}},
    {"ch_coin",
     {{"_id", "INTEGER"}, {"_count", "INT(32)"}, {"uid", "CHAR(16)"}, {"u_cls_id", "VARCHAR"}, {"u_ch_id", "VARCHAR"},
      {"u_time", "INT(64)"}, {"u_ch_coin", "INT(32)"}}},
    {"rec_wrong",
     {{"_id", "INTEGER"}, {"_count", "INT(32)"}, {"uid", "CHAR(16)"}, {"play_id", "VARCHAR"}, {"u_cls_id", "VARCHAR"},
      {"u_ch_id", "VARCHAR"}, {"study_id", "VARCHAR"}, {"u_study_wrong_times", "INT(32)"},
      {"u_study_wrong_time", "INT(64)"}}},
    {"analyze_data",
     {{"_id", "INTEGER"}, {"_count", "INT(32)"}, {"uid", "CHAR(16)"}, {"u_be_click_id", "VARCHAR"},
      {"u_be_click_times", "INT(32)"}, {"u_be_click_start_time", "INT(64)"}, {"u_be_click_end_time", "INT(64)"}}},
};

// Modes 0 and 1 have their own files, and 7 shows a different number landing in vantrel2.db.
TEST(DBUtilFiles, EachServerModeCreatesItsOwnFileWithTheEightTables) {
  const std::vector<std::pair<int, QString>> modes = {{0, "vantrel0.db"}, {1, "vantrel1.db"}, {7, "vantrel2.db"}};
  for (const auto& [mode, file] : modes) {
    SCOPED_TRACE(mode);
    QTemporaryDir dir;
    DBUtil::Init(dir.path(), mode);
    DBUtil::Dispose();
    // A single name also proves that Dispose left no log files behind.
    EXPECT_EQ(Listing(dir.path()), QStringList{file});
    const QString path = dir.filePath(file);
    // The filter hides SQLite's internal tables, such as the sqlite_sequence that AUTOINCREMENT
    // brings with it. Ordering by rowid gives creation order, to match kExpectedSchema.
    Rows tables = RawQuery(path, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
                                 "ORDER BY rowid");
    ASSERT_EQ(tables.size(), kExpectedSchema.size());
    for (std::size_t t = 0; t < kExpectedSchema.size(); ++t) {
      const auto& [table, columns] = kExpectedSchema[t];
      EXPECT_EQ(tables[t][0], table);
      Rows info = RawQuery(path, "PRAGMA table_info(" + table + ")");
      // The sizes must agree before the loop, which indexes both lists with the same c.
      ASSERT_EQ(info.size(), columns.size()) << table;
      for (std::size_t c = 0; c < columns.size(); ++c) {
        // In a table_info row, field 1 is the name, 2 the declared type and 5 the position in the
        // primary key.
        EXPECT_EQ(info[c][1], columns[c].name) << table;
        EXPECT_EQ(info[c][2], columns[c].type) << table << "." << columns[c].name;
      }
      EXPECT_EQ(info[0][5], "1") << table << " keys rows by _id";
      EXPECT_TRUE(RawQuery(path, "SELECT 1 FROM sqlite_master WHERE type='index' AND tbl_name='" + table + "'").empty());
      EXPECT_TRUE(RawQuery(path, "SELECT 1 FROM " + table).empty());
    }
    // table_info does not report AUTOINCREMENT, so the stored CREATE statement is searched for it.
    // The keyword keeps ids of deleted rows from being handed out again.
    EXPECT_NE(RawQuery(path, "SELECT sql FROM sqlite_master WHERE name='update_ch'")[0][0].find("AUTOINCREMENT"),
              std::string::npos);
  }
}

TEST(DBUtilFiles, SwitchingTheModeSwitchesToASeparateFile) {
  QTemporaryDir dir;
  DBUtil::Init(dir.path(), 1);
  DBUtil::Instance()->UpdateTotalCoin("42", 7);
  DBUtil::Dispose();
  DBUtil::Init(dir.path(), 0);
  EXPECT_TRUE(RawQuery(dir.filePath("vantrel0.db"), "SELECT * FROM baby_info").empty());
  DBUtil::Dispose();
  // The coins written in mode 1 are still in that mode's file after mode 0 was opened and closed.
  EXPECT_EQ(RawQuery(dir.filePath("vantrel1.db"), "SELECT uid, coin_total FROM baby_info"),
            (Rows{{"42", "7"}}));
}

TEST(DBUtilFiles, ASecondInitKeepsTheFirstFacadeAndItsClass) {
  QTemporaryDir dir;
  DBUtil::Init(dir.path(), 0);
  DBUtil* first = DBUtil::Instance();
  first->ClassId = "l00py001";
  // A different mode on purpose: if this call opened anything, vantrel1.db would exist and the
  // facade or its ClassId would have changed.
  DBUtil::Init(dir.path(), 1);
  EXPECT_EQ(DBUtil::Instance(), first);
  EXPECT_EQ(DBUtil::Instance()->ClassId, "l00py001");
  EXPECT_FALSE(QFile::exists(dir.filePath("vantrel1.db")));
  DBUtil::Dispose();
}

TEST(DBUtilFiles, DisposeClosesAndInitOpensTheSameDataAgain) {
  QTemporaryDir dir;
  DBUtil::Init(dir.path(), 0);
  DBUtil::Instance()->ClassId = "c1";
  ScheduleClassBean bean;
  bean.uid = "9";
  bean.classId = "c1";
  bean.clsTotalTimes = 3;
  DBUtil::Instance()->UpdateClsSchedule(bean, true);
  DBUtil::Dispose();
  // Without an open database Instance returns null while Require throws, so callers of Instance
  // have to check the result.
  EXPECT_EQ(DBUtil::Instance(), nullptr);
  EXPECT_THROW(DBUtil::Require(), DbError);
  EXPECT_FALSE(QFile::exists(dir.filePath("vantrel0.db-wal"))) << "closing checkpoints the log";

  DBUtil::Init(dir.path(), 0);
  ASSERT_NE(DBUtil::Instance(), nullptr);
  EXPECT_EQ(DBUtil::Instance()->ClassId, "") << "a new facade starts without a class";
  // The lookup below passes only the user id, so the class has to be set again on the new facade
  // first.
  DBUtil::Instance()->ClassId = "c1";
  EXPECT_EQ(DBUtil::Instance()->GetScheduleClassBean("9").clsTotalTimes, 3);
  DBUtil::Dispose();
}

TEST(DBUtilFiles, AnOpeningKeptForLaterRunsOnceWhenTheDatabaseIsFirstNeeded) {
  // Each case is a different way to trigger a postponed opening, and returns the facade it led to.
  struct Case {
    const char* what;
    std::function<DBUtil*()> firstUse;
  };
  const Case cases[] = {
      {"asked for", [] { return DBUtil::Instance(); }},
      {"required", [] { return &DBUtil::Require(); }},
      {"its time came", [] {
         DBUtil::OpenPending();
         return DBUtil::Instance();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    int runs = 0;
    // The callback holds references to dir and runs, so it must have run or been dropped before
    // this loop pass ends.
    DBUtil::OpenWhenNeeded([&] {
      ++runs;
      DBUtil::Init(dir.path(), 0);
    });
    // Registering alone opens nothing; the file appears with the first use.
    EXPECT_FALSE(QFile::exists(dir.filePath("vantrel0.db")));
    DBUtil* db = c.firstUse();
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(QFile::exists(dir.filePath("vantrel0.db")));
    // The opening has been used up, so this call leaves the same facade in place and runs stays 1.
    DBUtil::OpenPending();
    EXPECT_EQ(DBUtil::Instance(), db);
    EXPECT_EQ(runs, 1);
    DBUtil::Dispose();
  }

  QTemporaryDir dir;
  int runs = 0;
  auto open = [&] {
    ++runs;
    DBUtil::Init(dir.path(), 0);
  };
  // Closing before the opening's time drops it; opening directly makes it moot.
  DBUtil::OpenWhenNeeded(open);
  DBUtil::Dispose();
  EXPECT_EQ(DBUtil::Instance(), nullptr);
  DBUtil::OpenWhenNeeded(open);
  // A direct Init in mode 1 cancels the kept opening. Had OpenPending still run it, runs would be
  // 1.
  DBUtil::Init(dir.path(), 1);
  DBUtil::OpenPending();
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(QFile::exists(dir.filePath("vantrel0.db")));
  DBUtil::Dispose();

  // An opening that fails is not tried again by every later use.
  DBUtil::OpenWhenNeeded([&runs] { ++runs; });
  // This callback only counts and opens no database. Instance runs it once and gets null; Require
  // then throws without running it again, so runs goes from 0 to 1.
  EXPECT_EQ(DBUtil::Instance(), nullptr);
  EXPECT_THROW(DBUtil::Require(), DbError);
  EXPECT_EQ(runs, 1);
}

// Global because a Qt message handler is a plain function and cannot capture a test's local list.
// Tests clear it before installing Capture.
QStringList g_log;
// Keeps the text only and does not pass it on to the previous handler, so messages are not printed
// while it is installed.
void Capture(QtMsgType, const QMessageLogContext&, const QString& text) { g_log << text; }

TEST(DBUtilFiles, AnUnopenableDatabaseFailsLoudlyAndLeavesNoFacade) {
  QTemporaryDir dir;
  WriteFile(dir.filePath("plain"), "x");
  g_log.clear();
  QtMessageHandler previous = qInstallMessageHandler(Capture);
  try {
    // The "folder" is a regular file, so no database can be created inside it.
    DBUtil::Init(dir.filePath("plain"), 0);
    // Records the failure without leaving the test, so the previous message handler is still put
    // back below.
    ADD_FAILURE() << "Init succeeded on a folder that is a file";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("数据库连接失败"), std::string::npos) << e.what();
  }
  qInstallMessageHandler(previous);
  EXPECT_EQ(DBUtil::Instance(), nullptr);
  ASSERT_FALSE(g_log.isEmpty());
  EXPECT_TRUE(g_log.last().startsWith("数据库连接失败")) << g_log.last().toStdString();
  // The file in the way is neither renamed nor replaced.
  EXPECT_EQ(Listing(dir.path()), QStringList{"plain"});
}

// A study database of `rows` coin rows, closed, at `path`.
void MakeStudyDb(const QString& folder, int rows) {
  // Opens and closes the process-wide facade itself, so no other may be open when this is called.
  // Mode 0 makes the file vantrel0.db; the plays are named p0 up to p(rows-1).
  DBUtil::Init(folder, 0);
  RecChapterBean play;
  play.uid = "1";
  for (int i = 0; i < rows; ++i) {
    play.playId = std::string("p").append(std::to_string(i));
    DBUtil::Instance()->UpdateChRec(play);
  }
  DBUtil::Dispose();
}

// Each kind of damage must end the same way: Init succeeds, the new database is empty and
// writable, and the old files are kept under a new name.
TEST(DBUtilFiles, ADamagedDatabaseIsSetAsideAndReplacedByAnEmptyOne) {
  struct Case {
    const char* what;
    std::function<void(const QString& dir)> damage;
    // In sorted order; the empty suffix stands for the database file itself.
    QStringList setAside;  // suffixes after ".damaged-<time>"
  };
  const std::vector<Case> cases = {
      {"random bytes",
       [](const QString& d) { WriteFile(d + "/vantrel0.db", QByteArray(4096, 'z')); },
       {""}},
      {"random bytes with its log files",
       [](const QString& d) {
         WriteFile(d + "/vantrel0.db", QByteArray(8192, '\x5a'));
         WriteFile(d + "/vantrel0.db-wal", QByteArray(4096, 'w'));
         WriteFile(d + "/vantrel0.db-shm", QByteArray(32768, 's'));
       },
       {"", "-shm", "-wal"}},
      {"truncated",
       [](const QString& d) {
         MakeStudyDb(d, 400);
         QFile f(d + "/vantrel0.db");
         // Guards the setup: the file must span several pages, so that halving it really loses
         // some and does not just trim a nearly empty database.
         ASSERT_GT(f.size(), 8192);
         ASSERT_TRUE(f.resize(f.size() / 2));
       },
       {""}},
      {"folder in its place",
       [](const QString& d) {
         // The inner folder makes it a non-empty directory, which has to be moved aside as a
         // whole.
         QDir(d).mkpath("vantrel0.db/inside");
       },
       {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    // Done before the log is cleared and captured, because the truncated case runs Init and
    // Dispose of its own.
    c.damage(dir.path());
    g_log.clear();
    QtMessageHandler previous = qInstallMessageHandler(Capture);
    EXPECT_NO_THROW(DBUtil::Init(dir.path(), 0));
    qInstallMessageHandler(previous);
    ASSERT_NE(DBUtil::Instance(), nullptr);
    // Even the truncated case, which had 400 rows, starts from nothing: no partial rows are
    // carried over.
    EXPECT_EQ(DBUtil::Instance()->GetRecChapter().Rows().dump(), "[]");
    DBUtil::Instance()->UpdateTotalCoin("1", 3);
    DBUtil::Dispose();
    EXPECT_EQ(RawQuery(dir.filePath("vantrel0.db"), "SELECT coin_total FROM baby_info"), (Rows{{"3"}}));

    // AllEntries includes directories, needed for the case where a folder was set aside.
    const QStringList aside = QDir(dir.path()).entryList({"vantrel0.db.damaged-*"}, QDir::AllEntries);
    ASSERT_FALSE(aside.isEmpty());
    // "vantrel0.db.damaged-" and a time of 17 digits, then the companion's suffix.
    QStringList suffixes;
    // Cutting 37 characters leaves "" for the database and "-wal" or "-shm" for a companion.
    for (const QString& name : aside) suffixes << name.mid(20 + 17);
    suffixes.sort();
    EXPECT_EQ(suffixes, c.setAside) << aside.join(",").toStdString();
    EXPECT_TRUE(std::any_of(g_log.begin(), g_log.end(), [](const QString& l) {
      return l.contains("vantrel0.db is damaged") && l.contains(".damaged-");
    })) << g_log.join("\n").toStdString();
    // A recovered database must not be reported as a failed connection as well.
    EXPECT_FALSE(std::any_of(g_log.begin(), g_log.end(), [](const QString& l) { return l.contains("数据库连接失败"); }));
  }
}

// A file that cannot be opened gives an empty array, just like an empty file, so callers check for
// emptiness where it matters.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A crash in the middle of a checkpoint leaves the file half old, half new; its log still holds
// every new page, so the file is whole again once the log is replayed and must not be set aside.
TEST(DBUtilFiles, AFileCutOffMidCheckpointIsRestoredByItsLogNotSetAside) {
  QTemporaryDir work, dir;
  MakeStudyDb(work.path(), 200);
  const QString src = work.filePath("vantrel0.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(src).constData(), &db), SQLITE_OK);
  // Empties the log and stops automatic checkpoints. The main file now holds the complete old
  // state, and the changes that follow go to the log alone.
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr),
            SQLITE_OK);
  const QByteArray before = ReadAll(src);
  // Ids 1 to 200 include 66 multiples of 3, so 134 rows remain. Changing play_id in the rest
  // touches pages throughout the table.
  ASSERT_EQ(sqlite3_exec(db, "DELETE FROM rec_ch WHERE _id % 3 = 0; UPDATE rec_ch SET play_id = play_id || '-x';",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Saved before the connection closes, since closing would delete the log.
  const QByteArray log = ReadAll(src + "-wal");
  // Copies the log's pages into the main file, which gives the complete new state to cut the mixed
  // file from.
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(PASSIVE);", nullptr, nullptr, nullptr), SQLITE_OK);
  const QByteArray after = ReadAll(src);
  sqlite3_close(db);
  ASSERT_GT(before.size(), 8 * 4096);
  ASSERT_FALSE(log.isEmpty());
  // The first pages already written, the rest still the old ones.
  const qsizetype cut = (before.size() / 2 / 4096) * 4096;
  QByteArray mixed = after.left(cut) + before.mid(cut);
  // If the mixture equalled the new state, the file would be whole without its log and the test
  // would prove nothing.
  ASSERT_NE(mixed, after);
  WriteFile(dir.filePath("vantrel0.db"), mixed);
  WriteFile(dir.filePath("vantrel0.db-wal"), log);

  DBUtil::Init(dir.path(), 0);
  const Json rows = DBUtil::Instance()->GetRecChapter().Rows();
  DBUtil::Dispose();
  ASSERT_EQ(rows.size(), 134u);
  // The first row has _id 1, so it survived the delete, and its "p0" gained the "-x" that was only
  // in the log and the new pages.
  EXPECT_EQ(rows[0]["play_id"], "p0-x");
  EXPECT_TRUE(QDir(dir.path()).entryList({"vantrel0.db.damaged-*"}).isEmpty());
}

TEST(DBUtilFiles, TheFileIsPrivateAndAFolderMadeForItToo) {
  QTemporaryDir dir;
  // Neither level exists yet, so Init has to create both.
  const QString folder = dir.filePath("data/study");
  DBUtil::Init(folder, 0);
  // The write makes sure there is a log file to check. The modes are read before Dispose, which
  // removes that log.
  DBUtil::Instance()->UpdateTotalCoin("1", 3);
  namespace fs = std::filesystem;
  const auto mode = [](const QString& path) { return fs::status(QFile::encodeName(path).toStdString()).permissions(); };
  const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
  EXPECT_EQ(mode(folder + "/vantrel0.db"), owner);
  EXPECT_EQ(mode(folder + "/vantrel0.db-wal"), owner);
  // The owner's execute bit is what allows entering the folder; group and others get nothing.
  EXPECT_EQ(mode(folder), owner | fs::perms::owner_exec);
  DBUtil::Dispose();
}

TEST(DBUtilFiles, OlderTablesGetTheMissingColumnsAndKeepTheirRows) {
  QTemporaryDir dir;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.filePath("vantrel0.db")).constData(), &db), SQLITE_OK);
  // update_class lacks most of its columns and rec_class has only _id and uid, so both need
  // columns added around an existing row.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE update_class(_id INTEGER PRIMARY KEY AUTOINCREMENT, uid CHAR(16), "
                         "u_cls_id VARCHAR, u_cls_total_times INT(32));"
                         "INSERT INTO update_class(uid, u_cls_id, u_cls_total_times) VALUES('1', 'l00py001', 4);"
                         "CREATE TABLE rec_class(_id INTEGER PRIMARY KEY AUTOINCREMENT, uid CHAR(16));"
                         "INSERT INTO rec_class(uid) VALUES('1');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  DBUtil::Init(dir.path(), 0);
  DBUtil& facade = *DBUtil::Instance();
  facade.ClassId = "l00py001";
  // The old row waits for upload with its values, the added ones read as empty.
  EXPECT_EQ(facade.GetScheduleClass("1").Rows().size(), 1u);
  EXPECT_EQ(facade.GetScheduleClassBean("1").clsTotalTimes, 4);
  // Reading, changing and writing back must update the old row. The query on update_class below
  // finds a single row, so no second one was inserted.
  ScheduleClassBean bean = facade.GetScheduleClassBean("1");
  bean.clsTotalTimes = 5;
  facade.UpdateClsSchedule(bean, true);
  // The added columns come back as "" for text and 0 for numbers, not as null, in the rows
  // prepared for upload.
  EXPECT_EQ(facade.GetRecClass().Rows().dump(),
            R"([{"uid":"1","u_cls_id":"","u_be_start_time":0,"u_be_end_time":0,"u_cls_study_time":0}])");
  DBUtil::Dispose();
  const QString file = dir.filePath("vantrel0.db");
  EXPECT_EQ(RawQuery(file, "SELECT u_cls_total_times, u_cls_medal_exp, _count FROM update_class"),
            (Rows{{"5", "0", "0"}}));
  // _count is the exception among the added columns: it stays NULL in this untouched row, while
  // the update above set it to 0 in update_class.
  EXPECT_EQ(RawQuery(file, "SELECT u_cls_id, u_be_start_time, _count FROM rec_class"), (Rows{{"", "0", "NULL"}}));
  // 13 is the full column count of update_class in kExpectedSchema.
  EXPECT_EQ(RawQuery(file, "SELECT COUNT(*) FROM pragma_table_info('update_class')"), (Rows{{"13"}}));
}

// Other missing columns are added in place, but SQLite cannot add a primary key column to an
// existing table. The file is therefore set aside and rec_ch is created anew with its 12 columns.
TEST(DBUtilFiles, ATableWithoutItsRowIdCountsAsDamaged) {
  QTemporaryDir dir;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.filePath("vantrel0.db")).constData(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE rec_ch(uid CHAR(16))", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  DBUtil::Init(dir.path(), 0);
  RecChapterBean play;
  play.uid = "1";
  DBUtil::Instance()->UpdateChRec(play);
  DBUtil::Dispose();
  EXPECT_EQ(RawQuery(dir.filePath("vantrel0.db"), "SELECT COUNT(*) FROM pragma_table_info('rec_ch')"),
            (Rows{{"12"}}));
  EXPECT_EQ(QDir(dir.path()).entryList({"vantrel0.db.damaged-*"}).size(), 1);
}

using DBUtilValues = StudyDbTest;

TEST_F(DBUtilValues, QuotesAndColumnNamesAreStoredAndComparedAsText) {
  Db().ClassId = "he said \"hi\"";
  ScheduleChapterBean bean;
  bean.uid = "o'neil";
  bean.classId = Db().ClassId;
  // The chapter id is deliberately the name of a column. Taken as an identifier, it would compare
  // the column with itself and match any chapter.
  bean.chId = "u_ch_id";
  bean.chTotalTimes = 4;
  Db().UpdateChSchedule(bean, true);

  EXPECT_EQ(Query("SELECT uid, u_cls_id, u_ch_id FROM update_ch"),
            (Rows{{"o'neil", "he said \"hi\"", "u_ch_id"}}));
  EXPECT_EQ(Db().GetScheduleChapterBean("o'neil", "u_ch_id").chTotalTimes, 4);
  // Pasted into the SQL, this text would make the condition true and return the stored 4. Compared
  // as a value it matches no row, and the bean comes back with 0.
  EXPECT_EQ(Db().GetScheduleChapterBean("' OR '1'='1", "u_ch_id").chTotalTimes, 0);
  EXPECT_EQ(Db().GetScheduleChapterBean("o'neil", "\" OR \"\"=\"").chTotalTimes, 0);
}

}  // namespace
}  // namespace com::vantrel::pelmora::DataBase::test

namespace com::vantrel::pelmora::DataBase::test {
namespace {

using DBHelperTest = StudyDbTest;
using SCh = UserAction::ScheduleChapterColumns;

TEST_F(DBHelperTest, ATransactionLeftByAnErrorRollsBack) {
  DBHelper& db = Db().Db();
  static constexpr Column cols[] = {SCh::UID, SCh::U_CH_ID};
  const Value first[] = {std::string_view("1"), std::string_view("ch1")};
  try {
    Transaction tx = db.BeginTransaction();
    db.InsertValues(UserAction::SCHEDULE_CHAPTER, cols, first);
    // One value for two columns: the insert throws, and tx is destroyed without a commit, which
    // also undoes the valid insert before it.
    const Value tooFew[] = {std::string_view("1")};
    db.InsertValues(UserAction::SCHEDULE_CHAPTER, cols, tooFew);
    tx.Commit();
    ADD_FAILURE() << "the mismatched insert ran";
  } catch (const DbError& e) {
    EXPECT_STREQ(e.what(), "colNames.Length!=colValues.Length");
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM update_ch"), "0");

  Transaction tx = db.BeginTransaction();
  db.InsertValues(UserAction::SCHEDULE_CHAPTER, cols, first);
  // The refused second transaction must not disturb the open one, whose insert is still committed
  // below.
  EXPECT_THROW(db.BeginTransaction(), DbError) << "transactions do not nest";
  tx.Commit();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM update_ch"), "1");
  // A transaction can be committed once; a repeat is an error and not a silent no-op.
  EXPECT_THROW(tx.Commit(), DbError);
}

TEST_F(DBHelperTest, AReaderEndsWhenTheNextStatementRuns) {
  DBHelper& db = Db().Db();
  static constexpr Column cols[] = {SCh::UID, SCh::U_CH_ID};
  for (const char* ch : {"ch1", "ch2"}) {
    const Value values[] = {std::string_view("1"), std::string_view(ch)};
    db.InsertValues(UserAction::SCHEDULE_CHAPTER, cols, values);
  }
  static constexpr Column read[] = {SCh::U_CH_ID};
  const Condition byUser[] = {{SCh::UID, Op::Equal, std::string_view("1")}};
  DataReader first = db.ReadTable(UserAction::SCHEDULE_CHAPTER, read, byUser);
  ASSERT_TRUE(first.Read());
  EXPECT_EQ(first.GetString(SCh::U_CH_ID), "ch1");
  // Starting another statement ends the first reader although it still had "ch2" to deliver. Code
  // that needs two results must finish or copy the first before asking for the second.
  DataReader second = db.ReadFullTable(UserAction::SCHEDULE_CHAPTER);
  EXPECT_THROW(first.Read(), DbError);
  // The row already fetched is gone too, not just the ones to come.
  EXPECT_THROW(first.GetString(0), DbError);
  ASSERT_TRUE(second.Read());
  EXPECT_EQ(second.GetString(SCh::U_CH_ID), "ch1");
  ASSERT_TRUE(second.Read());
  EXPECT_EQ(second.GetString(SCh::U_CH_ID), "ch2");
  EXPECT_FALSE(second.Read());
  EXPECT_THROW(second.GetString(0), DbError) << "no row after the last";
}

TEST_F(DBHelperTest, AReaderKeptPastDisposeThrowsInsteadOfReading) {
  // Gives the reader a row it could have returned, so the exceptions below come from the closed
  // database and not from an empty table.
  Db().UpdateTotalCoin("1", 5);
  DataReader kept = Db().Db().ReadFullTable(UserAction::BABY_INFO);
  DBUtil::Dispose();
  EXPECT_THROW(kept.Read(), DbError);
  EXPECT_THROW(kept.GetString(0), DbError);
  EXPECT_THROW(kept.GetOrdinal(UserAction::BabyInfoColumns::UID), DbError);
  // Close is the one call still allowed after Dispose, so cleanup code may run late.
  EXPECT_NO_THROW(kept.Close());
}

}  // namespace
}  // namespace com::vantrel::pelmora::DataBase::test

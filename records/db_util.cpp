/*
 * Holds the single study database of the process and turns its SQLite rows into beans and JSON
 * upload views. Opening is lazy: a stored callback runs on first use and is expected to call Init,
 * which completes the schema before the instance is published. Progress tables keep one row per
 * user and class or chapter, written by find-then-update, while record tables gain a row per
 * event. Uploading takes two steps: a view carries rows with their row ids, and after sending,
 * that same view is handed back so progress rows are flagged and record rows deleted. The flag
 * lives in BC::_COUNT, where 0 means waiting and 1 means sent.
 */
#include "records/db_util.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "platform/log.h"
#include "records/numeric.h"
#include "records/study_file.h"
#include "records/user_action.h"

namespace com::vantrel::pelmora::DataBase {

namespace {

using BC = BaseColumns;
using Baby = UserAction::BabyInfoColumns;
using SCls = UserAction::ScheduleClassColumns;
using RCls = UserAction::RecClassColumns;
using SCh = UserAction::ScheduleChapterColumns;
using RCh = UserAction::RecChapterColumns;
using Coin = UserAction::ChapterGetCoinColumns;
using Wrong = UserAction::RecWrongColumns;
using Analyze = UserAction::AnalyzeDataColumns;

constexpr char kOpenFailed[] = "数据库连接失败";

// Null until Init succeeds and again after Dispose. It owns the object, so pointers and references
// from Instance and Require go stale on Dispose.
std::unique_ptr<DBUtil> g_instance;
// Waits for the first Instance or Require call that finds no database. Init and Dispose both drop
// it, so a stale callback can't reopen the database later.
std::function<void()> g_pendingOpen;

// ---- schema -----------------------------------------------------------------------------------

struct TableSchema {
  Table table;
  std::span<const Column> columns;
  // types[i] belongs to columns[i]. CreateAndCompleteTables walks both spans with one index, so
  // they must have equal length and the same order.
  std::span<const ColumnType> types;
};

// Each column array is paired by position with the type array that follows it: kBabyCols[7] is
// BIRTHDAY and kBabyTypes[7] is TYPE_INT64. Insert or move an entry in both at the same index, or
// columns are created with a neighbour's type.
constexpr Column kBabyCols[] = {BC::_ID, BC::_COUNT, Baby::UID, Baby::NAME, Baby::NICKNAME,
                                Baby::SEX, Baby::PORTRAIT, Baby::BIRTHDAY, Baby::COIN_TOTAL};
constexpr ColumnType kBabyTypes[] = {TYPE_ROW_ID, TYPE_INT32, TYPE_UID,   TYPE_TEXT, TYPE_TEXT,
                                     TYPE_INT32,  TYPE_TEXT,  TYPE_INT64, TYPE_INT32};
// In the two schedule tables BC::_COUNT is the upload flag written through SyncFlag, not a number
// of rows.
constexpr Column kSClsCols[] = {BC::_ID,
                                BC::_COUNT,
                                SCls::UID,
                                SCls::U_CLS_ID,
                                SCls::U_CLS_IS_COMP,
                                SCls::U_CLS_TOTAL_TIME,
                                SCls::U_CLS_TOTAL_TIMES,
                                SCls::U_CLS_COIN_CAN_GET,
                                SCls::U_CLS_SCORE_AVG,
                                SCls::U_CLS_UNLOCK_EXP,
                                SCls::U_CLS_CURRENT_TOTAL_EXP,
                                SCls::U_CLS_MEDAL_EXP,
                                SCls::U_CLS_MAX_EXP};
constexpr ColumnType kSClsTypes[] = {TYPE_ROW_ID, TYPE_INT32, TYPE_UID,   TYPE_TEXT,  TYPE_INT32,
                                     TYPE_INT64,  TYPE_INT32, TYPE_INT32, TYPE_INT32, TYPE_INT32,
                                     TYPE_INT32,  TYPE_INT32, TYPE_INT32};
constexpr Column kRClsCols[] = {BC::_ID, BC::_COUNT, RCls::UID, RCls::U_CLS_ID, RCls::U_BE_START_TIME,
                                RCls::U_BE_END_TIME, RCls::U_CLS_STUDY_TIME};
constexpr ColumnType kRClsTypes[] = {TYPE_ROW_ID, TYPE_INT32, TYPE_UID, TYPE_TEXT, TYPE_INT64, TYPE_INT64, TYPE_INT64};
constexpr Column kSChCols[] = {BC::_ID,         BC::_COUNT,           SCh::UID,
                               SCh::U_CLS_ID,   SCh::U_CH_ID,         SCh::U_CH_IS_COMP,
                               SCh::U_CH_TOTAL_TIME, SCh::U_CH_TOTAL_TIMES, SCh::U_CH_COIN_CAN_GET,
                               SCh::U_CH_SCORE_HIGHEST};
constexpr ColumnType kSChTypes[] = {TYPE_ROW_ID, TYPE_INT32, TYPE_UID,   TYPE_TEXT,  TYPE_TEXT,
                                    TYPE_INT32,  TYPE_INT64, TYPE_INT32, TYPE_INT32, TYPE_INT32};
constexpr Column kRChCols[] = {BC::_ID,         BC::_COUNT,          RCh::UID,         RCh::PLAY_ID,
                               RCh::U_CLS_ID,   RCh::U_CH_ID,        RCh::U_BE_START_TIME, RCh::U_BE_END_TIME,
                               RCh::U_BE_CH_IS_EXIST, RCh::U_CH_SCORE, RCh::U_CH_WRONG_TIMES, RCh::U_CH_COIN};
constexpr ColumnType kRChTypes[] = {TYPE_ROW_ID, TYPE_INT32, TYPE_UID,   TYPE_TEXT,  TYPE_TEXT,  TYPE_TEXT,
                                    TYPE_INT64,  TYPE_INT64, TYPE_INT32, TYPE_INT32, TYPE_INT32, TYPE_INT32};
constexpr Column kCoinCols[] = {BC::_ID, BC::_COUNT, Coin::UID, Coin::U_CLS_ID, Coin::U_CH_ID, Coin::U_TIME,
                                Coin::U_CH_COIN};
constexpr ColumnType kCoinTypes[] = {TYPE_ROW_ID, TYPE_INT32, TYPE_UID, TYPE_TEXT, TYPE_TEXT, TYPE_INT64, TYPE_INT32};
constexpr Column kWrongCols[] = {BC::_ID,        BC::_COUNT,      Wrong::UID,
                                 Wrong::PLAY_ID, Wrong::U_CLS_ID, Wrong::U_CH_ID,
                                 Wrong::STUDY_ID, Wrong::U_CH_WRONG_TIMES, Wrong::U_CH_WRONG_TIME};
constexpr ColumnType kWrongTypes[] = {TYPE_ROW_ID, TYPE_INT32, TYPE_UID,   TYPE_TEXT, TYPE_TEXT,
                                      TYPE_TEXT,   TYPE_TEXT,  TYPE_INT32, TYPE_INT64};
constexpr Column kAnalyzeCols[] = {BC::_ID,
                                   BC::_COUNT,
                                   Analyze::UID,
                                   Analyze::U_BE_CLICK_ID,
                                   Analyze::U_BE_CLICK_TIMES,
                                   Analyze::U_BE_CLICK_START_TIME,
                                   Analyze::U_BE_CLICK_END_TIME};
constexpr ColumnType kAnalyzeTypes[] = {TYPE_ROW_ID, TYPE_INT32, TYPE_UID,  TYPE_TEXT,
                                        TYPE_INT32,  TYPE_INT64, TYPE_INT64};

// CreateAndCompleteTables works from this list alone. A column added to a pair of arrays above
// therefore reaches existing files the next time they are opened, while a table left out of the
// list is neither created nor completed.
const TableSchema kSchemas[] = {
    {UserAction::BABY_INFO, kBabyCols, kBabyTypes},
    {UserAction::SCHEDULE_CLASS, kSClsCols, kSClsTypes},
    {UserAction::REC_CLASS, kRClsCols, kRClsTypes},
    {UserAction::SCHEDULE_CHAPTER, kSChCols, kSChTypes},
    {UserAction::REC_CHAPTER, kRChCols, kRChTypes},
    {UserAction::CHAPTER_GET_COIN, kCoinCols, kCoinTypes},
    {UserAction::REC_WRONG, kWrongCols, kWrongTypes},
    {UserAction::ANALYZE_DATA, kAnalyzeCols, kAnalyzeTypes},
};

// ---- upload views -----------------------------------------------------------------------------

enum class Kind { Text, Int32, Int64 };

// Ties one JSON key to one column. The same list drives building a row in CollectRows and checking
// it in StillHolds, so both sides agree on keys and types.
struct ViewField {
  std::string_view key;
  Column column;
  // Selects the reader's getter and with it the JSON type, so it has to fit the column's type in
  // the schema: an Int64 column listed as Int32 would be read through the 32-bit getter.
  Kind kind;
};

// The uid entry must stay first, because ReadUserRows filters on fields[0]. U_CLS_MAX_EXP is
// stored in the table but is not part of the upload.
constexpr ViewField kScheduleClassView[] = {
    {"uid", SCls::UID, Kind::Text},
    {"u_cls_id", SCls::U_CLS_ID, Kind::Text},
    {"u_cls_is_comp", SCls::U_CLS_IS_COMP, Kind::Int32},
    {"u_cls_total_time", SCls::U_CLS_TOTAL_TIME, Kind::Int64},
    {"u_cls_total_times", SCls::U_CLS_TOTAL_TIMES, Kind::Int32},
    {"u_cls_coin_can_get", SCls::U_CLS_COIN_CAN_GET, Kind::Int32},
    {"u_cls_score_avg", SCls::U_CLS_SCORE_AVG, Kind::Int32},
    {"u_cls_unlock_exp", SCls::U_CLS_UNLOCK_EXP, Kind::Int32},
    {"u_cls_current_total_exp", SCls::U_CLS_CURRENT_TOTAL_EXP, Kind::Int32},
    {"u_cls_medal_exp", SCls::U_CLS_MEDAL_EXP, Kind::Int32},
};
// Used by GetScheduleChapter and again by SetChapterSynced, which compares these fields to find
// out whether a row changed after it was read. The uid entry comes first here too.
constexpr ViewField kScheduleChapterView[] = {
    {"uid", SCh::UID, Kind::Text},
    {"u_cls_id", SCh::U_CLS_ID, Kind::Text},
    {"u_ch_id", SCh::U_CH_ID, Kind::Text},
    {"u_ch_is_comp", SCh::U_CH_IS_COMP, Kind::Int32},
    {"u_ch_total_time", SCh::U_CH_TOTAL_TIME, Kind::Int64},
    {"u_ch_total_times", SCh::U_CH_TOTAL_TIMES, Kind::Int32},
    {"u_ch_coin_can_get", SCh::U_CH_COIN_CAN_GET, Kind::Int32},
    {"u_ch_score_highest", SCh::U_CH_SCORE_HIGHEST, Kind::Int32},
};
constexpr ViewField kRecClassView[] = {
    {"uid", RCls::UID, Kind::Text},
    {"u_cls_id", RCls::U_CLS_ID, Kind::Text},
    {"u_be_start_time", RCls::U_BE_START_TIME, Kind::Int64},
    {"u_be_end_time", RCls::U_BE_END_TIME, Kind::Int64},
    {"u_cls_study_time", RCls::U_CLS_STUDY_TIME, Kind::Int64},
};
// Read through ReadAllRows, which finds columns by name, so the order here may differ from
// kRChCols, as it does for PLAY_ID.
constexpr ViewField kRecChapterView[] = {
    {"uid", RCh::UID, Kind::Text},
    {"u_cls_id", RCh::U_CLS_ID, Kind::Text},
    {"u_ch_id", RCh::U_CH_ID, Kind::Text},
    {"play_id", RCh::PLAY_ID, Kind::Text},
    {"u_ch_wrong_times", RCh::U_CH_WRONG_TIMES, Kind::Int32},
    {"u_be_start_time", RCh::U_BE_START_TIME, Kind::Int64},
    {"u_be_end_time", RCh::U_BE_END_TIME, Kind::Int64},
    {"u_be_ch_is_exist", RCh::U_BE_CH_IS_EXIST, Kind::Int32},
    {"u_ch_score", RCh::U_CH_SCORE, Kind::Int32},
    {"u_ch_coin", RCh::U_CH_COIN, Kind::Int32},
};
// The server reads the two counters under both their column names and the chapter names.
constexpr ViewField kRecWrongView[] = {
    {"uid", Wrong::UID, Kind::Text},
    {"u_cls_id", Wrong::U_CLS_ID, Kind::Text},
    {"u_ch_id", Wrong::U_CH_ID, Kind::Text},
    {"play_id", Wrong::PLAY_ID, Kind::Text},
    {"u_study_wrong_times", Wrong::U_CH_WRONG_TIMES, Kind::Int32},
    {"u_study_wrong_time", Wrong::U_CH_WRONG_TIME, Kind::Int64},
    {"u_ch_wrong_times", Wrong::U_CH_WRONG_TIMES, Kind::Int32},
    {"u_ch_wrong_time", Wrong::U_CH_WRONG_TIME, Kind::Int64},
    {"study_id", Wrong::STUDY_ID, Kind::Text},
};
// Also the fallback of FieldsOf, which returns this view for a table it doesn't list.
constexpr ViewField kRecGetCoinView[] = {
    {"uid", Coin::UID, Kind::Text},
    {"u_cls_id", Coin::U_CLS_ID, Kind::Text},
    {"u_ch_id", Coin::U_CH_ID, Kind::Text},
    {"u_time", Coin::U_TIME, Kind::Int64},
    {"u_ch_coin", Coin::U_CH_COIN, Kind::Int32},
};

Json FieldValue(const DataReader& reader, int ordinal, Kind kind) {
  switch (kind) {
    case Kind::Text:
      return reader.GetString(ordinal);
    case Kind::Int32:
      return reader.GetInt32(ordinal);
    case Kind::Int64:
      return reader.GetInt64(ordinal);
  }
  // Reached only with a value outside the enumerators; the field then becomes JSON null.
  return nullptr;
}

// Reads the rows of `reader` into the JSON objects of a view; `idOrdinal` and `ordinals` locate
// the row id and each field in the reader's columns.
void CollectRows(DataReader& reader, int idOrdinal, std::span<const ViewField> fields, std::span<const int> ordinals,
                 Json& rows, std::vector<std::int64_t>& ids) {
  // Rows and ids grow together, so rows[i] and ids[i] describe the same database row. SetSynced
  // depends on that pairing when it compares and marks rows by index.
  while (reader.Read()) {
    Json row = Json::object();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      row[std::string(fields[i].key)] = FieldValue(reader, ordinals[i], fields[i].kind);
    }
    rows.push_back(std::move(row));
    ids.push_back(reader.GetInt64(idOrdinal));
  }
  reader.Close();
}

// The sense is inverted: needSync true stores 0, which ReadUserRows selects, and false stores 1,
// which keeps the row out of the next upload.
std::int64_t SyncFlag(bool needSync) { return needSync ? 0 : 1; }

// ---- opening ----------------------------------------------------------------------------------

// What a column added to an older table holds in its existing rows: what a reader shows for an
// empty value anyway, except that a progress row of an older file counts as waiting for upload,
// so the server gets what the device has instead of never hearing of it.
std::string_view AddedColumnDefault(Table table, Column column, ColumnType type) {
  if (column == BC::_COUNT) {
    // For the two schedule tables the added flag is 0, the value ReadUserRows filters on. If a
    // file gains the column with 20 chapter rows already in it, those 20 rows show up in the next
    // GetScheduleChapter for their users.
    return table == UserAction::SCHEDULE_CLASS || table == UserAction::SCHEDULE_CHAPTER ? "0" : "";
  }
  if (type.Text() == TYPE_INT32.Text() || type.Text() == TYPE_INT64.Text()) return "0";
  return "''";
}

// Creates the missing tables and brings older tables up to the current columns. A table without
// its row id cannot be brought up (SQLite adds no key column), so its file counts as damaged.
void CreateAndCompleteTables(DBHelper& db) {
  for (const TableSchema& schema : kSchemas) {
    db.CreateTable(schema.table, schema.columns, schema.types);
    // Read after CreateTable, so a table that was just created already lists its columns and the
    // loop below adds nothing to it. Only tables from older files reach AddColumn.
    const std::vector<std::string> present = db.ColumnsOf(schema.table);
    for (std::size_t i = 0; i < schema.columns.size(); ++i) {
      const Column column = schema.columns[i];
      if (std::find(present.begin(), present.end(), column.Name()) != present.end()) continue;
      if (column == BC::_ID) {
        // The SQLITE_CORRUPT code is what presents the file as damaged to the opening code, which
        // then sets it aside and runs this again on the file it opens next.
        throw DbError("table " + std::string(schema.table.Name()) + " has no row id", SQLITE_CORRUPT);
      }
      db.AddColumn(schema.table, column, schema.types[i], AddedColumnDefault(schema.table, column, schema.types[i]));
      platform::Log::Info(QString("study database: added column %1 to %2")
                              .arg(QString::fromUtf8(column.Name().data(), qsizetype(column.Name().size())),
                                   QString::fromUtf8(schema.table.Name().data(), qsizetype(schema.table.Name().size()))));
    }
  }
}

}  // namespace

// ---- facade -----------------------------------------------------------------------------------

DBUtil* DBUtil::Instance() {
  // The result can still be null: when no callback is stored, or when the callback ran without
  // creating an instance. Callers that can't work without a database use Require, which throws
  // instead.
  if (!g_instance) OpenPending();
  return g_instance.get();
}

DBUtil& DBUtil::Require() {
  if (!g_instance) OpenPending();
  if (!g_instance) throw DbError("the study database is not open");
  return *g_instance;
}

// Modes 0 and 1 have their own files, and every other value shares the third: 2, 7 and -1 all give
// vantrel2.db.
QString DBUtil::FileName(int mode) {
  switch (mode) {
    case 0:
      return QStringLiteral("vantrel0.db");
    case 1:
      return QStringLiteral("vantrel1.db");
    default:
      return QStringLiteral("vantrel2.db");
  }
}

// Stores the callback without running it. A second call replaces the first, and while a database
// is open the callback just waits, because Instance and Require look at g_instance first.
void DBUtil::OpenWhenNeeded(std::function<void()> open) { g_pendingOpen = std::move(open); }

// Runs a stored callback at most once. If it throws, the exception reaches the caller of Instance
// or Require and the callback is already gone, so later calls find no database until Init or
// OpenWhenNeeded is called again.
void DBUtil::OpenPending() {
  // Taken out first: the opening itself asks for the instance.
  if (auto open = std::exchange(g_pendingOpen, nullptr)) open();
}

void DBUtil::Init(const QString& folder, int mode) {
  // An explicit Init replaces the lazy opening, so the callback is dropped even when a database is
  // already open.
  g_pendingOpen = nullptr;
  // Once a database is open, further calls change nothing, even with another folder or mode.
  // Switching files takes a Dispose first.
  if (g_instance) return;
  RenameLegacyFiles(folder);
  const QString file = folder + "/" + FileName(mode);
  try {
    // Lives outside the callback because the callback can run more than once. Each run overwrites
    // it, so the value from the last file is the one that counts.
    bool createdNew = false;
    // Judged on the file that is finally opened: a damaged one is set aside and this runs again.
    std::unique_ptr<DBHelper> db = OpenStudyFile(folder, file, [&createdNew](DBHelper& opened) {
      // Must come before the tables are created, since afterwards SCHEDULE_CLASS exists in every
      // file. A file counts as new when this table has no columns yet, whatever other tables it
      // holds.
      createdNew = opened.ColumnsOf(UserAction::SCHEDULE_CLASS).empty();
      CreateAndCompleteTables(opened);
    });
    // Published only after opening and schema work have succeeded. A failure leaves g_instance
    // null, so a later Init can try again.
    g_instance.reset(new DBUtil(folder, std::move(db), createdNew));
  } catch (const std::exception& e) {
    platform::Log::Error(QString(kOpenFailed) + " " + QString::fromUtf8(e.what()));
    // Callers see a DbError whatever standard exception stopped the opening; the cause is carried
    // along as message text.
    throw DbError(std::string(kOpenFailed) + ": " + e.what());
  }
}

void DBUtil::Dispose() {
  // Dropped before the instance check, so a Dispose that comes before first use also cancels the
  // pending opening.
  g_pendingOpen = nullptr;
  if (!g_instance) return;
  // The connection is closed while the object still exists; the reset then destroys it and leaves
  // Instance returning null until something opens the database again.
  g_instance->db_->CloseConnection();
  g_instance.reset();
}

DBUtil::DBUtil(const QString& folder, std::unique_ptr<DBHelper> db, bool createdNew)
    : db_(std::move(db)), createdNew_(createdNew), praise_(folder) {}

DBUtil::~DBUtil() = default;

// Can be repeated on an open database: tables and columns already present are skipped.
void DBUtil::CreateTables() { CreateAndCompleteTables(*db_); }

// ---- reads ------------------------------------------------------------------------------------

ScheduleChapterBean DBUtil::GetScheduleChapterBean(std::string_view uid, std::string_view chapterId) {
  // The ids are filled in before the query, so a chapter without a row still gives a bean that
  // names its user, class and chapter, with the other fields as the bean initialises them. Such a
  // bean can go straight into UpdateChSchedule, which then inserts the row.
  ScheduleChapterBean bean;
  bean.uid = uid;
  bean.classId = ClassId;
  bean.chId = chapterId;
  // The getters below use positions in this list, so reordering it means renumbering them:
  // chTotalTime is position 3 and needs GetInt64.
  static constexpr Column cols[] = {SCh::U_CH_IS_COMP, SCh::U_CH_SCORE_HIGHEST, SCh::U_CH_COIN_CAN_GET,
                                    SCh::U_CH_TOTAL_TIME, SCh::U_CH_TOTAL_TIMES};
  const Condition where[] = {{SCh::UID, Op::Equal, uid},
                             {SCh::U_CLS_ID, Op::Equal, std::string_view(ClassId)},
                             {SCh::U_CH_ID, Op::Equal, chapterId}};
  DataReader r = db_->ReadTable(UserAction::SCHEDULE_CHAPTER, cols, where);
  if (r.Read()) {
    bean.chIsComp = r.GetInt32(0);
    bean.chScoreHighest = r.GetInt32(1);
    bean.chCanGetCoin = r.GetInt32(2);
    bean.chTotalTime = r.GetInt64(3);
    bean.chTotalTimes = r.GetInt32(4);
  }
  r.Close();
  return bean;
}

ScheduleClassBean DBUtil::GetScheduleClassBean(std::string_view uid) {
  // As with chapters, a missing row gives a bean with its ids set and its other fields at their
  // initial values, which QueryClassLock recognises by the number of plays.
  ScheduleClassBean bean;
  bean.uid = uid;
  bean.classId = ClassId;
  static constexpr Column cols[] = {SCls::U_CLS_IS_COMP,    SCls::U_CLS_SCORE_AVG,         SCls::U_CLS_COIN_CAN_GET,
                                    SCls::U_CLS_TOTAL_TIME, SCls::U_CLS_TOTAL_TIMES,       SCls::U_CLS_CURRENT_TOTAL_EXP,
                                    SCls::U_CLS_MEDAL_EXP,  SCls::U_CLS_UNLOCK_EXP};
  const Condition where[] = {{SCls::UID, Op::Equal, uid}, {SCls::U_CLS_ID, Op::Equal, std::string_view(ClassId)}};
  DataReader r = db_->ReadTable(UserAction::SCHEDULE_CLASS, cols, where);
  if (r.Read()) {
    bean.clsIsComp = r.GetInt32(0);
    bean.clsScoreAvg = r.GetInt32(1);
    bean.clsCanGetCoin = r.GetInt32(2);
    bean.clsTotalTime = r.GetInt64(3);
    bean.clsTotalTimes = r.GetInt32(4);
    // The stored current total is read back as the total, and the current total starts at 0:
    // lessons rely on this hand-over between their two experience fields.
    bean.clsTotalExp = r.GetInt32(5);
    bean.clsMedalExp = r.GetInt32(6);
    bean.clsUnlockExp = r.GetInt32(7);
  }
  r.Close();
  return bean;
}

std::int32_t DBUtil::QueryChapterComp(std::string_view uid, std::string_view chapterId) {
  const ScheduleChapterBean bean = GetScheduleChapterBean(uid, chapterId);
  // A chapter without a row or without plays counts as 0 here, and the rules in praise_ are not
  // asked.
  if (bean.chTotalTimes == 0) return 0;
  return praise_.getChapterComp(bean);
}

// Judges the bean it is given and reads nothing from the database, so changes the caller hasn't
// saved yet count too. No plays gives 0 without asking the rules.
std::int32_t DBUtil::QueryClassLock(const ScheduleClassBean& bean) {
  if (bean.clsTotalTimes == 0) return 0;
  return praise_.getClassLock(bean);
}

std::int32_t DBUtil::GetChCanGetCoin(std::string_view uid, std::string_view chId) {
  static constexpr Column cols[] = {SCh::U_CH_TOTAL_TIMES};
  const Condition where[] = {{SCh::UID, Op::Equal, uid},
                             {SCh::U_CLS_ID, Op::Equal, std::string_view(ClassId)},
                             {SCh::U_CH_ID, Op::Equal, chId}};
  DataReader r = db_->ReadTable(UserAction::SCHEDULE_CHAPTER, cols, where);
  // A chapter without a row counts as played 0 times, and the rules still decide what that is
  // worth.
  const std::int32_t plays = r.Read() ? r.GetInt32(0) : 0;
  r.Close();
  return praise_.getCoinNum(plays, chId);
}

// For callers that already know the number of plays: the same rule as the overload above, without
// the query.
std::int32_t DBUtil::GetChCanGetCoin(std::int32_t times, std::string_view chId) {
  return praise_.getCoinNum(times, chId);
}

bool DBUtil::AllChapterComplete(std::string_view classId, std::string_view uid) {
  // The chapter ids are expected to run from ch1 up to the number of chapters in the rules. With
  // 12 entries in chMap the id is "ch12", and that chapter's completion flag alone decides the
  // result; the earlier chapters are not read.
  const std::string lastChapter = "ch" + std::to_string(praise_.Rules().chMap.size());
  static constexpr Column cols[] = {SCh::U_CH_IS_COMP};
  const Condition where[] = {{SCh::UID, Op::Equal, uid},
                             {SCh::U_CLS_ID, Op::Equal, classId},
                             {SCh::U_CH_ID, Op::Equal, std::string_view(lastChapter)}};
  DataReader r = db_->ReadTable(UserAction::SCHEDULE_CHAPTER, cols, where);
  // A missing row counts as not complete, the same as a stored 0.
  const bool complete = r.Read() && r.GetInt32(0) != 0;
  r.Close();
  return complete;
}

// ---- upserts ----------------------------------------------------------------------------------

namespace {

// The row id of the first row matching every condition.
std::optional<std::int64_t> FirstRowId(DBHelper& db, Table table, std::span<const Condition> where) {
  static constexpr Column cols[] = {BC::_ID};
  DataReader r = db.ReadTable(table, cols, where);
  std::optional<std::int64_t> id;
  if (r.Read()) id = r.GetInt64(0);
  // Closed before returning, so Upsert starts its write with no reader open on the table.
  r.Close();
  return id;
}

void Upsert(DBHelper& db, Table table, std::span<const Condition> key, std::span<const Column> cols,
            std::span<const Value> values) {
  // The key columns must also be in cols, or an inserted row would not be found by the next call
  // and a second one would follow. An update touches the listed columns and leaves the rest of the
  // row as it was. If several rows match the key, one of them is updated.
  if (const std::optional<std::int64_t> id = FirstRowId(db, table, key)) {
    db.UpdateValues(table, cols, values, Condition{BC::_ID, Op::Equal, *id});
  } else {
    db.InsertValues(table, cols, values);
  }
}

}  // namespace

// The experience fields don't come back where they were. With clsCurrentTotalExp 120 and
// clsTotalExp 100, the row stores 120 as the current total and 100 as the maximum, and
// GetScheduleClassBean then returns clsTotalExp 120 with the current total at its start value. Set
// clsCurrentTotalExp before saving a bean that was read, or its start value is what gets stored.
void DBUtil::UpdateClsSchedule(const ScheduleClassBean& b, bool needSync) {
  static constexpr Column cols[] = {SCls::UID,
                                    SCls::U_CLS_ID,
                                    SCls::U_CLS_IS_COMP,
                                    SCls::U_CLS_TOTAL_TIME,
                                    SCls::U_CLS_TOTAL_TIMES,
                                    SCls::U_CLS_SCORE_AVG,
                                    SCls::U_CLS_COIN_CAN_GET,
                                    SCls::U_CLS_UNLOCK_EXP,
                                    SCls::U_CLS_CURRENT_TOTAL_EXP,
                                    SCls::U_CLS_MEDAL_EXP,
                                    SCls::U_CLS_MAX_EXP,
                                    BC::_COUNT};
  // Values match cols by position, so a new field goes into both lists at the same place. The
  // 32-bit fields are widened to 64 bits explicitly to give the Value its integer type.
  const Value values[] = {std::string_view(b.uid),
                          std::string_view(b.classId),
                          std::int64_t{b.clsIsComp},
                          b.clsTotalTime,
                          std::int64_t{b.clsTotalTimes},
                          std::int64_t{b.clsScoreAvg},
                          std::int64_t{b.clsCanGetCoin},
                          std::int64_t{b.clsUnlockExp},
                          std::int64_t{b.clsCurrentTotalExp},
                          std::int64_t{b.clsMedalExp},
                          std::int64_t{b.clsTotalExp},
                          SyncFlag(needSync)};
  const Condition key[] = {{SCls::UID, Op::Equal, std::string_view(b.uid)},
                           {SCls::U_CLS_ID, Op::Equal, std::string_view(b.classId)}};
  Upsert(*db_, UserAction::SCHEDULE_CLASS, key, cols, values);
}

// One row per user, class and chapter. Passing needSync true also puts a row that was already sent
// back to 0, so the next upload includes it again.
void DBUtil::UpdateChSchedule(const ScheduleChapterBean& b, bool needSync) {
  static constexpr Column cols[] = {SCh::UID,           SCh::U_CLS_ID,         SCh::U_CH_ID,
                                    SCh::U_CH_IS_COMP,  SCh::U_CH_TOTAL_TIME,  SCh::U_CH_TOTAL_TIMES,
                                    SCh::U_CH_SCORE_HIGHEST, SCh::U_CH_COIN_CAN_GET, BC::_COUNT};
  const Value values[] = {std::string_view(b.uid),
                          std::string_view(b.classId),
                          std::string_view(b.chId),
                          std::int64_t{b.chIsComp},
                          b.chTotalTime,
                          std::int64_t{b.chTotalTimes},
                          std::int64_t{b.chScoreHighest},
                          std::int64_t{b.chCanGetCoin},
                          SyncFlag(needSync)};
  const Condition key[] = {{SCh::UID, Op::Equal, std::string_view(b.uid)},
                           {SCh::U_CLS_ID, Op::Equal, std::string_view(b.classId)},
                           {SCh::U_CH_ID, Op::Equal, std::string_view(b.chId)}};
  Upsert(*db_, UserAction::SCHEDULE_CHAPTER, key, cols, values);
}

// ---- record inserts ---------------------------------------------------------------------------

void DBUtil::UpdateClsRec(const RecClassBean& b) {
  static constexpr Column cols[] = {RCls::UID, RCls::U_CLS_ID, RCls::U_CLS_STUDY_TIME, RCls::U_BE_START_TIME,
                                    RCls::U_BE_END_TIME};
  const Value values[] = {std::string_view(b.uid), std::string_view(b.classId), b.clsStudyTime, b.clsStartTime,
                          b.clsEndTime};
  db_->InsertValues(UserAction::REC_CLASS, cols, values);
}

// The chCoin stored here is what GetNotUploadedGoldCoinNumber adds up, until DeleteRecChapter
// removes the row after its upload.
void DBUtil::UpdateChRec(const RecChapterBean& b) {
  static constexpr Column cols[] = {RCh::UID,           RCh::U_CLS_ID,       RCh::U_CH_ID,
                                    RCh::PLAY_ID,       RCh::U_BE_START_TIME, RCh::U_BE_END_TIME,
                                    RCh::U_BE_CH_IS_EXIST, RCh::U_CH_SCORE,  RCh::U_CH_WRONG_TIMES,
                                    RCh::U_CH_COIN};
  const Value values[] = {std::string_view(b.uid),
                          std::string_view(b.clsId),
                          std::string_view(b.chId),
                          std::string_view(b.playId),
                          b.chStartTime,
                          b.chEndTime,
                          std::int64_t{b.chIsExist},
                          std::int64_t{b.chScore},
                          std::int64_t{b.chWrongTimes},
                          std::int64_t{b.chCoin}};
  db_->InsertValues(UserAction::REC_CHAPTER, cols, values);
}

// Takes the same bean as UpdateChRec but writes a separate table, with the chapter's end time as
// the time the coins were earned. Neither method calls the other, so a caller that wants both rows
// makes both calls.
void DBUtil::UpdateChGetCoin(const RecChapterBean& b) {
  static constexpr Column cols[] = {Coin::UID, Coin::U_CH_ID, Coin::U_CLS_ID, Coin::U_TIME, Coin::U_CH_COIN};
  const Value values[] = {std::string_view(b.uid), std::string_view(b.chId), std::string_view(b.clsId),
                          b.chEndTime, std::int64_t{b.chCoin}};
  db_->InsertValues(UserAction::CHAPTER_GET_COIN, cols, values);
}

void DBUtil::UpdateRecWrong(const RecWrongBean& b) {
  static constexpr Column cols[] = {Wrong::UID,      Wrong::PLAY_ID,         Wrong::U_CLS_ID,        Wrong::U_CH_ID,
                                    Wrong::STUDY_ID, Wrong::U_CH_WRONG_TIME, Wrong::U_CH_WRONG_TIMES};
  const Value values[] = {std::string_view(b.uid),    std::string_view(b.playId), std::string_view(b.classId),
                          std::string_view(b.chId),   std::string_view(b.studyId), b.wrongTime,
                          std::int64_t{b.chWrongTimes}};
  db_->InsertValues(UserAction::REC_WRONG, cols, values);
}

// Inserts one row per bean in the order given; an empty list writes nothing.
void DBUtil::UpdateWrongBean(const std::vector<RecWrongBean>& beans) {
  for (const RecWrongBean& b : beans) UpdateRecWrong(b);
}

// ---- coins ------------------------------------------------------------------------------------

void DBUtil::UpdateTotalCoin(std::string_view uid, std::int32_t coin) {
  static constexpr Column cols[] = {Baby::UID, Baby::COIN_TOTAL};
  const Value values[] = {uid, std::int64_t{coin}};
  const Condition key[] = {{Baby::UID, Op::Equal, uid}};
  Upsert(*db_, UserAction::BABY_INFO, key, cols, values);
}

std::int32_t DBUtil::GetNotUploadedGoldCoinNumber(std::string_view uid) {
  if (uid.empty()) return 0;
  const Condition where[] = {{RCh::UID, Op::Equal, uid}};
  DataReader r = db_->ReadSum(UserAction::REC_CHAPTER, RCh::U_CH_COIN, where);
  // Added up in 64 bits, because many 32-bit coin values together can exceed the 32-bit result;
  // SaturateToInt32 does the narrowing at the end.
  const std::int64_t sum = r.Read() ? r.GetInt64(0) : 0;
  r.Close();
  return SaturateToInt32(sum);
}

// ---- upload views -----------------------------------------------------------------------------

namespace {

// A user's rows waiting for upload (flag 0).
void ReadUserRows(DBHelper& db, Table table, std::span<const ViewField> fields, std::string_view uid, Json& rows,
                  std::vector<std::int64_t>& ids) {
  // fields[0] is the table's uid column.
  std::vector<Column> cols{BC::_ID};
  std::vector<int> ordinals;
  for (const ViewField& f : fields) {
    // The position is taken before the column is appended. The row id already sits at 0, so
    // fields[0] gets 1, fields[1] gets 2, and so on.
    ordinals.push_back(static_cast<int>(cols.size()));
    cols.push_back(f.column);
  }
  // Rows already marked 1 by SetSynced are left out, so an upload with nothing new gives an empty
  // view.
  const Condition where[] = {{fields[0].column, Op::Equal, uid}, {BC::_COUNT, Op::Equal, std::int64_t{0}}};
  DataReader r = db.ReadTable(table, cols, where);
  CollectRows(r, 0, fields, ordinals, rows, ids);
}

// Every row of a table, whatever its user.
void ReadAllRows(DBHelper& db, Table table, std::span<const ViewField> fields, Json& rows,
                 std::vector<std::int64_t>& ids) {
  DataReader r = db.ReadFullTable(table);
  std::vector<int> ordinals;
  // Looked up by name because the full read returns columns in table order, and SQLite appends
  // added columns at the end, so an older file can order them differently from the schema. Two
  // keys on one column, as in kRecWrongView, simply get the same position.
  for (const ViewField& f : fields) ordinals.push_back(r.GetOrdinal(f.column));
  CollectRows(r, r.GetOrdinal(BC::_ID), fields, ordinals, rows, ids);
}

std::span<const ViewField> FieldsOf(Table table) {
  if (table == UserAction::SCHEDULE_CLASS) return kScheduleClassView;
  if (table == UserAction::SCHEDULE_CHAPTER) return kScheduleChapterView;
  if (table == UserAction::REC_CLASS) return kRecClassView;
  if (table == UserAction::REC_CHAPTER) return kRecChapterView;
  if (table == UserAction::REC_WRONG) return kRecWrongView;
  // The callers here pass the four record tables and the two schedule tables, so what arrives at
  // this line is CHAPTER_GET_COIN. A further table with a view needs its own test above.
  return kRecGetCoinView;
}

bool StillHolds(const DataReader& r, std::span<const ViewField> fields, const Json& sent) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Json& value = sent.at(std::string(fields[i].key));
    // Expects the reader SetSynced opens: the flag at position 0, then the fields in view order,
    // so field 0 is at 1.
    const int ordinal = static_cast<int>(i) + 1;
    // Both integer kinds are compared as 64-bit numbers. If a score was sent as 80 and the row now
    // holds 95, the row no longer matches and stays waiting.
    if (fields[i].kind == Kind::Text ? value != r.GetString(ordinal) : value != r.GetInt64(ordinal)) return false;
  }
  return true;
}

}  // namespace

// For the schedule tables: one user's rows with flag 0. The view keeps the table, the JSON rows
// and their ids together, so SetSynced can tell later which rows were sent.
UploadView DBUtil::UserView(Table table, std::string_view uid) {
  Json rows = Json::array();
  std::vector<std::int64_t> ids;
  ReadUserRows(*db_, table, FieldsOf(table), uid, rows, ids);
  return UploadView(table, std::move(rows), std::move(ids));
}

// For the record tables: the rows of all users, with the flag left out of account. Here waiting
// for upload means being in the table, and DeleteSent ends it.
UploadView DBUtil::FullView(Table table) {
  Json rows = Json::array();
  std::vector<std::int64_t> ids;
  ReadAllRows(*db_, table, FieldsOf(table), rows, ids);
  return UploadView(table, std::move(rows), std::move(ids));
}

UploadView DBUtil::GetScheduleClass(std::string_view uid) { return UserView(UserAction::SCHEDULE_CLASS, uid); }
UploadView DBUtil::GetScheduleChapter(std::string_view uid) { return UserView(UserAction::SCHEDULE_CHAPTER, uid); }
UploadView DBUtil::GetRecClass() { return FullView(UserAction::REC_CLASS); }
UploadView DBUtil::GetRecChapter() { return FullView(UserAction::REC_CHAPTER); }
UploadView DBUtil::GetRecWrong() { return FullView(UserAction::REC_WRONG); }
UploadView DBUtil::GetRecGetCoin() { return FullView(UserAction::CHAPTER_GET_COIN); }

// Marks the sent rows that are still as they were read and returns their ids. If rows 4, 5 and 6
// were sent and 5 was saved again in the meantime, 4 and 6 get flag 1, the result is {4, 6}, and 5
// goes with the next upload.
std::vector<std::int64_t> DBUtil::SetSynced(const UploadView& sent, Table table) {
  // Row ids mean something only within their own table: id 7 exists in both schedule tables for
  // different rows. A view from the wrong table is refused before anything is written.
  if (!(sent.table_ == table)) throw DbError("the rows were not read from " + std::string(table.Name()));
  std::vector<std::int64_t> marked;
  if (sent.Empty()) return marked;
  const std::span<const ViewField> fields = FieldsOf(table);
  // The flag has to come first, because StillHolds looks for the fields from position 1 on.
  std::vector<Column> cols{BC::_COUNT};
  for (const ViewField& f : fields) cols.push_back(f.column);
  static constexpr Column flagCol[] = {BC::_COUNT};
  static constexpr Value synced[] = {std::int64_t{1}};
  // The checks and marks for all rows share one transaction and take effect together at Commit.
  Transaction tx = db_->BeginTransaction();
  for (std::size_t i = 0; i < sent.ids_.size(); ++i) {
    const Condition byId[] = {{BC::_ID, Op::Equal, sent.ids_[i]}};
    DataReader r = db_->ReadTable(table, cols, byId);
    // A row written again since it was read keeps its flag 0 and goes with the next upload.
    const bool unchanged = r.Read() && r.GetInt64(0) == 0 && StillHolds(r, fields, sent.rows_[i]);
    r.Close();
    if (!unchanged) continue;
    db_->UpdateValues(table, flagCol, synced, byId[0]);
    marked.push_back(sent.ids_[i]);
  }
  tx.Commit();
  return marked;
}

void DBUtil::DeleteSent(const UploadView& sent, Table table) {
  if (!(sent.table_ == table)) throw DbError("the rows were not read from " + std::string(table.Name()));
  if (sent.Empty()) return;
  Transaction tx = db_->BeginTransaction();
  // Deletes by id without comparing contents, since the methods here insert record rows and don't
  // rewrite them. Rows added after the view was read are not among its ids and stay for the next
  // upload.
  for (std::int64_t id : sent.ids_) db_->DeleteValues(table, Condition{BC::_ID, Op::Equal, id});
  tx.Commit();
}

// Pass the view from GetScheduleClass, after the server has taken it. A view from another table
// makes SetSynced throw.
std::vector<std::int64_t> DBUtil::SetClassSynced(const UploadView& sent) {
  return SetSynced(sent, UserAction::SCHEDULE_CLASS);
}
std::vector<std::int64_t> DBUtil::SetChapterSynced(const UploadView& sent) {
  return SetSynced(sent, UserAction::SCHEDULE_CHAPTER);
}
void DBUtil::DeleteRecClass(const UploadView& sent) { DeleteSent(sent, UserAction::REC_CLASS); }
// Call this once the upload has succeeded, as the rows are gone from the device afterwards. It
// also lowers GetNotUploadedGoldCoinNumber by the coins of the deleted rows.
void DBUtil::DeleteRecChapter(const UploadView& sent) { DeleteSent(sent, UserAction::REC_CHAPTER); }
void DBUtil::DeleteRecWrong(const UploadView& sent) { DeleteSent(sent, UserAction::REC_WRONG); }
void DBUtil::DeleteRecGetCoin(const UploadView& sent) { DeleteSent(sent, UserAction::CHAPTER_GET_COIN); }

}  // namespace com::vantrel::pelmora::DataBase

/*
 * Merges chapter and class progress downloaded at sign-in into the local progress tables. The rows
 * of each table are first turned into beans, then compared with a snapshot of the user's local
 * rows keyed by ids, and each bean is inserted, written over its local row or dropped. A local row
 * gives way only while its flag is 1, the value that rows written here carry themselves. Text
 * numbers that do not parse raise a JsonError before the table they belong to is touched.
 */
#include "records/sync/progress_rows.h"

#include <map>
#include <span>
#include <string>

#include "records/db_util.h"
#include "records/json_mapper.h"

namespace com::vantrel::pelmora::DataBase {

namespace {

using BC = BaseColumns;
using SCls = UserAction::ScheduleClassColumns;
using SCh = UserAction::ScheduleChapterColumns;

// The error quotes at most 40 characters of the text, so an overlong reply value cannot flood the
// message.
std::int32_t IntField(const QString& text, const char* field) {
  const std::optional<std::int32_t> value = ParseIntText(text);
  if (!value) throw JsonError(field, "not an integer: \"" + text.left(40).toStdString() + "\"");
  return *value;
}

// The subject filter of downloaded progress: literacy and pinyin classes only. Chapter rows are
// judged by their class id too: the chapter ids the lessons write ("ch" + number) name no
// subject, so judging them by their own id would drop every chapter the device knows.
bool TakenClass(const QString& classId) {
  // Matching ignores case and position: "SZ03" passes as "sz03", while an id containing neither
  // pair of letters is dropped.
  const QString id = classId.toLower();
  return id.contains(QLatin1String("sz")) || id.contains(QLatin1String("py"));
}

// What a merge needs of a local row: its _ID to address the update, and its _COUNT value as the
// flag that decides whether the update may happen.
struct LocalRow {
  std::int64_t id = 0;
  std::int64_t flag = 0;
};

// The rows of one user, by uid + class id (+ chapter id); a later row of the same key wins.
std::map<std::string, LocalRow> LocalRows(DBHelper& db, Table table, std::string_view uid, bool chapters) {
  static constexpr Column kChapterColumns[] = {BC::_ID, SCh::UID, SCh::U_CLS_ID, SCh::U_CH_ID, BC::_COUNT};
  static constexpr Column kClassColumns[] = {BC::_ID, SCls::UID, SCls::U_CLS_ID, BC::_COUNT};
  const Condition mine[] = {{SCh::UID, Op::Equal, uid}};
  std::map<std::string, LocalRow> rows;
  DataReader reader = chapters ? db.ReadTable(table, kChapterColumns, mine) : db.ReadTable(table, kClassColumns, mine);
  while (reader.Read()) {
    std::string key = reader.GetString(1) + reader.GetString(2);
    if (chapters) key += reader.GetString(3);
    // The flag is the last column read: index 4 with the chapter id in the list, 3 without it.
    rows[key] = LocalRow{reader.GetInt64(0), reader.GetInt64(chapters ? 4 : 3)};
  }
  reader.Close();
  return rows;
}

// `cols` and `values` are matched by position, and `key` must be joined in the order LocalRows
// uses. With local rows of id 12, flag 0 and id 13, flag 1, a download for the first changes
// nothing, and one for the second rewrites row 13 unless `held` claims it.
void Put(DBHelper& db, Table table, const std::map<std::string, LocalRow>& local, const std::string& key,
         std::span<const Column> cols, std::span<const Value> values, const ProgressMerge& how) {
  const auto it = local.find(key);
  if (it == local.end()) {
    db.InsertValues(table, cols, values);
    return;
  }
  if (it->second.flag != 1) return;
  // An empty `held` holds nothing back; a set one is asked only about rows whose flag is 1.
  if (how.held && how.held(table, it->second.id)) return;
  db.UpdateValues(table, cols, values, Condition{BC::_ID, Op::Equal, it->second.id});
}

void MergeChapters(DBHelper& db, const std::vector<net::LoginResponse::ChInfo>& rows, const ProgressMerge& how) {
  static constexpr Column cols[] = {SCh::UID,          SCh::U_CLS_ID,           SCh::U_CH_ID,
                                    SCh::U_CH_IS_COMP, SCh::U_CH_TOTAL_TIME,    SCh::U_CH_TOTAL_TIMES,
                                    SCh::U_CH_SCORE_HIGHEST, SCh::U_CH_COIN_CAN_GET, BC::_COUNT};
  // Converting everything before the first write means one bad number rejects the whole chapter
  // list. The filter runs first, so a bad number in a row of another subject does no harm.
  std::vector<ScheduleChapterBean> beans;
  for (const auto& row : rows)
    if (!how.subjectsOnly || TakenClass(row.u_cls_id)) beans.push_back(ChapterBeanOf(row));
  if (beans.empty()) return;
  // Only the first row's user is looked up, so the list must belong to a single user. For uid 7,
  // class "sz01" and chapter "ch3" the key is "7sz01ch3".
  const auto local = LocalRows(db, UserAction::SCHEDULE_CHAPTER, std::to_string(rows.front().uid), true);
  for (const ScheduleChapterBean& b : beans) {
    // Same order as `cols`. The string views point into `b`, which outlives the Put call.
    const Value values[] = {std::string_view(b.uid),  std::string_view(b.classId), std::string_view(b.chId),
                            std::int64_t{b.chIsComp}, b.chTotalTime,               std::int64_t{b.chTotalTimes},
                            std::int64_t{b.chScoreHighest}, std::int64_t{b.chCanGetCoin}, std::int64_t{1}};
    Put(db, UserAction::SCHEDULE_CHAPTER, local, b.uid + b.classId + b.chId, cols, values, how);
  }
}

void MergeClasses(DBHelper& db, const std::vector<net::LoginResponse::ClsInfo>& rows, const ProgressMerge& how) {
  static constexpr Column cols[] = {SCls::UID,          SCls::U_CLS_ID,          SCls::U_CLS_IS_COMP,
                                    SCls::U_CLS_TOTAL_TIME, SCls::U_CLS_TOTAL_TIMES, SCls::U_CLS_SCORE_AVG,
                                    SCls::U_CLS_COIN_CAN_GET, SCls::U_CLS_UNLOCK_EXP, SCls::U_CLS_CURRENT_TOTAL_EXP,
                                    SCls::U_CLS_MEDAL_EXP, SCls::U_CLS_MAX_EXP,     BC::_COUNT};
  std::vector<ScheduleClassBean> beans;
  for (const auto& row : rows)
    if (!how.subjectsOnly || TakenClass(row.u_cls_id)) beans.push_back(ClassBeanOf(row));
  if (beans.empty()) return;
  const auto local = LocalRows(db, UserAction::SCHEDULE_CLASS, std::to_string(rows.front().uid), false);
  for (const ScheduleClassBean& b : beans) {
    // The maximum experience is written as 0, on updates too, because ClassBeanOf fills no value
    // for it; the closing 1 is the flag.
    const Value values[] = {std::string_view(b.uid),       std::string_view(b.classId),
                            std::int64_t{b.clsIsComp},     b.clsTotalTime,
                            std::int64_t{b.clsTotalTimes}, std::int64_t{b.clsScoreAvg},
                            std::int64_t{b.clsCanGetCoin}, std::int64_t{b.clsUnlockExp},
                            std::int64_t{b.clsCurrentTotalExp}, std::int64_t{b.clsMedalExp},
                            std::int64_t{0},               std::int64_t{1}};
    Put(db, UserAction::SCHEDULE_CLASS, local, b.uid + b.classId, cols, values, how);
  }
}

}  // namespace

// Surrounding blanks are accepted, so " 87 " gives 87. Empty text, "87.0" and values beyond the
// int range give nullopt rather than 0, which lets callers tell a bad value from a real zero.
std::optional<std::int32_t> ParseIntText(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return std::int32_t{value};
}

ScheduleChapterBean ChapterBeanOf(const net::LoginResponse::ChInfo& row) {
  ScheduleChapterBean bean;
  bean.uid = std::to_string(row.uid);
  // The class id is lowered before it becomes part of the key and the stored row; the chapter id
  // keeps its case, so chapters match by exact spelling.
  bean.classId = row.u_cls_id.toLower().toStdString();
  bean.chId = row.u_ch_id.toStdString();
  bean.chIsComp = row.u_ch_is_comp;
  bean.chTotalTime = row.u_ch_total_time;
  bean.chTotalTimes = row.u_ch_total_times;
  bean.chCanGetCoin = row.u_ch_coin_can_get;
  bean.chScoreHighest = IntField(row.u_ch_score_highest, "u_ch_score_highest");
  return bean;
}

ScheduleClassBean ClassBeanOf(const net::LoginResponse::ClsInfo& row) {
  ScheduleClassBean bean;
  bean.uid = std::to_string(row.uid);
  bean.classId = row.u_cls_id.toLower().toStdString();
  bean.clsIsComp = row.u_cls_is_comp;
  bean.clsTotalTime = row.u_cls_total_time;
  bean.clsTotalTimes = row.u_cls_total_times;
  bean.clsCanGetCoin = row.u_cls_coin_can_get;
  bean.clsScoreAvg = IntField(row.u_cls_score_avg, "u_cls_score_avg");
  bean.clsUnlockExp = IntField(row.u_cls_unlock_exp, "u_cls_unlock_exp");
  bean.clsCurrentTotalExp = IntField(row.u_cls_current_total_exp, "u_cls_current_total_exp");
  bean.clsMedalExp = IntField(row.u_cls_medal_exp, "u_cls_medal_exp");
  return bean;
}

// Opens no transaction itself. Chapters are written before class rows are even converted, so a
// caller without a transaction would keep the chapters when a class row throws.
void MergeProgressRows(DBHelper& db, const std::vector<net::LoginResponse::ChInfo>& ch,
                       const std::vector<net::LoginResponse::ClsInfo>& cls, const ProgressMerge& how) {
  if (!ch.empty()) MergeChapters(db, ch, how);
  if (!cls.empty()) MergeClasses(db, cls, how);
}

void WriteSignInProgress(DBUtil& db, const net::LoginResponse& reply) {
  Transaction transaction = db.Db().BeginTransaction();
  MergeProgressRows(db.Db(), reply.ch, reply.cls, ProgressMerge{});
  // Reached only when both merges succeed; an exception from either leaves the transaction
  // uncommitted.
  transaction.Commit();
}

}  // namespace com::vantrel::pelmora::DataBase

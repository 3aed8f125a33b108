/*
 * Turns server progress rows into beans and writes those of a sign-in. Number texts pass through
 * IntField, which throws on a bad one. WriteSignInProgress converts every row before it opens its
 * transaction, then writes chapters and classes and commits once.
 */
#include "records/sync/progress_rows.h"

#include <string>

#include "records/db_util.h"
#include "records/json_mapper.h"

namespace com::vantrel::pelmora::DataBase {

namespace {

std::int32_t IntField(const QString& text, const char* field) {
  const std::optional<std::int32_t> value = ParseIntText(text);
  // The quoted text is cut to 40 characters so a long value cannot flood the error message.
  if (!value) throw JsonError(field, "not an integer: \"" + text.left(40).toStdString() + "\"");
  return *value;
}

}  // namespace

std::optional<std::int32_t> ParseIntText(const QString& text) {
  bool ok = false;
  // Spaces around the number are accepted: " 87 " gives 87, while "87.0", an empty text and
  // 2147483648 give nullopt.
  const int value = text.trimmed().toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return std::int32_t{value};
}

ScheduleChapterBean ChapterBeanOf(const net::LoginResponse::ChInfo& row) {
  ScheduleChapterBean bean;
  bean.uid = std::to_string(row.uid);
  // Class ids are lowercased and chapter ids are kept as sent, so "SZ01" is stored as "sz01".
  bean.classId = row.u_cls_id.toLower().toStdString();
  bean.chId = row.u_ch_id.toStdString();
  bean.chIsComp = row.u_ch_is_comp;
  bean.chTotalTime = row.u_ch_total_time;
  bean.chTotalTimes = row.u_ch_total_times;
  bean.chCanGetCoin = row.u_ch_coin_can_get;
  bean.chScoreHighest = IntField(row.u_ch_score_highest, "u_ch_score_highest");
  return bean;
}

// clsTotalExp is not set from the row and stays 0.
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

void WriteSignInProgress(DBUtil& db, const net::LoginResponse& reply) {
  std::vector<ScheduleChapterBean> chapters;
  std::vector<ScheduleClassBean> classes;
  for (const auto& row : reply.ch) chapters.push_back(ChapterBeanOf(row));
  for (const auto& row : reply.cls) classes.push_back(ClassBeanOf(row));
  // An exception from an update below skips Commit, so none of the rows is kept.
  Transaction transaction = db.Db().BeginTransaction();
  for (const auto& bean : chapters) db.UpdateChSchedule(bean, false);
  for (const auto& bean : classes) db.UpdateClsSchedule(bean, false);
  transaction.Commit();
}

}  // namespace com::vantrel::pelmora::DataBase

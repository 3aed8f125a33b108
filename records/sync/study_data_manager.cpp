/*
 * Downloads a user's progress into the study database and uploads what the device has gathered. A
 * download is merged in one transaction, leaving alone local rows that still wait for upload, and
 * success is marked per user in the preferences. Each upload takes a view of the waiting rows,
 * posts it and acts on that same view once the server accepts: progress rows are marked as synced,
 * while study logs and coin gains are deleted. A ticket per kind of upload keeps a second request
 * from sending the same rows while one is running.
 */
#include "records/sync/study_data_manager.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "net/http_utils.h"
#include "net/request_hooks.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "records/db_util.h"
#include "records/sync/progress_rows.h"
#include "shell/user_prefs.h"

namespace com::vantrel::pelmora::DataBase {

namespace {

using BC = BaseColumns;
using SCls = UserAction::ScheduleClassColumns;
using SCh = UserAction::ScheduleChapterColumns;

// The user id is part of the key, so each account on the device has its own mark.
QString MarkKey(const QString& uid) { return uid + QLatin1String(UserPrefs::kSyncCPStatusSuffix); }

// The subject filter of downloaded progress: literacy and pinyin classes only. Chapter rows are
// judged by their class id too: the chapter ids the lessons write ("ch" + number) name no
// subject, so judging them by their own id would drop every chapter the device knows.
bool TakenClass(const QString& classId) {
  // The id is lowercased first, so "SZ01" and "sz01" are judged alike.
  const QString id = classId.toLower();
  return id.contains(QLatin1String("sz")) || id.contains(QLatin1String("py"));
}

// The row id and the sync flag (_COUNT) of a stored row. A flag of 1 means the row agrees with the
// server; Put leaves a row with another value untouched.
struct LocalRow {
  std::int64_t id = 0;
  std::int64_t flag = 0;
};

// The rows of one user, by uid + class id (+ chapter id); a later row of the same key wins.
std::map<std::string, LocalRow> LocalRows(DBHelper& db, Table table, std::string_view uid, bool chapters) {
  // The reads below go by position in these lists: the flag is column 4 for chapters and column 3
  // for classes, which have no chapter id. A column added in the middle shifts those numbers.
  static constexpr Column kChapterColumns[] = {BC::_ID, SCh::UID, SCh::U_CLS_ID, SCh::U_CH_ID, BC::_COUNT};
  static constexpr Column kClassColumns[] = {BC::_ID, SCls::UID, SCls::U_CLS_ID, BC::_COUNT};
  const Condition mine[] = {{SCh::UID, Op::Equal, uid}};
  std::map<std::string, LocalRow> rows;
  DataReader reader = chapters ? db.ReadTable(table, kChapterColumns, mine) : db.ReadTable(table, kClassColumns, mine);
  while (reader.Read()) {
    std::string key = reader.GetString(1) + reader.GetString(2);
    if (chapters) key += reader.GetString(3);
    rows[key] = LocalRow{reader.GetInt64(0), reader.GetInt64(chapters ? 4 : 3)};
  }
  reader.Close();
  return rows;
}

void Put(DBHelper& db, Table table, const std::map<std::string, LocalRow>& local, const std::string& key,
         std::span<const Column> cols, std::span<const Value> values) {
  // A key unknown to the device is inserted. A known row is overwritten only if its flag is 1;
  // otherwise it holds progress not yet uploaded, and the server's older values would erase it.
  // The key must be built as in LocalRows: uid, class id, then chapter id for chapters.
  const auto it = local.find(key);
  if (it == local.end()) {
    db.InsertValues(table, cols, values);
  } else if (it->second.flag == 1) {
    db.UpdateValues(table, cols, values, Condition{BC::_ID, Op::Equal, it->second.id});
  }
}

void MergeChapters(DBHelper& db, const std::vector<net::LoginResponse::ChInfo>& rows) {
  static constexpr Column cols[] = {SCh::UID,          SCh::U_CLS_ID,           SCh::U_CH_ID,
                                    SCh::U_CH_IS_COMP, SCh::U_CH_TOTAL_TIME,    SCh::U_CH_TOTAL_TIMES,
                                    SCh::U_CH_SCORE_HIGHEST, SCh::U_CH_COIN_CAN_GET, BC::_COUNT};
  // The first row supplies the user whose local rows are loaded, so rows must not be empty;
  // SyncClsAndCh checks this before calling.
  const std::string uid = std::to_string(rows.front().uid);
  const auto local = LocalRows(db, UserAction::SCHEDULE_CHAPTER, uid, true);
  for (const auto& row : rows) {
    // Filtering comes before conversion, so a malformed number in a skipped row does not stop the
    // merge.
    if (!TakenClass(row.u_cls_id)) continue;
    const ScheduleChapterBean b = ChapterBeanOf(row);
    // Values match cols by position. The closing 1 is the flag, storing the row as already in step
    // with the server.
    const Value values[] = {std::string_view(b.uid),  std::string_view(b.classId), std::string_view(b.chId),
                            std::int64_t{b.chIsComp}, b.chTotalTime,               std::int64_t{b.chTotalTimes},
                            std::int64_t{b.chScoreHighest}, std::int64_t{b.chCanGetCoin}, std::int64_t{1}};
    Put(db, UserAction::SCHEDULE_CHAPTER, local, b.uid + b.classId + b.chId, cols, values);
  }
}

void MergeClasses(DBHelper& db, const std::vector<net::LoginResponse::ClsInfo>& rows) {
  static constexpr Column cols[] = {SCls::UID,          SCls::U_CLS_ID,          SCls::U_CLS_IS_COMP,
                                    SCls::U_CLS_TOTAL_TIME, SCls::U_CLS_TOTAL_TIMES, SCls::U_CLS_SCORE_AVG,
                                    SCls::U_CLS_COIN_CAN_GET, SCls::U_CLS_UNLOCK_EXP, SCls::U_CLS_CURRENT_TOTAL_EXP,
                                    SCls::U_CLS_MEDAL_EXP, SCls::U_CLS_MAX_EXP,     BC::_COUNT};
  const std::string uid = std::to_string(rows.front().uid);
  const auto local = LocalRows(db, UserAction::SCHEDULE_CLASS, uid, false);
  for (const auto& row : rows) {
    if (!TakenClass(row.u_cls_id)) continue;
    const ScheduleClassBean b = ClassBeanOf(row);
    // Same positional match as for chapters. The last two values do not come from the bean: 0 goes
    // to U_CLS_MAX_EXP and 1 to the flag.
    const Value values[] = {std::string_view(b.uid),       std::string_view(b.classId),
                            std::int64_t{b.clsIsComp},     b.clsTotalTime,
                            std::int64_t{b.clsTotalTimes}, std::int64_t{b.clsScoreAvg},
                            std::int64_t{b.clsCanGetCoin}, std::int64_t{b.clsUnlockExp},
                            std::int64_t{b.clsCurrentTotalExp}, std::int64_t{b.clsMedalExp},
                            std::int64_t{0},               std::int64_t{1}};
    Put(db, UserAction::SCHEDULE_CLASS, local, b.uid + b.classId, cols, values);
  }
}

// One request of a kind in flight at a time. The ticket rides in the request's callback, so it is
// given back however the request ends, including with its host destroyed before the reply.
class InFlight {
 public:
  // Returns null while an earlier ticket is still held. Only a weak reference stays here, so the
  // slot frees itself when the last holder lets go, whether that is a finished callback, an early
  // return or an exception.
  std::shared_ptr<int> Take() {
    if (!ticket_.expired()) return nullptr;
    auto ticket = std::make_shared<int>(0);
    ticket_ = ticket;
    return ticket;
  }

 private:
  std::weak_ptr<int> ticket_;
};

InFlight g_progress;
InFlight g_records;
InFlight g_coins;

// The order matters: reply is tested for null before its result is read.
bool Taken(const QString& error, const net::Response* reply) {
  return error.isEmpty() && reply && reply->result == net::Response::RESPONSE_OK;
}

void Failed(const char* what, const std::exception& e) {
  platform::Log::Error(QString("study data: %1 failed: %2").arg(QLatin1String(what), QString::fromUtf8(e.what())));
}

}  // namespace

// 1 once a download has been merged for this user, 0 before that.
int StudyDataManager::SyncStatus(const QString& uid) { return platform::Prefs::Instance().GetInt(MarkKey(uid), 0); }

void StudyDataManager::GetStudyData() {
  engine::Component* host = net::RequestHooks::Host();
  // The user and token are copied now and compared again in the reply, since either can change
  // while the request runs.
  const QString uid = UserPrefs::UserId();
  const QString token = UserPrefs::Token();
  if (!host || uid.isEmpty() || token.isEmpty()) return;
  net::HttpUtils::Post<net::GetClassProgressResponse>(
      host, QLatin1String(net::ApiPath::GetClassProgress), net::HttpUtils::GetClassProgressRequestParams(),
      [uid, token](const QString& error, const net::GetClassProgressResponse* reply) {
        if (!Taken(error, reply)) return;
        // A sign-out or another sign-in while the request ran: these rows are not this user's.
        if (UserPrefs::UserId() != uid || UserPrefs::Token() != token) return;
        try {
          // The mark is saved only after the merge has committed, so a failed merge leaves the
          // status as it was.
          if (SyncClsAndCh(*reply)) {
            platform::Prefs::Instance().SetInt(MarkKey(uid), 1);
            platform::Prefs::Instance().Save();
          }
          if (auto* engine = engine::Engine::Instance()) engine->Broadcast(kSavedBroadcast);
        } catch (const std::exception& e) {
          Failed("saving the downloaded progress", e);
        }
      });
}

// Chapters and classes share one transaction: an unreadable row in either list skips Commit and
// gives false, so half a download is never kept. The exception is logged here and does not reach
// the caller.
bool StudyDataManager::SyncClsAndCh(const net::GetClassProgressResponse& reply) {
  if (reply.result != net::Response::RESPONSE_OK || !reply.info) return false;
  try {
    DBHelper& db = DBUtil::Require().Db();
    Transaction transaction = db.BeginTransaction();
    if (!reply.info->ch.empty()) MergeChapters(db, reply.info->ch);
    if (!reply.info->cls.empty()) MergeClasses(db, reply.info->cls);
    transaction.Commit();
    return true;
  } catch (const std::exception& e) {
    Failed("merging the downloaded progress", e);
    return false;
  }
}

void StudyDataManager::SyncStudyData() {
  if (!net::RequestHooks::Host()) return;
  // The uploads run in this order, and an exception while preparing one skips those after it.
  // Their replies arrive later and are outside this try.
  try {
    UploadProgress();
    UploadRecord();
    UploadGetCoin();
  } catch (const std::exception& e) {
    Failed("preparing an upload", e);
  }
}

void StudyDataManager::UploadProgress() {
  engine::Component* host = net::RequestHooks::Host();
  if (!host) return;
  // The ticket is taken before the rows are read, so rows already on their way are not collected
  // twice. With nothing to send, returning drops it at once.
  std::shared_ptr<int> ticket = g_progress.Take();
  if (!ticket) return;
  DBUtil& db = DBUtil::Require();
  const std::string uid = UserPrefs::UserId().toStdString();
  // Shared pointers keep the views alive until the reply, where they name exactly the rows that
  // were sent.
  auto cls = std::make_shared<UploadView>(db.GetScheduleClass(uid));
  auto ch = std::make_shared<UploadView>(db.GetScheduleChapter(uid));
  if (cls->Empty() && ch->Empty()) return;
  net::HttpUtils::Post<net::Response>(
      host, QLatin1String(net::ApiPath::UpdateClassProgress), net::HttpUtils::GetUpdateProgressData(cls->Rows(), ch->Rows()),
      [ticket, cls, ch](const QString& error, const net::Response* reply) {
        if (!Taken(error, reply)) return;
        // The database is looked up again because it may have been closed during the request. The
        // rows then keep their state and can be sent later.
        DBUtil* live = DBUtil::Instance();
        if (!live) return;
        live->SetClassSynced(*cls);
        live->SetChapterSynced(*ch);
      });
}

// Follows the pattern of UploadProgress, but these are log entries: once accepted they are
// deleted, not marked. After a failed request they stay for the next upload.
void StudyDataManager::UploadRecord() {
  engine::Component* host = net::RequestHooks::Host();
  if (!host) return;
  std::shared_ptr<int> ticket = g_records.Take();
  if (!ticket) return;
  DBUtil& db = DBUtil::Require();
  auto cls = std::make_shared<UploadView>(db.GetRecClass());
  auto ch = std::make_shared<UploadView>(db.GetRecChapter());
  auto wrong = std::make_shared<UploadView>(db.GetRecWrong());
  if (cls->Empty() && ch->Empty() && wrong->Empty()) return;
  net::HttpUtils::Post<net::Response>(
      host, QLatin1String(net::ApiPath::UploadClassStudyLog),
      net::HttpUtils::GetUpdateStudyData(cls->Rows(), ch->Rows(), wrong->Rows()),
      [ticket, cls, ch, wrong](const QString& error, const net::Response* reply) {
        if (!Taken(error, reply)) return;
        DBUtil* live = DBUtil::Instance();
        if (!live) return;
        live->DeleteRecClass(*cls);
        live->DeleteRecChapter(*ch);
        live->DeleteRecWrong(*wrong);
      });
}

void StudyDataManager::UploadGetCoin() {
  engine::Component* host = net::RequestHooks::Host();
  if (!host) return;
  std::shared_ptr<int> ticket = g_coins.Take();
  if (!ticket) return;
  // Coin gains travel under their own ticket, so a slow log upload does not hold them back.
  auto coins = std::make_shared<UploadView>(DBUtil::Require().GetRecGetCoin());
  if (coins->Empty()) return;
  net::HttpUtils::Post<net::Response>(
      host, QLatin1String(net::ApiPath::UploadMarketWheat), net::HttpUtils::GetUpdateGetCoinData(coins->Rows()),
      [ticket, coins](const QString& error, const net::Response* reply) {
        if (!Taken(error, reply)) return;
        if (DBUtil* live = DBUtil::Instance()) live->DeleteRecGetCoin(*coins);
      });
}

}  // namespace com::vantrel::pelmora::DataBase

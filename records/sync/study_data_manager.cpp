/*
 * Moves study progress between the server and the local database: one download path merges rows
 * in, and three upload paths send rows and settle them once the server accepts. The two directions
 * meet in g_marks: an upload's reply records which schedule rows it has just put in step, and a
 * download still under way asks there before overwriting a row. The request callbacks carry
 * tickets whose release tells the shared state that a request has ended. The globals have no locks
 * and rely on single-threaded use.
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

// The suffix must stay at the end of the key; ForgetDownloads finds the marks of all users by that
// ending alone.
QString MarkKey(const QString& uid) { return uid + QLatin1String(UserPrefs::kSyncCPStatusSuffix); }

// Rows that uploads marked in step while a download was under way, with the moment each was
// marked. A download asked for before that moment may carry the server's rows from before the
// upload, so it must not write over them; the device holds what the server took last.
class RecentMarks {
 public:
  // Taken when a download is sent; the ticket is given back however the download ends.
  struct Download {
    std::uint64_t askedAt;
    std::shared_ptr<void> ticket;
  };
  // The ticket manages no object: a shared_ptr made from nullptr with a deleter still runs it when
  // the last copy goes, so Ended is called once per download however often the callback is copied.
  // The deleter holds this, so the object must stay in place while tickets are out.
  Download Asked() {
    ++downloads_;
    return Download{clock_, std::shared_ptr<void>(nullptr, [this](void*) { Ended(); })};
  }
  void Marked(Table table, const std::vector<std::int64_t>& ids) {
    // With no download under way, no reply can bring stale rows, so nothing needs remembering.
    if (downloads_ == 0) return;
    // One step per upload reply. Example: a download is asked at clock 0, then an upload marks row
    // 7 with stamp 1; 1 > 0, so the download leaves row 7 alone. A download asked afterwards has
    // askedAt 1, and 1 > 1 is false, so it may write the row.
    ++clock_;
    for (std::int64_t id : ids) at_[{std::string(table.Name()), id}] = clock_;
  }
  bool MarkedSince(std::uint64_t askedAt, Table table, std::int64_t id) const {
    const auto it = at_.find({std::string(table.Name()), id});
    return it != at_.end() && it->second > askedAt;
  }

 private:
  void Ended() {
    // Stamps matter only to downloads under way, so the last one to end empties the map. The clock
    // is not reset.
    if (--downloads_ == 0) at_.clear();
  }

  int downloads_ = 0;
  std::uint64_t clock_ = 0;
  // The table name is part of the key because row ids are unique only within one table.
  std::map<std::pair<std::string, std::int64_t>, std::uint64_t> at_;
};

RecentMarks g_marks;

// Returns false both for a reply without usable data and for an error, which is logged here. An
// exception skips Commit, so nothing of a half-done merge is kept.
bool Merge(const net::GetClassProgressResponse& reply, const ProgressMerge& how) {
  if (reply.result != net::Response::RESPONSE_OK || !reply.info) return false;
  try {
    DBHelper& db = DBUtil::Require().Db();
    Transaction transaction = db.BeginTransaction();
    MergeProgressRows(db, reply.info->ch, reply.info->cls, how);
    transaction.Commit();
    return true;
  } catch (const std::exception& e) {
    platform::Log::Error(QString("study data: merging the downloaded progress failed: %1").arg(QString::fromUtf8(e.what())));
    return false;
  }
}

// One request of a kind in flight at a time. The ticket rides in the request's callback, so it is
// given back however the request ends, including with its host destroyed before the reply.
class InFlight {
 public:
  std::shared_ptr<int> Take() {
    if (!ticket_.expired()) return nullptr;
    auto ticket = std::make_shared<int>(0);
    ticket_ = ticket;
    return ticket;
  }

 private:
  // Weak, so that this object does not keep the ticket alive itself; a shared_ptr here would block
  // the kind for good after its first request.
  std::weak_ptr<int> ticket_;
};

InFlight g_progress;
InFlight g_records;
InFlight g_coins;

bool Taken(const QString& error, const net::Response* reply) {
  return error.isEmpty() && reply && reply->result == net::Response::RESPONSE_OK;
}

void Failed(const char* what, const std::exception& e) {
  platform::Log::Error(QString("study data: %1 failed: %2").arg(QLatin1String(what), QString::fromUtf8(e.what())));
}

}  // namespace

int StudyDataManager::SyncStatus(const QString& uid) { return platform::Prefs::Instance().GetInt(MarkKey(uid), 0); }

void StudyDataManager::ForgetDownloads() {
  platform::Prefs& prefs = platform::Prefs::Instance();
  int dropped = 0;
  for (const QString& key : prefs.Keys()) {
    if (!key.endsWith(QLatin1String(UserPrefs::kSyncCPStatusSuffix))) continue;
    prefs.DeleteKey(key);
    ++dropped;
  }
  if (dropped == 0) return;
  prefs.Save();
  platform::Log::Info(QString("study data: a new study database; the progress of %1 user(s) is downloaded again")
                          .arg(dropped));
}

void StudyDataManager::GetStudyData() {
  engine::Component* host = net::RequestHooks::Host();
  const QString uid = UserPrefs::UserId();
  const QString token = UserPrefs::Token();
  if (!host || uid.isEmpty() || token.isEmpty()) return;
  const RecentMarks::Download asked = g_marks.Asked();
  net::HttpUtils::Post<net::GetClassProgressResponse>(
      host, QLatin1String(net::ApiPath::GetClassProgress), net::HttpUtils::GetClassProgressRequestParams(),
      [uid, token, asked](const QString& error, const net::GetClassProgressResponse* reply) {
        if (!Taken(error, reply)) return;
        // A sign-out or another sign-in while the request ran: these rows are not this user's.
        if (UserPrefs::UserId() != uid || UserPrefs::Token() != token) return;
        ProgressMerge how;
        how.subjectsOnly = true;
        // Only the number is captured; the ticket stays with the outer callback, which keeps the
        // stamps alive until the merge is over.
        how.held = [askedAt = asked.askedAt](Table table, std::int64_t id) {
          return g_marks.MarkedSince(askedAt, table, id);
        };
        try {
          if (Merge(*reply, how)) {
            platform::Prefs::Instance().SetInt(MarkKey(uid), 1);
            platform::Prefs::Instance().Save();
          }
          if (auto* engine = engine::Engine::Instance()) engine->Broadcast(kSavedBroadcast);
        } catch (const std::exception& e) {
          Failed("saving the downloaded progress", e);
        }
      });
}

// Sets no `held`, since a reply handed in directly has no known moment of asking to compare with
// the stamps.
bool StudyDataManager::SyncClsAndCh(const net::GetClassProgressResponse& reply) {
  ProgressMerge how;
  how.subjectsOnly = true;
  return Merge(reply, how);
}

void StudyDataManager::SyncStudyData() {
  if (!net::RequestHooks::Host()) return;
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
  std::shared_ptr<int> ticket = g_progress.Take();
  if (!ticket) return;
  DBUtil& db = DBUtil::Require();
  const std::string uid = UserPrefs::UserId().toStdString();
  // Shared with the callback so that the views that were sent are the ones marked later, not what
  // a fresh query would find.
  auto cls = std::make_shared<UploadView>(db.GetScheduleClass(uid));
  auto ch = std::make_shared<UploadView>(db.GetScheduleChapter(uid));
  // Returning here drops the only ticket, so an empty upload does not block the next call.
  if (cls->Empty() && ch->Empty()) return;
  net::HttpUtils::Post<net::Response>(
      host, QLatin1String(net::ApiPath::UpdateClassProgress), net::HttpUtils::GetUpdateProgressData(cls->Rows(), ch->Rows()),
      [ticket, cls, ch](const QString& error, const net::Response* reply) {
        if (!Taken(error, reply)) return;
        DBUtil* live = DBUtil::Instance();
        if (!live) return;
        // The ids that come back go to g_marks, which shields them from a download sent before
        // this point.
        g_marks.Marked(UserAction::SCHEDULE_CLASS, live->SetClassSynced(*cls));
        g_marks.Marked(UserAction::SCHEDULE_CHAPTER, live->SetChapterSynced(*ch));
      });
}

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
        // Accepted records are deleted, whereas schedule rows are kept and only marked. After a
        // failed upload they stay for the next one.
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

// Lesson writes through the command bus against the same write as a bare prepared statement, on
// a database file with the app's journal settings, and a progress merge of 5,000 rows.
//
// The bus figures include parsing the lesson's JSON, the record mapping, building the statement
// text and the cache lookup; the raw figure is one bound INSERT of the same row.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "records/db_util.h"
#include "records/message_receiver.h"

namespace {

using namespace com::vantrel::pelmora::DataBase;

constexpr char kChRec[] =
    R"(updateChRec::{"uid":"10086","clsId":"l00py001","chId":"ch3","playId":"6f1c2a9e-77b4-4d1e",)"
    R"("chStartTime":1700000000000,"chEndTime":1700000090000,"chIsExist":1,"chScore":87.0,"chWrongTimes":2,)"
    R"("chCoin":12})";
constexpr char kClsSchedule[] =
    R"(updateClsSchedule::{"uid":"10086","classId":"l00py001","clsIsComp":1,"clsTotalTime":5400000,)"
    R"("clsTotalTimes":7,"clsScoreAvg":88,"clsUnlockExp":120,"clsCurrentTotalExp":140,"clsMedalExp":3,)"
    R"("clsTotalExp":150,"clsCanGetCoin":20})";

// The study database of a signed-in child with 300 classes of progress, and the receiver.
struct Bus {
  QTemporaryDir dir;
  std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();
  Bus() {
    DBUtil::Init(dir.path(), 0);
    DBUtil::Instance()->ClassId = "l00py001";
    for (int i = 0; i < 300; ++i) {
      ScheduleClassBean b;
      b.uid = "10086";
      b.classId = "l00sz" + std::to_string(i);
      DBUtil::Instance()->UpdateClsSchedule(b, false);
    }
    engine->scenes().CreateScene("Bench");
    engine->CreateNode("MessageReceiver")->AddComponent<MessageReceiver>();
  }
  ~Bus() { engine.reset(); }
};

void Send(benchmark::State& state, const char* msg) {
  Bus bus;
  MessageReceiver* receiver = MessageReceiver::Instance();
  for (auto _ : state) {
    VexilReply r = receiver->onVexilMessage(msg);
    if (!r.ok()) {
      state.SkipWithError(r.error.c_str());
      break;
    }
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_BusUpdateChRec(benchmark::State& state) { Send(state, kChRec); }
BENCHMARK(BM_BusUpdateChRec)->Unit(benchmark::kMicrosecond);

void BM_BusUpdateClsSchedule(benchmark::State& state) { Send(state, kClsSchedule); }
BENCHMARK(BM_BusUpdateClsSchedule)->Unit(benchmark::kMicrosecond);

// The same chapter play row, inserted with one prepared statement kept across iterations.
void BM_RawPreparedInsert(benchmark::State& state) {
  QTemporaryDir dir;
  DBUtil::Init(dir.path(), 0);  // the app's schema and journal settings
  DBUtil::Dispose();
  sqlite3* db = nullptr;
  sqlite3_open(QFile::encodeName(dir.filePath("vantrel0.db")).constData(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO rec_ch (uid,u_cls_id,u_ch_id,play_id,u_be_start_time,u_be_end_time,"
                     "u_be_ch_is_exist,u_ch_score,u_ch_wrong_times,u_ch_coin) VALUES (?,?,?,?,?,?,?,?,?,?)",
                     -1, &stmt, nullptr);
  for (auto _ : state) {
    sqlite3_bind_text(stmt, 1, "10086", -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, "l00py001", -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, "ch3", -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 4, "6f1c2a9e-77b4-4d1e", -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 5, 1700000000000);
    sqlite3_bind_int64(stmt, 6, 1700000090000);
    sqlite3_bind_int64(stmt, 7, 1);
    sqlite3_bind_int64(stmt, 8, 87);
    sqlite3_bind_int64(stmt, 9, 2);
    sqlite3_bind_int64(stmt, 10, 12);
    if (sqlite3_step(stmt) != SQLITE_DONE) {
      state.SkipWithError(sqlite3_errmsg(db));
      break;
    }
    sqlite3_reset(stmt);
  }
  state.SetItemsProcessed(state.iterations());
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}
BENCHMARK(BM_RawPreparedInsert)->Unit(benchmark::kMicrosecond);

// A progress download of 5,000 chapter rows merged in one transaction the way the sync does it:
// the user's rows are read once into a key map, then each server row is inserted or, where the
// local row is in step with the server, written over by row id. state.range(0) 0 merges into an
// empty table (all inserts), 1 into a table already holding every row (all updates).
void BM_Merge5000ProgressRows(benchmark::State& state) {
  using SCh = UserAction::ScheduleChapterColumns;
  QTemporaryDir dir;
  DBUtil::Init(dir.path(), 0);
  DBHelper& db = DBUtil::Instance()->Db();
  static constexpr Column readCols[] = {BaseColumns::_ID, SCh::U_CLS_ID, SCh::U_CH_ID, BaseColumns::_COUNT};
  static constexpr Column cols[] = {SCh::UID,           SCh::U_CLS_ID,         SCh::U_CH_ID,
                                    SCh::U_CH_IS_COMP,  SCh::U_CH_TOTAL_TIME,  SCh::U_CH_TOTAL_TIMES,
                                    SCh::U_CH_SCORE_HIGHEST, SCh::U_CH_COIN_CAN_GET, BaseColumns::_COUNT};
  std::vector<std::pair<std::string, std::string>> server;
  for (int i = 0; i < 5000; ++i) server.emplace_back("l00py" + std::to_string(i / 10), "py_ch" + std::to_string(i % 10));
  const std::string uid = "10086";
  auto merge = [&] {
    Transaction tx = db.BeginTransaction();
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> local;
    const Condition byUser[] = {{SCh::UID, Op::Equal, std::string_view(uid)}};
    DataReader r = db.ReadTable(UserAction::SCHEDULE_CHAPTER, readCols, byUser);
    while (r.Read()) {
      std::string key = uid + r.GetString(1) + r.GetString(2);
      local.try_emplace(std::move(key), r.GetInt64(0), r.GetInt64(3));
    }
    r.Close();
    for (const auto& [cls, ch] : server) {
      const Value values[] = {std::string_view(uid), std::string_view(cls), std::string_view(ch), std::int64_t{1},
                              std::int64_t{60000}, std::int64_t{3}, std::int64_t{90}, std::int64_t{5},
                              std::int64_t{1}};
      auto it = local.find(uid + cls + ch);
      if (it == local.end()) {
        db.InsertValues(UserAction::SCHEDULE_CHAPTER, cols, values);
      } else if (it->second.second == 1) {
        db.UpdateValues(UserAction::SCHEDULE_CHAPTER, cols, values, Condition{BaseColumns::_ID, Op::Equal, it->second.first});
      }
    }
    tx.Commit();
  };
  const bool updates = state.range(0) == 1;
  if (updates) merge();
  for (auto _ : state) {
    if (!updates) {
      state.PauseTiming();
      db.DeleteValues(UserAction::SCHEDULE_CHAPTER, Condition{SCh::UID, Op::Equal, std::string_view(uid)});
      state.ResumeTiming();
    }
    merge();
  }
  state.SetItemsProcessed(state.iterations() * 5000);
  DBUtil::Dispose();
}
BENCHMARK(BM_Merge5000ProgressRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

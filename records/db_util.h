#pragma once
// The study database: one SQLite file per server mode in the persistent data folder, its eight
// tables, and every operation the app and the lessons run on its rows. Main thread only.
//
// Errors are thrown (DbError, RuleError, JsonError, all std::runtime_error) and none is caught
// here: callers on the edge of the event loop or the script interpreter turn them into error texts.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "records/algorithm_of_praise.h"
#include "records/db_helper.h"
#include "records/json_mapper.h"
#include "records/study_beans.h"

namespace com::vantrel::pelmora::DataBase {

// The rows an upload view covered. After the server took them, the rows are marked or deleted by
// their ids, and a progress row only while it still holds the values that were sent.
class UploadView {
 public:
  // The JSON array sent to the server, one object per row.
  const Json& Rows() const { return rows_; }
  bool Empty() const { return ids_.empty(); }

 private:
  friend class DBUtil;
  UploadView(Table table, Json rows, std::vector<std::int64_t> ids)
      : table_(table), rows_(std::move(rows)), ids_(std::move(ids)) {}

  Table table_;
  Json rows_;
  std::vector<std::int64_t> ids_;
};

class DBUtil {
 public:
  // The open facade; nullptr before Init and after Dispose.
  static DBUtil* Instance();
  // Like Instance, but throws DbError when the database is not open.
  static DBUtil& Require();

  // Opens the study database of the server mode `mode` in `folder` (renaming older files first),
  // creates its tables and adds the columns older tables lack. The file is private to the user
  // (0600, in a folder created with 0700). A damaged file, or something else in its place, is
  // moved aside with a logged error and a new one is created. Does nothing while a facade is
  // open, so the first mode holds for the whole run. Throws DbError, after logging "数据库连接失败",
  // when the file still cannot be opened or its tables cannot be created; the facade then stays
  // closed.
  static void Init(const QString& folder, int mode);
  // Closes the database; Init may open it again. An opening still waiting (OpenWhenNeeded) is
  // dropped.
  static void Dispose();
  // Keeps `open` (which calls Init) to be run later: by OpenPending, or by the first Instance or
  // Require, whichever comes first, so that nobody finds the database closed because its opening
  // waited. It runs once; Init called meanwhile makes it moot.
  static void OpenWhenNeeded(std::function<void()> open);
  // Runs the opening OpenWhenNeeded keeps, if one waits.
  static void OpenPending();

  // The file name of a server mode's database.
  static QString FileName(int mode);

  DBHelper& Db() { return *db_; }
  // Whether this run made the progress tables: a first start, or a file that was deleted or set
  // aside as damaged. Nothing that was known about the earlier file holds for this one.
  bool CreatedNew() const { return createdNew_; }
  // The class being played; set before a lesson starts.
  std::string ClassId;
  DataBase::AlgorithmOfPraise& AlgorithmOfPraise() { return praise_; }

  void CreateTables();

  // Reads for lessons (current class = ClassId).
  ScheduleChapterBean GetScheduleChapterBean(std::string_view uid, std::string_view chapterId);
  ScheduleClassBean GetScheduleClassBean(std::string_view uid);
  std::int32_t QueryChapterComp(std::string_view uid, std::string_view chapterId);
  std::int32_t QueryClassLock(const ScheduleClassBean& scheduleClassBean);
  std::int32_t GetChCanGetCoin(std::string_view uid, std::string_view chId);
  std::int32_t GetChCanGetCoin(std::int32_t times, std::string_view chId);
  bool AllChapterComplete(std::string_view classId, std::string_view uid);

  // Progress upserts: the first row of the record's key gets every value, else a row is added.
  // needSync true leaves the row waiting for upload.
  void UpdateClsSchedule(const ScheduleClassBean& scheduleClassBean, bool needSync);
  void UpdateChSchedule(const ScheduleChapterBean& scheduleChapterBean, bool needSync);

  // Record inserts.
  void UpdateClsRec(const RecClassBean& recClassBean);
  void UpdateChRec(const RecChapterBean& recChapterBean);
  void UpdateChGetCoin(const RecChapterBean& recChapterBean);
  void UpdateRecWrong(const RecWrongBean& recWrongBean);
  // One row per entry in order; a failing entry stops the rest and the earlier rows stay.
  void UpdateWrongBean(const std::vector<RecWrongBean>& recWrongBeans);

  void UpdateTotalCoin(std::string_view uid, std::int32_t coin);
  std::int32_t GetNotUploadedGoldCoinNumber(std::string_view uid);

  // Upload views.
  UploadView GetScheduleClass(std::string_view uid);
  UploadView GetScheduleChapter(std::string_view uid);
  UploadView GetRecClass();
  UploadView GetRecChapter();
  UploadView GetRecWrong();
  UploadView GetRecGetCoin();

  // After the server took a view. The answer holds the ids of the rows that were marked.
  std::vector<std::int64_t> SetClassSynced(const UploadView& sent);
  std::vector<std::int64_t> SetChapterSynced(const UploadView& sent);
  void DeleteRecClass(const UploadView& sent);
  void DeleteRecChapter(const UploadView& sent);
  void DeleteRecWrong(const UploadView& sent);
  void DeleteRecGetCoin(const UploadView& sent);

  ~DBUtil();

 private:
  DBUtil(const QString& folder, std::unique_ptr<DBHelper> db, bool createdNew);
  // The view of one user's rows waiting for upload, and of every row of a table.
  UploadView UserView(Table table, std::string_view uid);
  UploadView FullView(Table table);
  std::vector<std::int64_t> SetSynced(const UploadView& sent, Table table);
  void DeleteSent(const UploadView& sent, Table table);

  std::unique_ptr<DBHelper> db_;
  bool createdNew_ = false;
  DataBase::AlgorithmOfPraise praise_;
};

}  // namespace com::vantrel::pelmora::DataBase

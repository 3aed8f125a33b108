#pragma once
// Brings the study database in step with the server: the signed-in user's progress comes down
// after every sign-in (and when a course map finds it missing), and what the device gathered
// goes up when a course map opens. Requests run on the shell's request host, show nothing and
// are not retried: rows that did not go up go with the next upload. Main thread only.
#include <QString>

#include "net/reply_records.h"

namespace com::vantrel::pelmora::DataBase {

class StudyDataManager {
 public:
  static constexpr char kSavedBroadcast[] = "OnSaveClassProgressOk";

  // Downloads and merges the signed-in user's progress; nothing without a request host, a user id
  // and a token. The user's "#SyncCPStatus" mark is set once the merge has committed, and only
  // while that user is still the one signed in; a reply for another user is dropped.
  static void GetStudyData();

  // Merges one download reply (result 1) into the database in one transaction. Rows waiting for
  // upload keep their values; rows in step take the server's; new rows are inserted in step.
  // Only literacy ("sz") and pinyin ("py") classes are taken. Errors roll the whole merge back
  // and are logged; the answer says whether it committed.
  static bool SyncClsAndCh(const net::GetClassProgressResponse& reply);

  // The three uploads, side by side. Each kind has at most one request in flight: a call while
  // one is under way leaves that kind to the next call, so no row is sent twice at once.
  static void SyncStudyData();
  static void UploadProgress();
  static void UploadRecord();
  static void UploadGetCoin();

  // The download mark of a user ("#SyncCPStatus"); 0 when absent.
  static int SyncStatus(const QString& uid);
  // Drops every user's download mark, for a study database that was just created: the marks
  // told of the file before it, so each user's progress is downloaded into this one again.
  static void ForgetDownloads();
};

}  // namespace com::vantrel::pelmora::DataBase

#pragma once
// Progress rows that arrive from the server (a sign-in reply or a progress download), turned into
// the database's own values before anything is written, so a row that cannot be read stops the
// write before it begins.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/reply_records.h"
#include "records/study_beans.h"
#include "records/user_action.h"

namespace com::vantrel::pelmora::DataBase {

class DBHelper;
class DBUtil;

// A decimal integer text in the 32-bit range, as the server writes scores and experience.
std::optional<std::int32_t> ParseIntText(const QString& text);

// Throws JsonError naming the field when one of the texts is not an integer.
ScheduleChapterBean ChapterBeanOf(const net::LoginResponse::ChInfo& row);
ScheduleClassBean ClassBeanOf(const net::LoginResponse::ClsInfo& row);

// How server rows meet the local ones. A local row that waits for upload always keeps its values:
// it holds play the server has not heard of. A row in step takes the server's values unless
// `held` says otherwise for its table and row id.
struct ProgressMerge {
  // Only literacy ("sz") and pinyin ("py") classes, as the progress download takes them.
  bool subjectsOnly = false;
  std::function<bool(Table table, std::int64_t rowId)> held;
};

// Chapters first, then classes, inside the caller's transaction, which a throw leaves to roll
// back: the first row that cannot be read or written ends the merge.
void MergeProgressRows(DBHelper& db, const std::vector<net::LoginResponse::ChInfo>& ch,
                       const std::vector<net::LoginResponse::ClsInfo>& cls, const ProgressMerge& how);

// Writes the progress rows of a sign-in reply as rows in step with the server, in one transaction:
// a row that cannot be read or written leaves the database as it was, and the error is thrown on.
// Every subject is taken; rows waiting for upload keep their values and go with the next upload.
void WriteSignInProgress(DBUtil& db, const net::LoginResponse& reply);

}  // namespace com::vantrel::pelmora::DataBase

#pragma once
// Progress rows that arrive from the server (a sign-in reply or a progress download), turned into
// the database's own values before anything is written, so a row that cannot be read stops the
// write before it begins.
#include <optional>
#include <string>
#include <vector>

#include "net/reply_records.h"
#include "records/study_beans.h"

namespace com::vantrel::pelmora::DataBase {

class DBUtil;

// A decimal integer text in the 32-bit range, as the server writes scores and experience.
std::optional<std::int32_t> ParseIntText(const QString& text);

// Throws JsonError naming the field when one of the texts is not an integer.
ScheduleChapterBean ChapterBeanOf(const net::LoginResponse::ChInfo& row);
ScheduleClassBean ClassBeanOf(const net::LoginResponse::ClsInfo& row);

// Writes the progress rows of a sign-in reply (chapters first, then classes) as rows in step with
// the server, in one transaction: a row that cannot be read or written leaves the database as it
// was, and the error is thrown on. Overwrites local rows that wait for upload.
void WriteSignInProgress(DBUtil& db, const net::LoginResponse& reply);

}  // namespace com::vantrel::pelmora::DataBase

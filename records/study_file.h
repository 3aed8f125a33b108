#pragma once
// The study database's file in the persistent data folder: the one-time renaming of older files,
// a file private to the user, and a damaged file set aside so that the app starts on a new one.
#include <functional>
#include <memory>

#include <QString>

#include "records/db_helper.h"

namespace com::vantrel::pelmora::DataBase {

// Moves older database files of `folder` to the current names, each only while its name is free.
void RenameLegacyFiles(const QString& folder);

// Creates or brings up the tables of a just opened file; a DbError whose Damaged() holds counts
// as a damaged file.
using PrepareTables = std::function<void(DBHelper&)>;

// Opens `file` in `folder` and runs `prepareTables` on it. The file is created 0600 (its folder
// 0700 when made here). A damaged file, or something else in its place, is moved aside to
// "<file>.damaged-<time>" with its journal files, logged, and a new file is opened once. Throws
// DbError when the file still cannot be opened.
std::unique_ptr<DBHelper> OpenStudyFile(const QString& folder, const QString& file, const PrepareTables& prepareTables);

}  // namespace com::vantrel::pelmora::DataBase

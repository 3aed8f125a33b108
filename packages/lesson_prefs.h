#pragma once
// The preference records of installed packages, which the class-list request reports to the
// server. They are never consulted to decide whether a lesson is installed.
#include <QString>
#include <vector>

#include "net/reply_records.h"

namespace packages {

class LessonPrefs {
 public:
  static constexpr char Prefix[] = "Vantrel_";
  static constexpr char kClassIdsKey[] = "Vantrel_classIds";
  static constexpr char kPkgNamePrefix[] = "com.vantrel.";

  // Records the package and saves the store at once. An id that is not a valid package id is
  // logged and ignored, so that no record can break the comma-joined list.
  static void SaveDownloadLessonInfo(const QString& classId, const net::LessonListResponse::Lesson& lesson);
  // Deletes the version record and takes the id out of the list, except where it stands first.
  static void DeleteVersion(const QString& classId);
  static int GetVersion(const QString& classId);
  static QString GetPkgName(const QString& classId);
  static net::Record GetRecord(const QString& classId);
  static std::vector<net::Record> GetRecords();
};

}  // namespace packages

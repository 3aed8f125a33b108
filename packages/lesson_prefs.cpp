/*
 * Keeps a version and a package name per package id in the preference store, plus one comma-joined
 * list of the ids. Saving writes both records and then adds the id to the list; GetRecords walks
 * the list and builds a record per id from the other keys. The list alone decides what GetRecords
 * returns, while GetVersion and GetPkgName answer for unlisted ids too, with 0 and a name made
 * from the id.
 */
#include "packages/lesson_prefs.h"

#include <QStringList>

#include "packages/package_manifest.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace packages {
namespace {

QString VersionKey(const QString& id) { return LessonPrefs::Prefix + id + QStringLiteral("_version"); }
QString PkgNameKey(const QString& id) { return LessonPrefs::Prefix + id + QStringLiteral("_pkgName"); }

}  // namespace

// Membership is decided piece by piece: an id that is part of a longer id ("l00py001" inside
// "l00py0012") is a different package, and matching text would drop or lose its record.
void LessonPrefs::SaveDownloadLessonInfo(const QString& classId, const net::LessonListResponse::Lesson& lesson) {
  if (classId.isEmpty()) return;
  if (!IsValidPackageId(classId)) {
    platform::Log::Warning(QStringLiteral("not recording package with invalid id \"%1\"").arg(classId));
    return;
  }
  platform::Prefs& prefs = platform::Prefs::Instance();
  prefs.SetInt(VersionKey(classId), lesson.classVersion);
  prefs.SetString(PkgNameKey(classId), lesson.pkgName);
  QString list = prefs.GetString(kClassIdsKey);
  if (list.isEmpty()) {
    list = classId;
  } else if (!list.split(QLatin1Char(',')).contains(classId)) {
    // A listed id keeps its place: saving "b" into "common,a" gives "common,a,b", and saving "a"
    // again changes nothing in the list.
    list += QLatin1Char(',') + classId;
  }
  prefs.SetString(kClassIdsKey, list);
  prefs.Save();
}

void LessonPrefs::DeleteVersion(const QString& classId) {
  platform::Prefs& prefs = platform::Prefs::Instance();
  prefs.DeleteKey(VersionKey(classId));
  QStringList pieces = prefs.GetString(kClassIdsKey, QStringLiteral("common")).split(QLatin1Char(','));
  // Runs from the back so that a removal shifts only pieces already checked, and stops before
  // index 0: deleting "a" from "common,a,b,a" leaves "common,b".
  for (qsizetype i = pieces.size() - 1; i >= 1; --i) {
    if (pieces[i] == classId) pieces.removeAt(i);
  }
  prefs.SetString(kClassIdsKey, pieces.join(QLatin1Char(',')));
  prefs.Save();
}

int LessonPrefs::GetVersion(const QString& classId) { return platform::Prefs::Instance().GetInt(VersionKey(classId), 0); }

QString LessonPrefs::GetPkgName(const QString& classId) {
  return platform::Prefs::Instance().GetString(PkgNameKey(classId), kPkgNamePrefix + classId);
}

net::Record LessonPrefs::GetRecord(const QString& classId) { return {classId, GetVersion(classId), GetPkgName(classId)}; }

std::vector<net::Record> LessonPrefs::GetRecords() {
  const QStringList pieces = platform::Prefs::Instance().GetString(kClassIdsKey).split(QLatin1Char(','));
  std::vector<net::Record> records;
  // Splitting an empty string gives one empty piece, which would otherwise become a record with an
  // empty id.
  if (pieces.size() == 1 && pieces.front().isEmpty()) return records;
  for (const QString& piece : pieces) records.push_back(GetRecord(piece));
  return records;
}

}  // namespace packages

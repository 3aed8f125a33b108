#include "maps/course_rules.h"

#include <QFileInfo>
#include <array>

#include "engine/core/application.h"
#include "platform/log.h"
#include "records/db_util.h"

namespace maps {

namespace db = com::vantrel::pelmora::DataBase;

std::shared_ptr<LessonMap> BuildLessonMap(const net::LessonListResponse& response, const Course& course) {
  if (!response.info || response.info->classList.empty()) return nullptr;
  const auto& list = response.info->classList;
  auto lessons = std::make_shared<LessonMap>();
  lessons->reserve(static_cast<qsizetype>(list.size()));
  for (const Lesson& lesson : list) {
    // "a.b.PY003" gives the key "PY003", and a name without a dot is its own key. When two entries
    // share a key, the later one in the list replaces the earlier.
    QString key = lesson.pkgName.section(QLatin1Char('.'), -1);
    if (course.lowerCaseKeys) key = key.toLower();
    lessons->insert(key, lesson);
  }
  return lessons;
}

// The hash lookup answers the usual case; only a miss pays for the scan over all keys. The
// returned pointer goes into the map and holds only while the map is not changed.
const Lesson* FindLesson(const LessonMap& lessons, const QString& classId) {
  if (auto found = lessons.constFind(classId); found != lessons.constEnd()) return &*found;
  for (auto it = lessons.constBegin(); it != lessons.constEnd(); ++it) {
    if (it.key().compare(classId, Qt::CaseInsensitive) == 0) return &*it;
  }
  return nullptr;
}

Lesson* FindLesson(LessonMap& lessons, const QString& classId) {
  if (auto found = lessons.find(classId); found != lessons.end()) return &*found;
  for (auto it = lessons.begin(); it != lessons.end(); ++it) {
    if (it.key().compare(classId, Qt::CaseInsensitive) == 0) return &*it;
  }
  return nullptr;
}

StudyRecords ReadStudyRecords(const QString& uid) {
  StudyRecords records;
  if (uid.isEmpty()) return records;
  using Columns = db::UserAction::ScheduleClassColumns;
  try {
    db::DBUtil* util = db::DBUtil::Instance();
    if (util == nullptr) throw db::DbError("the study database is not open");
    const std::array<db::Column, 2> columns{Columns::U_CLS_ID, Columns::U_CLS_IS_COMP};
    // A named local, because the string_view in the condition points into its bytes and they must
    // still exist when the table is read.
    const QByteArray user = uid.toUtf8();
    const std::array<db::Condition, 1> where{
        db::Condition{Columns::UID, db::Op::Equal, std::string_view(user.constData(), static_cast<size_t>(user.size()))}};
    db::DataReader reader = util->Db().ReadTable(db::UserAction::SCHEDULE_CLASS, columns, where);
    // Created before the first row is read, so a user without rows gets an empty "cls", while a
    // failure before this point leaves no "cls" at all. ComputeUnlockPosition gives 0 for both.
    auto& cls = records[QStringLiteral("cls")];
    while (reader.Read()) {
      cls.insert(QString::fromStdString(reader.GetString(0)), static_cast<int>(reader.GetInt64(1)));
    }
  } catch (const std::exception& e) {
    platform::Log::Error(QStringLiteral("study records of the course map: %1").arg(QString::fromUtf8(e.what())));
  }
  return records;
}

// Takes the highest completed number and ignores gaps: with code "PY", PY003 and PY007 completed
// and PY009 not, the result is 7.
int ComputeUnlockPosition(const StudyRecords* records, const QString& code) {
  if (records == nullptr) return 0;
  const auto cls = records->constFind(QStringLiteral("cls"));
  if (cls == records->constEnd()) return 0;
  const QString upperCode = code.toUpper();
  int best = 0;
  for (auto it = cls->constBegin(); it != cls->constEnd(); ++it) {
    const QString& id = it.key();
    if (id.isEmpty() || it.value() != 1 || id.size() <= 3) continue;
    if (!id.toUpper().contains(upperCode)) continue;
    bool ok = false;
    const int position = id.right(3).toInt(&ok);
    if (ok && position > best) best = position;
  }
  return best;
}

int PinyinPosition(const QString& name, int fallback) {
  if (name.size() <= 3) return fallback;
  bool ok = false;
  const int position = name.right(3).toInt(&ok);
  return ok ? position : fallback;
}

// Unlike PinyinPosition, a bare "012" is long enough and gives 12. The digit check also turns away
// "+12" and "-12", which toInt would accept, so a result lies between 0 and 999.
std::optional<int> LiteracyPosition(const QString& name) {
  if (name.size() < 3) return std::nullopt;
  const QString tail = name.right(3);
  for (QChar c : tail) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  }
  return tail.toInt();
}

bool IsInstalled(const QString& classId) {
  // The id becomes both a folder and a file name, as in lessons/common/common.dll, so one with a
  // path separator counts as not installed.
  if (classId.isEmpty() || classId.contains(QLatin1Char('/')) || classId.contains(QLatin1Char('\\'))) return false;
  return QFileInfo(engine::Application::persistentDataPath() + QStringLiteral("/lessons/") + classId +
                   QLatin1Char('/') + classId + QStringLiteral(".dll"))
      .isFile();
}

// The order matters: a missing entry or address locks the node whatever its position. With an
// unlock position of 7, position 8 is open and 9 is locked.
LessonStatus StateFor(const LessonMap* lessons, const QString& classId, int position, int unlockPosition) {
  const Lesson* lesson = lessons == nullptr ? nullptr : FindLesson(*lessons, classId);
  if (lesson == nullptr || lesson->resUrl.isEmpty()) return LessonStatus::Lock;
  // Compared in 64 bits: the unset position sits one below the largest int.
  if (static_cast<qint64>(position) > static_cast<qint64>(unlockPosition) + 1) return LessonStatus::Lock;
  // A pending update shows as not downloaded even when the files are in place, so the disk is not
  // checked.
  if (lesson->isUpdate != 0) return LessonStatus::UnlockUndownload;
  return IsInstalled(classId) ? LessonStatus::UnlockDownload : LessonStatus::UnlockUndownload;
}

// User 42 gets "42#104" for pinyin and "42#SZ" for literacy, so the two maps never share a file.
std::optional<QString> CacheFileName(const QString& folder, const QString& userId, const Course& course) {
  if (userId.contains(QLatin1Char('/')) || userId.contains(QLatin1Char('\\'))) return std::nullopt;
  const QString suffix = course.cacheByCode ? QString::fromLatin1(course.code) : QString::number(course.classType);
  return QStringLiteral("%1/%2#%3").arg(folder, userId, suffix);
}

const Lesson* CommonEntry(const net::LessonListResponse* response) {
  if (response == nullptr || !response->info || response->info->commonList.empty()) return nullptr;
  return &response->info->commonList.front();
}

CommonAction DecideCommon(const net::LessonListResponse* response, CommonCheck check, bool installed) {
  if (response == nullptr || !response->info) return CommonAction::Nothing;
  const Lesson* common = CommonEntry(response);
  if (common != nullptr && installed && common->isUpdate == 0) return CommonAction::Ready;
  // Only this check looks at the address; the other two ask for a download as soon as there is an
  // entry. An installed package whose update mark is set also gets here.
  if (check == CommonCheck::LiteracyNode) {
    return common != nullptr && !common->resUrl.isEmpty() ? CommonAction::Download : CommonAction::ToastNoSource;
  }
  return common == nullptr ? CommonAction::ToastNoCommon : CommonAction::Download;
}

bool MorePagesRemain(const net::LessonListResponse& reply, int pagesRead, std::size_t lessonsRead) {
  if (!reply.info || reply.info->classList.empty() || pagesRead >= kMaxClassListPages) return false;
  const net::Json& page = reply.info->page.value;
  if (!page.is_object()) return false;
  auto number = [&page](const char* key) -> std::optional<std::int64_t> {
    const auto it = page.find(key);
    if (it == page.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
  };
  // The page count decides; a server that only gives the total is followed until it is reached.
  if (const auto total = number("totalPage")) return number("currentPage").value_or(pagesRead) < *total;
  if (const auto count = number("totalCount")) return std::int64_t(lessonsRead) < *count;
  return false;
}

}  // namespace maps

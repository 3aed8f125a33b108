/*
 * Keeps class lists, the set of downloaded lessons and the common entry in one static State, with
 * copies in JSON files. Content comes from the server through GetLessonList or from disk through
 * the AsyncGet methods; ApplyList puts a class list from either source into the list set and the
 * user's map, and Answer hands the caller what memory then holds. A change to a set or to the
 * common entry raises its count, which tells a disk load still under way that its content is old.
 * Workers only read files and build values, and go back through OnMain before State is touched.
 */
#include "packages/lesson_manager.h"

#include <QPointer>
#include <QThreadPool>

#include "engine/core/application.h"
#include "engine/core/worker_pool.h"
#include "net/http_utils.h"
#include "packages/cache_files.h"
#include "packages/md5.h"
#include "packages/package_manifest.h"
#include "platform/log.h"

namespace packages {
namespace {

using Lesson = LessonManager::Lesson;
using LessonSet = LessonManager::LessonSet;

void Remove(LessonSet& set, const Lesson& lesson) {
  std::erase_if(set, [&](const Lesson& l) { return l.pkgName == lesson.pkgName; });
}

void Add(LessonSet& set, const Lesson& lesson) {
  for (const Lesson& l : set) {
    if (l.pkgName == lesson.pkgName) return;
  }
  set.push_back(lesson);
}

QString FilePath(const QString& name) { return LessonManager::RootPath() + Md5::Md5Encrypt(name); }
QString DownloadedPath() { return FilePath(QStringLiteral("DownloadedLessons")); }
QString CommonPath() { return FilePath(QStringLiteral("common")); }
// The file name is the digest that ListKey also gives, so a list's key in memory and its file
// match: user "u7" with type 2 hashes "u72" for both.
QString ListPath(const QString& uid, int lessonType) { return FilePath(uid + QString::number(lessonType)); }

// An unreadable file reads as no entries.
LessonSet ReadSet(const QString& path) {
  QString error;
  const auto json = CacheFiles::Load(path, &error);
  LessonSet set;
  if (!json || !json->is_array()) return set;
  for (const auto& item : *json) {
    auto mapped = net::MapJson<Lesson>(item);
    // One entry that cannot be mapped discards the whole file, entries already read included,
    // rather than giving a partial list.
    if (!mapped) return {};
    Add(set, *mapped.value);
  }
  return set;
}

nlohmann::ordered_json SetJson(const LessonSet& set) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const Lesson& lesson : set) array.push_back(net::ToJson(lesson));
  return array;
}

// The class-list reply as this cache reads it: a reply without a class list must be told apart
// from one with an empty list, since only a list replaces what the user's cache holds.
struct ListReply : net::Response {
  struct Info {
    std::optional<std::vector<Lesson>> classList;
    std::vector<Lesson> commonList;
    template <class Self, class V>
    static void Fields(Self& s, V& v) {
      v("classList", s.classList);
      v("commonList", s.commonList);
    }
  };
  std::optional<Info> info;
  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    Response::Fields(s, v);
    v("info", s.info);
  }
};

// One downloaded package as this cache reports it, the package name first.
struct DownloadedRecord {
  QString classPkgName;
  QString classId;
  std::int32_t classVersion = 0;
  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    v("classPkgName", s.classPkgName);
    v("classId", s.classId);
    v("classVersion", s.classVersion);
  }
};

template <class F>
void OnMain(F action) {
  QMetaObject::invokeMethod(CacheFiles::MainThread(), std::move(action), Qt::QueuedConnection);
}

}  // namespace

LessonManager::State& LessonManager::state() {
  static State s;
  return s;
}

QString LessonManager::RootPath() { return engine::Application::persistentDataPath() + QStringLiteral("/"); }

QString LessonManager::ListKey(const QString& uid, int lessonType) {
  return Md5::Md5Encrypt(uid + QString::number(lessonType));
}

void LessonManager::LoadDownloadedNow() {
  State& s = state();
  // The file is read on the calling thread, but only while no set exists. The count goes up so
  // that a background load started earlier cannot replace the set that the caller is about to use
  // or change.
  if (s.downloaded) return;
  s.downloaded = ReadSet(DownloadedPath());
  ++s.downloadedChanges;
}

// Entries keyed by an unusable id are left out of the user's map but kept in the list set.
void LessonManager::ApplyList(const QString& uid, int lessonType, const LessonSet& entries) {
  State& s = state();
  UserLessons& lessons = s.cache[uid];
  const QString key = ListKey(uid, lessonType);
  LessonSet& set = s.memory[key];
  // The entries passed in must not be this same set, since it is emptied before they are read.
  // Only the list set is replaced; the user's map is shared by all class types of the uid and is
  // added to, so entries of other types stay.
  set.clear();
  ++s.memoryChanges[key];
  for (const Lesson& lesson : entries) {
    // Lower case makes "a.b.Math1" and "a.b.math1" one key, "math1", where the last one wins. In
    // the list set they remain two entries, as names are compared exactly there.
    const QString id = lesson.pkgName.toLower().section(QLatin1Char('.'), -1);
    if (IsValidPackageId(id)) {
      lessons.insert(id, lesson);
    } else {
      platform::Log::Warning(QStringLiteral("class list entry with unusable package name \"%1\" skipped").arg(lesson.pkgName));
    }
    Add(set, lesson);
  }
}

void LessonManager::Answer(const QString& uid, const Callback& callback) {
  if (!callback) return;
  const State& s = state();
  const auto found = s.cache.constFind(uid);
  // The pointer leads into the cache itself, so a callback may use it during the call but must
  // copy what it wants to keep.
  callback(s.common, uid.isEmpty() || found == s.cache.constEnd() ? nullptr : &*found);
}

void LessonManager::GetLessonList(engine::Component* host, const QString& uid, int lessonType, Callback callback) {
  // Without a host, a user or a type no request is made, and the callback runs before this method
  // returns.
  if (!host || uid.isEmpty() || lessonType == 0) {
    Answer(uid, callback);
    return;
  }
  LoadDownloadedNow();
  std::vector<DownloadedRecord> records;
  for (const Lesson& lesson : *state().downloaded) {
    records.push_back({lesson.pkgName, lesson.pkgName.section(QLatin1Char('.'), -1), lesson.classVersion});
  }
  net::FormFields form = net::HttpUtils::GetClassData(lessonType, 1, {});
  // The replace handler puts a substitute character in place of invalid UTF-8, where the default
  // handler would throw.
  form.Set(QStringLiteral("clazzRecord"),
           QString::fromStdString(net::ToJson(records).dump(-1, ' ', false, net::Json::error_handler_t::replace)));
  net::HttpUtils::Post<ListReply>(
      host, QLatin1String(net::ApiPath::GetClassList), form,
      [uid, lessonType, callback](const QString& error, const ListReply* reply) {
        if (!error.isEmpty() || !reply || reply->result != net::Response::RESPONSE_OK) {
          Answer(uid, callback);
          return;
        }
        if (!reply->info) return;
        if (!reply->info->commonList.empty()) {
          state().common = reply->info->commonList.front();
          ++state().commonChanges;
          AsyncSaveCommonInfo(*state().common);
        }
        if (!reply->info->classList) return;
        LessonSet entries(reply->info->classList->begin(), reply->info->classList->end());
        ApplyList(uid, lessonType, entries);
        AsyncSaveLessonInfoToDisk(uid, lessonType, state().memory[ListKey(uid, lessonType)]);
        Answer(uid, callback);
      });
}

void LessonManager::LessonStatusUpdate(const Lesson& lesson, const QString& uid, int lessonType, bool isDelete) {
  State& s = state();
  const QString key = ListKey(uid, lessonType);
  LessonSet& set = s.memory[key];
  // Removing and appending replaces the old record and moves the lesson to the end. The argument
  // must not refer into either set, because the removal would destroy it before it is copied back.
  Remove(set, lesson);
  set.push_back(lesson);
  ++s.memoryChanges[key];
  AsyncSaveLessonInfoToDisk(uid, lessonType, set);
  // The stored set must be in memory before it is changed; without this the save below would
  // overwrite the file with this one lesson.
  LoadDownloadedNow();
  Remove(*s.downloaded, lesson);
  if (!isDelete) s.downloaded->push_back(lesson);
  ++s.downloadedChanges;
  AsyncSaveDownloadedLessonsToDisk(*s.downloaded);
}

void LessonManager::CommonStatusUpdate(const std::optional<Lesson>& common, bool isDelete) {
  if (!common) return;
  State& s = state();
  s.common = common;
  ++s.commonChanges;
  AsyncSaveCommonInfo(*common);
  LoadDownloadedNow();
  Remove(*s.downloaded, *common);
  ++s.downloadedChanges;
  if (isDelete) return;
  s.downloaded->push_back(*common);
  AsyncSaveDownloadedLessonsToDisk(*s.downloaded);
}

void LessonManager::AsyncGetDownloadedLessonsInfoFromDisk() {
  // Taken before the worker starts. If it is 4 here and a status update makes it 5 while the file
  // is read, the comparison fails and the loaded set is dropped.
  const quint64 changes = state().downloadedChanges;
  const QString path = DownloadedPath();
  engine::WorkerPool::Get().start([path, changes] {
    LessonSet set = ReadSet(path);
    OnMain([set = std::move(set), changes] {
      if (state().downloadedChanges != changes) return;
      state().downloaded = set;
      ++state().downloadedChanges;
    });
  });
}

void LessonManager::AsyncGetLessonInfoFromDisk(const QString& uid, int lessonType, Callback callback) {
  const QString key = ListKey(uid, lessonType);
  const quint64 changes = state().memoryChanges.value(key);
  const QString path = ListPath(uid, lessonType);
  engine::WorkerPool::Get().start([path, key, changes, uid, lessonType, callback] {
    LessonSet set = ReadSet(path);
    OnMain([set = std::move(set), key, changes, uid, lessonType, callback] {
      // An outdated load skips only the applying; the callback still runs and gets what memory
      // holds by then.
      if (state().memoryChanges.value(key) == changes) ApplyList(uid, lessonType, set);
      Answer(uid, callback);
    });
  });
}

void LessonManager::AsyncGetCommonInfoFromDisk() {
  const quint64 changes = state().commonChanges;
  const QString path = CommonPath();
  engine::WorkerPool::Get().start([path, changes] {
    QString error;
    const auto json = CacheFiles::Load(path, &error);
    if (!json) {
      if (!error.isEmpty()) platform::Log::Error(error);
      return;
    }
    auto mapped = net::MapJson<Lesson>(*json);
    if (!mapped) {
      platform::Log::Error(mapped.error);
      return;
    }
    OnMain([common = *mapped.value, changes] {
      if (state().commonChanges != changes) return;
      state().common = common;
      ++state().commonChanges;
    });
  });
}

void LessonManager::AsyncSaveLessonInfoToDisk(const QString& uid, int lessonType, const LessonSet& set) {
  // The JSON is built before Save is called, so the caller may go on changing the set.
  CacheFiles::Save(ListPath(uid, lessonType), SetJson(set));
}

// The file name has no user in it: the downloaded lessons are one set for all users of this data
// folder.
void LessonManager::AsyncSaveDownloadedLessonsToDisk(const LessonSet& set) { CacheFiles::Save(DownloadedPath(), SetJson(set)); }

void LessonManager::AsyncSaveCommonInfo(const Lesson& common) { CacheFiles::Save(CommonPath(), net::ToJson(common)); }

}  // namespace packages

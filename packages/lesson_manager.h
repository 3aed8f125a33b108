#pragma once
// A second cache of class lists for hot-loaded code: per user and class type in memory and in
// MD5-named files of the persistent data folder, with the set of downloaded lessons and the last
// common-package entry. Main thread; files are read and written on workers.
//
// Each in-memory set carries a change count, so that a load from disk that finishes after the set
// changed is dropped instead of bringing old content back.
#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "net/reply_records.h"

namespace engine {
class Component;
}

namespace packages {

class LessonManager {
 public:
  using Lesson = net::LessonListResponse::Lesson;
  // Entries are unique by package name, in the order first added.
  using LessonSet = std::vector<Lesson>;
  using UserLessons = QHash<QString, Lesson>;
  // The common entry and the user's map, or none when the user has none.
  using Callback = std::function<void(const std::optional<Lesson>& common, const UserLessons* lessons)>;

  static QString RootPath();
  static QString ListKey(const QString& uid, int lessonType);

  static void GetLessonList(engine::Component* host, const QString& uid, int lessonType, Callback callback);
  static void LessonStatusUpdate(const Lesson& lesson, const QString& uid, int lessonType, bool isDelete);
  static void CommonStatusUpdate(const std::optional<Lesson>& common, bool isDelete);
  static void AsyncGetDownloadedLessonsInfoFromDisk();
  static void AsyncGetLessonInfoFromDisk(const QString& uid, int lessonType, Callback callback);
  static void AsyncGetCommonInfoFromDisk();
  static void AsyncSaveLessonInfoToDisk(const QString& uid, int lessonType, const LessonSet& set);
  static void AsyncSaveDownloadedLessonsToDisk(const LessonSet& set);
  static void AsyncSaveCommonInfo(const Lesson& common);
  static void AsyncInit() {}

  static const QHash<QString, LessonSet>& MemoryCacheLessonInfo() { return state().memory; }
  static const QHash<QString, UserLessons>& Cache() { return state().cache; }
  static const std::optional<LessonSet>& Downloaded() { return state().downloaded; }
  static const std::optional<Lesson>& Common() { return state().common; }
  // Forgets everything held in memory (a new run, for tests).
  static void Reset() { state() = {}; }

 private:
  struct State {
    QHash<QString, LessonSet> memory;
    QHash<QString, quint64> memoryChanges;
    QHash<QString, UserLessons> cache;
    std::optional<LessonSet> downloaded;
    quint64 downloadedChanges = 0;
    std::optional<Lesson> common;
    quint64 commonChanges = 0;
  };
  static State& state();
  static void LoadDownloadedNow();
  static void ApplyList(const QString& uid, int lessonType, const LessonSet& entries);
  static void Answer(const QString& uid, const Callback& callback);
};

}  // namespace packages

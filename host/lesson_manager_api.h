#pragma once
// The lesson-list cache as lesson code sees it, registered as "LessonManager": the same operations
// under the same names. Lesson records are plain objects with the class-list entry's fields;
// callbacks get (common, lessons), lessons keyed by package name, null where there are none.
// Lists are fetched and cached for the signed-in user of the launch only.
#include <QJSValue>
#include <QObject>
#include <QPointer>

#include "engine/core/component.h"
#include "packages/lesson_manager.h"
#include "platform/script.h"

namespace com::vantrel::starter::Hotfix {

class LessonManagerApi : public QObject {
  Q_OBJECT
  Q_PROPERTY(QJSValue Common READ common)
 public:
  LessonManagerApi(platform::Script& script, engine::Component* host) : script_(script), host_(host) {}

  QJSValue common();
  Q_INVOKABLE void GetLessonList(const QString& uid, int lessonType, const QJSValue& callback);
  Q_INVOKABLE void LessonStatusUpdate(const QJSValue& lesson, const QString& uid, int lessonType, bool isDelete);
  Q_INVOKABLE void CommonStatusUpdate(const QJSValue& common, bool isDelete);
  Q_INVOKABLE void AsyncGetDownloadedLessonsInfoFromDisk();
  Q_INVOKABLE void AsyncGetLessonInfoFromDisk(const QString& uid, int lessonType, const QJSValue& callback);
  Q_INVOKABLE void AsyncGetCommonInfoFromDisk();
  Q_INVOKABLE void AsyncSaveLessonInfoToDisk(const QString& uid, int lessonType, const QJSValue& lessons);
  Q_INVOKABLE void AsyncSaveDownloadedLessonsToDisk(const QJSValue& lessons);
  Q_INVOKABLE void AsyncSaveCommonInfo(const QJSValue& common);
  Q_INVOKABLE void AsyncInit() {}

 private:
  bool OwnUser(const QString& uid);
  // Script records as lesson entries; false, with a script error, at the first that is not one.
  bool ToLessons(const QJSValue& lessons, packages::LessonManager::LessonSet& set);
  platform::Script& script_;
  QPointer<engine::Component> host_;
};

}  // namespace com::vantrel::starter::Hotfix

/*
 * Carries lesson-list calls from script to LessonManager and its results back, with JSON as the
 * form between script objects and typed entries. Calls that take a uid compare it with the
 * launched user first, then convert their records, and only then run the operation through
 * script_.Guard. A refused user or a malformed record therefore ends as a script error before
 * LessonManager is touched. Results take the reverse way as freshly built script objects, with
 * null for an absent entry or list.
 */
#include "host/lesson_manager_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "host/script_callback.h"
#include "host/starter.h"
#include "net/json_mapping.h"
#include "packages/lesson_manager.h"
#include "platform/json_record.h"

namespace com::vantrel::starter::Hotfix {

namespace {
using packages::LessonManager;
using Lesson = LessonManager::Lesson;

QJSValue ToScript(QJSEngine& engine, const nlohmann::ordered_json& json) {
  // With the default handler dump throws on text that is not valid UTF-8; replace puts U+FFFD
  // there, so one damaged name does not lose the whole record.
  const QByteArray text = QByteArray::fromStdString(json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  const QJsonDocument doc = QJsonDocument::fromJson(text);
  return doc.isObject() ? engine.toScriptValue(doc.object()) : engine.toScriptValue(doc.array());
}

QJSValue LessonValue(QJSEngine& engine, const std::optional<Lesson>& lesson) {
  return lesson ? ToScript(engine, net::ToJson(*lesson)) : QJSValue(QJSValue::NullValue);
}

// A null pointer becomes script null, while an empty map becomes an empty object, so a callback
// can tell "no list" from "a list with nothing in it".
QJSValue LessonsValue(QJSEngine& engine, const LessonManager::UserLessons* lessons) {
  if (!lessons) return QJSValue(QJSValue::NullValue);
  QJSValue map = engine.newObject();
  for (auto it = lessons->begin(); it != lessons->end(); ++it) map.setProperty(it.key(), ToScript(engine, net::ToJson(it.value())));
  return map;
}

// A record of script as a class-list entry: through JSON text, by the same strict mapping the
// server's replies go through.
std::optional<Lesson> ToLesson(platform::Script& script, const QJSValue& value, QString* error) {
  const auto text = script.Call(script.Find(QStringLiteral("JSON.stringify")), QJSValue(), {value});
  // JSON.stringify gives undefined, not a string, for undefined or a function, so the isString
  // test has to stand beside ok(); otherwise such a value would go on to the parser as text.
  if (!text.ok() || !text.value.isString()) {
    *error = QStringLiteral("a lesson record is an object of the class list's fields");
    return std::nullopt;
  }
  const auto parsed = platform::TryParseJson(text.value.toString().toStdString());
  if (!parsed.value) {
    *error = QStringLiteral("a lesson record is an object of the class list's fields");
    return std::nullopt;
  }
  auto mapped = net::MapJson<Lesson>(*parsed.value);
  // The mapper's own message is handed on, and callers put "LessonManager: " before it, so script
  // learns why its record was refused.
  if (!mapped) {
    *error = mapped.error;
    return std::nullopt;
  }
  return *mapped.value;
}

// Anything that is not a function gives an empty callback, so script may leave the callback out
// without causing an error here.
LessonManager::Callback Reply(const QJSValue& fn) {
  if (!fn.isCallable()) return {};
  return [cb = ScriptCallback(fn, QStringLiteral("LessonManager"))](const std::optional<Lesson>& common,
                                                                    const LessonManager::UserLessons* lessons) {
    // Copies: the callback runs later, and the script values are made then.
    const std::optional<Lesson> c = common;
    const std::optional<LessonManager::UserLessons> l = lessons ? std::optional(*lessons) : std::nullopt;
    cb([&](platform::Script& s) {
      return QJSValueList{LessonValue(s.engine(), c), LessonsValue(s.engine(), l ? &*l : nullptr)};
    });
  };
}
}  // namespace

// Entries are appended as they convert, so a failure leaves the earlier ones in `set`: if the
// third of five records is bad, it holds two. Callers must drop the set on false. An empty list
// succeeds and leaves the set empty.
bool LessonManagerApi::ToLessons(const QJSValue& lessons, LessonManager::LessonSet& set) {
  if (!lessons.isArray()) {
    script_.engine().throwError(QStringLiteral("LessonManager: a list of lesson records is needed"));
    return false;
  }
  const quint32 n = lessons.property(QStringLiteral("length")).toUInt();
  for (quint32 i = 0; i < n; ++i) {
    QString error;
    const auto l = ToLesson(script_, lessons.property(i), &error);
    if (!l) {
      script_.engine().throwError(QStringLiteral("LessonManager: ") + error);
      return false;
    }
    set.push_back(*l);
  }
  return true;
}

// throwError only marks the error in the engine and does not unwind C++, so every caller has to
// return at once when this gives false.
bool LessonManagerApi::OwnUser(const QString& uid) {
  if (uid == Starter::launchedUser()) return true;
  script_.engine().throwError(QStringLiteral("LessonManager: lists are kept for the signed-in user only"));
  return false;
}

// Each read builds a new object, so changing a field of it in script does not alter the cached
// entry.
QJSValue LessonManagerApi::common() { return LessonValue(script_.engine(), LessonManager::Common()); }

void LessonManagerApi::GetLessonList(const QString& uid, int lessonType, const QJSValue& callback) {
  // host_ becomes null once its component is destroyed. It is tested first, so a call after that
  // ends quietly, with neither a script error nor a callback.
  if (!host_ || !OwnUser(uid)) return;
  script_.Guard([&] { LessonManager::GetLessonList(host_, uid, lessonType, Reply(callback)); });
}

void LessonManagerApi::LessonStatusUpdate(const QJSValue& lesson, const QString& uid, int lessonType, bool isDelete) {
  if (!OwnUser(uid)) return;
  QString error;
  const auto l = ToLesson(script_, lesson, &error);
  if (!l) return script_.engine().throwError(QStringLiteral("LessonManager: ") + error);
  script_.Guard([&] { LessonManager::LessonStatusUpdate(*l, uid, lessonType, isDelete); });
}

void LessonManagerApi::CommonStatusUpdate(const QJSValue& common, bool isDelete) {
  std::optional<Lesson> c;
  // Null and undefined are accepted and passed on as an empty optional; any other value must
  // convert, or the update is not made.
  if (!common.isNull() && !common.isUndefined()) {
    QString error;
    c = ToLesson(script_, common, &error);
    if (!c) return script_.engine().throwError(QStringLiteral("LessonManager: ") + error);
  }
  script_.Guard([&] { LessonManager::CommonStatusUpdate(c, isDelete); });
}

void LessonManagerApi::AsyncGetDownloadedLessonsInfoFromDisk() {
  script_.Guard([] { LessonManager::AsyncGetDownloadedLessonsInfoFromDisk(); });
}

void LessonManagerApi::AsyncGetLessonInfoFromDisk(const QString& uid, int lessonType, const QJSValue& callback) {
  if (!OwnUser(uid)) return;
  script_.Guard([&] { LessonManager::AsyncGetLessonInfoFromDisk(uid, lessonType, Reply(callback)); });
}

void LessonManagerApi::AsyncGetCommonInfoFromDisk() {
  script_.Guard([] { LessonManager::AsyncGetCommonInfoFromDisk(); });
}

void LessonManagerApi::AsyncSaveLessonInfoToDisk(const QString& uid, int lessonType, const QJSValue& lessons) {
  if (!OwnUser(uid)) return;
  LessonManager::LessonSet set;
  // The user check has already passed by now, so a list for another uid is refused without
  // converting a single record.
  if (!ToLessons(lessons, set)) return;
  script_.Guard([&] { LessonManager::AsyncSaveLessonInfoToDisk(uid, lessonType, set); });
}

// There is no uid to check here, as the downloaded list is not saved under a user.
void LessonManagerApi::AsyncSaveDownloadedLessonsToDisk(const QJSValue& lessons) {
  LessonManager::LessonSet set;
  if (!ToLessons(lessons, set)) return;
  script_.Guard([&] { LessonManager::AsyncSaveDownloadedLessonsToDisk(set); });
}

void LessonManagerApi::AsyncSaveCommonInfo(const QJSValue& common) {
  QString error;
  // Unlike CommonStatusUpdate, this has no special case for null: it goes through ToLesson like
  // any other value.
  const auto c = ToLesson(script_, common, &error);
  if (!c) return script_.engine().throwError(QStringLiteral("LessonManager: ") + error);
  script_.Guard([&] { LessonManager::AsyncSaveCommonInfo(*c); });
}

}  // namespace com::vantrel::starter::Hotfix

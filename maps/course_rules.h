#pragma once
// The rules both course maps share: which lessons a class list holds, how far the child has come,
// what state a lesson node shows and whether the common package must be fetched first. Plain
// functions over plain records, so the pinyin and the literacy map apply exactly the same rules.
#include <QHash>
#include <QString>
#include <memory>
#include <optional>

#include "net/reply_records.h"

namespace maps {

using Lesson = net::LessonListResponse::Lesson;
// Lessons of a class list by the last segment of their package name.
using LessonMap = QHash<QString, Lesson>;
// At most one key, "cls": class id to its completion value (1 when completed).
using StudyRecords = QHash<QString, QHash<QString, int>>;

// The identity of one map: what the server is asked for and what class ids contain.
struct Course {
  int classType;
  const char* code;
  // The literacy map's nodes are named in lower case, so its lesson keys are too.
  bool lowerCaseKeys;
  // The cache file's suffix: the class type (pinyin) or the course code (literacy).
  bool cacheByCode;
  // The literacy map keeps the unlock position in the preferences, shows the wait box while no
  // cached list is up, offers a retry when that request fails, and applies a fresh list before it
  // checks the common package.
  bool literacy;
};
inline constexpr Course kPinyin{104, "PY", false, false, false};
inline constexpr Course kLiteracy{102, "SZ", true, true, true};

enum class LessonStatus { NotCanDownload = 0, Lock = 1, UnlockUndownload = 2, UnlockDownload = 3 };

// The position of a node whose name gives none: beyond every unlock position.
inline constexpr int kNoPosition = 2147483646;
inline constexpr char kCommonId[] = "common";
inline constexpr char kClassListPath[] = "clazz/getClassList";
// The preference, after the user id, that keeps the literacy map's last unlock position.
inline constexpr char kUnlockPositionKey[] = "#UnlockPosition";
inline constexpr char kClassListFailedTitle[] = "提示";
inline constexpr char kClassListFailedText[] = "获取课程数据失败，是否重试。";
// A class list comes a page at a time; a server that keeps saying more remain is not followed
// past this many pages.
inline constexpr int kMaxClassListPages = 64;

// Whether the page record of a class-list reply says that pages after this one remain.
bool MorePagesRemain(const net::LessonListResponse& reply, int pagesRead, std::size_t lessonsRead);

// Null when the list holds no lessons (the nodes then keep their states).
std::shared_ptr<LessonMap> BuildLessonMap(const net::LessonListResponse& response, const Course& course);
// The entry of classId: the same key, else one that differs only in letter case.
const Lesson* FindLesson(const LessonMap& lessons, const QString& classId);
Lesson* FindLesson(LessonMap& lessons, const QString& classId);

// The current study database's records of user uid; empty without a user or a database. Failures
// are logged and give what was read so far.
StudyRecords ReadStudyRecords(const QString& uid);
// The highest completed position of the course whose code is `code`; 0 when none.
int ComputeUnlockPosition(const StudyRecords* records, const QString& code);

// Positions from node names. Pinyin: the last three characters when the name is longer than three
// and they read as a number, else `fallback`. Literacy: the last three characters, digits only.
int PinyinPosition(const QString& name, int fallback = kNoPosition);
std::optional<int> LiteracyPosition(const QString& name);

// The package's code module is in place under the persistent data folder.
bool IsInstalled(const QString& classId);
inline bool IsCommonInstalled() { return IsInstalled(QString::fromLatin1(kCommonId)); }

// The one state rule of every lesson node.
LessonStatus StateFor(const LessonMap* lessons, const QString& classId, int position, int unlockPosition);
// The node shows the next-lesson highlight.
inline bool IsNextLesson(int position, int unlockPosition) { return position == unlockPosition + 1; }

// The per-user cache file of a map's class list; none when the user id is not a plain name part.
std::optional<QString> CacheFileName(const QString& folder, const QString& userId, const Course& course);

// What the common package asks for before anything else happens.
enum class CommonAction {
  Ready,          // installed and current
  Download,       // fetch and install the first common entry
  ToastNoCommon,  // a fresh list without a common package: "无法安装启动课程"
  ToastNoSource,  // literacy node: no entry or no address: "无法下载公共资源"
  Nothing,        // no list or no info: nothing to decide on
};
inline constexpr char kNoCommonText[] = "无法安装启动课程";
inline constexpr char kNoCommonSourceText[] = "无法下载公共资源";

enum class CommonCheck {
  FreshList,     // with every fresh list, both maps
  PinyinNode,    // before a pinyin node acts
  LiteracyNode,  // before a literacy node acts
};
// `installed` is whether the common package is in place (IsCommonInstalled()).
CommonAction DecideCommon(const net::LessonListResponse* response, CommonCheck check, bool installed);
// The entry DecideCommon acts on: the first common entry, when there is one.
const Lesson* CommonEntry(const net::LessonListResponse* response);

}  // namespace maps

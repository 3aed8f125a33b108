#pragma once
// The class-list road of one course map, shared by the pinyin and the literacy controller: the
// cached list shown at once, the fresh list from the server, the handler chain run with every fresh
// list, the study records and the unlock position, and the common package. The owner component
// runs the requests and downloads as its routines; once this object is gone, nothing that was
// started from it reaches the map.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "engine/core/component.h"
#include "maps/course_rules.h"
#include "maps/package_install.h"
#include "platform/hook.h"

namespace maps {

class CourseList {
 public:
  // Calls into subsystems above or beside the maps that are not part of them.
  struct Hooks {
    // The study-data upload, and the download of the user's server progress (which ends with
    // the broadcast "OnSaveClassProgressOk").
    platform::Hook<void()> syncStudyData;
    platform::Hook<void()> getStudyData;
  };
  static inline Hooks hooks;

  // What the map does with an applied list: the nodes get the lesson map and the position. The
  // nodes share the map: an install clears its entry's update mark for every holder.
  using Refreshed = std::function<void(std::shared_ptr<LessonMap> lessons, int unlockPosition)>;

  CourseList(engine::Component* owner, const Course& course, Refreshed refreshed);
  // What the map shows besides its nodes when a list is applied (not when merged progress only
  // moves the unlock position); runs before the nodes are refreshed.
  void OnListApplied(std::function<void(int unlockPosition)> listApplied) { listApplied_ = std::move(listApplied); }
  // What the map does with every new unlock position, from a list or from merged progress; runs
  // after the list's own step above and before the nodes are refreshed.
  void OnUnlockPosition(std::function<void(int unlockPosition)> moved) { unlockMoved_ = std::move(moved); }
  ~CourseList();
  CourseList(const CourseList&) = delete;
  CourseList& operator=(const CourseList&) = delete;

  const Course& course() const { return course_; }
  const QString& code() const { return code_; }
  // The scene may name the course code; an empty text keeps the course's own.
  void SetCode(const QString& code);

  // The cache file first (read on a worker), then the server. The server's list comes a page at a
  // time; the pages are joined and the whole list goes through the handler chain once.
  void GetClassList();
  // The server only (the literacy retry): `wait` shows the wait box while it runs and offers a
  // retry when it fails.
  void GetLessonInfoByNetwork(bool wait);
  // The handler chain of a fresh list, in the map's order.
  void OnFreshList(net::LessonListResponse response);
  // Shows a list on the map; an empty or missing class list changes nothing.
  void Refresh(const net::LessonListResponse& response);
  // Writes a list that came from the server to the user's cache file.
  void CacheClassInfo(const net::LessonListResponse* response);
  // "RefreshCache": the current list again (a cached one is never written back), with the update
  // marks that installs cleared in the lesson map.
  void RefreshCache();
  // "OnSaveClassProgressOk": new records, new position, every node refreshed.
  void OnSaveClassProgressOk();
  // The same without waiting for a first lesson map.
  void UpdateLessons();

  // The common check of every fresh list: keeps the list, then toasts or downloads as needed.
  void CheckCommon(net::LessonListResponse response);
  // Before a pinyin node acts: true when the common package is ready; otherwise the fresh-list
  // check runs on the current list and false comes back.
  bool IsCommonOk();
  // Before a literacy node acts.
  bool CheckCommonForNode();
  // Shows the wait box while the common package comes, with a cancel while it downloads.
  void DownloadCommon(Lesson common);
  bool IsCommonBusy() const { return common_.IsDownloading() || common_.IsInstalling(); }
  // Stops a running common download and takes its wait box down. An install that runs goes on
  // (the store completes and records it) without the box.
  void CancelCommon();
  // The map is hidden or goes: nothing of it stays on screen and nothing of it stays busy.
  void OnMapHidden() { CancelCommon(); }

  const std::optional<net::LessonListResponse>& response() const { return response_; }
  std::shared_ptr<LessonMap> lessons() const { return lessons_; }
  const StudyRecords& records() const { return records_; }
  int unlockPosition() const { return unlockPosition_; }
  // The list read from the cache file that was last shown, for tests and the literacy wait box.
  bool cacheShown() const { return cacheShown_; }

  // The cache file of the signed-in user, none for an id that is not a plain name.
  std::optional<QString> CacheFile() const;
  // Reads a cache file: Base64 of gzip, or plain JSON. None, logged, when it cannot be read.
  static std::optional<net::LessonListResponse> ReadCacheFile(const QString& path);

 private:
  void Request();
  void RequestPage(int page, bool wait, std::shared_ptr<net::LessonListResponse> joined);
  void RequestFailed(bool wait);
  void NewUnlockPosition();
  void Apply(const std::shared_ptr<LessonMap>& lessons);
  void RunCommon(CommonAction action);
  // The wait box of the common package, hidden only by the one who showed it.
  void ShowCommonWait(const QString& text, bool cancellable);
  void HideCommonWait();

  engine::Component* owner_;
  Course course_;
  QString code_;
  Refreshed refreshed_;
  std::function<void(int)> listApplied_;
  std::function<void(int)> unlockMoved_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::optional<net::LessonListResponse> response_;
  std::shared_ptr<LessonMap> lessons_;
  StudyRecords records_;
  int unlockPosition_ = 0;
  bool cacheShown_ = false;
  bool waitShown_ = false;
  PackageInstall common_;
};

}  // namespace maps

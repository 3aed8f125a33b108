#pragma once
// A lesson node of the pinyin map: shows the state of its lesson and, on a tap, plays the lock
// voice, downloads and installs the lesson, or enters it. A long press on an installed node offers
// to delete it; drags that start on it scroll the map.
#include <QString>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "maps/course_rules.h"
#include "maps/node_download.h"

class ProgressBar;

namespace engine {
class Image;
class Node;
class ScrollRect;
struct PointerEventData;
}  // namespace engine

namespace maps {

class CourseList;

class LButton : public engine::Component {
  Q_OBJECT

 public:
  static constexpr const char* kDownloadText = NodeDownload::kDownloadText;
  static constexpr const char* kInstallText = NodeDownload::kInstallText;
  static constexpr char kCancelText[] = "取消下载...";
  static constexpr char kCannotDownloadText[] = "不能下载";
  static constexpr char kLockedText[] = "未解锁";
  static constexpr char kDeleteTitle[] = "删除课程";
  static constexpr char kDeleteMessage[] = "你是否要删除该课程";
  // The lesson's name for the delete dialog when the list gives none: its place on the map.
  static constexpr char kUnnamedLesson[] = "第%1课";
  static constexpr float kLongPressSeconds = 1.0f;
  // The scene object that carries the map's controller and hears the node's messages.
  static constexpr char kControllerObject[] = "LessonController";

  // Set by the map when it registers its nodes; asked before a download or an entry.
  CourseList* Controller = nullptr;

  const QString& ClazzId() const { return clazzId_; }
  int position() const { return position_; }
  LessonStatus status() const { return status_; }
  bool started() const { return started_; }
  bool IsDownloading() const { return download_.IsDownloading(); }
  bool IsInstalling() const { return download_.IsInstalling(); }

  void Init(const QString& clazzId);
  void Refresh(std::shared_ptr<LessonMap> lessons, int unlockPosition);
  void OnClick();
  void Download(const Lesson& lesson);
  // The delete dialog's question, with the name of the lesson it deletes on a line of its own.
  static QString DeleteMessage(const Lesson* lesson, int position);
  void UpdateUi(LessonStatus status);

  // Pointer handling, as the node's event trigger passes it on.
  void OnPointerDown(engine::PointerEventData& e);
  void OnPointerUp(engine::PointerEventData& e);
  void OnBeginDrag(engine::PointerEventData& e);
  void OnDrag(engine::PointerEventData& e);
  void OnEndDrag(engine::PointerEventData& e);

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  static engine::Routine LongPress(LButton& self);
  void ShowDeleteDialog();
  void SendToController(const char* message);
  void CancelDownload();

  ProgressBar* progressBar_ = nullptr;
  engine::Image* image_ = nullptr;
  engine::Image* letter_ = nullptr;
  engine::Node* lock_ = nullptr;
  // The star of a completed lesson; absent on older scenes.
  engine::Node* done_ = nullptr;
  engine::Node* effect_ = nullptr;
  engine::ScrollRect* scroll_ = nullptr;
  QString clazzId_;
  LessonStatus status_ = LessonStatus::Lock;
  int position_ = kNoPosition;
  bool started_ = false;
  bool isLongClick_ = false;
  bool isDrag_ = false;
  engine::RoutineHandle longPress_;
  std::shared_ptr<LessonMap> lessons_;
  int unlockPosition_ = 0;
  NodeDownload download_{kCancelText};
};

}  // namespace maps

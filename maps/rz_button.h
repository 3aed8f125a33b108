#pragma once
// A lesson node of the literacy map: a ball whose skin shows the lesson's state, with the lesson's
// character (or "测" on a test) riding on a bone of the ball. A tap plays the lock voice, downloads
// and installs the lesson, or enters it; a long press on an installed node offers to delete it;
// drags that start on it scroll the map.
#include <QPointer>
#include <QString>
#include <memory>

#include "engine/anim/skeleton_graphic.h"
#include "engine/core/routine.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "maps/i_button.h"
#include "maps/node_download.h"
#include "shell/progress_bar2.h"

namespace engine {
struct PointerEventData;
}  // namespace engine

namespace maps {

class LessonRzC;

class RzButton : public IButton {
  Q_OBJECT
  Q_PROPERTY(engine::SkeletonGraphic* ball READ ball WRITE setBall)
  Q_PROPERTY(engine::Text* text READ text WRITE setText)
  Q_PROPERTY(engine::BoneFollower* bone READ bone WRITE setBone)
  Q_PROPERTY(com::vantrel::ProgressBar2* progressBar2 READ progressBar2 WRITE setProgressBar2)

 public:
  static constexpr const char* kDownloadText = NodeDownload::kDownloadText;
  static constexpr const char* kInstallText = NodeDownload::kInstallText;
  static constexpr char kCancelText[] = "取消下载！";
  static constexpr char kDeleteTitle[] = "删除课程";
  static constexpr char kDeleteMessage[] = "你是否要删除该课程";
  static constexpr char kTestMark[] = "测";
  static constexpr float kLongPressSeconds = 1.0f;
  static constexpr char kAnimation[] = "animation";

  bool IsDownloadOrUnzip() const override { return download_.IsDownloading() || download_.IsInstalling(); }
  void OnRefresh(std::shared_ptr<LessonMap> lessonMap, int unlockPosition) override;

  const QString& lessonId() const { return _lessonId; }
  int position() const { return _position; }
  LessonStatus status() const { return _status; }
  bool isInit() const { return _isInit; }
  bool IsTest() const;
  // The skin the ball shows now.
  QString skin() const;

  void Init();
  void UpdateStatus(LessonStatus status);
  void OnClick();
  void Download(const Lesson* lesson);
  void CancelDownload();
  void LauncherLesson();
  Q_INVOKABLE void OnLongClick();

  void OnPointerDown(engine::PointerEventData& e);
  void OnPointerUp(engine::PointerEventData& e);
  void OnBeginDrag(engine::PointerEventData& e);
  void OnDrag(engine::PointerEventData& e);
  void OnEndDrag(engine::PointerEventData& e);

  engine::SkeletonGraphic* ball() const;
  void setBall(engine::SkeletonGraphic* b);
  engine::Text* text() const;
  void setText(engine::Text* t);
  engine::BoneFollower* bone() const;
  void setBone(engine::BoneFollower* b);
  com::vantrel::ProgressBar2* progressBar2() const;
  void setProgressBar2(com::vantrel::ProgressBar2* p);

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  enum class DragPhase { Begin, Drag, End };
  void ScrollDrag(engine::PointerEventData& e, DragPhase phase);
  void ShowSkin(const QString& skin, bool test);
  void ShowDeleteDialog();
  void SendToRoot(const char* message, const QVariant& arg = {});
  LessonRzC* Map() const;

  QString _lessonId;
  int _position = kNoPosition;
  LessonStatus _status = LessonStatus::NotCanDownload;
  QPointer<com::vantrel::ProgressBar2> _progressBar2;
  bool _isLongClock = false;
  bool _isMove = false;
  QPointer<engine::ScrollRect> _scrollRect;
  std::shared_ptr<LessonMap> _lessonMap;
  int _unlockPosition = 0;
  bool _isInit = false;
  bool _isNeedRefresh = false;
  QPointer<engine::SkeletonGraphic> _ball;
  QPointer<engine::Text> _text;
  QPointer<engine::BoneFollower> _bone;
  QString skin_;
  NodeDownload download_{kCancelText};
};

}  // namespace maps

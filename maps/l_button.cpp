/*
 * Ties a pinyin lesson's state to its look and its taps. Refresh derives the status from the
 * lesson map and the unlock position, UpdateUi paints it, and OnClick acts on the status last
 * derived. Refresh may come before Start; the status is then kept, and Start paints it once the
 * child objects are found. A press becomes a tap, a long press or a drag through two flags that
 * OnPointerDown clears and OnPointerUp reads.
 */
#include "maps/l_button.h"

#include <QFileInfo>

#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/event_system.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_rect.h"
#include "maps/course_list.h"
#include "maps/node_pointer.h"
#include "packages/lesson_downloader.h"
#include "packages/lesson_prefs.h"
#include "platform/analytics.h"
#include "shell/loading_controller.h"
#include "shell/progress_bar.h"
#include "shell/public.h"
#include "shell/sound_manager.h"

namespace maps {

using com::vantrel::pelmora::LoadingController;
using com::vantrel::pelmora::Public;
using com::vantrel::pelmora::SoundManager;

namespace {
constexpr engine::Color kGrey{0.55f, 0.55f, 0.55f, 1};
QString Text(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

void LButton::Init(const QString& clazzId) {
  if (lock_) lock_->SetActive(false);
  clazzId_ = clazzId;
  position_ = PinyinPosition(clazzId, position_);
  ForwardPointerEvents(node(), this);
}

void LButton::Start() {
  progressBar_ = node()->GetComponentInChildren<ProgressBar>(true);
  if (progressBar_) {
    progressBar_->UpdateValue(0, Text(kDownloadText));
    progressBar_->node()->SetActive(false);
  }
  image_ = node()->GetComponent<engine::Image>();
  if (engine::Node* letter = node()->Find(u"Letter")) letter_ = letter->GetComponent<engine::Image>();
  // Found before Init runs, since Init hides the lock.
  lock_ = node()->Find(u"Lock");
  done_ = node()->Find(u"Done");
  if (engine::Engine* e = engine::Engine::Instance()) {
    if (engine::Node* scroll = e->scenes().Find(QStringLiteral("Scroll View")))
      scroll_ = scroll->GetComponent<engine::ScrollRect>();
  }
  effect_ = node()->Find(u"Effect");
  if (effect_) effect_->SetActive(false);
  // The object's name serves as the lesson id, so renaming a node in the scene ties it to another
  // lesson.
  Init(node()->name());
  started_ = true;
  UpdateUi(status_);
}

void LButton::Refresh(std::shared_ptr<LessonMap> lessons, int unlockPosition) {
  if (clazzId_.isEmpty()) {
    clazzId_ = node()->name();
    position_ = PinyinPosition(clazzId_, position_);
  }
  unlockPosition_ = unlockPosition;
  lessons_ = std::move(lessons);
  // Worked out from the id, the place and the unlock position together, so all three must be set
  // before this.
  status_ = StateFor(lessons_.get(), clazzId_, position_, unlockPosition_);
  if (started_) UpdateUi(status_);
  if (engine::Node* effect = effect_ ? effect_ : node()->Find(u"Effect")) {
    effect->SetActive(IsNextLesson(position_, unlockPosition_));
  }
}

// Full colour is kept for an installed lesson; the other states are grey, and only Lock adds the
// padlock. With an unlock position of 4, a node at 4 that is not locked shows the star and one at
// 5 does not.
void LButton::UpdateUi(LessonStatus status) {
  if (lock_) lock_->SetActive(false);
  engine::Color tint = engine::Color::White();
  if (status != LessonStatus::UnlockDownload) tint = kGrey;
  if (status == LessonStatus::Lock && lock_) lock_->SetActive(true);
  if (image_) image_->setColor(tint);
  if (letter_) letter_->setColor(tint);
  // A lesson played to its end is told apart from one only downloaded: its position is within
  // the unlock position. Deleted again, it keeps the star and turns grey.
  if (done_) done_->SetActive(status != LessonStatus::Lock && position_ <= unlockPosition_);
}

// Finds the controller by name on each call and sends the message by method name; without an
// engine or such an object nothing happens.
void LButton::SendToController(const char* message) {
  engine::Engine* e = engine::Engine::Instance();
  if (!e) return;
  if (engine::Node* controller = e->scenes().Find(QString::fromLatin1(kControllerObject)))
    controller->SendMessage(message);
}

// The click sound and both analytics events come before the status is looked at, so taps on locked
// nodes are counted too.
void LButton::OnClick() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayButton();
  platform::Analytics::Session().Event(QStringLiteral("lesson_click"), {{QStringLiteral("ClazzId"), clazzId_}});
  platform::Analytics::Events().Event(QStringLiteral("lesson_click"), Text("点击的课程序号为") + clazzId_);
  switch (status_) {
    case LessonStatus::NotCanDownload:
    case LessonStatus::Lock:
      SendToController("StopAudio");
      SendToController("PlayLockAudio");
      Public::ShowToast(Text(status_ == LessonStatus::Lock ? kLockedText : kCannotDownloadText));
      break;
    case LessonStatus::UnlockUndownload:
      // Without a controller, its consent or a lesson list, the tap ends here without a message.
      // The same goes for an id that the list does not hold.
      if (Controller != nullptr && Controller->IsCommonOk() && lessons_) {
        if (const Lesson* lesson = FindLesson(*lessons_, clazzId_)) Download(*lesson);
      }
      break;
    case LessonStatus::UnlockDownload:
      if (Controller != nullptr && Controller->IsCommonOk()) LoadingController::EnterLesson(clazzId_);
      break;
  }
}

void LButton::Download(const Lesson& lesson) {
  NodeDownload::Widget widget;
  // The four callbacks drive the one progress bar: start shows it at zero, progress fills it,
  // installing changes its text and sets IsProgressIng, hide puts it away. Start and hide both
  // clear that flag, so the next download does not begin in the installing look.
  widget.start = [this] {
    if (!progressBar_) return;
    progressBar_->node()->SetActive(true);
    progressBar_->IsProgressIng = false;
    progressBar_->UpdateValue(0, Text(kDownloadText));
  };
  widget.progress = [this](float value) {
    if (progressBar_) progressBar_->UpdateValue(value, Text(kDownloadText));
  };
  widget.installing = [this] {
    if (!progressBar_) return;
    progressBar_->ProgressIngText = Text(kInstallText);
    progressBar_->IsProgressIng = true;
  };
  widget.hide = [this] {
    if (!progressBar_) return;
    progressBar_->IsProgressIng = false;
    progressBar_->node()->SetActive(false);
  };
  download_.Tap(this, lesson, clazzId_, std::move(widget), [this] {
    // The store has recorded the package. The shared entry is changed, so that every holder of
    // the lesson map sees the update mark cleared.
    if (Lesson* entry = lessons_ ? FindLesson(*lessons_, clazzId_) : nullptr) entry->isUpdate = 0;
    SendToController("RefreshCache");
    // The map pointer is copied into the parameter and moved back into the member: the node keeps
    // the same list, and only its state is derived anew.
    Refresh(lessons_, unlockPosition_);
  });
}

void LButton::CancelDownload() { download_.Cancel(); }

// A null lesson or an empty name falls back to the place: position 12 gives “第12课” on the second
// line.
QString LButton::DeleteMessage(const Lesson* lesson, int position) {
  const QString name = lesson != nullptr && !lesson->className.isEmpty() ? lesson->className
                                                                          : Text(kUnnamedLesson).arg(position);
  return Text(kDeleteMessage) + QStringLiteral("\n“") + name + QStringLiteral("”");
}

void LButton::ShowDeleteDialog() {
  // The answer can come after the scene has dropped this node, so the callback holds a guarded
  // pointer rather than this.
  QPointer<LButton> self = this;
  // A grown-up deleting by a long press sees which lesson goes.
  const QString message = DeleteMessage(lessons_ ? FindLesson(*lessons_, clazzId_) : nullptr, position_);
  Public::ShowWindow(Text(kDeleteTitle), message, [self](bool ok) {
    if (!ok || !self) return;
    // The version record and the package go first, so that Refresh derives the status after the
    // deletion.
    packages::LessonPrefs::DeleteVersion(self->clazzId_);
    packages::LessonDownloader::Delete(self->clazzId_);
    self->Refresh(self->lessons_, self->unlockPosition_);
  });
}

engine::Routine LButton::LongPress(LButton& self) {
  co_await engine::Seconds(kLongPressSeconds);
  // Set whatever the status is, so holding a locked or missing lesson for a second does not count
  // as a tap on release either.
  self.isLongClick_ = true;
  if (self.status_ == LessonStatus::UnlockDownload) self.ShowDeleteDialog();
}

void LButton::OnPointerDown(engine::PointerEventData&) {
  isDrag_ = false;
  isLongClick_ = false;
  // Ends a timer left from an earlier press, so that only one can run.
  StopRoutine(longPress_);
  longPress_ = StartRoutine(LongPress(*this));
}

void LButton::OnPointerUp(engine::PointerEventData&) {
  // Let go after 0.4 s, the timer dies here and the press is a tap; after 1.2 s the flag is
  // already set and OnClick is skipped.
  StopRoutine(longPress_);
  if (!isDrag_ && !isLongClick_) OnClick();
}

void LButton::OnBeginDrag(engine::PointerEventData& e) {
  isDrag_ = true;
  // The node receives the drag itself, so it hands begin, move and end on to the scroll view; the
  // scroll view needs all three to follow the finger.
  if (scroll_) scroll_->OnBeginDrag(e);
}

void LButton::OnDrag(engine::PointerEventData& e) {
  if (scroll_) scroll_->OnDrag(e);
}

void LButton::OnEndDrag(engine::PointerEventData& e) {
  if (scroll_) scroll_->OnEndDrag(e);
}

void LButton::OnEnable() {
  // An install still marked from before the node was hidden is forgotten and its bar put away, so
  // the node does not come back with a stale bar.
  if (download_.IsInstalling() && progressBar_) {
    download_.ForgetInstall();
    progressBar_->IsProgressIng = false;
    progressBar_->node()->SetActive(false);
  }
  if (started_) UpdateUi(status_);
}

void LButton::OnDisable() {
  // Before Start there are no child objects to paint, hence the test here and in OnEnable.
  if (started_) {
    CancelDownload();
    UpdateUi(status_);
  }
}

}  // namespace maps

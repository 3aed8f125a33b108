/*
 * Turns the state of one lesson into a ball skin and the touches on it into actions. OnRefresh
 * keeps the shared lesson map and the unlock position, works out the status and dresses the ball;
 * OnClick later acts on that stored status. The pointer handlers sort a press into tap, long press
 * or drag through two flags and a delayed OnLongClick. A finished download and a confirmed delete
 * both end in OnRefresh, so look and status follow what is installed.
 */
#include "maps/rz_button.h"

#include "engine/anim/skeleton_graphic.h"
#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/event_system.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "maps/lesson_rz_c.h"
#include "maps/node_pointer.h"
#include "packages/lesson_downloader.h"
#include "packages/lesson_prefs.h"
#include "shell/loading_controller.h"
#include "shell/progress_bar2.h"
#include "shell/public.h"
#include "shell/sound_manager.h"

namespace maps {

using com::vantrel::ProgressBar2;
using com::vantrel::pelmora::LoadingController;
using com::vantrel::pelmora::Public;
using com::vantrel::pelmora::SoundManager;

namespace {
QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// The ball's look by state; the second of each pair is a test's.
struct Skins {
  const char* node;
  const char* test;
};
Skins SkinsFor(LessonStatus status) {
  switch (status) {
    case LessonStatus::UnlockUndownload:
      return {"hui4", "ce4"};
    case LessonStatus::UnlockDownload:
      return {"lan", "zi"};
    // These two states look the same; they differ in the number OnClick sends with PlaySound.
    case LessonStatus::NotCanDownload:
    case LessonStatus::Lock:
      break;
  }
  return {"hui2", "ce2"};
}
// The next lesson's highlight: installed, or still to be fetched.
Skins HighlightSkins(bool installed) { return installed ? Skins{"lan_texiao", "zi_texiao"} : Skins{"hui3", "ce3"}; }
}  // namespace

engine::SkeletonGraphic* RzButton::ball() const { return _ball; }
void RzButton::setBall(engine::SkeletonGraphic* b) { _ball = b; }
engine::Text* RzButton::text() const { return _text; }
void RzButton::setText(engine::Text* t) { _text = t; }
engine::BoneFollower* RzButton::bone() const { return _bone; }
void RzButton::setBone(engine::BoneFollower* b) { _bone = b; }
ProgressBar2* RzButton::progressBar2() const { return _progressBar2; }
void RzButton::setProgressBar2(ProgressBar2* p) { _progressBar2 = p; }

// A test is known only by the mark in its label; without a text part the node counts as an
// ordinary lesson.
bool RzButton::IsTest() const { return _text && _text->text().contains(Text(kTestMark)); }

QString RzButton::skin() const { return skin_; }

void RzButton::Start() { Init(); }

void RzButton::Init() {
  _lessonId = node()->name();
  _position = LiteracyPosition(_lessonId).value_or(kNoPosition);
  if (engine::Node* scroll = node()->root()->Find(u"Scroll View")) _scrollRect = scroll->GetComponent<engine::ScrollRect>();
  auto child = [this](const char16_t* path) { return node()->Find(QStringView(path)); };
  // A part already set through its property is kept, and the fixed child path is only the
  // fallback. A part found neither way stays null, which its users check for.
  if (!_ball)
    if (engine::Node* n = child(u"Background/ball")) _ball = n->GetComponent<engine::SkeletonGraphic>();
  if (!_text)
    if (engine::Node* n = child(u"Bone/Text")) _text = n->GetComponent<engine::Text>();
  if (!_bone)
    if (engine::Node* n = child(u"Bone")) _bone = n->GetComponent<engine::BoneFollower>();
  if (!_progressBar2)
    if (engine::Node* n = child(u"ProgressBar")) _progressBar2 = n->GetComponent<ProgressBar2>();
  if (_bone) _bone->setEnabled(true);
  if (_progressBar2) _progressBar2->node()->SetActive(false);
  ForwardPointerEvents(node(), this);
  // This has to be true before the call below, or OnRefresh would merely note the request again. A
  // refresh that came before Init is made up for here.
  _isInit = true;
  if (_isNeedRefresh && _lessonMap) {
    OnRefresh(_lessonMap, _unlockPosition);
  } else {
    UpdateStatus(LessonStatus::NotCanDownload);
  }
}

void RzButton::OnRefresh(std::shared_ptr<LessonMap> lessonMap, int unlockPosition) {
  _lessonMap = std::move(lessonMap);
  _unlockPosition = unlockPosition;
  if (!_isInit) {
    _isNeedRefresh = true;
    return;
  }
  UpdateStatus(StateFor(_lessonMap.get(), _lessonId, _position, _unlockPosition));
  // The highlight changes the skin only; _status stays as UpdateStatus set it, so a tap acts on
  // the real state. An installed lesson goes from "lan" to "lan_texiao", an installed test from
  // "zi" to "zi_texiao".
  if (IsNextLesson(_position, _unlockPosition)) {
    const Skins highlight = HighlightSkins(IsInstalled(_lessonId));
    ShowSkin(QString::fromLatin1(IsTest() ? highlight.test : highlight.node), IsTest());
  }
  _isNeedRefresh = false;
}

void RzButton::UpdateStatus(LessonStatus status) {
  _status = status;
  const Skins skins = SkinsFor(status);
  ShowSkin(QString::fromLatin1(IsTest() ? skins.test : skins.node), IsTest());
}

void RzButton::ShowSkin(const QString& skin, bool test) {
  // Every refresh of the map reaches every node; a ball that already wears the skin keeps its
  // skeleton and its place in the animation.
  if (_ball && (skin != skin_ || !_ball->IsValid())) {
    _ball->setInitialSkinName(skin);
    _ball->Initialize(true);
    if (const auto& state = _ball->animationState()) state->SetAnimation(0, QString::fromLatin1(kAnimation), true);
  }
  skin_ = skin;
  if (_bone) {
    const QString bone = test ? QStringLiteral("guadiance") : QStringLiteral("guadian");
    if (_bone->boneName() != bone) _bone->SetBone(bone);
  }
}

void RzButton::SendToRoot(const char* message, const QVariant& arg) { node()->root()->SendMessage(message, arg); }

LessonRzC* RzButton::Map() const { return node()->root()->GetComponent<LessonRzC>(); }

void RzButton::OnClick() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayButton();
  switch (_status) {
    case LessonStatus::NotCanDownload:
    case LessonStatus::Lock:
      SendToRoot("StopSound");
      SendToRoot("PlaySound", int(_status));
      break;
    case LessonStatus::UnlockUndownload:
      // Without a map Download gets null and returns without doing anything.
      Download(_lessonMap ? FindLesson(*_lessonMap, _lessonId) : nullptr);
      break;
    case LessonStatus::UnlockDownload:
      if (LessonRzC* map = Map(); map && map->CheckCommon()) LauncherLesson();
      break;
  }
}

void RzButton::LauncherLesson() { LoadingController::EnterLesson(_lessonId); }

void RzButton::Download(const Lesson* lesson) {
  if (lesson == nullptr || lesson->resUrl.isEmpty()) return;
  // isProgressIng is false while progress values arrive and true from the install until hide. Each
  // callback tests the bar again because it may be destroyed between them.
  NodeDownload::Widget widget;
  widget.start = [this] {
    if (!_progressBar2) return;
    _progressBar2->node()->SetActive(true);
    _progressBar2->isProgressIng = false;
    _progressBar2->SetProgress(0);
    _progressBar2->message = Text(kDownloadText);
  };
  widget.progress = [this](float value) {
    if (_progressBar2) _progressBar2->SetProgress(value);
  };
  widget.installing = [this] {
    if (!_progressBar2) return;
    _progressBar2->message = Text(kInstallText);
    _progressBar2->isProgressIng = true;
    _progressBar2->node()->SetActive(true);
  };
  widget.hide = [this] {
    if (!_progressBar2) return;
    _progressBar2->isProgressIng = false;
    _progressBar2->node()->SetActive(false);
  };
  download_.Tap(this, *lesson, _lessonId, std::move(widget), [this] {
    // The entry is looked up afresh because OnRefresh may have swapped the map since the download
    // began. isUpdate is cleared before OnRefresh hands the map to StateFor.
    if (Lesson* entry = _lessonMap ? FindLesson(*_lessonMap, _lessonId) : nullptr) entry->isUpdate = 0;
    if (engine::Engine* e = engine::Engine::Instance())
      if (engine::Node* controller = e->scenes().Find(QStringLiteral("LessonController")))
        controller->SendMessage("RefreshCache");
    OnRefresh(_lessonMap, _unlockPosition);
  });
}

void RzButton::CancelDownload() { download_.Cancel(); }

void RzButton::ShowDeleteDialog() {
  QPointer<RzButton> self = this;
  Public::ShowWindow(Text(kDeleteTitle), Text(kDeleteMessage), [self](bool ok) {
    // The answer can come after the node is gone, hence the guarded pointer. Both deletions
    // precede OnRefresh, which works out the status anew and would otherwise still find the lesson
    // installed.
    if (!ok || !self) return;
    packages::LessonPrefs::DeleteVersion(self->_lessonId);
    packages::LessonDownloader::Delete(self->_lessonId);
    self->OnRefresh(self->_lessonMap, self->_unlockPosition);
  });
}

// Invoke reaches this by its name as text, so a rename must change those strings too. The flag is
// set whatever the status: a press held for a second is no tap, even on a node with nothing to
// delete.
void RzButton::OnLongClick() {
  _isLongClock = true;
  if (_status == LessonStatus::UnlockDownload) ShowDeleteDialog();
}

void RzButton::OnPointerDown(engine::PointerEventData&) {
  // The guide hand waits for this: a press on the lifted node ends it.
  if (_ball) _ball->setRaycastTarget(false);
  _isLongClock = false;
  _isMove = false;
  // Cancelling first keeps a second press from leaving two timers running.
  CancelInvoke(QStringLiteral("OnLongClick"));
  Invoke(QStringLiteral("OnLongClick"), kLongPressSeconds);
}

void RzButton::OnPointerUp(engine::PointerEventData&) {
  CancelInvoke(QStringLiteral("OnLongClick"));
  // A release after 0.4 seconds without a drag is a tap. After 1.2 seconds OnLongClick has already
  // set its flag, so the release does nothing more.
  if (!_isMove && !_isLongClock) OnClick();
}

void RzButton::OnBeginDrag(engine::PointerEventData& e) {
  _isMove = true;
  // Without this, a slow scroll would open the delete dialog under the finger.
  CancelInvoke(QStringLiteral("OnLongClick"));
  ScrollDrag(e, DragPhase::Begin);
}

void RzButton::OnDrag(engine::PointerEventData& e) { ScrollDrag(e, DragPhase::Drag); }

void RzButton::OnEndDrag(engine::PointerEventData& e) { ScrollDrag(e, DragPhase::End); }

void RzButton::ScrollDrag(engine::PointerEventData& e, DragPhase phase) {
  // A drag that begins after the long press is kept from the map in all its phases, so the scroll
  // view gets no end without a beginning.
  if (!_scrollRect || _isLongClock) return;
  switch (phase) {
    case DragPhase::Begin:
      _scrollRect->OnBeginDrag(e);
      break;
    case DragPhase::Drag:
      _scrollRect->OnDrag(e);
      break;
    case DragPhase::End:
      _scrollRect->OnEndDrag(e);
      break;
  }
}

void RzButton::OnDisable() {
  // A timer left running could open the delete dialog for a node no longer shown.
  CancelInvoke(QStringLiteral("OnLongClick"));
  CancelDownload();
}

}  // namespace maps

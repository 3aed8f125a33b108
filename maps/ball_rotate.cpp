/*
 * Runs a wheel of subject islands that turns by dragging or by tapping a sign. Stored subject
 * codes become an ordered list, from which the islands are placed around the current one. A drag
 * turns the wheel directly, and its end or a tap starts a tween; while that runs, further drags
 * and taps are ignored. When the tween completes, the wheel snaps back to zero, the current island
 * moves along the list and the islands are placed afresh. The current island's name is static and
 * so outlasts the object.
 */
#include "maps/ball_rotate.h"

#include "engine/anim/skeleton_graphic.h"
#include "engine/anim/tween.h"
#include "engine/core/application.h"
#include "engine/core/node.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/media/audio_source.h"
#include "engine/ui/event_system.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/selectable.h"
#include "maps/app_version_check.h"
#include "maps/base_lesson_controller.h"
#include "maps/subject_wheel.h"
#include "net/global_info.h"
#include "platform/analytics.h"
#include "platform/prefs.h"
#include "shell/sound_manager.h"
#include "shell/user_prefs.h"

namespace maps {

using com::vantrel::pelmora::SoundManager;
using com::vantrel::pelmora::UserPrefs;

namespace {
bool IsAppVerify() { return net::GlobalInfo::IsAppVerify(); }
}  // namespace

void BallRotateC::Awake() {
  stored_ = UserPrefs::GetPageInfo();
  // stored_ stays separate from infos_: no stored list and an empty one lead PlaceIslands down
  // different paths.
  infos_ = stored_.value_or(QStringList());
  allowSlip_ = infos_.size() > 1;
  cIslandsName_ = wheel::CurrentIsland(stored_, cIslandsName_, engine::Application::identifier());
  platform::Analytics::Session().Event(QStringLiteral("entry_main_interface"),
                                       {{QStringLiteral("uid"), UserPrefs::UserId()}});
  platform::Analytics::Events().Event(QStringLiteral("entry_main_interface"), QStringLiteral("进入一级菜单"));
}

void BallRotateC::OnEnable() {
  isEnable_ = true;
  BaseLessonController::DestroyKept();
}

void BallRotateC::OnDisable() { isEnable_ = false; }

bool BallRotateC::CouldShowPop() const { return isEnable_ && !hooks.webPageVisible(); }

// Takes the first child whose name contains the text, ignoring case. An empty name is refused
// first because every string contains it.
engine::Node* BallRotateC::FindLesson(const QString& name) const {
  if (!ballTransform_ || name.isEmpty()) return nullptr;
  const QString upper = name.toUpper();
  for (engine::Node* child : ballTransform_->children()) {
    if (child->name().toUpper().contains(upper)) return child;
  }
  return nullptr;
}

void BallRotateC::Start() {
  WireMenu();
  ballTransform_ = node()->Find(u"circle");
  if (ballTransform_) {
    if (allowSlip_) {
      QStringList kept;
      // Codes without an island in the scene are dropped, so a step through the list cannot land
      // on a gap. The code SX, for example, looks for IslandsSx; codes under two characters have
      // no second letter to read.
      for (const QString& code : std::as_const(infos_)) {
        if (code.size() < 2) continue;
        const QString island = QStringLiteral("Islands") + code.at(0).toUpper() + code.at(1).toLower();
        if (FindLesson(island)) kept << code;
      }
      infos_ = kept;
    }
    PlaceIslands();
  }
  auto& prefs = platform::Prefs::Instance();
  prefs.SetInt(QStringLiteral("greenhand"), 1);
  prefs.SetInt(QStringLiteral("greenhandDrag"), 1);
  prefs.DeleteKey(QStringLiteral("lastGamePos"));
  SetUpWheel();
  if (SoundManager* sound = SoundManager::Instance()) {
    const QString lessonId = prefs.GetString(QStringLiteral("lessonId"));
    if (!cIslandsName_.isEmpty() && cIslandsName_.contains(lessonId)) PlayVoice(QStringLiteral("Audio/") + cIslandsName_);
    sound->PlayBgm(QStringLiteral("homebgm"), 1, 0, 0, true);
  }
  // Comes after PlaceIslands, which switches on the placed islands; this turns off those far from
  // the top.
  CheckActive();
  CheckAppVersion(this);
  QPointer<BallRotateC> self(this);
  hooks.showNotice(kNoticeAction, [self] { return self && self->CouldShowPop(); });
  WireEduButtons();
}

void BallRotateC::SetUpWheel() {
  if (!IsAppVerify() && allowSlip_) {
    auto* trigger = node()->GetComponent<engine::EventTrigger>();
    if (!trigger) trigger = node()->AddComponent<engine::EventTrigger>();
    using T = engine::EventTrigger;
    trigger->Add(T::BeginDrag, [this](engine::PointerEventData& e) { OnBeginDrag(e); });
    trigger->Add(T::Drag, [this](engine::PointerEventData& e) { OnDrag(e); });
    trigger->Add(T::EndDrag, [this](engine::PointerEventData& e) { OnEndDrag(e); });
  }
  // An unknown width stays empty, and Step then leaves the wheel alone rather than work with zero.
  width_ = node()->size().x > 0 ? std::optional<float>(node()->size().x) : std::nullopt;
  if (!ballTransform_) return;
  for (engine::Node* island : ballTransform_->children()) {
    engine::Node* sign = island->Find(u"content/sign");
    if (!sign) continue;
    auto* button = sign->GetComponent<engine::Button>();
    if (!button) button = sign->AddComponent<engine::Button>();
    button->onClick.AddListener([this] { TurnOneStep(); });
  }
}

void BallRotateC::PlayVoice(const QString& path) {
  const int ticket = ++voiceRequest_;
  auto request = engine::Resources::LoadAsync<engine::AudioClip>(path);
  QPointer<BallRotateC> self(this);
  request->OnCompleted([self, ticket](engine::AsyncOperation& op) {
    if (!self || self->destroyed() || ticket != self->voiceRequest_) return;
    engine::AudioClipPtr clip = static_cast<engine::ResourceRequest<engine::AudioClip>&>(op).asset();
    SoundManager* sound = SoundManager::Instance();
    // Checked before the old voice is stopped, so a failed load leaves that voice playing.
    if (!clip || !sound) return;
    // The channel is pooled: once the last voice has ended it may carry another sound.
    if (self->audio_ && self->audio_->clip() == self->voiceClip_) self->audio_->Stop();
    self->voiceClip_ = clip;
    self->audio_ = sound->PlaySound(clip, 1, false);
  });
}

void BallRotateC::ShowSign(engine::Node* island, bool shown) const {
  if (engine::Node* sign = island ? island->Find(u"content/sign") : nullptr)
    sign->SetActive(shown && allowSlip_ && !IsAppVerify());
}

void BallRotateC::PlaceIslands() {
  if (!ballTransform_) return;
  std::vector<wheel::Placement> placed;
  // With a stored list the islands are found by partial name; without one, only the current island
  // is placed, by exact name.
  if (stored_) {
    placed = wheel::Place(infos_, cIslandsName_);
  } else if (!cIslandsName_.isEmpty()) {
    placed = {{cIslandsName_, wheel::kCurrentPosition, wheel::kCurrentRotation}};
  }
  // All islands are hidden first, so one that lost its place does not stay visible.
  for (engine::Node* child : ballTransform_->children()) {
    child->SetActive(false);
    ShowSign(child, false);
  }
  for (const wheel::Placement& p : placed) {
    engine::Node* island = stored_ ? FindLesson(p.island) : nullptr;
    for (engine::Node* child : ballTransform_->children()) {
      if (!stored_ && child->name() == p.island) island = child;
    }
    if (!island) continue;
    island->SetActive(true);
    island->setAnchoredPosition({p.position.x, p.position.y});
    island->setLocalRotation(p.rotation);
  }
  // The first placement carries the sign; without a stored list there is nowhere to turn and no
  // sign is shown.
  if (!placed.empty()) ShowSign(stored_ ? FindLesson(placed.front().island) : nullptr, true);
}

void BallRotateC::CheckActive() {
  if (!ballTransform_) return;
  const float wheelAngle = ballTransform_->localRotation();
  for (engine::Node* child : ballTransform_->children()) {
    if (!child->activeSelf()) continue;
    child->SetActive(wheel::IsNearTop(wheelAngle, child->localRotation()));
  }
}

void BallRotateC::OnBeginDrag(engine::PointerEventData& e) {
  if (turning_) return;
  previousDragPosition_ = e.position;
  time_ = engine::Time::time();
}

// Turns the wheel by the movement since the last event and records its speed. From x 300 to 280 in
// 0.02 s, d is 20 and v_ becomes 1000. A still pointer or an unchanged clock keeps the former
// speed, which also avoids dividing by zero.
void BallRotateC::Step(const engine::PointerEventData& e) {
  if (!width_ || !ballTransform_) return;
  const float d = previousDragPosition_.x - e.position.x;
  ballTransform_->setLocalRotation(wheel::DragStep(ballTransform_->localRotation(), d, *width_));
  const float now = engine::Time::time();
  if (d != 0 && now > time_) v_ = d / (now - time_);
  time_ = now;
  previousDragPosition_ = e.position;
}

void BallRotateC::OnDrag(engine::PointerEventData& e) {
  if (!turning_) Step(e);
}

void BallRotateC::OnEndDrag(engine::PointerEventData& e) {
  if (turning_ || !ballTransform_) return;
  Step(e);
  const wheel::Turn turn = wheel::EndDrag(ballTransform_->localRotation(), v_);
  AutoRotate(turn.target, turn.seconds);
}

void BallRotateC::TurnOneStep() {
  if (turning_ || !ballTransform_) return;
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayButton();
  const wheel::Turn turn = wheel::SignTap(ballTransform_->localRotation());
  AutoRotate(turn.target, turn.seconds);
}

void BallRotateC::AutoRotate(float target, float seconds) {
  // Blocks drags and taps until Settled clears it.
  turning_ = true;
  engine::Node* ball = ballTransform_;
  const float from = wheel::Normalize(ball->localRotation());
  // The tween reads its start from the node, so the normalized angle has to be written back first.
  ball->setLocalRotation(from);
  engine::DOTween::To([ball] { return ball->localRotation(); }, [ball](float a) { ball->setLocalRotation(a); },
                      target, seconds)
      ->SetTarget(ball)
      ->OnComplete([this, target] { Settled(target); });
}

// Turns the finished rotation into list order: the angle goes to 0, the current index moves by
// what the target angle means, and PlaceIslands sets the islands around the new current one. An
// island missing from the list stays current.
void BallRotateC::Settled(float target) {
  turning_ = false;
  ballTransform_->setLocalRotation(0);
  const std::optional<int> current = wheel::IndexOfIsland(infos_, cIslandsName_);
  if (current && !infos_.isEmpty()) {
    const int next = wheel::SettledIndex(*current, static_cast<int>(infos_.size()), wheel::SettleOf(target));
    const QString island = wheel::IslandForCode(infos_[next]);
    if (!island.isEmpty()) cIslandsName_ = island;
  }
  PlayVoice(QStringLiteral("Audio/") + cIslandsName_);
  PlaceIslands();
  engine::Node* island = FindLesson(cIslandsName_);
  engine::Node* sign = island ? island->Find(u"content/sign") : nullptr;
  auto* figure = sign && sign->activeSelf() ? sign->GetComponent<engine::SkeletonGraphic>() : nullptr;
  // PlaceIslands has just switched the sign off and on, so its idle animation is started again.
  if (figure && figure->animationState()) figure->animationState()->SetAnimation(0, QStringLiteral("idle"), true);
}

}  // namespace maps

/*
 * Plays the guide hand as a chain of awaited coroutines: fade in, fly, tap, then fade out or first
 * move on to a second target. The two public routines are static and hold the hand through a
 * QPointer, because it can be destroyed while a routine waits; the pointer is tested again before
 * the next step uses it. Awake looks up the graphics and the sound manager that the steps share,
 * and a missing one skips its part.
 */
#include "maps/finger_hint.h"

#include <QEasingCurve>

#include "engine/anim/skeleton_graphic.h"
#include "engine/anim/tween.h"
#include "engine/core/resources.h"
#include "engine/media/audio_source.h"
#include "platform/prefs.h"
#include "shell/externs.h"
#include "shell/sound_manager.h"

namespace Hint {

using com::vantrel::pelmora::Externs;
using com::vantrel::pelmora::SoundManager;

void FingerHint::Awake() {
  rectTransform = node();
  spnHand = node()->GetComponent<engine::SkeletonGraphic>();
  if (engine::Node* light = node()->Find(u"Light")) spnLight = light->GetComponent<engine::SkeletonGraphic>();
  sounds = SoundManager::Instance();
}

bool FingerHint::Silenced() { return platform::Prefs::Instance().GetInt(QLatin1String(kPromptKey), 0) != 0; }

// Takes the target's world x and y as a screen point and converts it to the frame of the hand's
// parent, where the hand is then placed.
engine::Vec2 FingerHint::PointOf(const engine::Node* rect) const {
  const engine::Vec3 world = rect->position();
  return Externs::ScreenToLocal(Externs::ParentRect(node()), {world.x, world.y});
}

engine::Routine FingerHint::Appear(QPointer<FingerHint> self, engine::AudioClipPtr voice) {
  if (voice && self->sounds) {
    engine::AudioSource* source = self->sounds->PlaySound(voice, 1, false);
    auto wait = Externs::WaitForSoundsEnd(source);
    co_await wait;
    if (!self) co_return;
  }
  if (self->spnHand) {
    Externs::SetAlpha(self->spnHand, 0);
    // Not awaited, so the hand goes on fading in while the caller places it and starts the flight.
    engine::DOFade(self->spnHand, 1, kFade);
  }
}

engine::Routine FingerHint::MoveTo(QPointer<FingerHint> self, engine::Vec2 target) {
  // Speed-based, so moveSpeed is units per second, not a duration. From kStartOffset the way is
  // about 141 units, some 0.28 s at 500.
  auto move = engine::DOAnchorPos(self->node(), target, self->moveSpeed)->SetSpeedBased()->SetEase(QEasingCurve::Linear);
  co_await move;
}

engine::Routine FingerHint::Tap(QPointer<FingerHint> self, bool fast) {
  if (self->sounds) {
    // Loaded before either clip starts, so that click and flash come together.
    auto click = engine::Resources::LoadAsync<engine::AudioClip>(QString::fromLatin1(kClickSound));
    co_await click;
    if (!self) co_return;
    if (click->asset() && self->sounds) self->sounds->PlaySound(click->asset(), 1, false);
  }
  if (self->spnHand && self->spnHand->animationState())
    self->spnHand->animationState()->SetAnimation(0, fast ? QStringLiteral("idle2") : QStringLiteral("idle3"), false);
  if (self->spnLight && self->spnLight->animationState()) {
    auto light =
        self->spnLight->animationState()->SetAnimation(0, fast ? QStringLiteral("idle2") : QStringLiteral("idle"), false);
    // Only the light's clip is waited for; without a light the routine ends as soon as the hand's
    // clip has started.
    auto wait = Externs::WaitForComplete(light);
    co_await wait;
  }
}

engine::Routine FingerHint::Vanish(QPointer<FingerHint> self) {
  if (!self->spnHand) co_return;
  auto fade = engine::DOFade(self->spnHand, 0, kFade);
  co_await fade;
}

engine::Routine FingerHint::ShowHand(QPointer<FingerHint> self, QPointer<engine::Node> rect, engine::Vec2 offset,
                                     bool fast, engine::AudioClipPtr voice) {
  if (!self || !rect || Silenced()) co_return;
  auto step1 = Appear(self, voice);
  co_await step1;
  if (!self || !rect) co_return;
  // Worked out after the voice, so a target that moved meanwhile is still met. With a place of
  // (300, 200) and no offset, the hand starts at (400, 100).
  const engine::Vec2 target = self->PointOf(rect) - offset;
  self->node()->setAnchoredPosition(target + kStartOffset);
  auto step2 = MoveTo(self, target);
  co_await step2;
  if (!self) co_return;
  auto step3 = Tap(self, fast);
  co_await step3;
  if (!self) co_return;
  auto step4 = Vanish(self);
  co_await step4;
}

engine::Routine FingerHint::ShowMoveHand(QPointer<FingerHint> self, QPointer<engine::Node> toPos,
                                         QPointer<engine::Node> rect, engine::Vec2 toOffset, bool fast,
                                         engine::AudioClipPtr voice, engine::Vec2 fromOffset) {
  if (!self || !rect || !toPos || Silenced()) co_return;
  auto step5 = Appear(self, voice);
  co_await step5;
  if (!self || !rect) co_return;
  const engine::Vec2 start = self->PointOf(rect) + fromOffset;
  self->node()->setAnchoredPosition(start + kStartOffset);
  auto step6 = MoveTo(self, start);
  co_await step6;
  if (!self) co_return;
  auto step7 = Tap(self, fast);
  co_await step7;
  // The second target is read only now, after the tap, and may have gone since the start.
  if (!self || !toPos) co_return;
  auto step8 = MoveTo(self, self->PointOf(toPos) + toOffset);
  co_await step8;
  if (!self) co_return;
  auto step9 = Vanish(self);
  co_await step9;
}

}  // namespace Hint

#pragma once
// The guide hand: flies to a target on screen, taps it with a flash of light and fades, optionally
// after a voice; or flies, taps and drags on to a second target. Shows nothing while the grown-up
// switched the prompts off (preference "prefs_prompt" not 0). Its routines run on the caller's
// component; the hand object stays, its owner destroys it.
#include <QPointer>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "engine/media/audio_clip.h"

namespace com::vantrel::pelmora {
class SoundManager;
}

namespace engine {
class SkeletonGraphic;
}

namespace Hint {

class FingerHint : public engine::Component {
  Q_OBJECT

 public:
  static constexpr char kPromptKey[] = "prefs_prompt";
  static constexpr char kClickSound[] = "Audio/finger_click";
  static constexpr float kFade = 0.3f;
  // Where the hand comes in from, beside its target.
  static constexpr engine::Vec2 kStartOffset{100, -100};

  // `rect`'s place, less `offset`.
  static engine::Routine ShowHand(QPointer<FingerHint> self, QPointer<engine::Node> rect, engine::Vec2 offset,
                                  bool fast, engine::AudioClipPtr voice);
  // From `rect`'s place plus `fromOffset` to `toPos`'s place plus `toOffset`.
  static engine::Routine ShowMoveHand(QPointer<FingerHint> self, QPointer<engine::Node> toPos,
                                      QPointer<engine::Node> rect, engine::Vec2 toOffset, bool fast,
                                      engine::AudioClipPtr voice, engine::Vec2 fromOffset);

  engine::SkeletonGraphic* spnHand = nullptr;
  engine::SkeletonGraphic* spnLight = nullptr;
  com::vantrel::pelmora::SoundManager* sounds = nullptr;
  float moveSpeed = 500;
  engine::Node* rectTransform = nullptr;

 protected:
  void Awake() override;

 private:
  // The prompts are off: nothing is shown.
  static bool Silenced();
  static engine::Routine Appear(QPointer<FingerHint> self, engine::AudioClipPtr voice);
  static engine::Routine MoveTo(QPointer<FingerHint> self, engine::Vec2 target);
  static engine::Routine Tap(QPointer<FingerHint> self, bool fast);
  static engine::Routine Vanish(QPointer<FingerHint> self);
  // A target's place in the hand's parent.
  engine::Vec2 PointOf(const engine::Node* rect) const;
};

}  // namespace Hint

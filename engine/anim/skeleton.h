#pragma once
// The posed instance of skeleton data, and the tracks of animations that pose it.
//
// Tracks. Each track plays one entry at a time; higher tracks are applied over lower ones.
// SetAnimation replaces what a track plays (the old entry ends, crossfading over the mix
// duration), AddAnimation queues behind the last entry of the track:
//   delay > 0   seconds after the previous entry started;
//   delay <= 0  when the previous entry ends its current loop (a looping one) or its animation
//               (one that does not loop), moved by `delay`, and earlier by the mix duration so
//               that the crossfade finishes there.
// A non-looping entry holds its last pose once done until something replaces it.
//
// Callbacks (on the entry, and for every entry on the state): Start when it begins to play,
// Complete each time it reaches the end of its animation (once per loop), Event for every keyed
// event passed, End when it stops being applied (replaced, cleared, or its crossfade out is over).
// A missing animation or skin name is logged and changes nothing.
#include <QString>
#include <memory>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "engine/anim/skeleton_data.h"

namespace engine {

class Skeleton {
 public:
  struct Bone {
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // local, this frame
    Affine2 world;                                              // skeleton space
  };
  struct Slot {
    QString attachment;  // empty: draws nothing
    Color color;
  };

  explicit Skeleton(SkeletonDataPtr data);

  const SkeletonDataPtr& data() const { return data_; }
  const std::vector<Bone>& bones() const { return bones_; }
  std::vector<Bone>& bones() { return bones_; }
  std::vector<Slot>& slotStates() { return slots_; }
  const std::vector<Slot>& slotStates() const { return slots_; }

  // The skin whose pictures the slots show ("default" fills in what it lacks). False, logged,
  // and no change when there is no such skin.
  bool SetSkin(const QString& name);
  const QString& skinName() const { return skin_; }
  void SetToSetupPose();  // bones and slots
  void SetBonesToSetupPose();
  void SetSlotsToSetupPose();
  void UpdateWorldTransform();

  bool flipX() const { return flipX_; }
  bool flipY() const { return flipY_; }
  void setFlipX(bool f) { flipX_ = f; }
  void setFlipY(bool f) { flipY_ = f; }

  int FindBone(const QString& name) const { return data_->FindBone(name); }
  // Where the bone is in skeleton space (after the last UpdateWorldTransform), and its angle.
  Vec2 BonePosition(int bone) const;
  float BoneRotation(int bone) const;
  // The attachment a slot shows now, if any.
  const AttachmentData* Attachment(int slot) const;
  // Maps the attachment's unit square (-0.5..0.5 on both axes) into skeleton space.
  Affine2 AttachmentTransform(int slot, const AttachmentData& a) const;
  // The box around every picture shown now, in skeleton units; empty when nothing is shown.
  Rect Bounds() const;

 private:
  SkeletonDataPtr data_;
  std::vector<Bone> bones_;
  std::vector<Slot> slots_;
  QString skin_;
  const SkinData* skinData_ = nullptr;
  bool flipX_ = false, flipY_ = false;
};

class AnimationState;

class TrackEntry {
 public:
  const QString& animationName() const { return animation_->name; }
  const AnimationData* animation() const { return animation_; }
  int trackIndex() const { return track_; }
  bool loop() const { return loop_; }
  float delay() const { return delay_; }
  float trackTime() const { return float(trackTime_); }  // seconds played (negative while delayed)
  float animationTime() const;                           // position inside the animation
  float mixDuration() const { return mixDuration_; }
  void setMixDuration(float s) { mixDuration_ = std::max(0.f, s); }
  bool isComplete() const { return completions_ > 0; }
  bool hasEnded() const { return ended_; }

  ::engine::Event<TrackEntry*> Start;
  ::engine::Event<TrackEntry*> Complete;
  ::engine::Event<TrackEntry*> End;
  ::engine::Event<TrackEntry*, const SkeletonEventData&> Event;

 private:
  friend class AnimationState;
  const AnimationData* animation_ = nullptr;
  int track_ = 0;
  bool loop_ = false;
  float delay_ = 0;
  double trackTime_ = 0;
  float mixDuration_ = 0;
  float mixTime_ = 0;
  int completions_ = 0;
  bool started_ = false;
  bool ended_ = false;
  std::shared_ptr<TrackEntry> mixingFrom_;
  std::shared_ptr<TrackEntry> next_;
};

using TrackEntryPtr = std::shared_ptr<TrackEntry>;

class AnimationState {
 public:
  explicit AnimationState(SkeletonDataPtr data);

  // Returns the new entry; nothing (and a logged error) when the animation is unknown.
  TrackEntryPtr SetAnimation(int track, const QString& name, bool loop);
  TrackEntryPtr AddAnimation(int track, const QString& name, bool loop, float delay);
  TrackEntryPtr GetCurrent(int track) const;
  void ClearTrack(int track);
  void ClearTracks();

  float defaultMix() const { return defaultMix_; }
  void setDefaultMix(float s) { defaultMix_ = std::max(0.f, s); }
  float timeScale() const { return timeScale_; }
  void setTimeScale(float s) { timeScale_ = s; }

  // Advances the tracks and runs the callbacks of what happened in this time.
  void Update(float dt);
  // Poses `skeleton`: the setup pose, then each track over it.
  void Apply(Skeleton& skeleton) const;

  ::engine::Event<TrackEntry*> Start;
  ::engine::Event<TrackEntry*> Complete;
  ::engine::Event<TrackEntry*> End;
  ::engine::Event<TrackEntry*, const SkeletonEventData&> Event;

 private:
  TrackEntryPtr NewEntry(int track, const QString& name, bool loop);
  void BeginEntry(int track, const TrackEntryPtr& entry, double leftover);
  void Advance(TrackEntry& e, double dt);
  void FireStart(TrackEntry& e);
  void FireEnd(TrackEntry& e);
  void DropQueue(TrackEntry& e);
  static void ApplyAnimation(const TrackEntry& e, Skeleton& s, float alpha);

  SkeletonDataPtr data_;
  std::vector<TrackEntryPtr> tracks_;
  float defaultMix_ = 0;
  float timeScale_ = 1;
};

// ---- Waiting from routines ----------------------------------------------------------------------

// Goes on once the entry completes (the end of its animation, or of its first loop). A missing
// entry does not wait.
class WaitForTrackComplete final : public YieldInstruction {
 public:
  explicit WaitForTrackComplete(TrackEntryPtr entry);
  ~WaitForTrackComplete() override;
  bool KeepWaiting() override;

 private:
  TrackEntryPtr entry_;
  std::shared_ptr<bool> done_ = std::make_shared<bool>(false);
  int id_ = 0;
};

// Goes on once the entry has ended.
class WaitForTrackEnd final : public YieldInstruction {
 public:
  explicit WaitForTrackEnd(TrackEntryPtr entry);
  ~WaitForTrackEnd() override;
  bool KeepWaiting() override;

 private:
  TrackEntryPtr entry_;
  std::shared_ptr<bool> done_ = std::make_shared<bool>(false);
  int id_ = 0;
};

// Goes on once an event named `name` fires on any track; it listens only until then.
class WaitForAnimationEvent final : public YieldInstruction {
 public:
  WaitForAnimationEvent(std::weak_ptr<AnimationState> state, QString name);
  ~WaitForAnimationEvent() override;
  bool KeepWaiting() override;

 private:
  void StopListening();
  std::weak_ptr<AnimationState> state_;
  std::shared_ptr<bool> done_ = std::make_shared<bool>(false);
  int id_ = 0;
};

}  // namespace engine

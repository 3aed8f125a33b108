/*
 * Poses a bone hierarchy from keyframed animations. The animation state holds one current entry
 * per track, a chain of queued entries behind it and at most one entry it is fading out of; Update
 * moves their clocks and fires the callbacks. Apply then resets the skeleton to its setup pose and
 * writes the tracks over it in index order. UpdateWorldTransform has to follow before bone
 * positions, attachment transforms or bounds show the new pose. The wait objects at the end turn
 * callbacks into a flag to poll.
 */
#include "engine/anim/skeleton.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcSkeleton, "pelmora.skeleton")

namespace engine {
namespace {

using Key = AnimationData::Key;

// The key segment around `t` and the fraction into it.
bool Sample(const std::vector<Key>& keys, float t, const Key*& a, const Key*& b, float& f) {
  if (keys.empty()) return false;
  // Outside the keyed range both pointers name the same end key, so its value holds and callers
  // need no special case.
  if (t <= keys.front().time) {
    a = b = &keys.front();
    f = 0;
    return true;
  }
  if (t >= keys.back().time) {
    a = b = &keys.back();
    f = 0;
    return true;
  }
  // Here t lies strictly between the first and last key, so both neighbours exist. With keys at 0,
  // 1 and 2, t = 1 selects the pair 1 and 2 with fraction 0. A stepped key keeps fraction 0 until
  // the next key.
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
  b = &*it;
  a = &*(it - 1);
  const float span = b->time - a->time;
  f = a->curve == AnimationData::Curve::Stepped || span <= 0 ? 0 : (t - a->time) / span;
  return true;
}

float Mix(float a, float b, float f) { return a + (b - a) * f; }

// Turns the short way round: from 350 to 10 the difference of -340 becomes 20, so halfway is 360
// and not 180.
float MixAngle(float from, float to, float f) {
  float d = std::fmod(to - from, 360.f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return from + d * f;
}

// Bounds the callbacks of one long step over a short loop; passes beyond it fire nothing, though
// the clock still moves the whole step.
constexpr int kMaxLoopsPerUpdate = 64;

}  // namespace

// ---- Skeleton ----------------------------------------------------------------------------------

Skeleton::Skeleton(SkeletonDataPtr data) : data_(std::move(data)) {
  // The pose setters write by data index, so both lists need their full size first.
  bones_.resize(data_->bones().size());
  slots_.resize(data_->slotData().size());
  SetToSetupPose();
  UpdateWorldTransform();
}

// An empty name goes back to the default skin alone; an unknown one is logged and leaves the
// current skin in place.
bool Skeleton::SetSkin(const QString& name) {
  const SkinData* skin = name.isEmpty() ? nullptr : data_->FindSkin(name);
  if (!name.isEmpty() && !skin) {
    qCCritical(lcSkeleton).noquote() << QStringLiteral("no skin \"%1\" in the skeleton data (skins: %2)")
                                            .arg(name, data_->skinNames().join(QStringLiteral(", ")));
    return false;
  }
  skin_ = name;
  skinData_ = skin;
  return true;
}

void Skeleton::SetToSetupPose() {
  SetBonesToSetupPose();
  SetSlotsToSetupPose();
}

// Resets local values only; world transforms stay as they were until UpdateWorldTransform runs.
void Skeleton::SetBonesToSetupPose() {
  const auto& bd = data_->bones();
  for (size_t i = 0; i < bd.size(); ++i) {
    Bone& b = bones_[i];
    b.x = bd[i].x;
    b.y = bd[i].y;
    b.rotation = bd[i].rotation;
    b.scaleX = bd[i].scaleX;
    b.scaleY = bd[i].scaleY;
  }
}

void Skeleton::SetSlotsToSetupPose() {
  const auto& sd = data_->slotData();
  for (size_t i = 0; i < sd.size(); ++i) {
    slots_[i].attachment = sd[i].attachment;
    slots_[i].color = sd[i].color;
  }
}

// Works in a single pass, so the data must list each parent before its children. The flip is
// applied to root bones only and reaches the others through their parents; applying it to each
// bone would undo it at every second level.
void Skeleton::UpdateWorldTransform() {
  const auto& bd = data_->bones();
  const Affine2 flip{flipX_ ? -1.f : 1.f, 0, 0, flipY_ ? -1.f : 1.f, 0, 0};
  for (size_t i = 0; i < bones_.size(); ++i) {
    Bone& b = bones_[i];
    const Affine2 local = Affine2::Make({b.x, b.y}, b.rotation, {b.scaleX, b.scaleY});
    b.world = bd[i].parent < 0 ? flip * local : bones_[size_t(bd[i].parent)].world * local;
  }
}

Vec2 Skeleton::BonePosition(int bone) const {
  if (bone < 0 || bone >= int(bones_.size())) return {};
  return {bones_[size_t(bone)].world.tx, bones_[size_t(bone)].world.ty};
}

float Skeleton::BoneRotation(int bone) const {
  if (bone < 0 || bone >= int(bones_.size())) return 0;
  const Affine2& w = bones_[size_t(bone)].world;
  return std::atan2(w.b, w.a) * 180.f / float(M_PI);
}

const AttachmentData* Skeleton::Attachment(int slot) const {
  const QString& name = slots_[size_t(slot)].attachment;
  if (name.isEmpty()) return nullptr;
  // The chosen skin overrides the default one slot by slot; what it lacks is looked up in the
  // default skin below.
  if (skinData_)
    if (const AttachmentData* a = skinData_->Find(slot, name)) return a;
  const SkinData* def = data_->defaultSkin();
  return def ? def->Find(slot, name) : nullptr;
}

// Maps a unit square centred on the origin onto the attachment, so size is folded into the scale:
// width 40 at scale 2 covers 80 units.
Affine2 Skeleton::AttachmentTransform(int slot, const AttachmentData& a) const {
  const Bone& bone = bones_[size_t(data_->slotData()[size_t(slot)].bone)];
  const Affine2 place = Affine2::Make({a.x, a.y}, a.rotation, {a.scaleX * a.width, a.scaleY * a.height});
  return bone.world * place;
}

Rect Skeleton::Bounds() const {
  float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (int i = 0; i < int(slots_.size()); ++i) {
    const AttachmentData* a = Attachment(i);
    if (!a) continue;
    const Affine2 m = AttachmentTransform(i, *a);
    for (Vec2 corner : {Vec2{-0.5f, -0.5f}, Vec2{0.5f, -0.5f}, Vec2{0.5f, 0.5f}, Vec2{-0.5f, 0.5f}}) {
      const Vec2 p = m.Map(corner);
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
      maxX = std::max(maxX, p.x);
      maxY = std::max(maxY, p.y);
    }
  }
  // With nothing attached the limits keep their starting infinities, and an empty rectangle is
  // returned in their place.
  if (minX > maxX) return {};
  return {minX, minY, maxX - minX, maxY - minY};
}

// ---- Track entries -----------------------------------------------------------------------------

float TrackEntry::animationTime() const {
  // A 1-second loop at 2.5 seconds reads 0.5; without looping the time stops at the duration,
  // which holds the last pose. An entry still waiting out its delay has a negative clock and reads
  // 0.
  const double d = animation_->duration;
  if (trackTime_ <= 0 || d <= 0) return 0;
  if (loop_) return float(std::fmod(trackTime_, d));
  return float(std::min(trackTime_, d));
}

// ---- Animation state ---------------------------------------------------------------------------

AnimationState::AnimationState(SkeletonDataPtr data) : data_(std::move(data)), defaultMix_(data_->defaultMix()) {}

// Checks the request and grows the track list, so callers may index it directly once they get an
// entry. It does not install the entry, and a failed request returns null and changes nothing.
TrackEntryPtr AnimationState::NewEntry(int track, const QString& name, bool loop) {
  if (track < 0) {
    qCCritical(lcSkeleton) << "no track" << track;
    return {};
  }
  const AnimationData* anim = data_->FindAnimation(name);
  if (!anim) {
    qCCritical(lcSkeleton).noquote() << QStringLiteral("no animation \"%1\" in the skeleton data (animations: %2)")
                                            .arg(name, data_->animationNames().join(QStringLiteral(", ")));
    return {};
  }
  auto e = std::make_shared<TrackEntry>();
  e->animation_ = anim;
  e->track_ = track;
  e->loop_ = loop;
  e->mixDuration_ = defaultMix_;
  if (size_t(track) >= tracks_.size()) tracks_.resize(size_t(track) + 1);
  return e;
}

TrackEntryPtr AnimationState::GetCurrent(int track) const {
  return track >= 0 && size_t(track) < tracks_.size() ? tracks_[size_t(track)] : nullptr;
}

void AnimationState::FireStart(TrackEntry& e) {
  if (e.started_) return;
  // Set before the callbacks, so a listener that calls back into the state cannot fire it twice.
  // The entry's own listeners run before the state's.
  e.started_ = true;
  e.Start.Invoke(&e);
  Start.Invoke(&e);
}

void AnimationState::FireEnd(TrackEntry& e) {
  if (e.ended_) return;
  e.ended_ = true;
  e.End.Invoke(&e);
  End.Invoke(&e);
}

void AnimationState::DropQueue(TrackEntry& e) {
  // Queued entries never began, so they get no callbacks.
  e.next_.reset();
}

void AnimationState::BeginEntry(int track, const TrackEntryPtr& entry, double leftover) {
  TrackEntryPtr old = tracks_[size_t(track)];
  if (old) {
    // Only one crossfade at a time: what the old entry was fading out of ends now.
    if (auto older = std::exchange(old->mixingFrom_, nullptr)) FireEnd(*older);
    // A fade needs a mix time and an old entry whose clock has reached 0; otherwise the old one
    // ends at once.
    if (entry->mixDuration_ > 0 && old->trackTime_ >= 0)
      entry->mixingFrom_ = old;
    else
      FireEnd(*old);
  }
  // Installed before Start fires, so a listener that asks for the current entry gets the new one.
  tracks_[size_t(track)] = entry;
  if (entry->trackTime_ >= 0) FireStart(*entry);
  if (leftover > 0) Advance(*entry, leftover);
}

// Replaces the current entry at once and discards its queue; an unknown name leaves the track
// playing as it was.
TrackEntryPtr AnimationState::SetAnimation(int track, const QString& name, bool loop) {
  TrackEntryPtr e = NewEntry(track, name, loop);
  if (!e) return {};
  if (TrackEntryPtr cur = tracks_[size_t(track)]) DropQueue(*cur);
  BeginEntry(track, e, 0);
  return e;
}

TrackEntryPtr AnimationState::AddAnimation(int track, const QString& name, bool loop, float delay) {
  TrackEntryPtr e = NewEntry(track, name, loop);
  if (!e) return {};
  TrackEntryPtr last = tracks_[size_t(track)];
  // On an empty track the entry becomes current right away with its clock at minus the delay, and
  // Start fires when the clock reaches 0.
  if (!last) {
    e->delay_ = std::max(0.f, delay);
    e->trackTime_ = -e->delay_;
    BeginEntry(track, e, 0);
    return e;
  }
  while (last->next_) last = last->next_;
  // A delay of zero or less counts back from the end of the previous entry, less the mix time.
  // After a 2-second animation with a 0.2 mix, 0 becomes 1.8, so the fade finishes as the old one
  // does. A 1-second loop that has played 2.5 seconds is taken to end at 3.
  if (delay <= 0) {
    const double d = last->animation_->duration;
    const double played = std::max(0.0, last->trackTime_);
    double at = d;
    if (d > 0 && last->loop_) at = d * (1 + std::floor(played / d));
    else if (!last->loop_) at = std::max(d, played);
    delay = float(std::max(0.0, at + delay - e->mixDuration_));
  }
  e->delay_ = delay;
  last->next_ = e;
  return e;
}

void AnimationState::ClearTrack(int track) {
  TrackEntryPtr cur = GetCurrent(track);
  if (!cur) return;
  // The track is emptied before End fires, so an animation set by a listener stays; the local
  // pointer keeps the old entry alive meanwhile.
  tracks_[size_t(track)].reset();
  DropQueue(*cur);
  if (auto from = std::exchange(cur->mixingFrom_, nullptr)) FireEnd(*from);
  FireEnd(*cur);
}

void AnimationState::ClearTracks() {
  for (int i = 0; i < int(tracks_.size()); ++i) ClearTrack(i);
}

// Moves the clock, then fires what lies in the interval just passed, pass by pass: events first,
// then Complete if the pass ended. A 1-second loop going from 0.9 to 2.1 fires an event keyed at
// 0.5 once, at 1.5, and Complete twice.
void AnimationState::Advance(TrackEntry& e, double dt) {
  const double before = e.trackTime_;
  e.trackTime_ += dt;
  if (e.trackTime_ < 0) return;
  FireStart(e);
  const double d = e.animation_->duration;
  const double from = std::max(0.0, before), to = e.trackTime_;
  // An animation without length completes once, or on each advance if looped; this also keeps the
  // divisions below from dividing by zero.
  if (d <= 0) {
    if (e.completions_ == 0 || e.loop_) {
      ++e.completions_;
      e.Complete.Invoke(&e);
      Complete.Invoke(&e);
    }
    return;
  }
  const auto& events = e.animation_->events;
  // The interval excludes its start so that an event on a step boundary is not repeated; the first
  // step includes it, or events at time 0 would be missed.
  const bool first = before <= 0;
  int loop = int(std::floor(from / d));
  const int lastLoop = e.loop_ ? int(std::floor(to / d)) : 0;
  for (int n = 0; loop <= lastLoop && n < kMaxLoopsPerUpdate && !e.hasEnded(); ++loop, ++n) {
    const double base = loop * d;
    for (const auto& te : events) {
      const double t = base + te.time;
      const bool inside = (t > from || (first && t == from && loop == 0)) && t <= to;
      if (!inside || (!e.loop_ && te.time > d)) continue;
      // A listener may have ended this entry, and its remaining events must not fire.
      if (e.hasEnded()) return;
      e.Event.Invoke(&e, te.event);
      Event.Invoke(&e, te.event);
    }
    const double end = base + d;
    if (end > from && end <= to) {
      ++e.completions_;
      e.Complete.Invoke(&e);
      Complete.Invoke(&e);
    }
  }
}

void AnimationState::Update(float dt) {
  const double step = double(dt) * timeScale_;
  for (int i = 0; i < int(tracks_.size()); ++i) {
    // A copy of the pointer, since callbacks may clear or replace the track while the entry is in
    // use.
    TrackEntryPtr e = tracks_[size_t(i)];
    if (!e) continue;
    // The entry being faded out keeps running and firing its own callbacks until the mix time is
    // over.
    if (TrackEntryPtr from = e->mixingFrom_) {
      Advance(*from, step);
      e->mixTime_ += float(step);
      // Compared again because a listener run by the advance above may have ended the fade
      // already.
      if (e->mixTime_ >= e->mixDuration_ && e->mixingFrom_ == from) {
        e->mixingFrom_.reset();
        FireEnd(*from);
      }
    }
    if (tracks_[size_t(i)] != e) continue;  // a callback replaced it
    Advance(*e, step);
    // Queued entries start once the one before has played for their delay; one long frame may
    // pass several of them.
    while (tracks_[size_t(i)] == e && e->next_ && e->trackTime_ >= e->next_->delay_) {
      TrackEntryPtr n = std::exchange(e->next_, nullptr);
      // With a delay of 1.8 and the clock at 2.0, the next entry starts 0.2 seconds in, so long
      // frames do not make a sequence drift.
      const double leftover = e->trackTime_ - n->delay_;
      n->trackTime_ = 0;
      BeginEntry(i, n, leftover);
      e = n;
    }
  }
}

// Translation and rotation keys are offsets from the setup pose and scale keys are factors of it;
// colours are absolute. Each result is blended from whatever the pose holds: with x at 10, setup
// 10 and key 4, an alpha of 0.5 gives 12.
void AnimationState::ApplyAnimation(const TrackEntry& e, Skeleton& s, float alpha) {
  const AnimationData& a = *e.animation_;
  const float t = e.animationTime();
  const auto& bd = s.data()->bones();
  const Key *k0, *k1;
  float f;
  for (const auto& tl : a.bones) {
    Skeleton::Bone& b = s.bones()[size_t(tl.bone)];
    const BoneData& setup = bd[size_t(tl.bone)];
    if (Sample(tl.translate, t, k0, k1, f)) {
      b.x = Mix(b.x, setup.x + Mix(k0->a, k1->a, f), alpha);
      b.y = Mix(b.y, setup.y + Mix(k0->b, k1->b, f), alpha);
    }
    if (Sample(tl.rotate, t, k0, k1, f)) b.rotation = MixAngle(b.rotation, setup.rotation + MixAngle(k0->a, k1->a, f), alpha);
    if (Sample(tl.scale, t, k0, k1, f)) {
      b.scaleX = Mix(b.scaleX, setup.scaleX * Mix(k0->a, k1->a, f), alpha);
      b.scaleY = Mix(b.scaleY, setup.scaleY * Mix(k0->b, k1->b, f), alpha);
    }
  }
  for (const auto& tl : a.slotTimelines) {
    Skeleton::Slot& slot = s.slotStates()[size_t(tl.slot)];
    // Attachments cannot be blended and switch at once whatever the alpha. The time check keeps
    // the attachment already posed until the first key is reached, as sampling returns that key
    // even before its time.
    if (Sample(tl.attachment, t, k0, k1, f) && t >= k0->time) slot.attachment = k0->none ? QString() : k0->name;
    if (Sample(tl.color, t, k0, k1, f)) {
      slot.color = {Mix(slot.color.r, Mix(k0->a, k1->a, f), alpha), Mix(slot.color.g, Mix(k0->b, k1->b, f), alpha),
                    Mix(slot.color.b, Mix(k0->c, k1->c, f), alpha), Mix(slot.color.a, Mix(k0->d, k1->d, f), alpha)};
    }
  }
}

void AnimationState::Apply(Skeleton& skeleton) const {
  // Blending starts from the current values, so without this reset each frame would build on the
  // last.
  skeleton.SetToSetupPose();
  for (const TrackEntryPtr& e : tracks_) {
    if (!e) continue;
    // The old animation is written at full weight and the new one blended over it: 0.05 seconds
    // into a 0.2 mix, alpha is 0.25.
    if (e->mixingFrom_) ApplyAnimation(*e->mixingFrom_, skeleton, 1);
    if (e->trackTime_ < 0) continue;
    const float alpha = e->mixingFrom_ && e->mixDuration_ > 0 ? std::min(1.f, e->mixTime_ / e->mixDuration_) : 1.f;
    ApplyAnimation(*e, skeleton, alpha);
  }
}

}  // namespace engine

namespace engine {

// Sees only a Complete fired after construction, so create it before the entry finishes. The
// listener holds its own copy of the flag and does not refer to this object. A null entry means no
// wait.
WaitForTrackComplete::WaitForTrackComplete(TrackEntryPtr entry) : entry_(std::move(entry)) {
  if (!entry_) return;
  auto done = done_;
  id_ = entry_->Complete.AddListener([done](TrackEntry*) { *done = true; });
}

WaitForTrackComplete::~WaitForTrackComplete() {
  if (entry_) entry_->Complete.RemoveListener(id_);
}

bool WaitForTrackComplete::KeepWaiting() { return entry_ && !*done_; }

WaitForTrackEnd::WaitForTrackEnd(TrackEntryPtr entry) : entry_(std::move(entry)) {
  if (!entry_) return;
  auto done = done_;
  id_ = entry_->End.AddListener([done](TrackEntry*) { *done = true; });
}

WaitForTrackEnd::~WaitForTrackEnd() {
  if (entry_) entry_->End.RemoveListener(id_);
}

// Also asks the entry itself, so one that ended before the wait was created does not block.
bool WaitForTrackEnd::KeepWaiting() { return entry_ && !entry_->hasEnded() && !*done_; }

// Watches all tracks of the state by event name, and holds the state weakly so that a pending wait
// does not keep it alive.
WaitForAnimationEvent::WaitForAnimationEvent(std::weak_ptr<AnimationState> state, QString name)
    : state_(std::move(state)) {
  auto s = state_.lock();
  if (!s) return;
  auto done = done_;
  id_ = s->Event.AddListener([done, name](TrackEntry*, const SkeletonEventData& e) {
    if (e.name == name) *done = true;
  });
}

WaitForAnimationEvent::~WaitForAnimationEvent() { StopListening(); }

// Clearing the id makes a second call harmless, as when the destructor follows a finished wait.
void WaitForAnimationEvent::StopListening() {
  if (auto s = state_.lock(); s && id_) s->Event.RemoveListener(id_);
  id_ = 0;
}

bool WaitForAnimationEvent::KeepWaiting() {
  if (!*done_) return true;
  StopListening();
  return false;
}

}  // namespace engine

#pragma once
// Tweens: values driven towards an end value over frame time.
//
//   auto t = engine::DOFade(image, 0.f, 0.3f);
//   t->SetEase(QEasingCurve::OutBack)->SetDelay(0.2f)->OnComplete([] { ... });
//   co_await t;  // from a routine: goes on once the tween has completed or was killed
//
// A tween starts playing when it is made and is advanced in the engine's tweens phase by the
// scaled frame time, starting with the frame it was made in (a tween made inside a tween callback
// starts with the next frame). Its start value is read when it first plays (after its delay), so a
// tween placed later in a sequence starts from wherever the earlier ones left the value.
//
// A tween with a target (every DO... tween has one) stops silently, without its OnComplete, once
// the target is destroyed. Starting a tween never stops other tweens of the same target; use
// DOTween::Kill(target) for that. The default ease is OutQuad.
#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/routine.h"

namespace engine {

class Node;
class Sequence;

enum class LoopType { Restart, Yoyo };

class Tween : public YieldInstruction, public std::enable_shared_from_this<Tween> {
 public:
  ~Tween() override;

  // Setters return the tween so that calls chain; they are meant for a tween that has not
  // played yet.
  std::shared_ptr<Tween> SetDelay(float seconds);
  // `loops` plays; -1 repeats until killed.
  std::shared_ptr<Tween> SetLoops(int loops, LoopType type = LoopType::Restart);
  std::shared_ptr<Tween> SetEase(QEasingCurve::Type type);
  std::shared_ptr<Tween> SetEase(const QEasingCurve& curve);
  // The duration given at creation is read as a speed in units per second: the tween takes as
  // long as its distance needs at that speed. Inside a sequence the value stays a duration,
  // because the sequence lays out its timeline before its tweens know their start values.
  std::shared_ptr<Tween> SetSpeedBased(bool speedBased = true);
  std::shared_ptr<Tween> SetTarget(QObject* target);
  std::shared_ptr<Tween> OnComplete(std::function<void()> fn);

  // Stops the tween; with `complete` it first jumps to its end and runs OnComplete. Killing a
  // tween inside a sequence is ignored: kill the sequence.
  void Kill(bool complete = false);
  // Jumps to the end and completes (not for endless loops, which only stop).
  void Complete() { Kill(true); }

  bool IsActive() const { return !killed_ && !completed_; }
  bool IsComplete() const { return completed_; }
  QObject* target() const { return target_; }
  float Delay() const { return delay_; }
  // One play; with `includeLoops` all of them (infinity for endless loops).
  float Duration(bool includeLoops = true) const;
  float Elapsed() const { return float(position_); }  // since it was made, delay included

  bool KeepWaiting() override { return IsActive(); }

 protected:
  Tween() = default;
  // Puts the value at `eased` (the eased progress of one play, which may overshoot 0..1).
  virtual void Apply(float eased) = 0;
  // Reads the start values; runs once, when the tween first plays after its delay.
  virtual void Startup() {}
  virtual bool TargetGone() const;
  // Puts the tween at `local` seconds into one play; sequences drive their children from here.
  virtual void Render(double local, bool forward);
  // Sends a sequence's children back to their start values before the timeline restarts.
  virtual void Rewind() {}
  virtual float SpeedDistance() const { return 0; }

  float duration_ = 0;

 private:
  friend class Sequence;
  friend class TweenManager;

  // Moves to `position` (delay included, clamped to the tween's length) and reports whether the
  // tween has reached its end; runs nested OnComplete callbacks as children finish.
  bool Goto(double position);
  void Finish();  // marks it complete and runs OnComplete
  double Length() const;  // delay + all plays; infinity for endless loops

  QPointer<QObject> target_;
  bool hasTarget_ = false;
  bool nested_ = false;
  bool started_ = false;
  bool killed_ = false;
  bool completed_ = false;
  bool speedBased_ = false;
  float delay_ = 0;
  int loops_ = 1;
  LoopType loopType_ = LoopType::Restart;
  QEasingCurve ease_{QEasingCurve::OutQuad};
  std::function<void()> onComplete_;
  double position_ = 0;
  int lastLoop_ = 0;
};

using TweenPtr = std::shared_ptr<Tween>;

// A timeline of tweens. Children keep their own delay, loops and ease; the sequence's own loops
// and delay apply to the whole timeline. Children's OnComplete run as the timeline passes their
// ends, in the order of those ends.
class Sequence final : public Tween {
 public:
  // At the end of the timeline.
  std::shared_ptr<Sequence> Append(const TweenPtr& t);
  // At `time` seconds from the timeline's start; the timeline grows when needed.
  std::shared_ptr<Sequence> Insert(float time, const TweenPtr& t);
  // At the same start as the tween added last.
  std::shared_ptr<Sequence> Join(const TweenPtr& t);
  std::shared_ptr<Sequence> AppendInterval(float seconds);

  std::shared_ptr<Sequence> SetDelay(float s) { return Self(Tween::SetDelay(s)); }
  std::shared_ptr<Sequence> SetLoops(int n, LoopType t = LoopType::Restart) { return Self(Tween::SetLoops(n, t)); }
  std::shared_ptr<Sequence> SetEase(QEasingCurve::Type e) { return Self(Tween::SetEase(e)); }
  std::shared_ptr<Sequence> SetTarget(QObject* o) { return Self(Tween::SetTarget(o)); }
  std::shared_ptr<Sequence> OnComplete(std::function<void()> fn) { return Self(Tween::OnComplete(std::move(fn))); }

  int childCount() const { return int(children_.size()); }

 private:
  friend class DOTween;
  Sequence();
  static std::shared_ptr<Sequence> Self(const TweenPtr& t) { return std::static_pointer_cast<Sequence>(t); }
  void Apply(float) override {}
  void Render(double local, bool forward) override;
  void Rewind() override;
  bool Adopt(const TweenPtr& t);

  struct Child {
    TweenPtr tween;
    double start;
    bool done = false;
  };
  std::vector<Child> children_;  // kept ordered by start time
  double lastStart_ = 0;
};

using SequencePtr = std::shared_ptr<Sequence>;

class DOTween {
 public:
  static SequencePtr Sequence();
  // A float, 2D or 3D value through a getter and a setter. The tween has no target unless
  // SetTarget gives it one.
  static TweenPtr To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
  static TweenPtr To(std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 end, float duration);
  static TweenPtr To(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 end, float duration);
  // Kills every running top-level tween whose target is `target`; returns how many.
  static int Kill(const QObject* target, bool complete = false);
  static int KillAll(bool complete = false);
  static int PlayingCount();
};

// ---- Shortcuts on nodes and graphics -----------------------------------------------------------

// The alpha of `target`: of its Q_PROPERTY "color" (an engine::Color), else of "alpha", else of
// "volume" (audio sources fade their volume). A target with none of them gets a tween that only
// keeps time, and a logged warning.
TweenPtr DOFade(QObject* target, float endAlpha, float duration);
TweenPtr DOScale(Node* node, Vec3 end, float duration);
TweenPtr DOScale(Node* node, float end, float duration);  // all three axes
TweenPtr DOSizeDelta(Node* node, Vec2 end, float duration);
TweenPtr DOAnchorPos(Node* node, Vec2 end, float duration);
TweenPtr DOAnchorPosX(Node* node, float end, float duration);
TweenPtr DOAnchorPosY(Node* node, float end, float duration);
TweenPtr DOLocalMove(Node* node, Vec3 end, float duration);
TweenPtr DOLocalMoveX(Node* node, float end, float duration);
TweenPtr DOLocalMoveY(Node* node, float end, float duration);
// About the z axis, the short way round (at most 180 degrees).
TweenPtr DOLocalRotate(Node* node, float endDegrees, float duration);

}  // namespace engine

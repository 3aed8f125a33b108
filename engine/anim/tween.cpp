/*
 * Drives values over frame time. A factory builds a tween from a getter and a setter and hands it
 * to the manager, which moves it on by the frame's delta in the tweens phase until it ends, is
 * killed or loses its target. Goto turns a position into a play and a time within that play, and
 * Render turns that into eased progress and writes the value. A sequence takes tweens out of the
 * manager's hands and drives them through the same Goto from its own Render, so the manager must
 * skip whatever is nested.
 */
#include "engine/anim/tween.h"

#include <QLoggingCategory>
#include <QMetaProperty>
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/time.h"

Q_LOGGING_CATEGORY(lcTween, "pelmora.tween")

namespace engine {

// Owns the running top-level tweens of one engine and advances them in its tweens phase. It is a
// child of the engine, so it goes away with it.
class TweenManager : public QObject {
 public:
  // The manager is made on first use and again when the current engine is no longer its parent.
  // The QPointer turns null when an old engine deletes its child, so no dangling manager is
  // returned.
  static TweenManager& Get() {
    static QPointer<TweenManager> current;
    static TweenManager detached(nullptr);  // no engine: tweens are kept but never advance
    Engine* e = Engine::Instance();
    if (!e) return detached;
    if (!current || current->parent() != e) current = new TweenManager(e);
    return *current;
  }

  explicit TweenManager(Engine* e) : QObject(e) {
    if (e) e->AddPhaseHook(Phase::Tweens, [this] { Step(Time::deltaTime()); });
  }

  // While Step walks active_, new tweens wait in pending_, so one made in a callback neither grows
  // the list being walked nor advances in the same pass.
  void Add(TweenPtr t) { (stepping_ ? pending_ : active_).push_back(std::move(t)); }

  // Calls fn on the running tweens that no sequence owns and counts those for which it returns
  // true. It walks copies of the lists because fn may complete a tween, whose callback may add
  // others.
  template <class F>
  int ForEachRunning(F&& fn) {
    int n = 0;
    for (auto* list : {&active_, &pending_}) {
      const auto snapshot = *list;
      for (const TweenPtr& t : snapshot)
        if (t->IsActive() && !t->nested_ && fn(t)) ++n;
    }
    return n;
  }

  int RunningCount() {
    return ForEachRunning([](const TweenPtr&) { return true; });
  }

 private:
  void Step(float dt) {
    stepping_ = true;
    for (size_t i = 0; i < active_.size(); ++i) {
      // The copied pointer keeps the tween alive while its setter and callbacks run.
      const TweenPtr t = active_[i];
      if (!t->IsActive() || t->nested_) continue;
      if (t->TargetGone()) {
        t->killed_ = true;
        continue;
      }
      // The setter or a nested callback may kill the tween during Goto, so it is checked again
      // before Finish; a killed tween must not run OnComplete.
      if (t->Goto(t->position_ + dt) && t->IsActive()) t->Finish();
    }
    // Tweens are dropped only after the walk, so indices stay valid. Adopted ones leave here too;
    // from then on their sequence owns them.
    std::erase_if(active_, [](const TweenPtr& t) { return !t->IsActive() || t->nested_; });
    stepping_ = false;
    for (TweenPtr& t : pending_) active_.push_back(std::move(t));
    pending_.clear();
  }

  std::vector<TweenPtr> active_, pending_;
  bool stepping_ = false;
};

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Must stay even: wrapping a play count by it keeps the parity that Yoyo reads its direction from.
constexpr double kPlayWrap = 1 << 30;

// Does not clamp t, so an overshooting ease carries through: from 0 to 10 at 1.1 gives 11.
float Lerp(float a, float b, float t) { return a + (b - a) * t; }
Vec2 Lerp(Vec2 a, Vec2 b, float t) { return Vec2::Lerp(a, b, t); }
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)}; }
float Distance(float a, float b) { return std::abs(b - a); }
float Distance(Vec2 a, Vec2 b) { return (b - a).Length(); }
float Distance(Vec3 a, Vec3 b) {
  const Vec3 d = b - a;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// A node or component counts as gone as soon as its destroyed() flag is set, even while the
// QObject itself still exists.
bool Gone(const QPointer<QObject>& o) {
  if (!o) return true;
  if (auto* n = qobject_cast<Node*>(o.data())) return n->destroyed();
  if (auto* c = qobject_cast<Component*>(o.data())) return c->destroyed();
  return false;
}

// The concrete tween for one value type. Either function may be empty: without a getter the start
// is T{}, without a setter the tween only keeps time.
template <class T>
class Tweener final : public Tween {
 public:
  Tweener(std::function<T()> get, std::function<void(T)> set, T end, float duration, bool angle = false)
      : get_(std::move(get)), set_(std::move(set)), to_(end), angle_(angle) {
    duration_ = std::max(0.f, duration);
  }

 protected:
  void Startup() override {
    if (get_) from_ = get_();
    if constexpr (std::is_same_v<T, float>) {
      if (angle_) {
        // Rewrites the end so that the turn lies above -180 and up to 180 degrees. From 350 to 10
        // the difference of -340 becomes 20 and the end 370, so the value runs on through 360
        // instead of turning back. A half turn goes in the positive direction.
        float delta = std::fmod(to_ - from_, 360.f);
        if (delta > 180) delta -= 360;
        if (delta <= -180) delta += 360;
        to_ = from_ + delta;
      }
    }
  }
  void Apply(float eased) override {
    if (set_) set_(Lerp(from_, to_, eased));
  }
  float SpeedDistance() const override { return Distance(from_, to_); }

 private:
  std::function<T()> get_;
  std::function<void(T)> set_;
  T from_{}, to_;
  bool angle_;
};

// The tween is registered at once, so it runs even if the caller drops the returned pointer. A
// null target is not set, which leaves a tween that no target's end can stop.
template <class T>
TweenPtr Make(std::function<T()> get, std::function<void(T)> set, T end, float duration, QObject* target,
              bool angle = false) {
  auto t = std::make_shared<Tweener<T>>(std::move(get), std::move(set), end, duration, angle);
  if (target) t->SetTarget(target);
  TweenManager::Get().Add(t);
  return t;
}

}  // namespace

// ---- Tween -------------------------------------------------------------------------------------

Tween::~Tween() = default;

TweenPtr Tween::SetDelay(float seconds) {
  delay_ = std::max(0.f, seconds);
  return shared_from_this();
}

TweenPtr Tween::SetLoops(int loops, LoopType type) {
  // Any negative count becomes -1, and 0 becomes 1, so loops_ is either -1 or at least 1.
  loops_ = loops < 0 ? -1 : std::max(1, loops);
  loopType_ = type;
  return shared_from_this();
}

TweenPtr Tween::SetEase(QEasingCurve::Type type) { return SetEase(QEasingCurve(type)); }

TweenPtr Tween::SetEase(const QEasingCurve& curve) {
  ease_ = curve;
  return shared_from_this();
}

TweenPtr Tween::SetSpeedBased(bool speedBased) {
  speedBased_ = speedBased;
  return shared_from_this();
}

TweenPtr Tween::SetTarget(QObject* target) {
  target_ = target;
  // target_ alone reads null both for a tween that never had a target and for one whose target was
  // deleted; this flag tells them apart.
  hasTarget_ = target != nullptr;
  return shared_from_this();
}

TweenPtr Tween::OnComplete(std::function<void()> fn) {
  onComplete_ = std::move(fn);
  return shared_from_this();
}

// Leaves out the delay. For a speed-based tween this is still the speed until the tween has
// started.
float Tween::Duration(bool includeLoops) const {
  if (!includeLoops) return duration_;
  return loops_ < 0 ? std::numeric_limits<float>::infinity() : duration_ * float(loops_);
}

double Tween::Length() const {
  return loops_ < 0 ? kInfinity : double(delay_) + double(duration_) * loops_;
}

bool Tween::TargetGone() const { return hasTarget_ && Gone(target_); }

void Tween::Kill(bool complete) {
  if (nested_ || !IsActive()) return;
  // A gone target ends its tweens silently, even when asked to complete: OnComplete would act
  // on what no longer exists.
  if (complete && loops_ >= 0 && !TargetGone()) {
    // Goto starts a tween that has not played yet, so its end value is applied even when it is
    // completed during its delay. In a sequence the children's callbacks run in here, before the
    // sequence's own.
    Goto(Length());
    Finish();
    return;
  }
  killed_ = true;
}

void Tween::Finish() {
  // Set before the callback runs, so a Kill from inside it finds the tween inactive and does
  // nothing. The callback is copied so that it survives being replaced while it runs, and what it
  // throws is caught here so that the remaining tweens still advance.
  completed_ = true;
  if (auto fn = onComplete_) {
    try {
      fn();
    } catch (const std::exception& e) {
      qCCritical(lcTween) << "a tween's OnComplete failed:" << e.what();
    } catch (...) {
      qCCritical(lcTween) << "a tween's OnComplete failed";
    }
  }
}

bool Tween::Goto(double position) {
  // A time that is not a number (an endless timeline less an endless start) counts as the start.
  if (std::isnan(position)) position = 0;
  // Startup must come before the speed is converted, since the distance needs both ends, and
  // before the clamp below, since Length depends on the duration. A distance of 10 at speed 4
  // turns the duration into 2.5 seconds.
  if (!started_ && position >= delay_) {
    started_ = true;
    Startup();
    if (speedBased_ && !nested_) {
      const float speed = duration_;
      duration_ = speed > 0 ? SpeedDistance() / speed : 0;
    }
  }
  position_ = std::clamp(position, 0.0, Length());
  if (position_ < delay_) {
    // A started tween sent back into its delay shows its start value; one that has not started
    // leaves the value alone.
    if (started_) Render(0, true);
    return false;
  }
  double t = position_ - delay_;
  if (std::isnan(t)) t = 0;
  const double d = duration_;
  bool done = false;
  int loop = 0;
  double local = d;
  // A play without length is done at once, counted as the last one, unless it loops for ever.
  if (d <= 0) {
    done = loops_ >= 0;
    loop = loops_ > 0 ? loops_ - 1 : 0;
  } else if (loops_ >= 0 && t >= d * loops_) {
    // The end belongs to the last play, not to a new one. With a duration of 0.5 and two Yoyo
    // plays, t = 1 gives loop 1 and local 0.5, which is rendered backward at 0: the value ends
    // where it began.
    done = true;
    loop = loops_ - 1;
  } else {
    // With a duration of 0.5, t = 0.7 is play 1 at local 0.2; under Yoyo that play runs backward
    // and is rendered at 0.3.
    const double plays = std::floor(t / d);
    // An endless tween of a tiny duration passes 2^31 plays; only a change of the play and its
    // parity matter from here, and both survive an even modulus. An endless duration stays in
    // its first play.
    loop = plays < kPlayWrap ? int(plays) : std::isfinite(plays) ? int(std::fmod(plays, kPlayWrap)) : 0;
    local = plays > 0 ? t - plays * d : t;
  }
  // Has to precede Render, which expects a sequence's children to be back at their starts.
  // lastLoop_ begins at 0, so the first play does not rewind.
  if (loop != lastLoop_ && loopType_ == LoopType::Restart) Rewind();
  lastLoop_ = loop;
  const bool forward = !(loopType_ == LoopType::Yoyo && (loop & 1));
  Render(forward ? local : d - local, forward);
  return done;
}

void Tween::Render(double local, bool) {
  const double d = duration_;
  // Progress is clamped before the ease, not after it, so the eased value may still overshoot. A
  // zero duration counts as full progress.
  Apply(float(ease_.valueForProgress(d > 0 ? std::clamp(local / d, 0.0, 1.0) : 1.0)));
}

// ---- Sequence ----------------------------------------------------------------------------------

Sequence::Sequence() { ease_ = QEasingCurve(QEasingCurve::Linear); }

// Checks a tween and marks it as owned by this sequence. On refusal nothing changes and the
// callers return the sequence as it was.
bool Sequence::Adopt(const TweenPtr& t) {
  if (!t || t.get() == this || t->nested_ || t->started_ || !t->IsActive()) {
    qCWarning(lcTween) << "a sequence takes only new tweens that belong to no other sequence";
    return false;
  }
  if (started_) {
    qCWarning(lcTween) << "a sequence that has begun playing cannot take more tweens";
    return false;
  }
  // The timeline needs a finite length from its children.
  if (t->loops_ < 0) {
    qCWarning(lcTween) << "an endless tween inside a sequence plays once";
    t->loops_ = 1;
  }
  t->nested_ = true;
  return true;
}

// upper_bound places a tween after those with the same start, so equal starts keep the order they
// were added in. The child's length is read here once: a delay or loop count changed later does
// not lengthen the timeline.
SequencePtr Sequence::Insert(float time, const TweenPtr& t) {
  if (!Adopt(t)) return Self(shared_from_this());
  const double start = std::max(0.f, time);
  auto at = std::upper_bound(children_.begin(), children_.end(), start,
                             [](double s, const Child& c) { return s < c.start; });
  children_.insert(at, Child{t, start});
  lastStart_ = start;
  duration_ = std::max(duration_, float(start + t->Length()));
  return Self(shared_from_this());
}

SequencePtr Sequence::Append(const TweenPtr& t) { return Insert(duration_, t); }

// Uses the start of the tween added last, not the latest start on the timeline. AppendInterval
// leaves that start alone, so a Join after an interval still lines up with the tween before it.
SequencePtr Sequence::Join(const TweenPtr& t) { return Insert(float(lastStart_), t); }

SequencePtr Sequence::AppendInterval(float seconds) {
  duration_ += std::max(0.f, seconds);
  return Self(shared_from_this());
}

// Goes from the last child to the first so that the earliest start value is written last. If one
// child moves x from 0 to 1 and the next from 1 to 3, x goes back to 1 and then to 0. Children
// stay started and so keep the start values read in the first play.
void Sequence::Rewind() {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    Tween& t = *it->tween;
    if (t.started_ && !t.TargetGone()) {
      t.Rewind();
      // Reset before Goto so that Goto sees no change of play and does not rewind again.
      t.lastLoop_ = 0;
      t.Goto(0);
    }
    it->done = false;
    it->tween->completed_ = false;
  }
}

void Sequence::Render(double local, bool forward) {
  const double d = duration_;
  // An ease on the sequence bends the time of the whole timeline before the children see it.
  if (d > 0 && ease_.type() != QEasingCurve::Linear) local = ease_.valueForProgress(local / d) * d;
  struct Finished {
    double end;
    size_t index;
  };
  std::vector<Finished> finished;
  const size_t n = children_.size();
  for (size_t k = 0; k < n; ++k) {
    const size_t i = forward ? k : n - 1 - k;
    Child& c = children_[i];
    Tween& t = *c.tween;
    const double at = local - c.start;
    // Forward skips children that have finished. Backward skips those that never started and those
    // whose end is not yet behind the playhead: a child from 0 to 1 is left at its end value while
    // local is 1.5.
    if (forward ? c.done : (!t.started_ || at >= t.Length())) continue;
    // A step still ahead leaves the value alone going forward: after a restart it has been sent
    // back already, and rendering it at its start would hold the value against the steps before
    // it. Going backward it is put back at its start, the earlier steps then taking over.
    if (at < 0 && (forward || !t.started_)) continue;
    if (t.TargetGone()) {
      c.done = true;
      t.killed_ = true;
      continue;
    }
    const bool end = t.Goto(at);
    if (forward && end) {
      c.done = true;
      // Completion is put off until the children have been rendered, so callbacks see the values
      // of the whole timeline at this time.
      finished.push_back({c.start + t.Length(), i});
    } else if (!forward) {
      // Lets the child finish again, callback included, on the next forward play.
      c.done = false;
      t.completed_ = false;
    }
  }
  // Children are visited by start but complete by end. If one frame passes a child from 0 to 2 and
  // another from 0.5 to 1, the second completes first; equal ends keep the order of their starts.
  std::stable_sort(finished.begin(), finished.end(),
                   [](const Finished& a, const Finished& b) { return a.end < b.end; });
  for (const Finished& f : finished) {
    // A callback may kill the sequence, and the callbacks after it are then dropped. The stored
    // indices stay valid because a started sequence takes no more children.
    if (!IsActive()) break;
    Tween& t = *children_[f.index].tween;
    if (t.IsActive()) t.Finish();
  }
}

// ---- DOTween -----------------------------------------------------------------------------------

SequencePtr DOTween::Sequence() {
  // The private constructor is out of make_shared's reach, hence new. The sequence is registered
  // while still empty and would complete at its first step, so it is meant to be filled before
  // then.
  SequencePtr s(new engine::Sequence());
  TweenManager::Get().Add(s);
  return s;
}

TweenPtr DOTween::To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration) {
  return Make<float>(std::move(getter), std::move(setter), end, duration, nullptr);
}

TweenPtr DOTween::To(std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 end, float duration) {
  return Make<Vec2>(std::move(getter), std::move(setter), end, duration, nullptr);
}

TweenPtr DOTween::To(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 end, float duration) {
  return Make<Vec3>(std::move(getter), std::move(setter), end, duration, nullptr);
}

int DOTween::Kill(const QObject* target, bool complete) {
  // A null target would otherwise match the tweens that have no target.
  if (!target) return 0;
  return TweenManager::Get().ForEachRunning([&](const TweenPtr& t) {
    if (t->target() != target) return false;
    t->Kill(complete);
    return true;
  });
}

int DOTween::KillAll(bool complete) {
  return TweenManager::Get().ForEachRunning([&](const TweenPtr& t) {
    t->Kill(complete);
    return true;
  });
}

int DOTween::PlayingCount() { return TweenManager::Get().RunningCount(); }

// ---- Shortcuts ---------------------------------------------------------------------------------

TweenPtr DOFade(QObject* target, float endAlpha, float duration) {
  const QMetaObject* mo = target ? target->metaObject() : nullptr;
  // An unknown name gives index -1, for which Qt returns an invalid property, so the callers need
  // only test the result.
  auto find = [&](const char* name) { return mo ? mo->property(mo->indexOfProperty(name)) : QMetaProperty(); };
  QPointer<QObject> p(target);
  // A "color" of another type is passed over, and the search goes on with the two float
  // properties.
  if (QMetaProperty color = find("color"); color.isValid() && color.metaType() == QMetaType::fromType<Color>()) {
    return Make<float>(
        [p, color] { return p ? color.read(p).value<Color>().a : 0.f; },
        [p, color](float a) {
          if (!p) return;
          // The colour is read afresh at each write and only its alpha replaced, so changes made
          // to the other channels during the fade survive.
          Color c = color.read(p).value<Color>();
          c.a = a;
          color.write(p, QVariant::fromValue(c));
        },
        endAlpha, duration, target);
  }
  for (const char* name : {"alpha", "volume"}) {
    if (QMetaProperty prop = find(name); prop.isValid() && prop.isWritable()) {
      return Make<float>([p, prop] { return p ? prop.read(p).toFloat() : 0.f; },
                         [p, prop](float v) {
                           if (p) prop.write(p, QVariant(v));
                         },
                         endAlpha, duration, target);
    }
  }
  qCWarning(lcTween) << "DOFade:" << (mo ? mo->className() : "no target")
                     << "has no colour, alpha or volume to fade";
  // Empty functions still give a tween that runs its time and calls OnComplete, so chains and
  // waits built on it go on.
  return Make<float>({}, {}, endAlpha, duration, target);
}

TweenPtr DOScale(Node* node, Vec3 end, float duration) {
  // The QPointer makes getter and setter harmless once the node is deleted. The shortcuts below
  // guard their nodes in the same way.
  QPointer<Node> n(node);
  return Make<Vec3>([n] { return n ? n->localScale() : Vec3{}; }, [n](Vec3 v) { if (n) n->setLocalScale(v); },
                    end, duration, node);
}

TweenPtr DOScale(Node* node, float end, float duration) { return DOScale(node, Vec3{end, end, end}, duration); }

TweenPtr DOSizeDelta(Node* node, Vec2 end, float duration) {
  QPointer<Node> n(node);
  return Make<Vec2>([n] { return n ? n->sizeDelta() : Vec2{}; }, [n](Vec2 v) { if (n) n->setSizeDelta(v); },
                    end, duration, node);
}

TweenPtr DOAnchorPos(Node* node, Vec2 end, float duration) {
  QPointer<Node> n(node);
  return Make<Vec2>([n] { return n ? n->anchoredPosition() : Vec2{}; },
                    [n](Vec2 v) { if (n) n->setAnchoredPosition(v); }, end, duration, node);
}

TweenPtr DOAnchorPosX(Node* node, float end, float duration) {
  QPointer<Node> n(node);
  // Takes the current y at each write, so an X and a Y tween can run on one node together without
  // undoing each other.
  return Make<float>([n] { return n ? n->anchoredPosition().x : 0.f; },
                     [n](float x) { if (n) n->setAnchoredPosition({x, n->anchoredPosition().y}); }, end, duration,
                     node);
}

TweenPtr DOAnchorPosY(Node* node, float end, float duration) {
  QPointer<Node> n(node);
  return Make<float>([n] { return n ? n->anchoredPosition().y : 0.f; },
                     [n](float y) { if (n) n->setAnchoredPosition({n->anchoredPosition().x, y}); }, end, duration,
                     node);
}

TweenPtr DOLocalMove(Node* node, Vec3 end, float duration) {
  QPointer<Node> n(node);
  return Make<Vec3>([n] { return n ? n->localPosition() : Vec3{}; },
                    [n](Vec3 v) { if (n) n->setLocalPosition(v); }, end, duration, node);
}

TweenPtr DOLocalMoveX(Node* node, float end, float duration) {
  QPointer<Node> n(node);
  return Make<float>([n] { return n ? n->localPosition().x : 0.f; },
                     [n](float x) {
                       if (!n) return;
                       // Reads the whole position again and changes one axis, which leaves the
                       // other two to whatever else moves them.
                       Vec3 p = n->localPosition();
                       p.x = x;
                       n->setLocalPosition(p);
                     },
                     end, duration, node);
}

TweenPtr DOLocalMoveY(Node* node, float end, float duration) {
  QPointer<Node> n(node);
  return Make<float>([n] { return n ? n->localPosition().y : 0.f; },
                     [n](float y) {
                       if (!n) return;
                       Vec3 p = n->localPosition();
                       p.y = y;
                       n->setLocalPosition(p);
                     },
                     end, duration, node);
}

TweenPtr DOLocalRotate(Node* node, float endDegrees, float duration) {
  QPointer<Node> n(node);
  // The final true selects the angle handling in Startup, so the node may be given degrees beyond
  // 360, such as 370 at the end of a turn from 350 to 10.
  return Make<float>([n] { return n ? n->localRotation() : 0.f; },
                     [n](float r) { if (n) n->setLocalRotation(r); }, endDegrees, duration, node, true);
}

}  // namespace engine

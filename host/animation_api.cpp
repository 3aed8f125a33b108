/*
 * Exposes skeletal animation, video players and asynchronous operations to scripts. Calls run
 * inside a guard, where bad arguments throw before the engine object is touched. Subscriptions
 * wrap the script function in a ScriptCallback and add a listener that supplies the script
 * arguments when the event fires. Wrappers hold shared pointers, so a script can keep an entry, a
 * state or an operation alive, while the listeners on these hold weak ones. Graphics and video
 * players are passed as the objects themselves and stay owned by C++.
 */
#include "host/animation_api.h"

#include <QJSEngine>
#include <QRegularExpression>

#include <stdexcept>

#include "engine/anim/skeleton_graphic.h"
#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "engine/media/video_player.h"
#include "host/lesson_sandbox.h"
#include "host/script_callback.h"
#include "host/script_values.h"

namespace com::vantrel::starter::Hotfix {

namespace {
constexpr const char* kNullReference = "NullReferenceException: the scene object is missing";

// Copies the fields into a plain object, so a script may keep it after the engine's event data is
// gone.
QJSValue EventValue(QJSEngine& e, const engine::SkeletonEventData& data) {
  QJSValue v = e.newObject();
  v.setProperty(QStringLiteral("name"), data.name);
  v.setProperty(QStringLiteral("intValue"), data.intValue);
  v.setProperty(QStringLiteral("floatValue"), double(data.floatValue));
  v.setProperty(QStringLiteral("stringValue"), data.stringValue);
  return v;
}

QJSValue Wrapped(QJSEngine& e, QObject* o) {
  // An object without a parent would otherwise be the script engine's to delete at garbage
  // collection, while these still belong to C++.
  QJSEngine::setObjectOwnership(o, QJSEngine::CppOwnership);
  return e.newQObject(o);
}

// The script form of an entry the engine hands over by address: the entry itself when it is what
// its track plays now, else a copy of its fields (an entry being mixed out is about to go).
QJSValue EntryValue(QJSEngine& e, const std::weak_ptr<engine::AnimationState>& state, engine::TrackEntry* entry) {
  const auto s = state.lock();
  // The state is asked for its current entry because a wrapper needs a shared pointer, which the
  // raw address cannot give. If the state is gone or the track has moved on, control falls through
  // to the copy.
  if (s) {
    if (auto current = s->GetCurrent(entry->trackIndex()); current.get() == entry)
      return e.newQObject(new TrackEntryObject(current));
  }
  // The copy is a snapshot: it has no methods, track time or mix duration, and it does not change
  // as the entry plays on.
  QJSValue v = e.newObject();
  v.setProperty(QStringLiteral("animationName"), entry->animationName());
  v.setProperty(QStringLiteral("trackIndex"), entry->trackIndex());
  v.setProperty(QStringLiteral("loop"), entry->loop());
  v.setProperty(QStringLiteral("isComplete"), entry->isComplete());
  v.setProperty(QStringLiteral("hasEnded"), entry->hasEnded());
  return v;
}

// Called before the listener is added, so a value that is not a function leaves nothing
// registered.
void NeedFunction(const QJSValue& fn) {
  if (!fn.isCallable()) throw std::invalid_argument("a function is needed");
}
}  // namespace

// ---- Track entries ------------------------------------------------------------------------------

QString TrackEntryObject::animationName() { return Guarded([&] { return entry_->animationName(); }); }
int TrackEntryObject::trackIndex() { return Guarded([&] { return entry_->trackIndex(); }); }
bool TrackEntryObject::loop() { return Guarded([&] { return entry_->loop(); }); }
bool TrackEntryObject::isComplete() { return Guarded([&] { return entry_->isComplete(); }); }
bool TrackEntryObject::hasEnded() { return Guarded([&] { return entry_->hasEnded(); }); }
double TrackEntryObject::trackTime() { return Guarded([&] { return double(entry_->trackTime()); }); }
double TrackEntryObject::mixDuration() { return Guarded([&] { return double(entry_->mixDuration()); }); }

void TrackEntryObject::setMixDuration(double s) {
  Guarded([&] { entry_->setMixDuration(float(Finite(s, "mixDuration"))); });
}

// Member names the engine event and, through #Member, the callback's label: Start gives "track
// Start". The listener is stored in the entry's own event, so it holds the entry weakly; a shared
// pointer there would be a cycle that keeps the entry alive. When lock fails, the script function
// is not called.
#define PELMORA_ENTRY_EVENT(Name, Member)                                                              \
  void TrackEntryObject::Name(const QJSValue& fn) {                                                     \
    Guarded([&] {                                                                                      \
      NeedFunction(fn);                                                                                \
      std::weak_ptr<engine::TrackEntry> weak = entry_;                                                 \
      entry_->Member.AddListener([weak, cb = ScriptCallback(fn, QStringLiteral("track " #Member))](engine::TrackEntry*) { \
        auto e = weak.lock();                                                                          \
        if (e) cb([&](platform::Script& s) { return QJSValueList{s.engine().newQObject(new TrackEntryObject(e))}; }); \
      });                                                                                              \
    });                                                                                                \
  }
// Each firing makes a new wrapper, so scripts cannot count on getting the same object twice for
// one entry.
PELMORA_ENTRY_EVENT(OnStart, Start)
PELMORA_ENTRY_EVENT(OnComplete, Complete)
PELMORA_ENTRY_EVENT(OnEnd, End)
#undef PELMORA_ENTRY_EVENT

void TrackEntryObject::OnEvent(const QJSValue& fn) {
  Guarded([&] {
    NeedFunction(fn);
    std::weak_ptr<engine::TrackEntry> weak = entry_;
    // The macro's listener takes only an entry, while this event also brings data, so the
    // subscription is spelled out here.
    entry_->Event.AddListener([weak, cb = ScriptCallback(fn, QStringLiteral("track Event"))](
                                  engine::TrackEntry*, const engine::SkeletonEventData& data) {
      auto e = weak.lock();
      if (e)
        cb([&](platform::Script& s) {
          return QJSValueList{s.engine().newQObject(new TrackEntryObject(e)), EventValue(s.engine(), data)};
        });
    });
  });
}

// ---- Animation state ----------------------------------------------------------------------------

double AnimationStateObject::timeScale() { return Guarded([&] { return double(state_->timeScale()); }); }

void AnimationStateObject::setTimeScale(double s) {
  Guarded([&] { state_->setTimeScale(float(Finite(s, "TimeScale"))); });
}

QJSValue AnimationStateObject::Entry(engine::TrackEntryPtr entry) {
  // A null pointer becomes script null, which a script can test for, instead of a wrapper whose
  // getters would dereference nothing.
  if (!entry) return QJSValue(QJSValue::NullValue);
  // The wrapper takes a share of the entry, so the script's object stays usable after the track
  // has moved on.
  return Engine().newQObject(new TrackEntryObject(std::move(entry)));
}

// Returns the index unchanged so that the check can sit inside the engine call's arguments. -1 and
// kMaxTracks throw; 0 and kMaxTracks - 1 pass.
int AnimationStateObject::Track(int track) {
  if (track < 0 || track >= kMaxTracks)
    throw std::out_of_range("track " + std::to_string(track) + " is outside 0 … " + std::to_string(kMaxTracks - 1));
  return track;
}

QJSValue AnimationStateObject::SetAnimation(int track, const QString& name, bool loop) {
  return Guarded([&] { return Entry(state_->SetAnimation(Track(track), name, loop)); });
}

QJSValue AnimationStateObject::AddAnimation(int track, const QString& name, bool loop, double delay) {
  return Guarded(
      [&] { return Entry(state_->AddAnimation(Track(track), name, loop, float(Finite(delay, "AddAnimation")))); });
}

QJSValue AnimationStateObject::GetCurrent(int track) {
  return Guarded([&] { return Entry(state_->GetCurrent(track)); });
}

void AnimationStateObject::ClearTrack(int track) {
  Guarded([&] { state_->ClearTrack(track); });
}

void AnimationStateObject::ClearTracks() {
  Guarded([&] { state_->ClearTracks(); });
}

// This listener hears entries from the whole state and gets each one by address only. EntryValue
// turns it into a wrapper or a copy; since entry is captured by reference, that has to happen
// while the listener is running. The state is held weakly because the listener is stored in the
// state itself.
#define PELMORA_STATE_EVENT(Name, Member)                                                              \
  void AnimationStateObject::Name(const QJSValue& fn) {                                                 \
    Guarded([&] {                                                                                      \
      NeedFunction(fn);                                                                                \
      std::weak_ptr<engine::AnimationState> weak = state_;                                             \
      state_->Member.AddListener([weak, cb = ScriptCallback(fn, QStringLiteral("animation " #Member))](engine::TrackEntry* entry) { \
        cb([&](platform::Script& s) { return QJSValueList{EntryValue(s.engine(), weak, entry)}; });     \
      });                                                                                              \
    });                                                                                                \
  }
PELMORA_STATE_EVENT(OnStart, Start)
PELMORA_STATE_EVENT(OnComplete, Complete)
PELMORA_STATE_EVENT(OnEnd, End)
#undef PELMORA_STATE_EVENT

void AnimationStateObject::OnEvent(const QJSValue& fn) {
  Guarded([&] {
    NeedFunction(fn);
    std::weak_ptr<engine::AnimationState> weak = state_;
    state_->Event.AddListener([weak, cb = ScriptCallback(fn, QStringLiteral("animation Event"))](
                                  engine::TrackEntry* entry, const engine::SkeletonEventData& data) {
      // Both borrowed arguments are converted here, so what reaches the script is either shared or
      // copied and never a bare engine address.
      cb([&](platform::Script& s) { return QJSValueList{EntryValue(s.engine(), weak, entry), EventValue(s.engine(), data)}; });
    });
  });
}

// ---- Skeleton graphics --------------------------------------------------------------------------

engine::SkeletonGraphic* SpineApi::GraphicOrThrow(QObject* o) {
  return NeedReach<engine::SkeletonGraphic>(o);
}

QJSValue SpineApi::AnimationState(QObject* graphic) {
  return script_.Guard([&] {
    engine::SkeletonGraphic* g = GraphicOrThrow(graphic);
    // A graphic without an animation state gives script null, so scripts should test the result
    // before using it.
    if (!g->animationState()) return QJSValue(QJSValue::NullValue);
    // Two calls give two wrappers over one state, so a time scale set through one is seen through
    // the other.
    return script_.engine().newQObject(new AnimationStateObject(g->animationState()));
  });
}

void SpineApi::OnUpdateComplete(QObject* graphic, const QJSValue& fn) {
  script_.Guard([&] {
    engine::SkeletonGraphic* g = GraphicOrThrow(graphic);
    NeedFunction(fn);
    g->UpdateComplete.AddListener([cb = ScriptCallback(fn, QStringLiteral("skeleton UpdateComplete"))](engine::SkeletonGraphic* who) {
      // Wrapped is used instead of a bare newQObject so that dropping the script's handle does not
      // delete the graphic.
      cb([who](platform::Script& s) { return QJSValueList{Wrapped(s.engine(), who)}; });
    });
  });
}

// ---- Video --------------------------------------------------------------------------------------

engine::VideoPlayer* VideoApi::PlayerOrThrow(QObject* o, const QJSValue& fn) {
  // Both arguments are checked here, before the caller reaches AddListener, so a refused call
  // subscribes nothing.
  auto* p = NeedReach<engine::VideoPlayer>(o);
  NeedFunction(fn);
  return p;
}

void VideoApi::OnPrepareCompleted(QObject* player, const QJSValue& fn) {
  script_.Guard([&] {
    PlayerOrThrow(player, fn)->prepareCompleted.AddListener(
        [cb = ScriptCallback(fn, QStringLiteral("video prepareCompleted"))](engine::VideoPlayer* who) {
          cb([who](platform::Script& s) { return QJSValueList{Wrapped(s.engine(), who)}; });
        });
  });
}

void VideoApi::OnLoopPointReached(QObject* player, const QJSValue& fn) {
  script_.Guard([&] {
    PlayerOrThrow(player, fn)->loopPointReached.AddListener(
        [cb = ScriptCallback(fn, QStringLiteral("video loopPointReached"))](engine::VideoPlayer* who) {
          cb([who](platform::Script& s) { return QJSValueList{Wrapped(s.engine(), who)}; });
        });
  });
}

void VideoApi::OnFrameReady(QObject* player, const QJSValue& fn) {
  script_.Guard([&] {
    PlayerOrThrow(player, fn)->frameReady.AddListener(
        [cb = ScriptCallback(fn, QStringLiteral("video frameReady"))](engine::VideoPlayer* who, qint64 frame) {
          // Script numbers are doubles, so the 64-bit frame number stays exact up to 2^53.
          cb([who, frame](platform::Script& s) { return QJSValueList{Wrapped(s.engine(), who), QJSValue(double(frame))}; });
        });
  });
}

void VideoApi::OnErrorReceived(QObject* player, const QJSValue& fn) {
  script_.Guard([&] {
    PlayerOrThrow(player, fn)->errorReceived.AddListener(
        [cb = ScriptCallback(fn, QStringLiteral("video errorReceived"))](engine::VideoPlayer* who, const QString& message) {
          // The message is captured by value, so building the arguments does not depend on the
          // lifetime of the engine's string.
          cb([who, message](platform::Script& s) { return QJSValueList{Wrapped(s.engine(), who), QJSValue(message)}; });
        });
  });
}

// ---- Asynchronous operations --------------------------------------------------------------------

double AsyncOperationObject::progress() { return Guarded([&] { return double(op_->progress()); }); }
bool AsyncOperationObject::isDone() { return Guarded([&] { return op_->isDone(); }); }
QString AsyncOperationObject::error() { return Guarded([&] { return op_->error(); }); }
bool AsyncOperationObject::allowSceneActivation() { return Guarded([&] { return op_->allowSceneActivation(); }); }

void AsyncOperationObject::setAllowSceneActivation(bool a) {
  Guarded([&] { op_->setAllowSceneActivation(a); });
}

void AsyncOperationObject::OnCompleted(const QJSValue& fn) {
  Guarded([&] {
    NeedFunction(fn);
    // A shared pointer in a callback that the operation itself holds would keep the operation
    // alive through a cycle.
    std::weak_ptr<engine::AsyncOperation> weak = op_;
    op_->OnCompleted([weak, cb = ScriptCallback(fn, QStringLiteral("operation completed"))](engine::AsyncOperation&) {
      // The locked pointer is shared with the new wrapper, so the script may still read progress
      // or error after the engine lets the operation go.
      auto op = weak.lock();
      if (op) cb([op](platform::Script& s) { return QJSValueList{s.engine().newQObject(new AsyncOperationObject(op))}; });
    });
  });
}

}  // namespace com::vantrel::starter::Hotfix

#pragma once
// Skeletal animation, video and asynchronous operations for lesson code.
//
//   var state = Spine.AnimationState(graphic);
//   var entry = state.SetAnimation(0, "wave", false);
//   entry.OnComplete(function (e) { ... });
//   yield entry;                                   // until the entry completes
//   Video.OnLoopPointReached(player, function (p) { ... });
//   yield SceneManager.LoadSceneAsync("Reward", true);   // until the scene has loaded
//
// Every callback is a script function; a script error inside one is logged and goes no further.
// Listeners hold their entry and state weakly, so a callback never keeps an animation alive.
// A wrong argument (no function, a missing object, a time that is not finite) is a script error.
#include <QJSValue>
#include <QObject>
#include <QPointer>

#include <memory>

#include "engine/anim/skeleton.h"
#include "engine/core/async_operation.h"
#include "host/script_object.h"
#include "platform/script.h"

namespace engine {
class SkeletonGraphic;
class VideoPlayer;
}

namespace com::vantrel::starter::Hotfix {

class TrackEntryObject : public ScriptObject {
  Q_OBJECT
  Q_PROPERTY(QString animationName READ animationName CONSTANT)
  Q_PROPERTY(int trackIndex READ trackIndex CONSTANT)
  Q_PROPERTY(bool loop READ loop CONSTANT)
  Q_PROPERTY(bool isComplete READ isComplete)
  Q_PROPERTY(bool hasEnded READ hasEnded)
  Q_PROPERTY(double trackTime READ trackTime)
  Q_PROPERTY(double mixDuration READ mixDuration WRITE setMixDuration)
 public:
  explicit TrackEntryObject(engine::TrackEntryPtr entry) : entry_(std::move(entry)) {}
  const engine::TrackEntryPtr& entry() const { return entry_; }

  QString animationName();
  int trackIndex();
  bool loop();
  bool isComplete();
  bool hasEnded();
  double trackTime();
  double mixDuration();
  // A finite number of seconds.
  void setMixDuration(double s);

  // fn(entry); OnEvent's fn(entry, {name, intValue, floatValue, stringValue}).
  Q_INVOKABLE void OnStart(const QJSValue& fn);
  Q_INVOKABLE void OnComplete(const QJSValue& fn);
  Q_INVOKABLE void OnEnd(const QJSValue& fn);
  Q_INVOKABLE void OnEvent(const QJSValue& fn);

 private:
  engine::TrackEntryPtr entry_;
};

class AnimationStateObject : public ScriptObject {
  Q_OBJECT
  Q_PROPERTY(double TimeScale READ timeScale WRITE setTimeScale)
 public:
  // A skeleton plays a body, a face and an effect or two at once; tracks are kept in a list up
  // to the highest index used.
  static constexpr int kMaxTracks = 64;

  explicit AnimationStateObject(std::shared_ptr<engine::AnimationState> state) : state_(std::move(state)) {}
  const std::shared_ptr<engine::AnimationState>& state() const { return state_; }

  double timeScale();
  // A finite number.
  void setTimeScale(double s);

  // The new entry; null when the animation is unknown (the engine logs it).
  Q_INVOKABLE QJSValue SetAnimation(int track, const QString& name, bool loop);
  Q_INVOKABLE QJSValue AddAnimation(int track, const QString& name, bool loop, double delay = 0);
  Q_INVOKABLE QJSValue GetCurrent(int track);
  Q_INVOKABLE void ClearTrack(int track);
  Q_INVOKABLE void ClearTracks();

  // The state's own callbacks, for every entry of every track.
  Q_INVOKABLE void OnStart(const QJSValue& fn);
  Q_INVOKABLE void OnComplete(const QJSValue& fn);
  Q_INVOKABLE void OnEnd(const QJSValue& fn);
  Q_INVOKABLE void OnEvent(const QJSValue& fn);

 private:
  QJSValue Entry(engine::TrackEntryPtr entry);
  static int Track(int track);
  std::shared_ptr<engine::AnimationState> state_;
};

// Registered as "Spine".
class SpineApi : public QObject {
  Q_OBJECT
 public:
  explicit SpineApi(platform::Script& script) : script_(script) {}
  // The graphic's animation state; a missing graphic is a script error, one without data gives null.
  Q_INVOKABLE QJSValue AnimationState(QObject* graphic);
  // fn(graphic) after each pose, once the bones are placed: the bone-update handler.
  Q_INVOKABLE void OnUpdateComplete(QObject* graphic, const QJSValue& fn);

 private:
  engine::SkeletonGraphic* GraphicOrThrow(QObject* o);
  platform::Script& script_;
};

// Registered as "Video": the player's events. Prepare, Play, Pause and Stop are the player's own.
class VideoApi : public QObject {
  Q_OBJECT
 public:
  explicit VideoApi(platform::Script& script) : script_(script) {}
  Q_INVOKABLE void OnPrepareCompleted(QObject* player, const QJSValue& fn);  // fn(player)
  Q_INVOKABLE void OnLoopPointReached(QObject* player, const QJSValue& fn);  // fn(player)
  Q_INVOKABLE void OnFrameReady(QObject* player, const QJSValue& fn);        // fn(player, frame)
  Q_INVOKABLE void OnErrorReceived(QObject* player, const QJSValue& fn);     // fn(player, message)

 private:
  engine::VideoPlayer* PlayerOrThrow(QObject* o, const QJSValue& fn);
  platform::Script& script_;
};

class AsyncOperationObject : public ScriptObject {
  Q_OBJECT
  Q_PROPERTY(double progress READ progress)
  Q_PROPERTY(bool isDone READ isDone)
  Q_PROPERTY(QString error READ error)
  Q_PROPERTY(bool allowSceneActivation READ allowSceneActivation WRITE setAllowSceneActivation)
 public:
  explicit AsyncOperationObject(std::shared_ptr<engine::AsyncOperation> op) : op_(std::move(op)) {}
  const std::shared_ptr<engine::AsyncOperation>& operation() const { return op_; }
  double progress();
  bool isDone();
  QString error();
  bool allowSceneActivation();
  void setAllowSceneActivation(bool a);
  // fn(operation), once it is done (at once when it already is).
  Q_INVOKABLE void OnCompleted(const QJSValue& fn);

 private:
  std::shared_ptr<engine::AsyncOperation> op_;
};

}  // namespace com::vantrel::starter::Hotfix

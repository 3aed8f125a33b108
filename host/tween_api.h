#pragma once
// Tweens for lesson code: the DO... shortcuts, DOTween.To over a script getter and setter,
// sequences, and the chained settings (SetEase, SetLoops, SetDelay, OnComplete, Kill). A tween
// handed to a script routine's yield is waited for until it completes or is killed.
//
//   DOTween.DOFade(image, 0, 0.3).SetEase("OutBack").OnComplete(function () { ... });
//   var s = DOTween.Sequence(); s.Append(DOTween.DOScale(node, 1.2, 0.2)).AppendInterval(0.1);
//   yield s;
//
// An ease is named as QEasingCurve names it ("OutQuad", "InOutSine", "OutBack", "Linear") or
// given by its number; a loop type is "Restart" or "Yoyo" (or 0 and 1). Times and end values must
// be finite numbers: anything else is a script error, before a tween is touched.
#include <QJSValue>
#include <QObject>

#include "engine/anim/tween.h"
#include "host/script_object.h"
#include "platform/script.h"

namespace com::vantrel::starter::Hotfix {

class TweenObject : public ScriptObject {
  Q_OBJECT
 public:
  explicit TweenObject(engine::TweenPtr tween) : tween_(std::move(tween)) {}
  const engine::TweenPtr& tween() const { return tween_; }

  Q_INVOKABLE QObject* SetDelay(double seconds);
  Q_INVOKABLE QObject* SetLoops(int loops, const QJSValue& type = QJSValue());
  Q_INVOKABLE QObject* SetEase(const QJSValue& ease);
  Q_INVOKABLE QObject* SetSpeedBased(bool speedBased = true);
  Q_INVOKABLE QObject* SetTarget(QObject* target);
  Q_INVOKABLE QObject* OnComplete(const QJSValue& fn);
  Q_INVOKABLE void Kill(bool complete = false);
  Q_INVOKABLE void Complete();
  Q_INVOKABLE bool IsActive();
  Q_INVOKABLE bool IsComplete();
  Q_INVOKABLE double Duration(bool includeLoops = true);
  Q_INVOKABLE double Elapsed();

  // Sequences only; on a plain tween each is a script error.
  Q_INVOKABLE QObject* Append(QObject* tween);
  Q_INVOKABLE QObject* Join(QObject* tween);
  Q_INVOKABLE QObject* Insert(double time, QObject* tween);
  Q_INVOKABLE QObject* AppendInterval(double seconds);

 private:
  engine::SequencePtr AsSequence();
  engine::TweenPtr Child(QObject* tween);

  engine::TweenPtr tween_;
};

// Registered as "DOTween".
class TweenApi : public QObject {
  Q_OBJECT
 public:
  explicit TweenApi(platform::Script& script) : script_(script) {}

  Q_INVOKABLE QJSValue Sequence();
  // getter() → number, setter(number): the tweening library's float getter and setter.
  Q_INVOKABLE QJSValue To(const QJSValue& getter, const QJSValue& setter, double end, double duration);
  // Kills the running tweens of `target`; the number killed.
  Q_INVOKABLE int Kill(QObject* target, bool complete = false);
  Q_INVOKABLE int KillAll(bool complete = false);

  Q_INVOKABLE QJSValue DOFade(QObject* target, double endAlpha, double duration);
  // `end` is a number (all axes) or {x, y, z}.
  Q_INVOKABLE QJSValue DOScale(QObject* node, const QJSValue& end, double duration);
  Q_INVOKABLE QJSValue DOSizeDelta(QObject* node, const QJSValue& end, double duration);
  Q_INVOKABLE QJSValue DOAnchorPos(QObject* node, const QJSValue& end, double duration);
  Q_INVOKABLE QJSValue DOAnchorPosX(QObject* node, double end, double duration);
  Q_INVOKABLE QJSValue DOAnchorPosY(QObject* node, double end, double duration);
  Q_INVOKABLE QJSValue DOLocalMove(QObject* node, const QJSValue& end, double duration);
  Q_INVOKABLE QJSValue DOLocalMoveX(QObject* node, double end, double duration);
  Q_INVOKABLE QJSValue DOLocalMoveY(QObject* node, double end, double duration);
  Q_INVOKABLE QJSValue DOLocalRotate(QObject* node, double endDegrees, double duration);

 private:
  QJSValue Wrap(engine::TweenPtr tween);
  engine::Node* NodeOrThrow(QObject* o);

  platform::Script& script_;
};

// The tween a script value stands for; none when it is not a tween.
engine::TweenPtr TweenOf(const QJSValue& value);

}  // namespace com::vantrel::starter::Hotfix

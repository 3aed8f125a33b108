/*
 * Wraps engine tweens for script. TweenApi checks the arguments, starts the engine tween and hands
 * it out through Wrap as a TweenObject, whose settings return the object itself so that calls can
 * be chained. Sequence methods unwrap the tweens given to them, and TweenOf does the same for
 * other C++ code. A bad argument leaves a script error pending and the setting unapplied; the
 * method still returns, with itself or null.
 */
#include "host/tween_api.h"

#include <QJSEngine>
#include <QMetaEnum>

#include "engine/core/node.h"
#include "host/script_callback.h"

namespace com::vantrel::starter::Hotfix {

namespace {
constexpr const char* kNullReference = "NullReferenceException: the scene object is missing";

// Accepts both {x, y, z} and [x, y, z]. A part that is missing or not a number counts as 0: {x: 5}
// gives (5, 0), [1, 2] read as a Vec3 gives (1, 2, 0), and the string "3" gives 0.
float Axis(const QJSValue& v, const char* name, int index) {
  const QJSValue part = v.isArray() ? v.property(quint32(index)) : v.property(QString::fromLatin1(name));
  return part.isNumber() ? float(part.toNumber()) : 0.f;
}
engine::Vec2 ToVec2(const QJSValue& v) { return {Axis(v, "x", 0), Axis(v, "y", 1)}; }
engine::Vec3 ToVec3(const QJSValue& v) { return {Axis(v, "x", 0), Axis(v, "y", 1), Axis(v, "z", 2)}; }
}  // namespace

// Raises no error: a value that is not an object, or an object of another class, simply gives a
// null tween.
engine::TweenPtr TweenOf(const QJSValue& value) {
  auto* o = qobject_cast<TweenObject*>(value.toQObject());
  return o ? o->tween() : nullptr;
}

void TweenObject::Throw(const QString& message) {
  // The engine is known only once this object has been handed to script; before that the message
  // is dropped.
  if (QJSEngine* e = qjsEngine(this)) e->throwError(message);
}

QObject* TweenObject::SetDelay(double seconds) {
  tween_->SetDelay(float(seconds));
  return this;
}

QObject* TweenObject::SetLoops(int loops, const QJSValue& type) {
  // Stays Restart when the type is left out. Otherwise "Yoyo" or 1 and "Restart" or 0 are
  // accepted, and the rest is refused, including null and the string "1", which is not a number.
  engine::LoopType loop = engine::LoopType::Restart;
  if (type.toString() == QLatin1String("Yoyo") || (type.isNumber() && type.toInt() == 1)) {
    loop = engine::LoopType::Yoyo;
  } else if (!type.isUndefined() && type.toString() != QLatin1String("Restart") && !(type.isNumber() && type.toInt() == 0)) {
    Throw(QStringLiteral("SetLoops: unknown loop type ") + type.toString());
    return this;
  }
  tween_->SetLoops(loops, loop);
  return this;
}

QObject* TweenObject::SetEase(const QJSValue& ease) {
  const QMetaEnum types = QMetaEnum::fromType<QEasingCurve::Type>();
  bool ok = false;
  int value = -1;
  if (ease.isNumber()) {
    value = ease.toInt();
    // A number must belong to a named curve; "OutQuad" and 2 select the same one.
    ok = types.valueToKey(value) != nullptr;
  } else {
    value = types.keyToValue(ease.toString().toLatin1().constData(), &ok);
  }
  // Custom and NCurveTypes have names in the enum and so pass the lookup. Custom needs a C++
  // easing function that script can't supply here, and NCurveTypes only marks the end of the list.
  if (!ok || value == QEasingCurve::Custom || value >= QEasingCurve::NCurveTypes) {
    Throw(QStringLiteral("SetEase: unknown ease ") + ease.toString());
    return this;
  }
  tween_->SetEase(QEasingCurve::Type(value));
  return this;
}

QObject* TweenObject::SetSpeedBased(bool speedBased) {
  tween_->SetSpeedBased(speedBased);
  return this;
}

QObject* TweenObject::SetTarget(QObject* target) {
  tween_->SetTarget(target);
  return this;
}

QObject* TweenObject::OnComplete(const QJSValue& fn) {
  if (!fn.isCallable()) {
    Throw(QStringLiteral("OnComplete: a function is needed"));
    return this;
  }
  // The callback is captured by value, which keeps it usable after this call returns. It runs with
  // no arguments.
  tween_->OnComplete([cb = ScriptCallback(fn, QStringLiteral("tween OnComplete"))] { cb(); });
  return this;
}

void TweenObject::Kill(bool complete) { tween_->Kill(complete); }

void TweenObject::Complete() { tween_->Complete(); }

// Shares ownership with tween_ when that is a sequence. Otherwise the result is null with an error
// pending, so callers must test it.
engine::SequencePtr TweenObject::AsSequence() {
  auto s = std::dynamic_pointer_cast<engine::Sequence>(tween_);
  if (!s) Throw(QStringLiteral("only a sequence takes other tweens"));
  return s;
}

engine::TweenPtr TweenObject::Child(QObject* tween) {
  auto* o = qobject_cast<TweenObject*>(tween);
  if (!o) Throw(QStringLiteral("a tween is needed"));
  return o ? o->tween() : nullptr;
}

QObject* TweenObject::Append(QObject* tween) {
  auto s = AsSequence();
  // The child is looked at only after the sequence check passed, so a plain tween given a bad
  // argument raises one error, not two. Join and Insert follow the same order.
  if (auto t = s ? Child(tween) : nullptr) s->Append(t);
  return this;
}

QObject* TweenObject::Join(QObject* tween) {
  auto s = AsSequence();
  if (auto t = s ? Child(tween) : nullptr) s->Join(t);
  return this;
}

QObject* TweenObject::Insert(double time, QObject* tween) {
  auto s = AsSequence();
  if (auto t = s ? Child(tween) : nullptr) s->Insert(float(time), t);
  return this;
}

QObject* TweenObject::AppendInterval(double seconds) {
  if (auto s = AsSequence()) s->AppendInterval(float(seconds));
  return this;
}

QJSValue TweenApi::Wrap(engine::TweenPtr tween) {
  // A null tween becomes script null, because TweenObject's methods use their pointer without
  // checking it.
  if (!tween) return QJSValue(QJSValue::NullValue);
  return script_.engine().newQObject(new TweenObject(std::move(tween)));
}

engine::Node* TweenApi::NodeOrThrow(QObject* o) {
  auto* n = qobject_cast<engine::Node*>(o);
  if (!n) script_.engine().throwError(QString::fromLatin1(kNullReference));
  return n;
}

QJSValue TweenApi::Sequence() { return Wrap(engine::DOTween::Sequence()); }

QJSValue TweenApi::To(const QJSValue& getter, const QJSValue& setter, double end, double duration) {
  if (!getter.isCallable() || !setter.isCallable()) {
    script_.engine().throwError(QStringLiteral("DOTween.To: a getter and a setter function are needed"));
    return QJSValue(QJSValue::NullValue);
  }
  // Both callbacks are copied into the lambdas below, so they last as long as the tween holds
  // those lambdas. The getter's result is converted to a number, so one that returns nothing
  // yields NaN; the setter receives each value as its single argument.
  ScriptCallback get(getter, QStringLiteral("tween getter"));
  ScriptCallback set(setter, QStringLiteral("tween setter"));
  return Wrap(engine::DOTween::To([get] { return float(get().toNumber()); },
                                  [set](float v) { set([v](platform::Script&) { return QJSValueList{QJSValue(double(v))}; }); },
                                  float(end), float(duration)));
}

// A null target kills nothing and returns 0, with no script error.
int TweenApi::Kill(QObject* target, bool complete) { return target ? engine::DOTween::Kill(target, complete) : 0; }

int TweenApi::KillAll(bool complete) { return engine::DOTween::KillAll(complete); }

QJSValue TweenApi::DOFade(QObject* target, double endAlpha, double duration) {
  // Takes any QObject, not just a node, so only null is refused here.
  if (!target) {
    script_.engine().throwError(QString::fromLatin1(kNullReference));
    return QJSValue(QJSValue::NullValue);
  }
  return Wrap(engine::DOFade(target, float(endAlpha), float(duration)));
}

QJSValue TweenApi::DOScale(QObject* node, const QJSValue& end, double duration) {
  engine::Node* n = NodeOrThrow(node);
  if (!n) return QJSValue(QJSValue::NullValue);
  // A number scales all axes alike: 1.2 ends at 1.2 on each. An object goes through ToVec3, where
  // an omitted axis means 0 and not "unchanged", so {x: 2} ends at (2, 0, 0).
  return Wrap(end.isNumber() ? engine::DOScale(n, float(end.toNumber()), float(duration))
                             : engine::DOScale(n, ToVec3(end), float(duration)));
}

// Defines a method that checks the node and calls the engine function of the same name. The
// engine:: prefix is essential, since the bare name would find the method itself. Convert is
// either a function such as ToVec2 or the type float, which then acts as a cast. A new shortcut
// also needs its declaration in the class.
#define PELMORA_NODE_TWEEN(Name, Arg, Convert)                                       \
  QJSValue TweenApi::Name(QObject* node, Arg end, double duration) {                 \
    engine::Node* n = NodeOrThrow(node);                                             \
    return n ? Wrap(engine::Name(n, Convert(end), float(duration))) : QJSValue(QJSValue::NullValue); \
  }
PELMORA_NODE_TWEEN(DOSizeDelta, const QJSValue&, ToVec2)
PELMORA_NODE_TWEEN(DOAnchorPos, const QJSValue&, ToVec2)
PELMORA_NODE_TWEEN(DOAnchorPosX, double, float)
PELMORA_NODE_TWEEN(DOAnchorPosY, double, float)
PELMORA_NODE_TWEEN(DOLocalMove, const QJSValue&, ToVec3)
PELMORA_NODE_TWEEN(DOLocalMoveX, double, float)
PELMORA_NODE_TWEEN(DOLocalMoveY, double, float)
PELMORA_NODE_TWEEN(DOLocalRotate, double, float)
#undef PELMORA_NODE_TWEEN

}  // namespace com::vantrel::starter::Hotfix

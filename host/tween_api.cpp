/*
 * Turns script calls into engine tweens and gives script a chainable object around each one. A
 * factory call checks its target and numbers inside script_.Guard, builds the engine tween and
 * passes it to Wrap, which registers it with the current lesson sandbox, if there is one, and
 * returns a TweenObject. That object's setters do their work inside Guarded and return the same
 * object, so calls chain. Sequence calls first make sure that the held tween is a sequence and the
 * argument a tween object.
 */
#include "host/tween_api.h"

#include <QJSEngine>
#include <QMetaEnum>

#include <stdexcept>

#include "engine/core/node.h"
#include "host/lesson_sandbox.h"
#include "host/script_callback.h"
#include "host/script_values.h"

namespace com::vantrel::starter::Hotfix {

namespace {
constexpr const char* kNullReference = "NullReferenceException: the scene object is missing";

// The finite check runs on the double, before it is narrowed to the float the engine takes.
float Seconds(double v, const char* what) { return float(Finite(v, what)); }

engine::Vec2 End2(const QJSValue& v, const char* what) { return Finite(ToVec2(v), what); }
// x and y go through the Vec2 form of Finite and z through the scalar form, so all three axes are
// checked.
engine::Vec3 End3(const QJSValue& v, const char* what) {
  const engine::Vec3 p = ToVec3(v);
  Finite(engine::Vec2(p.x, p.y), what);
  Finite(p.z, what);
  return p;
}
}  // namespace

// toQObject gives null for numbers, strings and plain objects, and qobject_cast passes null on, so
// a value that is no tween yields an empty pointer instead of an error.
engine::TweenPtr TweenOf(const QJSValue& value) {
  auto* o = qobject_cast<TweenObject*>(value.toQObject());
  return o ? o->tween() : nullptr;
}

QObject* TweenObject::SetDelay(double seconds) {
  Guarded([&] { tween_->SetDelay(Seconds(seconds, "SetDelay")); });
  return this;
}

QObject* TweenObject::SetLoops(int loops, const QJSValue& type) {
  Guarded([&] {
    // An omitted type is undefined and keeps Restart. The number 1 or "Yoyo" selects Yoyo, 0 or
    // "Restart" keeps Restart, and the rest throws: 2 is neither 0 nor 1, and null reads as
    // "null". The throw comes before the engine's SetLoops, so the tween keeps its loops.
    engine::LoopType loop = engine::LoopType::Restart;
    if (type.toString() == QLatin1String("Yoyo") || (type.isNumber() && type.toNumber() == 1)) {
      loop = engine::LoopType::Yoyo;
    } else if (!type.isUndefined() && type.toString() != QLatin1String("Restart") && !(type.isNumber() && type.toNumber() == 0)) {
      throw std::invalid_argument("SetLoops: unknown loop type " + type.toString().toStdString());
    }
    tween_->SetLoops(loops, loop);
  });
  return this;
}

QObject* TweenObject::SetEase(const QJSValue& ease) {
  Guarded([&] {
    const QMetaEnum types = QMetaEnum::fromType<QEasingCurve::Type>();
    bool ok = false;
    int value = -1;
    if (ease.isNumber()) {
      // The range is tested on the double before toInt, so NaN and negative numbers fail here. A
      // fraction is cut: 2.7 becomes 2. valueToKey then refuses a number that has no named curve.
      ok = ease.toNumber() >= 0 && ease.toNumber() < double(int(QEasingCurve::NCurveTypes));
      value = ok ? ease.toInt() : -1;
      ok = ok && types.valueToKey(value) != nullptr;
    } else {
      value = types.keyToValue(ease.toString().toLatin1().constData(), &ok);
    }
    // Custom is refused because that curve needs a function, which a type alone cannot carry. The
    // upper bound matters for names too: "NCurveTypes" is itself a key of the enum, so keyToValue
    // accepts it.
    if (!ok || value == QEasingCurve::Custom || value >= QEasingCurve::NCurveTypes)
      throw std::invalid_argument("SetEase: unknown ease " + ease.toString().toStdString());
    tween_->SetEase(QEasingCurve::Type(value));
  });
  return this;
}

QObject* TweenObject::SetSpeedBased(bool speedBased) {
  Guarded([&] { tween_->SetSpeedBased(speedBased); });
  return this;
}

QObject* TweenObject::SetTarget(QObject* target) {
  Guarded([&] { tween_->SetTarget(target); });
  return this;
}

QObject* TweenObject::OnComplete(const QJSValue& fn) {
  Guarded([&] {
    if (!fn.isCallable()) throw std::invalid_argument("OnComplete: a function is needed");
    // The callback is moved into the handler, so it lives as long as the engine keeps that
    // handler. It is called without arguments.
    tween_->OnComplete([cb = ScriptCallback(fn, QStringLiteral("tween OnComplete"))] { cb(); });
  });
  return this;
}

void TweenObject::Kill(bool complete) {
  Guarded([&] { tween_->Kill(complete); });
}

void TweenObject::Complete() {
  Guarded([&] { tween_->Complete(); });
}

bool TweenObject::IsActive() {
  return Guarded([&] { return tween_->IsActive(); });
}

bool TweenObject::IsComplete() {
  return Guarded([&] { return tween_->IsComplete(); });
}

double TweenObject::Duration(bool includeLoops) {
  return Guarded([&] { return double(tween_->Duration(includeLoops)); });
}

double TweenObject::Elapsed() {
  return Guarded([&] { return double(tween_->Elapsed()); });
}

// The returned pointer shares ownership with tween_. Call this inside Guarded, since a plain tween
// makes it throw.
engine::SequencePtr TweenObject::AsSequence() {
  auto s = std::dynamic_pointer_cast<engine::Sequence>(tween_);
  if (!s) throw std::invalid_argument("only a sequence takes other tweens");
  return s;
}

// Null and objects of another kind both fail the cast and give the same error.
engine::TweenPtr TweenObject::Child(QObject* tween) {
  auto* o = qobject_cast<TweenObject*>(tween);
  if (!o) throw std::invalid_argument("a tween is needed");
  return o->tween();
}

QObject* TweenObject::Append(QObject* tween) {
  // AsSequence is evaluated before the argument, so on a plain tween the sequence error is the one
  // raised, even when the argument is bad as well.
  Guarded([&] { AsSequence()->Append(Child(tween)); });
  return this;
}

QObject* TweenObject::Join(QObject* tween) {
  Guarded([&] { AsSequence()->Join(Child(tween)); });
  return this;
}

QObject* TweenObject::Insert(double time, QObject* tween) {
  Guarded([&] { AsSequence()->Insert(Seconds(time, "Insert"), Child(tween)); });
  return this;
}

QObject* TweenObject::AppendInterval(double seconds) {
  Guarded([&] { AsSequence()->AppendInterval(Seconds(seconds, "AppendInterval")); });
  return this;
}

// The factories return through here. An empty tween becomes script null, so no TweenObject made
// here holds an empty pointer.
QJSValue TweenApi::Wrap(engine::TweenPtr tween) {
  if (!tween) return QJSValue(QJSValue::NullValue);
  // Tweens live in the engine, not in the lesson's scene: the lesson's end kills them.
  if (LessonSandbox* sandbox = LessonSandbox::Current()) sandbox->Adopt(tween);
  // The new object has no parent, so the script engine owns it and deletes it when script lets go
  // of it; it only shares the tween. The move empties `tween`, so Adopt has to come first.
  return script_.engine().newQObject(new TweenObject(std::move(tween)));
}

engine::Node* TweenApi::NodeOrThrow(QObject* o) { return NeedReach<engine::Node>(o); }

QJSValue TweenApi::Sequence() {
  return script_.Guard([&] { return Wrap(engine::DOTween::Sequence()); });
}

QJSValue TweenApi::To(const QJSValue& getter, const QJSValue& setter, double end, double duration) {
  return script_.Guard([&] {
    if (!getter.isCallable() || !setter.isCallable())
      throw std::invalid_argument("DOTween.To: a getter and a setter function are needed");
    const float to = float(Finite(end, "DOTween.To")), seconds = Seconds(duration, "DOTween.To");
    ScriptCallback get(getter, QStringLiteral("tween getter"));
    ScriptCallback set(setter, QStringLiteral("tween setter"));
    // Both callbacks are captured by value because the locals end with this call while the tween
    // goes on using them. The setter's argument list is built at each call, with the float widened
    // to a script number.
    return Wrap(engine::DOTween::To([get] { return float(get().toNumber()); },
                                    [set](float v) { set([v](platform::Script&) { return QJSValueList{QJSValue(double(v))}; }); },
                                    to, seconds));
  });
}

int TweenApi::Kill(QObject* target, bool complete) {
  // A null target kills nothing and returns 0 without asking the engine.
  return script_.Guard([&] { return target ? engine::DOTween::Kill(target, complete) : 0; });
}

int TweenApi::KillAll(bool complete) {
  return script_.Guard([&] { return engine::DOTween::KillAll(complete); });
}

QJSValue TweenApi::DOFade(QObject* target, double endAlpha, double duration) {
  return script_.Guard([&] {
    // The target may be an object other than a node, so it is checked with LessonReaches and not
    // through NodeOrThrow.
    if (!LessonReaches(target)) throw std::invalid_argument(kNullReference);
    return Wrap(engine::DOFade(target, float(Finite(endAlpha, "DOFade")), Seconds(duration, "DOFade")));
  });
}

QJSValue TweenApi::DOScale(QObject* node, const QJSValue& end, double duration) {
  return script_.Guard([&] {
    engine::Node* n = NodeOrThrow(node);
    const float seconds = Seconds(duration, "DOScale");
    // A number such as 1.2 takes the uniform overload; another value is read as a vector and must
    // be finite on each axis.
    return Wrap(end.isNumber() ? engine::DOScale(n, float(Finite(end.toNumber(), "DOScale")), seconds)
                               : engine::DOScale(n, End3(end, "DOScale"), seconds));
  });
}

// Name serves three times: as the method, as the engine function it calls and, as text, in the
// checks. DOAnchorPosX with End1 thus calls engine::DOAnchorPosX(n, End1(end, "DOAnchorPosX"),
// ...). A new row needs an engine function of the same name and a converter taking (value, what).
#define PELMORA_NODE_TWEEN(Name, Arg, Convert)                                                   \
  QJSValue TweenApi::Name(QObject* node, Arg end, double duration) {                             \
    return script_.Guard([&] {                                                                   \
      engine::Node* n = NodeOrThrow(node);                                                       \
      return Wrap(engine::Name(n, Convert(end, #Name), Seconds(duration, #Name)));               \
    });                                                                                          \
  }
namespace {
// Gives single numbers the same signature as End2 and End3, so that the macro can call any of them
// as Convert.
float End1(double v, const char* what) { return float(Finite(v, what)); }
}  // namespace
PELMORA_NODE_TWEEN(DOSizeDelta, const QJSValue&, End2)
PELMORA_NODE_TWEEN(DOAnchorPos, const QJSValue&, End2)
PELMORA_NODE_TWEEN(DOAnchorPosX, double, End1)
PELMORA_NODE_TWEEN(DOAnchorPosY, double, End1)
PELMORA_NODE_TWEEN(DOLocalMove, const QJSValue&, End3)
PELMORA_NODE_TWEEN(DOLocalMoveX, double, End1)
PELMORA_NODE_TWEEN(DOLocalMoveY, double, End1)
PELMORA_NODE_TWEEN(DOLocalRotate, double, End1)
#undef PELMORA_NODE_TWEEN

}  // namespace com::vantrel::starter::Hotfix

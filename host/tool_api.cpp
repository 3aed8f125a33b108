/*
 * Carries script calls over to the C++ helpers and brings their results back as script values.
 * Objects arrive as plain QObject pointers and, apart from an optional parent, pass through Need,
 * which gives the typed object or leaves a script error and returns null. A method must then stop
 * and return null, or nothing, because raising a script error doesn't unwind C++. Points and
 * rectangles go back as fresh script objects, waits and tweens inside new wrapper objects, and
 * nodes through Kept, so that the script's garbage collector doesn't own them.
 */
#include "host/tool_api.h"

#include <QMetaEnum>

#include "engine/anim/skeleton_graphic.h"
#include "engine/core/node.h"
#include "engine/media/audio_source.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "host/animation_api.h"
#include "host/scene_api.h"
#include "host/script_callback.h"
#include "host/tween_api.h"
#include "shell/externs.h"
#include "shell/function_expansion.h"
#include "shell/u_tools.h"
#include "shell/ui_ext_fun.h"

namespace com::vantrel::starter::Hotfix {

using com::vantrel::pelmora::Externs;

namespace {
constexpr const char* kNullReference = "NullReferenceException: the object is missing or of another kind";

// The object as a T, or a script error.
template <class T>
T* Need(platform::Script& script, QObject* o) {
  // qobject_cast gives null both for a null pointer and for an object of another class, so one
  // test covers both cases.
  auto* t = qobject_cast<T*>(o);
  // throwError only records the error; the script sees it once the C++ call has returned. Callers
  // must therefore test the result before they use it.
  if (!t) script.engine().throwError(QString::fromLatin1(kNullReference));
  return t;
}

// Reads only the named properties, so an array won't do here. A missing one is undefined, which
// converts to NaN and not to 0: {x: 5} gives (5, NaN).
engine::Vec2 ToVec2(const QJSValue& v) {
  return {float(v.property(QStringLiteral("x")).toNumber()), float(v.property(QStringLiteral("y")).toNumber())};
}

// The script gets a copy: changing its x or y later doesn't move anything in the engine.
QJSValue Point(platform::Script& script, engine::Vec2 p) {
  QJSValue v = script.engine().newObject();
  v.setProperty(QStringLiteral("x"), double(p.x));
  v.setProperty(QStringLiteral("y"), double(p.y));
  return v;
}

// The wrapper has no parent, so the script engine owns it and may delete it once script drops it.
// The shared pointer keeps the wait itself alive for as long as the wrapper or another holder
// needs it.
QJSValue Wait(platform::Script& script, std::shared_ptr<engine::YieldInstruction> wait) {
  return script.engine().newQObject(new WaitObject(std::move(wait)));
}

// A parentless QObject returned from an invokable method would by default belong to the script
// engine, whose collector could then delete a node still in use. Marking it as owned by C++
// prevents that. Null passes through and becomes null in script.
QObject* Kept(engine::Node* node) {
  if (node) QJSEngine::setObjectOwnership(node, QJSEngine::CppOwnership);
  return node;
}

// Needed before toString(), which turns undefined into the text "undefined" and null into "null";
// both would then count as filled strings.
bool Blank(const QJSValue& text) { return text.isUndefined() || text.isNull(); }
}  // namespace

// ---- Externs ------------------------------------------------------------------------------------

void ExternsApi::SetLocalX(QObject* t, double v) { if (auto* n = Need<engine::Node>(script_, t)) Externs::SetLocalX(n, float(v)); }
void ExternsApi::SetLocalY(QObject* t, double v) { if (auto* n = Need<engine::Node>(script_, t)) Externs::SetLocalY(n, float(v)); }
void ExternsApi::SetLocalZ(QObject* t, double v) { if (auto* n = Need<engine::Node>(script_, t)) Externs::SetLocalZ(n, float(v)); }
void ExternsApi::SetX(QObject* t, double v) { if (auto* n = Need<engine::Node>(script_, t)) Externs::SetX(n, float(v)); }
void ExternsApi::SetY(QObject* t, double v) { if (auto* n = Need<engine::Node>(script_, t)) Externs::SetY(n, float(v)); }
void ExternsApi::SetZ(QObject* t, double v) { if (auto* n = Need<engine::Node>(script_, t)) Externs::SetZ(n, float(v)); }

void ExternsApi::SetAlpha(QObject* graphic, double alpha) {
  if (auto* g = Need<engine::Graphic>(script_, graphic)) Externs::SetAlpha(g, float(alpha));
}

void ExternsApi::SetAnchoredPos(QObject* rect, int align, const QJSValue& position) {
  auto* n = Need<engine::Node>(script_, rect);
  if (n) script_.Guard([&] { Externs::SetAnchoredPos(n, align, ToVec2(position)); });
}

// A missing value counts as empty, so IsEmpty(undefined) is true without the helper being asked.
// IsSpace below treats it the same way.
bool ExternsApi::IsEmpty(const QJSValue& text) { return Blank(text) || Externs::IsEmpty(text.toString()); }

bool ExternsApi::IsSpace(const QJSValue& text) { return Blank(text) || Externs::IsSpace(text.toString()); }

// Script holds the track entry inside a TrackEntryObject, so the wrapper is what gets checked, and
// the entry within it goes to the helper.
QJSValue ExternsApi::WaitForComplete(QObject* entry) {
  auto* e = Need<TrackEntryObject>(script_, entry);
  return e ? Wait(script_, Externs::WaitForComplete(e->entry())) : QJSValue(QJSValue::NullValue);
}

QJSValue ExternsApi::WaitForEntryEnd(QObject* entry) {
  auto* e = Need<TrackEntryObject>(script_, entry);
  return e ? Wait(script_, Externs::WaitForEntryEnd(e->entry())) : QJSValue(QJSValue::NullValue);
}

// Takes the wrapped animation state, not a single track entry as the two waits above do.
QJSValue ExternsApi::WaitForEvent(QObject* state, const QString& eventName) {
  auto* s = Need<AnimationStateObject>(script_, state);
  return s ? Wait(script_, Externs::WaitForEvent(s->state(), eventName)) : QJSValue(QJSValue::NullValue);
}

// An audio source is a QObject itself, so it goes to the helper without unwrapping.
QJSValue ExternsApi::WaitForSoundsEnd(QObject* source) {
  auto* s = Need<engine::AudioSource>(script_, source);
  return s ? Wait(script_, Externs::WaitForSoundsEnd(s)) : QJSValue(QJSValue::NullValue);
}

QJSValue ExternsApi::ScreenToLocal(QObject* rect, const QJSValue& screenPoint) {
  auto* n = Need<engine::Node>(script_, rect);
  return n ? Point(script_, Externs::ScreenToLocal(n, ToVec2(screenPoint))) : QJSValue(QJSValue::NullValue);
}

// A null result without an error means that the helper found no parent; a wrong argument gives
// null with an error pending.
QObject* ExternsApi::ParentRect(QObject* rect) {
  auto* n = Need<engine::Node>(script_, rect);
  return n ? Kept(Externs::ParentRect(n)) : nullptr;
}

QJSValue ExternsApi::Shuffle(const QJSValue& array) {
  if (!array.isArray()) {
    script_.engine().throwError(QStringLiteral("Shuffle: an array is needed"));
    // The value goes back unchanged; the error is raised when this call returns.
    return array;
  }
  std::vector<QJSValue> items;
  const quint32 n = array.property(QStringLiteral("length")).toUInt();
  // Elements are copied out first, so the shuffle works on a plain vector and touches no script
  // properties. A hole in the array is read as undefined and written back as an undefined element.
  for (quint32 i = 0; i < n; ++i) items.push_back(array.property(i));
  Externs::Shuffle(items);
  // A copied QJSValue still refers to the same script array. The copy is there because setProperty
  // can't be called on the const parameter; writing through it changes the caller's array.
  QJSValue target = array;
  for (quint32 i = 0; i < n; ++i) target.setProperty(i, items[i]);
  return array;
}

// ---- Tool.FunctionExpansion ---------------------------------------------------------------------

void FunctionExpansionApi::ResetTrans(QObject* t, bool rect) {
  auto* n = Need<engine::Node>(script_, t);
  if (!n) return;
  if (rect) {
    // Wrapping the node in RectTransform selects the rectangle overload; the plain node pointer
    // below selects the other one.
    Tool::FunctionExpansion::ResetTrans(Tool::RectTransform(n));
  } else {
    Tool::FunctionExpansion::ResetTrans(n);
  }
}

void FunctionExpansionApi::SetParentAndResetTrans(QObject* t, QObject* parent, bool rect) {
  auto* n = Need<engine::Node>(script_, t);
  if (!n) return;
  // A plain cast instead of Need, so a null parent is allowed and raises no error. An object that
  // isn't a node also arrives at the helper as null.
  auto* p = qobject_cast<engine::Node*>(parent);
  if (rect) {
    Tool::FunctionExpansion::SetParentAndResetTrans(Tool::RectTransform(n), p);
  } else {
    Tool::FunctionExpansion::SetParentAndResetTrans(n, p);
  }
}

QObject* FunctionExpansionApi::DeepFindChild(QObject* t, const QString& name) {
  auto* n = Need<engine::Node>(script_, t);
  return n ? Kept(Tool::FunctionExpansion::DeepFindChild(n, name)) : nullptr;
}

void FunctionExpansionApi::SetLocalX(QObject* t, double v) {
  if (auto* n = Need<engine::Node>(script_, t)) Tool::FunctionExpansion::SetLocalX(n, float(v));
}
void FunctionExpansionApi::SetLocalY(QObject* t, double v) {
  if (auto* n = Need<engine::Node>(script_, t)) Tool::FunctionExpansion::SetLocalY(n, float(v));
}
void FunctionExpansionApi::SetLocalZ(QObject* t, double v) {
  if (auto* n = Need<engine::Node>(script_, t)) Tool::FunctionExpansion::SetLocalZ(n, float(v));
}

void FunctionExpansionApi::SetAlpha(QObject* graphic, double alpha) {
  if (auto* g = Need<engine::Graphic>(script_, graphic)) Tool::FunctionExpansion::SetAlpha(g, float(alpha));
}

void FunctionExpansionApi::SetSizeToSkeleton(QObject* graphic) {
  // Requires a SkeletonGraphic; another kind of graphic is a script error here, though SetAlpha
  // accepts it.
  if (auto* g = Need<engine::SkeletonGraphic>(script_, graphic)) Tool::FunctionExpansion::SetSizeToSkeleton(g);
}

QJSValue FunctionExpansionApi::FindTarget(QObject* t, const QString& name, const QJSValue& type) {
  auto* n = Need<engine::Node>(script_, t);
  // Two ways lead to null: a bad `t`, which leaves an error pending, and a name that Find doesn't
  // match, which is silent.
  engine::Node* child = n ? n->Find(name) : nullptr;
  return child ? scene_.GetComponent(child, type) : QJSValue(QJSValue::NullValue);
}

// ---- Tool.UIExtFun ------------------------------------------------------------------------------

void UIExtFunApi::AddCall(QObject* trigger, const QJSValue& action, const QJSValue& type) {
  using T = engine::EventTrigger;
  auto* t = Need<T>(script_, trigger);
  if (!t) return;
  // Starts true because only the lookup by name sets it; a numeric type leaves it alone and is
  // checked by valueToKey instead.
  bool ok = true;
  const QMetaEnum types = QMetaEnum::fromType<T::EventTriggerType>();
  const int value = type.isNumber() ? type.toInt() : types.keyToValue(type.toString().toLatin1().constData(), &ok);
  // An unknown name clears `ok`. A number that matches no enum entry leaves `ok` true but has no
  // key, so it is refused too. Nothing is registered unless both type and action pass.
  if (!ok || !types.valueToKey(value) || !action.isCallable()) {
    script_.engine().throwError(QStringLiteral("AddCall: a function and an event type are needed"));
    return;
  }
  // The lambda holds its own ScriptCallback, so the handler doesn't depend on `action`, which is
  // gone once AddCall returns.
  Tool::UIExtFun::AddCall(
      t,
      [cb = ScriptCallback(action, QStringLiteral("AddCall"))](engine::PointerEventData& e) {
        // `e` is captured by reference and is valid only while the event is being handled, so its
        // values are copied into a new script object here. Changes a handler makes to that object
        // don't reach the event.
        cb([&e](platform::Script& s) {
          QJSValue data = s.engine().newObject();
          data.setProperty(QStringLiteral("position"), Point(s, e.position));
          data.setProperty(QStringLiteral("delta"), Point(s, e.delta));
          data.setProperty(QStringLiteral("pressPosition"), Point(s, e.pressPosition));
          data.setProperty(QStringLiteral("pointerId"), e.pointerId);
          return QJSValueList{data};
        });
      },
      T::EventTriggerType(value));
}

QObject* UIExtFunApi::ParentRect(QObject* rect) {
  auto* n = Need<engine::Node>(script_, rect);
  return n ? Kept(Tool::UIExtFun::ParentRect(n)) : nullptr;
}

QJSValue UIExtFunApi::ScreenToLocal(QObject* rect, const QJSValue& screenPoint) {
  auto* n = Need<engine::Node>(script_, rect);
  return n ? Point(script_, Tool::UIExtFun::ScreenToLocal(n, ToVec2(screenPoint))) : QJSValue(QJSValue::NullValue);
}

QJSValue UIExtFunApi::ResetRect(QObject* rect, QObject* parent, double dx, double dy, double dw, double dh) {
  auto* n = Need<engine::Node>(script_, rect);
  // The parent is checked only if the first object passed, so at most one error is raised. `p` is
  // null if either one failed, which lets the next line test it alone.
  auto* p = n ? Need<engine::Node>(script_, parent) : nullptr;
  if (!p) return QJSValue(QJSValue::NullValue);
  const engine::Rect r = Tool::UIExtFun::ResetRect(n, p, float(dx), float(dy), float(dw), float(dh));
  QJSValue v = script_.engine().newObject();
  v.setProperty(QStringLiteral("x"), double(r.x));
  v.setProperty(QStringLiteral("y"), double(r.y));
  v.setProperty(QStringLiteral("width"), double(r.width));
  v.setProperty(QStringLiteral("height"), double(r.height));
  return v;
}

QJSValue UIExtFunApi::GetColliderPosition(QObject* rect, QObject* parent, int align) {
  auto* n = Need<engine::Node>(script_, rect);
  // Same chained check as in ResetRect: a non-null `p` means that `n` is valid too.
  auto* p = n ? Need<engine::Node>(script_, parent) : nullptr;
  return p ? Point(script_, Tool::UIExtFun::GetColliderPosition(n, p, align)) : QJSValue(QJSValue::NullValue);
}

// ---- Tool.UTools --------------------------------------------------------------------------------

QJSValue UToolsApi::DoJump(QObject* rect, const QJSValue& end, double top, double duration) {
  auto* n = Need<engine::Node>(script_, rect);
  if (!n) return QJSValue(QJSValue::NullValue);
  // The tween goes out in the same wrapper that the DOTween calls use, so script can chain
  // settings on it or add it to a sequence.
  return script_.engine().newQObject(new TweenObject(Tool::UTools::DoJump(n, ToVec2(end), float(top), float(duration))));
}

QJSValue UToolsApi::DoRotateShake(QObject* rect, double rotation, int times, double duration) {
  auto* n = Need<engine::Node>(script_, rect);
  if (!n) return QJSValue(QJSValue::NullValue);
  return script_.engine().newQObject(new TweenObject(Tool::UTools::DoRotateShake(n, float(rotation), times, float(duration))));
}

}  // namespace com::vantrel::starter::Hotfix

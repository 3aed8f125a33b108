/*
 * Binds the shell's helper functions to lesson scripts. A call does its work inside script_.Guard:
 * Need turns the script's objects into engine types, Finite rejects numbers that are NaN or
 * infinite, and then the helper of the same purpose runs. Results go back through small
 * converters: Tween and Wait wrap engine handles in script objects, Kept filters nodes, and Point
 * builds coordinates. Checks signal failure by throwing, so they belong inside the Guard and ahead
 * of the helper call that changes something.
 */
#include "host/tool_api.h"

#include <QMetaEnum>

#include <stdexcept>

#include "engine/anim/skeleton_graphic.h"
#include "engine/core/node.h"
#include "engine/media/audio_source.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "host/animation_api.h"
#include "host/lesson_sandbox.h"
#include "host/scene_api.h"
#include "host/script_callback.h"
#include "host/script_values.h"
#include "host/tween_api.h"
#include "shell/externs.h"
#include "shell/function_expansion.h"
#include "shell/u_tools.h"
#include "shell/ui_ext_fun.h"

namespace com::vantrel::starter::Hotfix {

using com::vantrel::pelmora::Externs;

namespace {
constexpr const char* kNullReference = "NullReferenceException: the object is missing or of another kind";

// The object as a T, one of the lesson's own; else throws, for the Guard to turn into a script error.
template <class T>
T* Need(QObject* o) {
  return NeedReach<T>(o);
}

// A tween a helper started for the lesson, which the lesson's end kills.
QJSValue Tween(platform::Script& script, engine::TweenPtr tween) {
  // Adopted while `tween` still holds the handle; the next line moves it into the wrapper. With no
  // current sandbox the tween is returned without being adopted.
  if (LessonSandbox* sandbox = LessonSandbox::Current()) sandbox->Adopt(tween);
  // newQObject gives the wrapper to the JavaScript engine, whose garbage collector deletes it once
  // the script drops it.
  return script.engine().newQObject(new TweenObject(std::move(tween)));
}

// Wraps a wait for script code; like the tween wrapper, the object belongs to the JavaScript
// engine.
QJSValue Wait(platform::Script& script, std::shared_ptr<engine::YieldInstruction> wait) {
  return script.engine().newQObject(new WaitObject(std::move(wait)));
}

// A node handed to lesson code: only one of the lesson's own.
QObject* Kept(engine::Node* node) {
  // A node that was not found and one outside the lesson look the same to the script: both come
  // back as null.
  if (!node || !LessonReaches(node)) return nullptr;
  // A parentless QObject returned from a method call would otherwise pass to the JavaScript
  // engine, and its garbage collector could delete a node the scene still uses.
  QJSEngine::setObjectOwnership(node, QJSEngine::CppOwnership);
  return node;
}

// Must be asked before toString(), which turns these two values into the non-empty texts
// "undefined" and "null".
bool Blank(const QJSValue& text) { return text.isUndefined() || text.isNull(); }

// `what` is the name of the script call, so the error text tells the lesson which call got the bad
// number.
float Number(double v, const char* what) { return float(Finite(v, what)); }
}  // namespace

// ---- Externs ------------------------------------------------------------------------------------

#define PELMORA_NODE_SETTER(Class, Name, Helper)                                                          \
  void Class::Name(QObject* t, double v) {                                                               \
    script_.Guard([&] { Helper::Name(Need<engine::Node>(t), Number(v, #Name)); });                       \
  }
// Each use defines one method that forwards to the helper function of the same name, and #Name
// puts that name into the error text: SetLocalX with NaN fails naming "SetLocalX". The method must
// also be declared in the class under that name.
PELMORA_NODE_SETTER(ExternsApi, SetLocalX, Externs)
PELMORA_NODE_SETTER(ExternsApi, SetLocalY, Externs)
PELMORA_NODE_SETTER(ExternsApi, SetLocalZ, Externs)
PELMORA_NODE_SETTER(ExternsApi, SetX, Externs)
PELMORA_NODE_SETTER(ExternsApi, SetY, Externs)
PELMORA_NODE_SETTER(ExternsApi, SetZ, Externs)

void ExternsApi::SetAlpha(QObject* graphic, double alpha) {
  script_.Guard([&] { Externs::SetAlpha(Need<engine::Graphic>(graphic), Number(alpha, "SetAlpha")); });
}

void ExternsApi::SetAnchoredPos(QObject* rect, int align, const QJSValue& position) {
  // A missing coordinate reads as 0, so {x: 5} becomes (5, 0); Finite then refuses NaN and
  // infinity before the node is touched.
  script_.Guard([&] { Externs::SetAnchoredPos(Need<engine::Node>(rect), align, Finite(ToVec2(position), "SetAnchoredPos")); });
}

// Undefined and null count as empty. Other values are judged by their string form, so the number 0
// is tested as the text "0".
bool ExternsApi::IsEmpty(const QJSValue& text) {
  return script_.Guard([&] { return Blank(text) || Externs::IsEmpty(text.toString()); });
}

bool ExternsApi::IsSpace(const QJSValue& text) {
  return script_.Guard([&] { return Blank(text) || Externs::IsSpace(text.toString()); });
}

QJSValue ExternsApi::WaitForComplete(QObject* entry) {
  // The script holds a wrapper object, so entry() takes out the engine's track entry for the wait
  // to watch. WaitForEntryEnd does the same, and WaitForEvent does it with state().
  return script_.Guard([&] { return Wait(script_, Externs::WaitForComplete(Need<TrackEntryObject>(entry)->entry())); });
}

QJSValue ExternsApi::WaitForEntryEnd(QObject* entry) {
  return script_.Guard([&] { return Wait(script_, Externs::WaitForEntryEnd(Need<TrackEntryObject>(entry)->entry())); });
}

QJSValue ExternsApi::WaitForEvent(QObject* state, const QString& eventName) {
  return script_.Guard(
      [&] { return Wait(script_, Externs::WaitForEvent(Need<AnimationStateObject>(state)->state(), eventName)); });
}

QJSValue ExternsApi::WaitForSoundsEnd(QObject* source) {
  // An audio source is itself the engine's object, so there is no wrapper to open here.
  return script_.Guard([&] { return Wait(script_, Externs::WaitForSoundsEnd(Need<engine::AudioSource>(source))); });
}

QJSValue ExternsApi::ScreenToLocal(QObject* rect, const QJSValue& screenPoint) {
  return script_.Guard([&] {
    return Point(script_.engine(), Externs::ScreenToLocal(Need<engine::Node>(rect), Finite(ToVec2(screenPoint), "ScreenToLocal")));
  });
}

QObject* ExternsApi::ParentRect(QObject* rect) {
  // A lesson node's parent may lie outside the lesson; Kept then returns null instead of handing
  // it out.
  return script_.Guard([&] { return static_cast<QObject*>(Kept(Externs::ParentRect(Need<engine::Node>(rect)))); });
}

// Shuffles in place: the elements are copied out, shuffled and written back, and the caller gets
// the same array object, not a new one. When a check fails nothing has been written, so the order
// is unchanged.
QJSValue ExternsApi::Shuffle(const QJSValue& array) {
  script_.Guard([&] {
    if (!array.isArray()) throw std::invalid_argument("Shuffle: an array is needed");
    // The length is the lesson's to set (an empty array of 2^32 - 1 is one line): bounded first.
    const quint32 n = quint32(ListLength(array, kMaxShuffle, "Shuffle"));
    // All elements are read before the first is written back; `n` is already bounded, so the
    // reservation is too.
    std::vector<QJSValue> items;
    items.reserve(n);
    for (quint32 i = 0; i < n; ++i) items.push_back(array.property(i));
    Externs::Shuffle(items);
    // setProperty needs a non-const value. Copying a QJSValue copies only the reference, so writes
    // through `target` land in the caller's array.
    QJSValue target = array;
    for (quint32 i = 0; i < n; ++i) target.setProperty(i, items[i]);
  });
  return array;
}

// ---- Tool.FunctionExpansion ---------------------------------------------------------------------

void FunctionExpansionApi::ResetTrans(QObject* t, bool rect) {
  script_.Guard([&] {
    auto* n = Need<engine::Node>(t);
    // The flag picks the overload: a RectTransform made from the node, or the plain node.
    if (rect) {
      Tool::FunctionExpansion::ResetTrans(Tool::RectTransform(n));
    } else {
      Tool::FunctionExpansion::ResetTrans(n);
    }
  });
}

void FunctionExpansionApi::SetParentAndResetTrans(QObject* t, QObject* parent, bool rect) {
  script_.Guard([&] {
    auto* n = Need<engine::Node>(t);
    auto* p = qobject_cast<engine::Node*>(parent);
    if (rect) {
      Tool::FunctionExpansion::SetParentAndResetTrans(Tool::RectTransform(n), p);
    } else {
      Tool::FunctionExpansion::SetParentAndResetTrans(n, p);
    }
  });
}

QObject* FunctionExpansionApi::DeepFindChild(QObject* t, const QString& name) {
  // The search covers what the helper finds below `t`, and Kept then turns a miss or a node
  // outside the lesson into null.
  return script_.Guard(
      [&] { return static_cast<QObject*>(Kept(Tool::FunctionExpansion::DeepFindChild(Need<engine::Node>(t), name))); });
}

PELMORA_NODE_SETTER(FunctionExpansionApi, SetLocalX, Tool::FunctionExpansion)
PELMORA_NODE_SETTER(FunctionExpansionApi, SetLocalY, Tool::FunctionExpansion)
PELMORA_NODE_SETTER(FunctionExpansionApi, SetLocalZ, Tool::FunctionExpansion)
#undef PELMORA_NODE_SETTER

void FunctionExpansionApi::SetAlpha(QObject* graphic, double alpha) {
  script_.Guard([&] { Tool::FunctionExpansion::SetAlpha(Need<engine::Graphic>(graphic), Number(alpha, "SetAlpha")); });
}

void FunctionExpansionApi::SetSizeToSkeleton(QObject* graphic) {
  // Asks for a SkeletonGraphic, so another kind of graphic is an error here, although SetAlpha
  // takes it.
  script_.Guard([&] { Tool::FunctionExpansion::SetSizeToSkeleton(Need<engine::SkeletonGraphic>(graphic)); });
}

QJSValue FunctionExpansionApi::FindTarget(QObject* t, const QString& name, const QJSValue& type) {
  return script_.Guard([&] {
    engine::Node* child = Need<engine::Node>(t)->Find(name);
    // A child that is not found gives null, while a bad `t` throws. `type` is read by
    // GetComponent, so it takes the same forms as in the scene API.
    return child ? scene_.GetComponent(child, type) : QJSValue(QJSValue::NullValue);
  });
}

// ---- Tool.UIExtFun ------------------------------------------------------------------------------

void UIExtFunApi::AddCall(QObject* trigger, const QJSValue& action, const QJSValue& type) {
  script_.Guard([&] {
    using T = engine::EventTrigger;
    auto* t = Need<T>(trigger);
    bool ok = true;
    const QMetaEnum types = QMetaEnum::fromType<T::EventTriggerType>();
    const double number = type.toNumber();
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined. 3.7 becomes 3; 5000 and NaN, which fails both comparisons, become -1. Text is
    // looked up as an enumerator name, and `ok` turns false for an unknown one.
    const int value = type.isNumber() ? (number >= 0 && number < 1024 ? int(number) : -1)
                                      : types.keyToValue(type.toString().toLatin1().constData(), &ok);
    // For a number `ok` stays true, so valueToKey does the checking: it returns null for a value
    // that no enumerator has.
    if (!ok || !types.valueToKey(value) || !action.isCallable())
      throw std::invalid_argument("AddCall: a function and an event type are needed");
    // The handler owns its ScriptCallback, so it does not depend on `action`, which is gone once
    // this method returns.
    Tool::UIExtFun::AddCall(
        t,
        [cb = ScriptCallback(action, QStringLiteral("AddCall"))](engine::PointerEventData& e) {
          // The inner function borrows `e` by reference, so it must run before the handler returns
          // and must not be stored.
          cb([&e](platform::Script& s) {
            // The script gets a fresh object with copied values; changing it does not alter the
            // engine's event.
            QJSValue data = s.engine().newObject();
            data.setProperty(QStringLiteral("position"), Point(s.engine(), e.position));
            data.setProperty(QStringLiteral("delta"), Point(s.engine(), e.delta));
            data.setProperty(QStringLiteral("pressPosition"), Point(s.engine(), e.pressPosition));
            data.setProperty(QStringLiteral("pointerId"), e.pointerId);
            return QJSValueList{data};
          });
        },
        T::EventTriggerType(value));
  });
}

QObject* UIExtFunApi::ParentRect(QObject* rect) {
  return script_.Guard([&] { return static_cast<QObject*>(Kept(Tool::UIExtFun::ParentRect(Need<engine::Node>(rect)))); });
}

QJSValue UIExtFunApi::ScreenToLocal(QObject* rect, const QJSValue& screenPoint) {
  return script_.Guard([&] {
    return Point(script_.engine(),
                 Tool::UIExtFun::ScreenToLocal(Need<engine::Node>(rect), Finite(ToVec2(screenPoint), "ScreenToLocal")));
  });
}

QJSValue UIExtFunApi::ResetRect(QObject* rect, QObject* parent, double dx, double dy, double dw, double dh) {
  return script_.Guard([&] {
    // Both nodes are resolved before the helper runs, so a bad parent leaves the rect as it was.
    auto* n = Need<engine::Node>(rect);
    auto* p = Need<engine::Node>(parent);
    const engine::Rect r = Tool::UIExtFun::ResetRect(n, p, Number(dx, "ResetRect"), Number(dy, "ResetRect"),
                                                     Number(dw, "ResetRect"), Number(dh, "ResetRect"));
    // A plain object with the rectangle's values at the time of the call; it does not follow later
    // changes of the node.
    QJSValue v = script_.engine().newObject();
    v.setProperty(QStringLiteral("x"), double(r.x));
    v.setProperty(QStringLiteral("y"), double(r.y));
    v.setProperty(QStringLiteral("width"), double(r.width));
    v.setProperty(QStringLiteral("height"), double(r.height));
    return v;
  });
}

QJSValue UIExtFunApi::GetColliderPosition(QObject* rect, QObject* parent, int align) {
  return script_.Guard([&] {
    // Resolved in a statement of its own because C++ leaves the order of call arguments open; when
    // both objects are bad, the error is always about `rect`.
    auto* n = Need<engine::Node>(rect);
    return Point(script_.engine(), Tool::UIExtFun::GetColliderPosition(n, Need<engine::Node>(parent), align));
  });
}

// ---- Tool.UTools --------------------------------------------------------------------------------

QJSValue UToolsApi::DoJump(QObject* rect, const QJSValue& end, double top, double duration) {
  return script_.Guard([&] {
    auto* n = Need<engine::Node>(rect);
    // The end point and both numbers are checked before DoJump starts anything, so a refused call
    // leaves no tween behind.
    return Tween(script_, Tool::UTools::DoJump(n, Finite(ToVec2(end), "DoJump"), Number(top, "DoJump"), Number(duration, "DoJump")));
  });
}

QJSValue UToolsApi::DoRotateShake(QObject* rect, double rotation, int times, double duration) {
  return script_.Guard([&] {
    auto* n = Need<engine::Node>(rect);
    // Bounds the lesson's count before the helper sees it; kMaxShakes itself is still accepted.
    if (times > kMaxShakes)
      throw std::length_error("DoRotateShake takes at most " + std::to_string(kMaxShakes) + " shakes, not " +
                              std::to_string(times));
    return Tween(script_, Tool::UTools::DoRotateShake(n, Number(rotation, "DoRotateShake"), times, Number(duration, "DoRotateShake")));
  });
}

}  // namespace com::vantrel::starter::Hotfix

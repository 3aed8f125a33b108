#pragma once
// The shell's helpers under the names lesson code calls them by: "Externs" (also
// "com.vantrel.pelmora.Externs"), "Tool.FunctionExpansion", "Tool.UIExtFun" and "Tool.UTools".
// Each forwards to the C++ helper of the same name; points are {x, y}, rectangles
// {x, y, width, height}.
//
// Script has no static types, so the rectangle forms of ResetTrans and SetParentAndResetTrans
// are picked by a last argument `rect` (true for the rectangle form). An action given to
// UIExtFun.AddCall gets the event data ({position, delta, pressPosition, pointerId}); a
// parameterless one just ignores it. The wait objects of Externs are meant for `yield`.
//
// Work sized by an argument is bounded first (Shuffle's length, DoRotateShake's count), and
// numbers that become positions, angles or times must be finite.
#include <QJSValue>
#include <QObject>

#include <memory>

#include "engine/core/routine.h"
#include "host/script_object.h"
#include "platform/script.h"

namespace com::vantrel::starter::Hotfix {

class SceneApi;

// A wait object for script routines.
class WaitObject : public ScriptObject {
  Q_OBJECT
 public:
  explicit WaitObject(std::shared_ptr<engine::YieldInstruction> wait) : wait_(std::move(wait)) {}
  const std::shared_ptr<engine::YieldInstruction>& wait() const { return wait_; }
  Q_INVOKABLE bool KeepWaiting() {
    return Guarded([&] { return wait_ && wait_->KeepWaiting(); });
  }

 private:
  std::shared_ptr<engine::YieldInstruction> wait_;
};

class ExternsApi : public QObject {
  Q_OBJECT
 public:
  // A lesson shuffles a deck of cards or a word list: tens of items.
  static constexpr quint32 kMaxShuffle = 65536;
  explicit ExternsApi(platform::Script& script) : script_(script) {}
  Q_INVOKABLE void SetLocalX(QObject* t, double v);
  Q_INVOKABLE void SetLocalY(QObject* t, double v);
  Q_INVOKABLE void SetLocalZ(QObject* t, double v);
  Q_INVOKABLE void SetX(QObject* t, double v);
  Q_INVOKABLE void SetY(QObject* t, double v);
  Q_INVOKABLE void SetZ(QObject* t, double v);
  Q_INVOKABLE void SetAlpha(QObject* graphic, double alpha);
  Q_INVOKABLE void SetAnchoredPos(QObject* rect, int align, const QJSValue& position);
  Q_INVOKABLE bool IsEmpty(const QJSValue& text);
  Q_INVOKABLE bool IsSpace(const QJSValue& text);
  Q_INVOKABLE QJSValue WaitForComplete(QObject* entry);
  Q_INVOKABLE QJSValue WaitForEntryEnd(QObject* entry);
  Q_INVOKABLE QJSValue WaitForEvent(QObject* state, const QString& eventName);
  Q_INVOKABLE QJSValue WaitForSoundsEnd(QObject* source);
  Q_INVOKABLE QJSValue ScreenToLocal(QObject* rect, const QJSValue& screenPoint);
  Q_INVOKABLE QObject* ParentRect(QObject* rect);
  // Shuffles a script array in place and returns it.
  Q_INVOKABLE QJSValue Shuffle(const QJSValue& array);

 private:
  platform::Script& script_;
};

class FunctionExpansionApi : public QObject {
  Q_OBJECT
 public:
  FunctionExpansionApi(platform::Script& script, SceneApi& scene) : script_(script), scene_(scene) {}
  Q_INVOKABLE void ResetTrans(QObject* t, bool rect = false);
  Q_INVOKABLE void SetParentAndResetTrans(QObject* t, QObject* parent, bool rect = false);
  Q_INVOKABLE QObject* DeepFindChild(QObject* t, const QString& name);
  Q_INVOKABLE void SetLocalX(QObject* t, double v);
  Q_INVOKABLE void SetLocalY(QObject* t, double v);
  Q_INVOKABLE void SetLocalZ(QObject* t, double v);
  Q_INVOKABLE void SetAlpha(QObject* graphic, double alpha);
  Q_INVOKABLE void SetSizeToSkeleton(QObject* graphic);
  // `type` as for GameObject.GetComponent.
  Q_INVOKABLE QJSValue FindTarget(QObject* t, const QString& name, const QJSValue& type);

 private:
  platform::Script& script_;
  SceneApi& scene_;
};

class UIExtFunApi : public QObject {
  Q_OBJECT
 public:
  explicit UIExtFunApi(platform::Script& script) : script_(script) {}
  // `type` is an event type's number or name ("PointerDown").
  Q_INVOKABLE void AddCall(QObject* trigger, const QJSValue& action, const QJSValue& type);
  Q_INVOKABLE QObject* ParentRect(QObject* rect);
  Q_INVOKABLE QJSValue ScreenToLocal(QObject* rect, const QJSValue& screenPoint);
  Q_INVOKABLE QJSValue ResetRect(QObject* rect, QObject* parent, double dx = 0, double dy = 0, double dw = 0, double dh = 0);
  Q_INVOKABLE QJSValue GetColliderPosition(QObject* rect, QObject* parent, int align);

 private:
  platform::Script& script_;
};

class UToolsApi : public QObject {
  Q_OBJECT
 public:
  // A shake is a few turns; each of these is three tweens.
  static constexpr int kMaxShakes = 1000;
  explicit UToolsApi(platform::Script& script) : script_(script) {}
  Q_INVOKABLE QJSValue DoJump(QObject* rect, const QJSValue& end, double top, double duration);
  Q_INVOKABLE QJSValue DoRotateShake(QObject* rect, double rotation, int times, double duration);

 private:
  platform::Script& script_;
};

}  // namespace com::vantrel::starter::Hotfix

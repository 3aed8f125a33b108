/*
 * Connects script functions to the engine's typed control events by name. WithEvent holds the
 * whole mapping: it finds the control's kind, matches the name and hands the typed event, with a
 * converter for its arguments, to a generic visitor. AddListener's visitor attaches a callback and
 * RemoveListener's detaches one by id, so both accept the same pairs of control and name. Both
 * first check that the lesson reaches the control.
 */
#include "host/ui_events_api.h"

#include <stdexcept>

#include "engine/ui/dropdown.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "host/lesson_sandbox.h"
#include "host/script_callback.h"
#include "host/script_values.h"

namespace com::vantrel::starter::Hotfix {

namespace {
// Finds the event `name` of `control` and hands it to `visit` with a converter of its arguments
// into script values; false when the control has no such event.
template <class Visit>
bool WithEvent(QObject* control, const QString& name, Visit&& visit) {
  const bool changed = name == QLatin1String("onValueChanged");
  // A control that fits a cast but not the name falls through to the later branches, so a known
  // control with an unknown event ends in false.
  if (auto* b = qobject_cast<engine::Button*>(control); b && name == QLatin1String("onClick")) {
    visit(b->onClick, [](platform::Script&) { return QJSValueList{}; });
  } else if (auto* t = qobject_cast<engine::Toggle*>(control); t && changed) {
    visit(t->onValueChanged, [](platform::Script&, bool v) { return QJSValueList{QJSValue(v)}; });
  } else if (auto* s = qobject_cast<engine::Slider*>(control); s && changed) {
    visit(s->onValueChanged, [](platform::Script&, float v) { return QJSValueList{QJSValue(double(v))}; });
  } else if (auto* sb = qobject_cast<engine::Scrollbar*>(control); sb && changed) {
    visit(sb->onValueChanged, [](platform::Script&, float v) { return QJSValueList{QJSValue(double(v))}; });
  } else if (auto* d = qobject_cast<engine::Dropdown*>(control); d && changed) {
    visit(d->onValueChanged, [](platform::Script&, int v) { return QJSValueList{QJSValue(v)}; });
  } else if (auto* f = qobject_cast<engine::InputField*>(control); f && (changed || name == QLatin1String("onEndEdit"))) {
    // The conditional yields the event itself, not a copy, because both events have the same type;
    // a listener added to a copy would be lost.
    visit(changed ? f->onValueChanged : f->onEndEdit,
          [](platform::Script&, const QString& v) { return QJSValueList{QJSValue(v)}; });
  } else if (auto* r = qobject_cast<engine::ScrollRect*>(control); r && changed) {
    // The one converter that uses the script: a point has to be built as an object in its engine.
    visit(r->onValueChanged, [](platform::Script& script, engine::Vec2 v) { return QJSValueList{Point(script.engine(), v)}; });
  } else {
    return false;
  }
  return true;
}
}  // namespace

int UIEventsApi::AddListener(QObject* control, const QString& event, const QJSValue& fn) {
  return script_.Guard([&] {
    if (!LessonReaches(control)) throw std::invalid_argument(kOutOfReach);
    if (!fn.isCallable()) throw std::invalid_argument("AddListener: a function is needed");
    int id = 0;
    const ScriptCallback cb(fn, event);
    const bool found = WithEvent(control, event, [&](auto& e, auto convert) {
      // The listener keeps its own copies of the callback and converter, since both locals end
      // with this call. Arguments are converted when the event fires.
      id = e.AddListener([cb, convert](auto... args) {
        cb([&](platform::Script& s) { return convert(s, args...); });
      });
    });
    // The 0 that `id` starts with is not returned for a missing event, because this throws first.
    if (!found) throw std::invalid_argument("NullReferenceException: no event " + event.toStdString() + " here");
    return id;
  });
}

void UIEventsApi::RemoveListener(QObject* control, const QString& event, int id) {
  script_.Guard([&] {
    if (!LessonReaches(control)) throw std::invalid_argument(kOutOfReach);
    // The result is ignored, so a name the control does not have removes nothing and raises no
    // error. The id goes to the event found here, so pass the same control and name as to
    // AddListener.
    WithEvent(control, event, [id](auto& e, auto) { e.RemoveListener(id); });
  });
}

}  // namespace com::vantrel::starter::Hotfix

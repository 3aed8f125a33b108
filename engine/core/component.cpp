/*
 * Holds a component's own state and passes everything that needs the frame loop on to the engine.
 * The component owns its routines through shared pointers, while the engine and the callers hold
 * weak ones, so dropping an entry here ends the routine's life. Calls by name are kept in the
 * engine's list, keyed by this component. Engine access is guarded because a component may exist
 * when no engine does.
 */
#include "engine/core/component.h"

#include <QLoggingCategory>
#include <algorithm>

#include "engine/core/engine.h"

Q_DECLARE_LOGGING_CATEGORY(lcNode)

namespace engine {

Component::Component() = default;

Component::~Component() {
  // The flag is set as well as the list cleared, since the engine may hold a temporary strong
  // reference while stepping a routine.
  for (auto& r : routines_) r->cancelled = true;
  routines_.clear();
  if (Engine* e = Engine::Instance()) {
    e->CancelInvokes(this, {});
    e->DetachLists(this);
  }
}

// Reached only when Update is not overridden: the flags go from 7 to 6, and the engine then drops
// the component from that list.
void Component::Update() { needs_ &= ~kNeedsUpdate; }
void Component::LateUpdate() { needs_ &= ~kNeedsLate; }
void Component::FixedUpdate() { needs_ &= ~kNeedsFixed; }

void Component::setEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  if (Engine* e = Engine::Instance()) e->ComponentEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && node_ && node_->activeInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!routine.valid()) return {};
  // Only the node's activity counts here; a disabled component on an active node can still start
  // routines.
  if (destroyed_ || !node_ || !node_->activeInHierarchy()) {
    qCWarning(lcNode) << "a routine cannot start on" << metaObject()->className()
                      << "because its object is inactive";
    return {};
  }
  auto s = std::make_shared<RoutineState>();
  s->top = std::exchange(routine.h_, {});
  s->top.promise().state = s.get();
  s->owner = this;
  s->resumePoint = s->top;
  // Both lists know the routine before its first step, so code in that step can already stop it
  // through StopAllRoutines.
  routines_.push_back(s);
  if (Engine* e = Engine::Instance()) e->AddRoutine(s);
  // A routine that finishes in its first step is dropped at once, and the returned weak handle is
  // then already expired.
  if (!s->Resume()) std::erase(routines_, s);
  return s;
}

void Component::StopRoutine(const RoutineHandle& handle) {
  auto s = handle.lock();
  if (!s) return;
  s->cancelled = true;
  std::erase(routines_, s);
}

void Component::StopAllRoutines() {
  for (auto& r : routines_) r->cancelled = true;
  routines_.clear();
}

int Component::runningRoutineCount() const { return int(routines_.size()); }

void Component::Invoke(const QString& name, float seconds) {
  if (Engine* e = Engine::Instance(); e && !destroyed_) e->ScheduleInvoke(this, name, seconds);
}

void Component::CancelInvoke() {
  if (Engine* e = Engine::Instance()) e->CancelInvokes(this, {});
}

void Component::CancelInvoke(const QString& name) {
  // An empty name would match every pending call in the engine, so it is ignored here.
  if (Engine* e = Engine::Instance(); e && !name.isEmpty()) e->CancelInvokes(this, name);
}

bool Component::IsInvoking(const QString& name) const {
  Engine* e = Engine::Instance();
  return e && e->HasInvoke(this, name);
}

}  // namespace engine

/*
 * Drives the running app: each Tick takes one frame through scene switches, input, Start, fixed
 * steps, Update, delayed calls, routines, LateUpdate, destruction and the render hooks, in that
 * order. Ticks come from a QTimer through OnTimer, or from a direct call. Activation decides which
 * components sit in the per-phase lists, and a tick walks those lists. Callbacks may create,
 * disable or destroy objects while a list is being walked, so removal leaves a hole that is closed
 * later, and destroyed objects are marked at once but freed in RunDestroyPass. Lifecycle callbacks
 * and calls by name go through Guard.
 */
#include "engine/core/collider_2d.h"
#include "engine/core/engine.h"

#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <algorithm>
#include <exception>
#include <utility>

#include "engine/core/application.h"
#include "engine/core/redraw.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"

Q_DECLARE_LOGGING_CATEGORY(lcNode)

namespace engine {

// ---- Per-phase lists ------------------------------------------------------------------------------

void ComponentList::Add(Component* c) {
  // slot_ holds the component's position in this list, or -1 when it is not in it, so adding it
  // twice changes nothing.
  if (c->slot_[id] >= 0) return;
  c->slot_[id] = int(items.size());
  items.push_back(c);
}

// Leaves a null in place of the component instead of shifting the rest, so a loop walking the list
// by index keeps its place.
void ComponentList::Remove(Component* c) {
  const int i = c->slot_[id];
  if (i < 0) return;
  items[size_t(i)] = nullptr;
  c->slot_[id] = -1;
  holes = true;
}

// Closes the holes, keeps the order and renumbers the slots: A, null, C becomes A at 0 and C at 1.
// It must not run while a loop walks the same list, as the items would move under the index.
void ComponentList::Compact() {
  if (!holes) return;
  size_t out = 0;
  for (Component* c : items) {
    if (!c) continue;
    c->slot_[id] = int(out);
    items[out++] = c;
  }
  items.resize(out);
  holes = false;
}

// ---- Engine ---------------------------------------------------------------------------------------

Engine::Engine() {
  Q_ASSERT_X(!instance_, "Engine", "only one engine at a time");
  instance_ = this;
  // Time is static and outlives an engine, so each new engine sets it back to zero.
  Time::time_ = 0;
  Time::delta_ = Time::unscaledDelta_ = 0;
  Time::frame_ = 0;
  scenes_ = std::make_unique<SceneManager>();
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &Engine::OnTimer);
  clock_.start();
}

Engine::~Engine() {
  timer_.stop();
  // From here on Destroy only queues, and the pass after UnloadAll frees what was queued.
  // instance_ stays set until the end because Guard still counts its depth through it.
  tearingDown_ = true;
  scenes_->UnloadAll();
  RunDestroyPass();
  invokes_.clear();
  routines_.clear();
  afterFrame_.clear();
  scenes_.reset();
  instance_ = nullptr;
}

// Exceptions stop here, so one failing callback does not end the frame for the other components.
template <class F>
void Engine::Guard(Component* c, const char* what, F&& f) {
  // While a callback runs, destruction waits for the frame's destroy pass, so that nobody up
  // the stack is left holding a freed object.
  struct Depth {
    Depth() { if (instance_) ++instance_->callbackDepth_; }
    ~Depth() { if (instance_) --instance_->callbackDepth_; }
  } depth;
  try {
    f();
  } catch (const std::exception& e) {
    qCCritical(lcNode) << c->metaObject()->className() << what << "failed:" << e.what();
  } catch (...) {
    qCCritical(lcNode) << c->metaObject()->className() << what << "failed with an unknown error";
  }
}

void Engine::setTargetFrameRate(int fps) {
  // The timer takes whole milliseconds: 60 gives an interval of 1000 / 60 = 16, and 30 gives 33.
  targetFps_ = fps > 0 ? fps : 60;
  if (timer_.isActive()) timer_.start(1000 / targetFps_);
}

void Engine::StartRealClock() {
  // Time that passed before the clock was started must not count as part of the first frame.
  lastTickNs_ = clock_.nsecsElapsed();
  timer_.start(1000 / targetFps_);
  // The first frame runs as soon as the event loop does, not one frame interval later, so that
  // the first scene is on screen without a needless wait.
  QTimer::singleShot(0, this, [this] {
    if (timer_.isActive()) OnTimer();
  });
}

void Engine::StopRealClock() { timer_.stop(); }

void Engine::OnTimer() {
  const qint64 now = clock_.nsecsElapsed();
  const float dt = float(double(now - lastTickNs_) / 1e9);
  lastTickNs_ = now;
  Tick(dt);
  // A scene switched to at once ("load it now") shows in the next frame; that frame follows at
  // once instead of a frame interval later, since the frame that asked for the switch shows
  // nothing the next one does not replace. Only one such tick follows a tick of the clock, and
  // it is made before the event loop draws the frame that asked for the switch.
  if (catchUp_ || !timer_.isActive() || !scenes_->switchReady()) return;
  // The flag makes the inner call return right after its tick, so the recursion is one level deep,
  // and it makes that tick leave the after-frame work waiting.
  catchUp_ = true;
  OnTimer();
  catchUp_ = false;
  // The clock goes on a whole interval after this tick.
  timer_.start(1000 / targetFps_);
}

// Work is tagged with the frame it must wait for and runs at the start of a later tick. With the
// count at 10, work queued between ticks is tagged 11: the next tick finds 11 > 10 and keeps it,
// and the one after finds the count at 11 and runs it. Work queued during frame 11, once counted,
// is tagged 11 too and runs at the same point.
void Engine::AfterFrame(std::function<void()> fn) {
  // In a tick, the frame count has been raised once the scenes' switches are made.
  const int frame = Time::frame_ + (inTick_ && frameCounted_ ? 0 : 1);
  afterFrame_.push_back({frame, std::move(fn)});
}

void Engine::RunAfterFrame() {
  // Whatever the work queues goes after what already waits.
  std::vector<AfterFrameWork> waiting = std::exchange(afterFrame_, {});
  std::vector<AfterFrameWork> later;
  for (auto& work : waiting) {
    if (work.frame > Time::frame_) {
      later.push_back(std::move(work));
      continue;
    }
    try {
      work.fn();
    } catch (const std::exception& e) {
      qCCritical(lcNode) << "work after a frame failed:" << e.what();
    } catch (...) {
      qCCritical(lcNode) << "work after a frame failed with an unknown error";
    }
  }
  later.insert(later.end(), std::make_move_iterator(afterFrame_.begin()), std::make_move_iterator(afterFrame_.end()));
  afterFrame_ = std::move(later);
}

void Engine::Tick(float dt) {
  // A callback that runs a nested event loop can let the timer fire inside a tick; the inner tick
  // then does nothing.
  if (inTick_) return;
  inTick_ = true;
  // Written this way round so that NaN, for which dt >= 0 is false, becomes 0 just as a negative
  // value does.
  if (!(dt >= 0)) dt = 0;
  dt = std::min(dt, Time::maximumDeltaTime);

  // The frames made so far have been drawn, unless this tick catches up on a scene switch before
  // the last one was.
  frameCounted_ = false;
  if (!catchUp_ && !afterFrame_.empty()) RunAfterFrame();
  scenes_->Process();

  ++Time::frame_;
  frameCounted_ = true;
  Time::unscaledDelta_ = dt;
  Time::delta_ = dt;
  Time::time_ += dt;

  input_.BeginFrame();
  RunHooks(Phase::Input);
  RunStarts();

  fixedAccumulator_ += dt;
  // Runs as many whole steps as the saved-up time holds. With a step of 0.02, a frame of 0.05 s
  // gives two steps and carries 0.01 over. The small tolerance keeps float rounding from putting
  // off a step that is due.
  for (int steps = 0; fixedAccumulator_ >= Time::fixedDeltaTime - 1e-6f && steps < 17; ++steps) {
    Time::delta_ = Time::fixedDeltaTime;
    RunList(fixed_, &Component::FixedUpdate, Component::kNeedsFixed, "FixedUpdate");
    Collider2D::StepContacts();
    fixedAccumulator_ -= Time::fixedDeltaTime;
  }
  // Whatever backlog the limit of 17 steps leaves is cut to one step at most, so a slow frame does
  // not burden the ones after it.
  fixedAccumulator_ = std::min(fixedAccumulator_, Time::fixedDeltaTime);
  Time::delta_ = dt;

  // Objects that a fixed step activated get their Start here, in time for Update in the same
  // frame.
  RunStarts();
  RunList(update_, &Component::Update, Component::kNeedsUpdate, "Update");
  RunInvokes();
  RunRoutines(RoutinePhase::Step);
  RunList(late_, &Component::LateUpdate, Component::kNeedsLate, "LateUpdate");
  RunHooks(Phase::Tweens);
  inEndOfFrame_ = true;
  RunRoutines(RoutinePhase::EndOfFrame);
  inEndOfFrame_ = false;
  // Comes before the Render hooks, so they no longer meet what was destroyed earlier in this tick.
  // What a Render hook destroys waits for a later pass, since inTick_ is still set.
  RunDestroyPass();
  RunHooks(Phase::Render);
  inTick_ = false;
}

void Engine::RunHooks(Phase phase) {
  const size_t n = hooks_.size();
  // The count is taken first so that hooks which add hooks cannot keep the loop going; the second
  // bound covers hooks removed meanwhile.
  for (size_t i = 0; i < n && i < hooks_.size(); ++i)
    if (hooks_[i].phase == phase) {
      auto fn = hooks_[i].fn;  // the hook may remove itself
      fn();
    }
}

Engine::HookId Engine::AddPhaseHook(Phase phase, std::function<void()> fn) {
  hooks_.push_back({++lastHook_, phase, std::move(fn)});
  return lastHook_;
}

void Engine::RemovePhaseHook(HookId id) {
  std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
}

void Engine::RunStarts() {
  // A Start may activate further objects; they start in the same frame.
  for (int round = 0; round < 8 && !pendingStart_.items.empty(); ++round) {
    // A round takes only the entries present when it begins. What a Start adds lies beyond n and
    // is left to the next round; after eight rounds the rest waits for the next call.
    const size_t n = pendingStart_.items.size();
    for (size_t i = 0; i < n; ++i) {
      Component* c = pendingStart_.items[i];
      if (!c) continue;
      pendingStart_.Remove(c);
      if (c->destroyed_ || !c->enableCalled_ || c->started_) continue;
      c->started_ = true;
      Guard(c, "Start", [c] { c->Start(); });
      // Start may have disabled or destroyed the component, which must then stay out of the
      // per-frame lists.
      if (c->enableCalled_ && !c->destroyed_) AttachLists(c);
    }
    pendingStart_.Compact();
  }
}

void Engine::RunList(ComponentList& list, void (Component::*fn)(), uint8_t flag, const char* what) {
  // Components added during the walk land beyond n and get their first call the next time the list
  // runs.
  const size_t n = list.items.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list.items[i];
    if (!c || c->destroyed_ || !c->enableCalled_) continue;
    Guard(c, what, [c, fn] { (c->*fn)(); });
    // A class that does not override the callback loses its flag during the first call and leaves
    // the list here for good.
    if (!(c->needs_ & flag)) list.Remove(c);
  }
  list.Compact();
}

void Engine::AttachLists(Component* c) {
  if (c->needs_ & Component::kNeedsUpdate) update_.Add(c);
  if (c->needs_ & Component::kNeedsLate) late_.Add(c);
  if (c->needs_ & Component::kNeedsFixed) fixed_.Add(c);
}

void Engine::DetachLists(Component* c) {
  pendingStart_.Remove(c);
  update_.Remove(c);
  late_.Remove(c);
  fixed_.Remove(c);
}

// ---- Activation -----------------------------------------------------------------------------------

void Engine::ActivateComponent(Component* c) {
  if (c->destroyed_) return;
  if (!c->awoken_) {
    // Set before the call, so that an Awake which leads back here does not run a second time.
    // Awake does not depend on enabled_, but OnEnable below does.
    c->awoken_ = true;
    Guard(c, "Awake", [c] { c->Awake(); });
  }
  // Awake may have destroyed the component or switched its node off.
  if (c->destroyed_ || !c->node_->activeInHierarchy_) return;
  if (c->enabled_ && !c->enableCalled_) {
    // Set before OnEnable, so that a component which disables itself in there still gets its
    // OnDisable; the check after the call then keeps it out of the lists.
    c->enableCalled_ = true;
    Redraw::Request();
    Guard(c, "OnEnable", [c] { c->OnEnable(); });
    if (!c->enableCalled_ || c->destroyed_) return;
    // A component enters the per-frame lists only after its Start, so the first activation goes
    // through pendingStart_ and later ones go straight to the lists.
    if (!c->started_) pendingStart_.Add(c);
    else AttachLists(c);
  }
}

void Engine::DeactivateComponent(Component* c) {
  if (!c->enableCalled_) return;
  c->enableCalled_ = false;
  Redraw::Request();
  DetachLists(c);
  Guard(c, "OnDisable", [c] { c->OnDisable(); });
}

// Wakes the node's own components first, then its children. The node's own activeSelf_ is not
// looked at, so the caller must know that it may be active; for the children it is checked here.
void Engine::HierarchyActivated(Node* n) {
  if (n->destroyed_ || n->activeInHierarchy_) return;
  n->activeInHierarchy_ = true;
  ++n->version_;
  Redraw::Request();
  // Callbacks may add, move or delete components and children, so both loops walk a copy whose
  // QPointers turn null when an object goes.
  std::vector<QPointer<Component>> comps(n->components_.begin(), n->components_.end());
  for (const auto& c : comps) {
    if (c) ActivateComponent(c);
    if (!n->activeInHierarchy_) return;  // a callback switched it off again
  }
  std::vector<QPointer<Node>> kids(n->children_.begin(), n->children_.end());
  for (const auto& k : kids) {
    if (!n->activeInHierarchy_) return;
    if (k && k->parent_ == n && k->activeSelf_) HierarchyActivated(k);
  }
}

void Engine::HierarchyDeactivated(Node* n) {
  if (!n->activeInHierarchy_) return;
  n->activeInHierarchy_ = false;
  ++n->version_;
  Redraw::Request();
  std::vector<QPointer<Component>> comps(n->components_.begin(), n->components_.end());
  for (const auto& c : comps) {
    if (!c) continue;
    // Routines end when the node goes inactive. DeactivateComponent does not stop them itself, so
    // the two cases differ.
    c->StopAllRoutines();
    DeactivateComponent(c);
  }
  std::vector<QPointer<Node>> kids(n->children_.begin(), n->children_.end());
  for (const auto& k : kids)
    if (k && k->parent_ == n) HierarchyDeactivated(k);
}

void Engine::ComponentAdded(Component* c) {
  if (c->node_->activeInHierarchy_) ActivateComponent(c);
}

void Engine::ComponentEnabledChanged(Component* c) {
  // On an inactive node nothing runs now; enabled_ is read again when the node is activated.
  if (!c->node_ || !c->node_->activeInHierarchy_ || c->destroyed_) return;
  if (c->enabled_) ActivateComponent(c);
  else DeactivateComponent(c);
}

// ---- Creating and destroying ----------------------------------------------------------------------

Node* Engine::CreateNode(const QString& name, Node* parent) {
  auto* n = new Node(name);
  Place(n, parent);
  return n;
}

Node* Engine::CreateNode(const QString& name, Scene* scene) {
  auto* n = new Node(name);
  if (!scene) {
    Place(n, nullptr);
  } else {
    scene->AddRoot(n);
    // In a scene that is not loaded yet the node is only added, and none of its callbacks run
    // here.
    if (scene->loaded()) HierarchyActivated(n);
  }
  return n;
}

void Engine::Place(Node* n, Node* parent) {
  if (parent) {
    n->SetParent(parent);
  } else if (Scene* s = scenes_->GetActiveScene()) {
    s->AddRoot(n);
    if (s->loaded()) HierarchyActivated(n);
  }
}


// Marks the whole subtree at once, so that it gets no more frame callbacks, routine steps or
// delayed calls. enableCalled_ is left set because DestroyComponentNow needs it to tell whether
// OnDisable is still due. The objects are freed before returning only when no tick, callback or
// teardown is under way; otherwise they wait for the next pass.
void Engine::Destroy(Node* node) {
  if (!node || node->destroyed_) return;
  std::vector<Node*> stack{node};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    n->destroyed_ = true;
    for (Component* c : n->components_) {
      if (c->destroyed_) continue;
      c->destroyed_ = true;
      c->StopAllRoutines();
      CancelInvokes(c, {});
      DetachLists(c);
    }
    for (Node* k : n->children_) stack.push_back(k);
  }
  destroyNodes_.push_back(node);
  if (!inTick_ && !tearingDown_ && callbackDepth_ == 0) RunDestroyPass();
}

void Engine::Destroy(Component* c) {
  if (!c || c->destroyed_) return;
  c->destroyed_ = true;
  c->StopAllRoutines();
  CancelInvokes(c, {});
  DetachLists(c);
  destroyComponents_.push_back(c);
  if (!inTick_ && !tearingDown_ && callbackDepth_ == 0) RunDestroyPass();
}

// Sends the closing callbacks but frees nothing; that is left to the caller. OnDisable goes only
// to a component whose OnEnable ran without a matching OnDisable, and OnDestroy only to one that
// has woken.
void Engine::DestroyComponentNow(Component* c) {
  Redraw::Request();
  if (c->enableCalled_) {
    c->enableCalled_ = false;
    DetachLists(c);
    Guard(c, "OnDisable", [c] { c->OnDisable(); });
  }
  if (c->awoken_) Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
}

void Engine::TearDown(Node* node) {
  QPointer<Node> guard(node);
  // Mark first, so that nothing in the subtree acts any more while it goes.
  if (!node->destroyed_) {
    const bool wasTicking = inTick_;
    inTick_ = true;  // keeps Destroy from re-entering the pass
    Destroy(node);
    inTick_ = wasTicking;
    // Destroy has queued the node, but this call frees it itself, so the entry is taken out again.
    std::erase_if(destroyNodes_, [node](const QPointer<Node>& p) { return p == node; });
  }
  // Disable and destroy depth first, parents before children.
  std::vector<QPointer<Node>> order;
  // Children are pushed in reverse so that they are popped in order: A with children B and C, and
  // D under B, gives A, B, D, C.
  std::vector<Node*> stack{node};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    order.push_back(n);
    for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(*it);
  }
  for (const auto& n : order) {
    if (!n) continue;
    n->activeInHierarchy_ = false;
    std::vector<QPointer<Component>> comps(n->components_.begin(), n->components_.end());
    for (const auto& c : comps)
      if (c) DestroyComponentNow(c);
  }
  // A callback may have deleted the node already, and the QPointer is then null.
  if (guard) delete node;
}

// Callbacks run here can destroy further objects, so each queue is moved out before it is walked,
// and the outer loop repeats until both stay empty.
void Engine::RunDestroyPass() {
  while (!destroyNodes_.empty() || !destroyComponents_.empty()) {
    auto nodes = std::move(destroyNodes_);
    destroyNodes_.clear();
    for (const auto& n : nodes)
      if (n) TearDown(n);
    auto comps = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (const auto& c : comps) {
      if (!c) continue;
      DestroyComponentNow(c);
      if (!c) continue;
      Node* owner = c->node_;
      // Taken off its node first, so that the node does not keep a pointer to a freed component.
      if (owner) std::erase(owner->components_, c.data());
      delete c.data();
    }
  }
}

// ---- Messages -------------------------------------------------------------------------------------

namespace {
struct MethodSet {
  int withArg = -1;
  int withoutArg = -1;
};

// Finds the methods of a class that can be called by name, at most one without a parameter and one
// with a single parameter. A name that matches nothing is cached too, with both indexes at -1.
const MethodSet& LookUp(const QMetaObject* mo, const QByteArray& key) {
  static QHash<QPair<const QMetaObject*, QByteArray>, MethodSet> cache;
  auto it = cache.find({mo, key});
  if (it != cache.end()) return *it;
  MethodSet set;
  // Starting past QObject's own methods keeps names such as deleteLater out of reach.
  for (int i = QObject::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
    const QMetaMethod m = mo->method(i);
    if (m.methodType() == QMetaMethod::Signal || m.name() != key) continue;
    if (m.parameterCount() == 0 && set.withoutArg < 0) set.withoutArg = i;
    if (m.parameterCount() == 1 && set.withArg < 0) set.withArg = i;
  }
  return *cache.insert({mo, key}, set);
}
}  // namespace

bool Engine::InvokeMethod(Component* c, const char* name, const QVariant& arg) {
  return InvokeMethod(c, QByteArray::fromRawData(name, qstrlen(name)), arg);
}

bool Engine::InvokeMethod(Component* c, const QByteArray& name, const QVariant& arg) {
  const QMetaObject* mo = c->metaObject();
  const MethodSet& set = LookUp(mo, name);
  // A valid argument prefers the one-parameter method. Without one, or when there is no such
  // method, the version without parameters is taken, and failing that the one-parameter method
  // gets a default value.
  const int index = (arg.isValid() && set.withArg >= 0) ? set.withArg
                    : set.withoutArg >= 0               ? set.withoutArg
                                                        : set.withArg;
  if (index < 0) return false;
  const QMetaMethod m = mo->method(index);
  Guard(c, name.constData(), [&] {
    if (m.parameterCount() == 0) {
      m.invoke(c, Qt::DirectConnection);
      return;
    }
    const QMetaType type = m.parameterMetaType(0);
    if (type.id() == QMetaType::QVariant) {
      m.invoke(c, Qt::DirectConnection, QGenericArgument("QVariant", &arg));
      return;
    }
    QVariant v = arg;
    // An argument that does not convert is replaced by the type's default value: for an int
    // parameter, the string "12" arrives as 12 and "abc" as 0.
    if (!v.isValid() || !v.convert(type)) v = QVariant(type);
    m.invoke(c, Qt::DirectConnection, QGenericArgument(type.name(), v.constData()));
  });
  return true;
}

// Lists nodes in hierarchy order, parents before children, with the persistent scene last.
std::vector<Node*> Engine::ActiveNodes() const {
  std::vector<Node*> out;
  std::vector<Node*> stack;
  auto collect = [&](const Scene* s) {
    if (!s) return;
    for (auto it = s->roots().rbegin(); it != s->roots().rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      // An inactive or destroyed node is skipped together with everything below it.
      if (!n->activeInHierarchy_ || n->destroyed_) continue;
      out.push_back(n);
      for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(*it);
    }
  };
  for (const auto& s : scenes_->scenes_) collect(s.get());
  collect(scenes_->persistentScene());
  return out;
}

void Engine::Broadcast(const char* name, const QVariant& arg) {
  const std::vector<Node*> nodes = ActiveNodes();
  // A handler may destroy nodes later in the list, so the targets are held by QPointer and checked
  // again before each send.
  const std::vector<QPointer<Node>> targets(nodes.begin(), nodes.end());
  for (const auto& n : targets)
    if (n && !n->destroyed_) n->SendMessage(name, arg);
}

// A negative delay counts as zero. A zero delay set in Update runs in the same frame, and one set
// in LateUpdate runs in the next.
void Engine::ScheduleInvoke(Component* c, const QString& name, float seconds) {
  invokes_.push_back({c, name, Time::time() + std::max(0.f, seconds)});
}

// An empty name matches every method of c, which is how Destroy clears them all.
void Engine::CancelInvokes(Component* c, const QString& name) {
  std::erase_if(invokes_, [&](const Invocation& i) {
    return i.target == c && (name.isEmpty() || i.method == name);
  });
}

bool Engine::HasInvoke(const Component* c, const QString& name) const {
  return std::any_of(invokes_.begin(), invokes_.end(), [&](const Invocation& i) {
    return i.target == c && (name.isEmpty() || i.method == name);
  });
}

void Engine::RunInvokes() {
  if (invokes_.empty()) return;
  const double now = Time::time();
  std::vector<Invocation> due;
  // Due calls are moved out before the first one runs, because a called method may schedule more;
  // those wait for the next frame even with no delay.
  std::erase_if(invokes_, [&](const Invocation& i) {
    if (!i.target || i.target->destroyed_) return true;
    if (i.due > now + 1e-6) return false;
    due.push_back(i);
    return true;
  });
  // Calls due at the same time keep the order in which they were scheduled.
  std::stable_sort(due.begin(), due.end(), [](const Invocation& a, const Invocation& b) { return a.due < b.due; });
  for (const auto& i : due)
    if (i.target && !i.target->destroyed_) InvokeMethod(i.target, i.method.toUtf8(), {});
}

// ---- Routines -------------------------------------------------------------------------------------

void Engine::AddRoutine(const std::shared_ptr<RoutineState>& r) { routines_.push_back(r); }

// The engine holds routines only weakly, and the lock keeps the state alive while it resumes, even
// if its owner lets go of it meanwhile. Routines started during the loop lie beyond n and wait for
// a later pass.
void Engine::RunRoutines(RoutinePhase phase) {
  const size_t n = routines_.size();
  bool expired = false;
  for (size_t i = 0; i < n; ++i) {
    auto s = routines_[i].lock();
    if (!s || s->cancelled || s->done()) {
      expired = true;
      continue;
    }
    if (s->phase != phase || !s->resumePoint) continue;
    if (s->ready && !s->ready()) continue;
    // Once Resume returns false the owner drops the routine; the engine's own entry goes in a
    // later sweep.
    if (!s->Resume() && s->owner) std::erase(s->owner->routines_, s);
  }
  if (expired)
    std::erase_if(routines_, [](const std::weak_ptr<RoutineState>& w) {
      auto s = w.lock();
      return !s || s->cancelled || s->done();
    });
}

// ---- Application events ---------------------------------------------------------------------------

void Engine::ForEachActiveComponent(const std::function<void(Component*)>& fn) {
  // Copied before the first call, as the callbacks may destroy components. Disabled components on
  // active nodes are included.
  std::vector<QPointer<Component>> all;
  for (Node* n : ActiveNodes())
    for (Component* c : n->components_) all.emplace_back(c);
  for (const auto& c : all)
    if (c && !c->destroyed_) fn(c);
}

void Engine::Pause(bool paused) {
  ForEachActiveComponent([paused](Component* c) { Guard(c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); }); });
}

void Engine::Quit() {
  // Set before the callbacks run, so a component that asks to quit again from OnApplicationQuit
  // does not start a second round.
  if (quitting_) return;
  quitting_ = true;
  ForEachActiveComponent([](Component* c) { Guard(c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); }); });
  if (quitHandler_) quitHandler_();
}

}  // namespace engine

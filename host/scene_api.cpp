/*
 * Turns calls from lesson script into engine operations, and engine events back into script calls.
 * Objects arrive as plain QObject pointers and are cast here, so null and an object of the wrong
 * kind are treated alike. Nodes and engine components handed to script are marked as C++ owned,
 * which keeps the script's garbage collector from deleting scene objects. Callbacks registered
 * here hold the script domain weakly, while routines run on the owner component with a plain
 * pointer to the script, which has to outlive them.
 */
#include "host/scene_api.h"

#include "engine/anim/particle_system.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/routine.h"
#include "engine/core/scene_manager.h"
#include "engine/media/audio_source.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "host/animation_api.h"
#include "host/dll_loader.h"
#include "host/kit_api.h"
#include "host/script_component.h"
#include "host/tool_api.h"
#include "host/tween_api.h"
#include "platform/log.h"

namespace com::vantrel::starter::Hotfix {

namespace {
constexpr const char* kNullReference = "NullReferenceException: the scene object is missing";

engine::Node* AsNode(QObject* o) { return qobject_cast<engine::Node*>(o); }

// One step of a script routine: true while it goes on, with what it yielded in `yielded`.
bool Step(platform::Script& script, const QJSValue& routine, QJSValue& yielded) {
  // "next" is tried before "MoveNext", so an object that has both is driven as a generator.
  const QJSValue next = platform::Script::Method(routine, QStringLiteral("next"));
  if (next.isCallable()) {
    const auto r = script.Call(next, routine);
    // A script error ends this routine after logging. Nothing is thrown, as by now there may be no
    // script caller on the stack to catch it.
    if (!r.ok()) {
      platform::Log::Error(QStringLiteral("routine: ") + r.error);
      return false;
    }
    // The value that comes with done = true is dropped, so a generator's final return value is
    // never waited on.
    if (r.value.property(QStringLiteral("done")).toBool()) return false;
    yielded = r.value.property(QStringLiteral("value"));
    return true;
  }
  const QJSValue moveNext = platform::Script::Method(routine, QStringLiteral("MoveNext"));
  if (!moveNext.isCallable()) return false;
  const auto r = script.Call(moveNext, routine);
  if (!r.ok()) {
    platform::Log::Error(QStringLiteral("routine: ") + r.error);
    return false;
  }
  if (!r.value.toBool()) return false;
  const QJSValue current = platform::Script::Method(routine, QStringLiteral("get_Current"));
  // "Current" may be a getter method or a plain property; the method wins when both exist.
  yielded = current.isCallable() ? script.Call(current, routine).value : routine.property(QStringLiteral("Current"));
  return true;
}

// `routine` is taken by value so that the coroutine frame keeps the script object alive between
// frames. A reference would dangle after the first suspension, once the caller's value is gone.
engine::Routine RunScriptRoutine(platform::Script* script, QJSValue routine) {
  QJSValue yielded;
  while (Step(*script, routine, yielded)) {
    // Gives null for numbers, null and plain script objects, and then the casts below give null
    // too, leaving the choice to the checks on `yielded` itself.
    QObject* object = yielded.toQObject();
    auto* sound = qobject_cast<engine::AudioSource*>(object);
    auto* tween = qobject_cast<TweenObject*>(object);
    auto* track = qobject_cast<TrackEntryObject*>(object);
    auto* operation = qobject_cast<AsyncOperationObject*>(object);
    auto* wait = qobject_cast<WaitObject*>(object);
    if (yielded.isNumber()) {
      co_await engine::Seconds(float(yielded.toNumber()));
    } else if (tween) {
      // Until it completes or is killed.
      engine::TweenPtr t = tween->tween();
      co_await t;
    } else if (track) {
      auto complete = std::make_shared<engine::WaitForTrackComplete>(track->entry());
      co_await complete;
    } else if (operation) {
      // The local shared pointer keeps the operation alive during the wait, even if the script
      // wrapper is collected meanwhile.
      std::shared_ptr<engine::AsyncOperation> op = operation->operation();
      co_await op;
    } else if (wait) {
      std::shared_ptr<engine::YieldInstruction> instruction = wait->wait();
      co_await instruction;
    } else if (sound) {
      // A sound source: until its clip has played out.
      QPointer<engine::AudioSource> source(sound);
      while (source && source->isPlaying()) co_await engine::NextFrame{};
    } else if (yielded.isObject() && (platform::Script::Method(yielded, QStringLiteral("next")).isCallable() ||
                                      platform::Script::Method(yielded, QStringLiteral("MoveNext")).isCallable())) {
      // A nested routine runs to its end before the outer one takes its next step. An error inside
      // it ends the inner routine alone, and the outer one then goes on.
      engine::Routine inner = RunScriptRoutine(script, yielded);
      co_await inner;
    } else {
      // Besides null, a value that matches no case above, such as a string or a plain object, also
      // waits one frame.
      co_await engine::NextFrame{};
    }
  }
}
}  // namespace

// Without the explicit ownership, Qt hands a parentless object returned to script over to the
// garbage collector, which could then delete a live scene node.
QObject* SceneApi::Find(const QString& nameOrPath) {
  auto* e = engine::Engine::Instance();
  engine::Node* node = e ? e->scenes().Find(nameOrPath) : nullptr;
  if (node) QJSEngine::setObjectOwnership(node, QJSEngine::CppOwnership);
  return node;
}

// A `parent` that is null or not a node is passed on as a null parent; it is not an error here.
QObject* SceneApi::Create(const QString& name, QObject* parent) {
  auto* e = engine::Engine::Instance();
  if (!e) return nullptr;
  engine::Node* node = e->CreateNode(name, AsNode(parent));
  QJSEngine::setObjectOwnership(node, QJSEngine::CppOwnership);
  return node;
}

// throwError only records the error. The script sees it once this method has returned, so the
// method has to leave at once.
void SceneApi::SetActive(QObject* node, bool active) {
  engine::Node* n = AsNode(node);
  if (!n) return script_.engine().throwError(QString::fromLatin1(kNullReference));
  n->SetActive(active);
}

// Unlike its neighbours this does not throw: a missing node gives an empty name.
QString SceneApi::Name(QObject* node) {
  engine::Node* n = AsNode(node);
  return n ? n->objectName() : QString();
}

// A missing node throws, but a missing child is an ordinary result and comes back as null.
QObject* SceneApi::Child(QObject* node, const QString& path) {
  engine::Node* n = AsNode(node);
  if (!n) {
    script_.engine().throwError(QString::fromLatin1(kNullReference));
    return nullptr;
  }
  engine::Node* child = n->Find(path);
  if (child) QJSEngine::setObjectOwnership(child, QJSEngine::CppOwnership);
  return child;
}

// A callable `type` is a script class and gives back the script object itself, not the
// ScriptComponent that carries it. Otherwise the type's text names an engine component, and null
// comes back when none was added.
QJSValue SceneApi::AddComponent(QObject* node, const QJSValue& type) {
  engine::Node* n = AsNode(node);
  if (!n) {
    script_.engine().throwError(QString::fromLatin1(kNullReference));
    return QJSValue(QJSValue::NullValue);
  }
  if (type.isCallable()) {
    // Made from the prototype alone: the class's constructor and field initialisers do not run.
    const QJSValue create = script_.Find(QStringLiteral("Object.create"));
    const auto made = script_.Call(create, QJSValue(), {type.property(QStringLiteral("prototype"))});
    auto* c = n->AddComponent<ScriptComponent>();
    // Named before Bind, because Bind runs "Awake" at once and an error there is logged under this
    // name.
    c->setObjectName(n->objectName());
    c->Bind(made.value, &script_);
    return made.value;
  }
  engine::Component* c = n->AddComponent(type.toString());
  if (!c) return QJSValue(QJSValue::NullValue);
  QJSEngine::setObjectOwnership(c, QJSEngine::CppOwnership);
  return script_.engine().newQObject(c);
}

QJSValue SceneApi::GetComponent(QObject* node, const QJSValue& type) {
  engine::Node* n = AsNode(node);
  if (!n) {
    script_.engine().throwError(QString::fromLatin1(kNullReference));
    return QJSValue(QJSValue::NullValue);
  }
  if (type.isCallable()) {
    // Compares the direct prototype, so inheritance does not count: with class B extending A,
    // asking for A passes over a B.
    const QJSValue prototype = type.property(QStringLiteral("prototype"));
    for (auto* c : n->GetComponents<ScriptComponent>())
      if (c->instance().isObject() && c->instance().prototype().strictlyEquals(prototype)) return c->instance();
    return QJSValue(QJSValue::NullValue);
  }
  for (engine::Component* c : n->components()) {
    // A destroyed component can still be in the list, so it is skipped here.
    if (c->destroyed()) continue;
    // Walks up the base classes, so a base name finds a derived component; the first match in list
    // order wins. Namespaces are cut off, so "ScriptComponent" matches the class of that name in
    // Hotfix.
    for (const QMetaObject* m = c->metaObject(); m; m = m->superClass()) {
      const QString name = QString::fromLatin1(m->className()).section(QStringLiteral("::"), -1);
      if (name != type.toString()) continue;
      QJSEngine::setObjectOwnership(c, QJSEngine::CppOwnership);
      return script_.engine().newQObject(c);
    }
  }
  return QJSValue(QJSValue::NullValue);
}

void SceneApi::SetRect(QObject* node, double x, double y, double width, double height) {
  engine::Node* n = AsNode(node);
  if (!n) return script_.engine().throwError(QString::fromLatin1(kNullReference));
  // Both anchors sit at the parent's middle, so the position counts from there and the size delta
  // is the node's own size, not an addition to the parent's.
  n->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  n->setAnchoredPosition({float(x), float(y)});
  n->setSizeDelta({float(width), float(height)});
}

void SceneApi::SetColor(QObject* graphic, const QJSValue& color) {
  const Color32 c = ToColor32(color);
  // Channels go from 0…255 to 0…1, so 255 becomes 1 and 51 becomes 0.2.
  const engine::Color value(c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f);
  if (auto* system = qobject_cast<engine::ParticleSystem*>(graphic)) {
    system->startColor = value;
    return;
  }
  auto* g = qobject_cast<engine::Graphic*>(graphic);
  if (!g) return script_.engine().throwError(QString::fromLatin1(kNullReference));
  g->setColor(value);
}

void SceneApi::OnClick(QObject* button, const QJSValue& fn) {
  auto* b = qobject_cast<engine::Button*>(button);
  if (!b) return script_.engine().throwError(QString::fromLatin1(kNullReference));
  // The button can outlive the lesson, so the listener holds the domain weakly and does nothing
  // once it is gone. `script` keeps the domain alive for the length of the call.
  b->onClick.AddListener([domain = DllLoader::Instance().weakDomain(), fn] {
    const auto script = domain.lock();
    if (!script) return;
    const auto r = script->Call(fn, QJSValue());
    if (!r.ok()) platform::Log::Error(QStringLiteral("onClick: ") + r.error);
  });
}

void SceneApi::OnPointer(QObject* node, const QString& kind, const QJSValue& fn) {
  engine::Node* n = AsNode(node);
  if (!n) return script_.engine().throwError(QString::fromLatin1(kNullReference));
  using T = engine::EventTrigger;
  // Text other than "down" or "up" counts as a drag; no error is raised for an unknown kind.
  const T::EventTriggerType type = kind == QLatin1String("down") ? T::PointerDown
                                   : kind == QLatin1String("up") ? T::PointerUp
                                                                 : T::Drag;
  // One trigger component per node serves repeated calls, so down, drag and up handlers share it.
  auto* trigger = n->GetComponent<T>();
  if (!trigger) trigger = n->AddComponent<T>();
  QPointer<engine::Node> where(n);
  trigger->Add(type, [domain = DllLoader::Instance().weakDomain(), fn, where](engine::PointerEventData& e) {
    const auto script = domain.lock();
    if (!where || !script) return;
    // Local coordinates count from the node's origin, so the rectangle's corner is subtracted:
    // with r.x = -100, a local x of 30 reaches the script as 130.
    const engine::Vec2 local = where->InverseTransformPoint(e.position);
    const engine::Rect r = where->rect();
    const auto result = script->Call(fn, QJSValue(), {QJSValue(local.x - r.x), QJSValue(local.y - r.y)});
    if (!result.ok()) platform::Log::Error(QStringLiteral("pointer: ") + result.error);
  });
}

// Does nothing once the owner component is gone, since there is then nothing to run the routine
// on.
void SceneApi::StartCoroutine(const QJSValue& routine) {
  if (!owner_) return;
  owner_->StartRoutine(RunScriptRoutine(&script_, routine));
}

}  // namespace com::vantrel::starter::Hotfix

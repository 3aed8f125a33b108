/*
 * Gives lesson scripts their access to nodes, components, input events, routines and scene loads.
 * Calls from script run inside the domain's guard, use the objects they are given only if the
 * current sandbox reaches them, and mark the nodes and components they return as owned by C++.
 * Routines take a longer path: StartCoroutine registers the generator through Track and gives the
 * owner a native routine that advances it step by step, and CloseRoutines closes those still open.
 * Scene loads record their names in the sandbox, which brings the loaded objects within reach.
 */
#include "host/scene_api.h"

#include <QFileInfo>

#include "engine/anim/particle_system.h"
#include "engine/core/application.h"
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
#include "host/i_platform.h"
#include "host/kit_api.h"
#include "host/lesson_log.h"
#include "host/lesson_sandbox.h"
#include "host/script_callback.h"
#include "host/script_component.h"
#include "host/starter.h"
#include "host/tool_api.h"
#include "host/tween_api.h"
#include "platform/log.h"

namespace com::vantrel::starter::Hotfix {

namespace {

using Kept = std::shared_ptr<platform::Script::Kept>;

// Asked afresh in each call and completion handler, because the lesson may have ended in between;
// null when no lesson is running.
LessonSandbox* Sandbox() { return LessonSandbox::Current(); }

}  // namespace

// A script routine the host runs; one that is still running when the lesson ends is closed.
struct SceneApi::RunningRoutine {
  // The generator, held here so that both the native routine and CloseRoutines can get at it.
  Kept routine;
  // Set when the generator finishes or fails, or when CloseRoutines closes it; Track drops entries
  // that have it set.
  bool ended = false;
};

namespace {

// Advances a generator one step at a time and waits in between for whatever it yielded. The domain
// and the scene are held weakly, so a waiting routine does not keep a finished lesson alive.
engine::Routine RunScriptRoutine(std::weak_ptr<platform::Script> domain, std::shared_ptr<SceneApi::RunningRoutine> closer,
                                 std::shared_ptr<LessonLog::Source> log, QPointer<SceneApi> scene) {
  const Kept routine = closer->routine;
  for (;;) {
    QJSValue yielded;
    bool nested = false;
    {
      // The strong reference lives only in this block. It must be gone before the waits below, or
      // a suspended routine would keep the domain in existence.
      const auto script = domain.lock();
      if (!script || script->closed()) {
        closer->ended = true;
        co_return;
      }
      platform::Script::Step step = script->Advance(routine->value);
      // An error ends this routine alone; the lesson's other routines go on.
      if (!step.error.isEmpty()) {
        closer->ended = true;
        LessonLog::Error(*log, QStringLiteral("routine: ") + step.error);
        co_return;
      }
      if (step.done) {
        closer->ended = true;
        co_return;
      }
      yielded = std::move(step.yielded);
      nested = step.nested;
    }
    // A plain value yields a null object, and casting null gives null, so one chain of tests
    // covers objects, numbers and empty yields.
    QObject* object = yielded.toQObject();
    auto* sound = qobject_cast<engine::AudioSource*>(object);
    auto* tween = qobject_cast<TweenObject*>(object);
    auto* track = qobject_cast<TrackEntryObject*>(object);
    auto* operation = qobject_cast<AsyncOperationObject*>(object);
    auto* wait = qobject_cast<WaitObject*>(object);
    // A number is a time in seconds: yielding 1.5 waits one and a half seconds.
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
      std::shared_ptr<engine::AsyncOperation> op = operation->operation();
      co_await op;
    } else if (wait) {
      std::shared_ptr<engine::YieldInstruction> instruction = wait->wait();
      co_await instruction;
    } else if (sound) {
      // A sound source: until its clip has played out.
      QPointer<engine::AudioSource> source(sound);
      while (source && source->isPlaying()) co_await engine::NextFrame{};
    } else if (nested) {
      // A yielded generator is tracked as a routine of its own, so CloseRoutines can close it too,
      // and this one waits for it to end. If the inner one throws, it logs the error and ends, and
      // the outer one then resumes with its next step.
      std::shared_ptr<SceneApi::RunningRoutine> inner;
      if (const auto script = domain.lock(); script && scene) inner = scene->Track(script->Keep(yielded));
      if (!inner) co_return;
      engine::Routine run = RunScriptRoutine(domain, inner, log, scene);
      co_await run;
    } else {
      // Anything else, such as a bare yield, waits for one frame.
      co_await engine::NextFrame{};
    }
  }
}

engine::Node* AsNode(QObject* o) { return qobject_cast<engine::Node*>(o); }

}  // namespace

// An object out of reach becomes null in the script, without an error.
QJSValue SceneApi::Out(QObject* object) {
  LessonSandbox* sandbox = Sandbox();
  if (!object || !sandbox || !sandbox->Reaches(object)) return QJSValue(QJSValue::NullValue);
  // Without this the script engine could take a parentless object for its own and delete it at
  // garbage collection.
  QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
  return script_.engine().newQObject(object);
}

// A miss raises no error: the script gets null, also for a node that is inactive or belongs to the
// host.
QObject* SceneApi::Find(const QString& nameOrPath) {
  return script_.Guard([&]() -> QObject* {
    LessonSandbox* sandbox = Sandbox();
    engine::Node* node = sandbox ? sandbox->Find(nameOrPath) : nullptr;
    if (node) QJSEngine::setObjectOwnership(node, QJSEngine::CppOwnership);
    return node;
  }, static_cast<QObject*>(nullptr));
}

QObject* SceneApi::Create(const QString& name, QObject* parent) {
  return script_.Guard([&]() -> QObject* {
    LessonSandbox* sandbox = Sandbox();
    engine::Node* under = nullptr;
    // No parent means a root of the lesson's scene. A parent that was given but is out of reach
    // has already raised the script error inside Reach, so null is enough here.
    if (parent && !(under = Reach<engine::Node>(script_, parent))) return nullptr;
    engine::Node* node = sandbox ? sandbox->Create(name, under) : nullptr;
    if (!node) {
      script_.engine().throwError(QString::fromLatin1(kOutOfReach));
      return nullptr;
    }
    QJSEngine::setObjectOwnership(node, QJSEngine::CppOwnership);
    return node;
  }, static_cast<QObject*>(nullptr));
}

void SceneApi::SetActive(QObject* node, bool active) {
  script_.Guard([&] {
    if (engine::Node* n = Reach<engine::Node>(script_, node)) n->SetActive(active);
  });
}

// Unlike SetActive or Child, this raises no error for a node that is gone; the script gets an
// empty name.
QString SceneApi::Name(QObject* node) {
  return script_.Guard([&]() -> QString {
    LessonSandbox* sandbox = Sandbox();
    engine::Node* n = AsNode(node);
    return n && sandbox && sandbox->Reaches(n) ? n->objectName() : QString();
  }, QString());
}

QObject* SceneApi::Child(QObject* node, const QString& path) {
  return script_.Guard([&]() -> QObject* {
    engine::Node* n = Reach<engine::Node>(script_, node);
    if (!n) return nullptr;
    engine::Node* child = n->Find(path);
    LessonSandbox* sandbox = Sandbox();
    // The result is checked again because the path can lead into the host's object when `node`
    // lies above it. The sandbox needs no null test, since Reach succeeds only with a current one.
    if (!child || !sandbox->Reaches(child)) return nullptr;
    QJSEngine::setObjectOwnership(child, QJSEngine::CppOwnership);
    return child;
  }, static_cast<QObject*>(nullptr));
}

// `type` is a script class or a component name. A class gives a ScriptComponent bound to a new
// script object, and that object is returned; a name must pass the allow-list, and the engine
// component is returned.
QJSValue SceneApi::AddComponent(QObject* node, const QJSValue& type) {
  return script_.Guard([&]() -> QJSValue {
    engine::Node* n = Reach<engine::Node>(script_, node);
    if (!n) return QJSValue(QJSValue::NullValue);
    if (type.isCallable()) {
      // Made from the prototype alone: the class's constructor and field initialisers do not run.
      const QJSValue create = script_.Find(QStringLiteral("Object.create"));
      // The new object's prototype is exactly the class's own, which is what GetComponent compares
      // later.
      const auto made = script_.Call(create, QJSValue(), {type.property(QStringLiteral("prototype"))});
      if (!made.ok() || !made.value.isObject()) {
        script_.engine().throwError(QStringLiteral("AddComponent: the class cannot make an object\n") + made.error);
        return QJSValue(QJSValue::NullValue);
      }
      auto* c = n->AddComponent<ScriptComponent>();
      c->setObjectName(n->objectName());
      c->Bind(made.value, DllLoader::Instance().domain());
      return made.value;
    }
    // A value that is neither a class nor a string becomes an empty name and goes through the same
    // check.
    const QString name = type.isString() ? type.toString() : QString();
    if (!LessonSandbox::MayUseType(name)) {
      // The name comes from the script and can be of any length, so the message takes its first
      // 200 characters at most.
      script_.engine().throwError(QStringLiteral("AddComponent: lesson code cannot use the type \"%1\"").arg(name.left(200)));
      return QJSValue(QJSValue::NullValue);
    }
    engine::Component* c = n->AddComponent(name);
    if (!c) return QJSValue(QJSValue::NullValue);
    // Out judges the component by its C++ class name, so a component made under an allowed name
    // still needs an allowed class to reach the script.
    return Out(c);
  }, QJSValue(QJSValue::NullValue));
}

QJSValue SceneApi::GetComponent(QObject* node, const QJSValue& type) {
  return script_.Guard([&]() -> QJSValue {
    engine::Node* n = Reach<engine::Node>(script_, node);
    if (!n) return QJSValue(QJSValue::NullValue);
    if (type.isCallable()) {
      const QJSValue prototype = type.property(QStringLiteral("prototype"));
      for (auto* c : n->GetComponents<ScriptComponent>()) {
        const QJSValue instance = c->instance();
        // Only the exact class matches. With B extending A, asking for A passes over a component
        // made from B, because that object's direct prototype is B's.
        if (instance.isObject() && instance.prototype().strictlyEquals(prototype)) return instance;
      }
      return QJSValue(QJSValue::NullValue);
    }
    const QString name = type.isString() ? type.toString() : QString();
    if (!LessonSandbox::MayUseType(name)) {
      script_.engine().throwError(QStringLiteral("GetComponent: lesson code cannot use the type \"%1\"").arg(name.left(200)));
      return QJSValue(QJSValue::NullValue);
    }
    for (engine::Component* c : n->components()) {
      if (c->destroyed()) continue;
      // Engine types match through their base classes as well, so a base name finds a derived
      // component. The first match in the node's component order decides.
      for (const QMetaObject* m = c->metaObject(); m; m = m->superClass()) {
        if (QString::fromLatin1(m->className()).section(QStringLiteral("::"), -1) != name) continue;
        return Out(c);
      }
    }
    return QJSValue(QJSValue::NullValue);
  }, QJSValue(QJSValue::NullValue));
}

void SceneApi::SetRect(QObject* node, double x, double y, double width, double height) {
  script_.Guard([&] {
    engine::Node* n = Reach<engine::Node>(script_, node);
    if (!n) return;
    // Both anchors go to the parent's middle first, as position and size are measured against
    // them. x and y are then offsets from that middle, and with the anchors on one point the size
    // delta is the full size.
    n->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    n->setAnchoredPosition({float(x), float(y)});
    n->setSizeDelta({float(width), float(height)});
  });
}

void SceneApi::SetColor(QObject* graphic, const QJSValue& color) {
  script_.Guard([&] {
    auto* c = Reach<engine::Component>(script_, graphic);
    if (!c) return;
    const Color32 c32 = ToColor32(color);
    // Script colours run from 0 to 255 and the engine's from 0 to 1: 255 becomes 1 and 51 becomes
    // 0.2.
    const engine::Color value(c32.r / 255.f, c32.g / 255.f, c32.b / 255.f, c32.a / 255.f);
    // A particle system takes the colour as the start colour of its particles, so it is tested
    // apart from the graphics.
    if (auto* system = qobject_cast<engine::ParticleSystem*>(c)) {
      system->startColor = value;
    } else if (auto* g = qobject_cast<engine::Graphic*>(c)) {
      g->setColor(value);
    } else {
      // A reachable component that has no colour to set gets the same error as a missing object.
      script_.engine().throwError(QString::fromLatin1(kOutOfReach));
    }
  });
}

void SceneApi::OnClick(QObject* button, const QJSValue& fn) {
  script_.Guard([&] {
    auto* b = Reach<engine::Button>(script_, button);
    if (!b) return;
    // The listener owns the callback through its capture, so nothing else has to keep it.
    b->onClick.AddListener([cb = ScriptCallback(fn, QStringLiteral("onClick"))] { cb(); });
  });
}

void SceneApi::OnPointer(QObject* node, const QString& kind, const QJSValue& fn) {
  script_.Guard([&] {
    engine::Node* n = Reach<engine::Node>(script_, node);
    if (!n) return;
    using T = engine::EventTrigger;
    // Only "down" and "up" are told apart, in exactly this spelling; every other kind is taken as
    // a drag.
    const T::EventTriggerType type = kind == QLatin1String("down") ? T::PointerDown
                                     : kind == QLatin1String("up") ? T::PointerUp
                                                                   : T::Drag;
    // One trigger on the node serves all kinds, so a second call adds its handler to the trigger
    // already there.
    auto* trigger = n->GetComponent<T>();
    if (!trigger) trigger = n->AddComponent<T>();
    // The handler holds the node weakly and does nothing once the node is destroyed.
    QPointer<engine::Node> where(n);
    trigger->Add(type, [cb = ScriptCallback(fn, QStringLiteral("pointer")), where](engine::PointerEventData& e) {
      if (!where) return;
      const engine::Vec2 local = where->InverseTransformPoint(e.position);
      const engine::Rect r = where->rect();
      // The script gets the position measured from the rect's own (x, y) corner, not from the
      // pivot: a local point (10, 5) in a rect starting at (-50, -30) arrives as (60, 35).
      cb([&](platform::Script&) { return QJSValueList{QJSValue(local.x - r.x), QJSValue(local.y - r.y)}; });
    });
  });
}

SceneApi::~SceneApi() = default;

// Ended entries are dropped whenever a new one comes in, so the list stays near the number of live
// routines. The entry is shared with the native routine, so each side sees when the other has
// ended it.
std::shared_ptr<SceneApi::RunningRoutine> SceneApi::Track(Kept routine) {
  std::erase_if(routines_, [](const auto& r) { return r->ended; });
  auto r = std::make_shared<RunningRoutine>(RunningRoutine{std::move(routine)});
  routines_.push_back(r);
  return r;
}

void SceneApi::StartCoroutine(const QJSValue& routine) {
  script_.Guard([&] {
    // Without an owner to run it on, or without a loader, the request is ignored and no error is
    // raised.
    if (!owner_ || !DllLoader::HasInstance()) return;
    const auto& domain = DllLoader::Instance().domain();
    // Each routine started here gets its own log source, which the routines nested in it share.
    owner_->StartRoutine(RunScriptRoutine(domain, Track(domain->Keep(routine)), std::make_shared<LessonLog::Source>(), QPointer<SceneApi>(this)));
  });
}

// The domain must still be open here. MainMono::OnDestroy therefore calls this before it stops the
// native routines, which do not look at `ended` before advancing.
void SceneApi::CloseRoutines() {
  // Inner routines were started after the ones that wait for them: they close first.
  for (auto it = routines_.rbegin(); it != routines_.rend(); ++it) {
    RunningRoutine& r = **it;
    if (r.ended) continue;
    r.ended = true;
    const QString error = script_.CloseRoutine(r.routine->value);
    // A failed close is logged and the loop goes on, so one bad routine does not keep the others
    // from closing.
    if (!error.isEmpty()) platform::Log::Error(QStringLiteral("routine: ") + error);
  }
  routines_.clear();
}

// ---- Scene loads --------------------------------------------------------------------------------

QJSValue SceneLoadApi::Refuse(const QString& why) {
  // The script sees the thrown error; the null lets a caller refuse and return in one statement.
  script_.engine().throwError(QStringLiteral("SceneManager: ") + why);
  return QJSValue(QJSValue::NullValue);
}

// Tells three cases apart: going back to the map, which becomes the host's exit; a scene of the
// lesson's package, which loads beside the home scene; and everything else, which is refused.
QJSValue SceneLoadApi::LoadSceneAsync(const QString& name, bool additive) {
  return script_.Guard([&]() -> QJSValue {
    auto* e = engine::Engine::Instance();
    LessonSandbox* sandbox = Sandbox();
    if (!e || !sandbox) return Refuse(QStringLiteral("no lesson is running"));
    const QString shown = name.left(100);
    // returnScene is empty when no map is known, and that is tested first so that an empty name
    // cannot count as the way back.
    if (!additive && !sandbox->returnScene().isEmpty() && name == sandbox->returnScene()) {
      // Leaving for the map is the host's return, not a load of the lesson's own.
      auto op = std::make_shared<engine::AsyncOperation>();
      try {
        // The operation is finished before the script receives it, so a wait on it need not hang.
        // A failed exit travels as the operation's error instead of being thrown.
        IPlatform::Instance().Exit();
        op->Finish();
      } catch (const SendMessageError& error) {
        op->Finish(QString::fromUtf8(error.what()));
      }
      return script_.engine().newQObject(new AsyncOperationObject(std::move(op)));
    }
    const QString document = sandbox->PackageScene(name);
    // A name of the app's own scenes stays the app's, whatever the package holds.
    const bool appScene = name == QLatin1String(Starter::kSceneName) ||
                          QFileInfo::exists(engine::Application::assetsPath() + QStringLiteral("/scenes/") + name + QStringLiteral(".json"));
    if (document.isEmpty() || appScene) return Refuse(QStringLiteral("\"%1\" is not a scene of this lesson").arg(shown));
    if (!additive) return Refuse(QStringLiteral("a lesson's own scene \"%1\" loads beside it (additive)").arg(shown));
    if (sandbox->HasScene(name)) return Refuse(QStringLiteral("\"%1\" is loaded already").arg(shown));
    // The loader is given the allow-list check along with the document, the same one AddComponent
    // applies to names.
    auto op = e->scenes().LoadSceneAsync(name, engine::LoadSceneMode::Additive, document, &LessonSandbox::MayUseType);
    // Recorded as soon as the load is requested, so a second request for the same name is refused
    // while the first is still under way.
    sandbox->AddScene(name);
    op->OnCompleted([name](engine::AsyncOperation& done) {
      // A failed load takes the name back out, so the lesson can ask for the scene again. The
      // sandbox is looked up at completion and not captured, because the lesson may have ended
      // while the scene was loading.
      if (!done.error().isEmpty())
        if (LessonSandbox* s = Sandbox()) s->RemoveScene(name);
    });
    // The wrapper has no parent, so the script engine owns it and frees it by garbage collection.
    return script_.engine().newQObject(new AsyncOperationObject(std::move(op)));
  }, QJSValue(QJSValue::NullValue));
}

QJSValue SceneLoadApi::UnloadSceneAsync(const QString& name) {
  return script_.Guard([&]() -> QJSValue {
    auto* e = engine::Engine::Instance();
    LessonSandbox* sandbox = Sandbox();
    if (!e || !sandbox) return Refuse(QStringLiteral("no lesson is running"));
    if (!sandbox->HasScene(name)) return Refuse(QStringLiteral("\"%1\" is not a scene this lesson loaded").arg(name.left(100)));
    // The name goes before the unload starts: the scene's objects are out of reach at once, and
    // the sandbox's destructor does not unload the scene a second time.
    sandbox->RemoveScene(name);
    auto op = e->scenes().UnloadSceneAsync(name);
    return script_.engine().newQObject(new AsyncOperationObject(std::move(op)));
  }, QJSValue(QJSValue::NullValue));
}

}  // namespace com::vantrel::starter::Hotfix

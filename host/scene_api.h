#pragma once
// What lesson code can do with the scene: find its objects, create and activate them, add and get
// components (engine types by name, script classes through ScriptComponent), run script generators
// as step routines of the lesson host, and load the scenes of its own package.
//
// All of it stays inside the lesson's sandbox (host/lesson_sandbox.h): objects of the app are not
// found, not touched and not parented to, component types come from the allow-list, and no scene
// but the lesson's own loads. A missing or foreign object where one is needed is a script error
// (the NullReference of this contract), as is a type or a scene the lesson may not use.
#include <QJSValue>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "platform/script.h"

namespace com::vantrel::starter::Hotfix {

class SceneApi : public QObject {
  Q_OBJECT
 public:
  SceneApi(platform::Script& script, engine::Component* owner) : script_(script), owner_(owner) {}
  ~SceneApi() override;

  // Closes every routine still running (a generator returns, an enumerator is disposed), while the
  // domain still answers; the lesson is ending.
  void CloseRoutines();
  struct RunningRoutine;
  std::shared_ptr<RunningRoutine> Track(std::shared_ptr<platform::Script::Kept> routine);

  // A node by name or path in the lesson's scenes; null when there is none.
  Q_INVOKABLE QObject* Find(const QString& nameOrPath);
  Q_INVOKABLE QObject* Create(const QString& name, QObject* parent = nullptr);
  Q_INVOKABLE void SetActive(QObject* node, bool active);
  Q_INVOKABLE QString Name(QObject* node);
  Q_INVOKABLE QObject* Child(QObject* node, const QString& path);
  // `type` is an engine component name or a script class.
  Q_INVOKABLE QJSValue AddComponent(QObject* node, const QJSValue& type);
  // The engine component, or the script object of exactly that class; null when there is none.
  Q_INVOKABLE QJSValue GetComponent(QObject* node, const QJSValue& type);
  // Runs a generator (or any object with "next", or one with "MoveNext" and "Current") once per
  // frame: a yielded null waits one frame, a number that many seconds, a tween until it completes
  // or is killed, a track entry until it completes, an asynchronous operation until it is done, a
  // wait object of Externs until it ends, a sound source until its clip has played out, another
  // generator until it ends. An object with neither "next" nor "MoveNext" ends at once. A routine
  // stopped before its end (the lesson ends) is closed: a generator returns, an enumerator is
  // disposed.
  Q_INVOKABLE void StartCoroutine(const QJSValue& routine);

  // Places a node by its centre relative to its parent's centre, with a size.
  Q_INVOKABLE void SetRect(QObject* node, double x, double y, double width, double height);
  // Sets a graphic's colour (or a particle system's start colour) from {r, g, b, a}, 8-bit channels.
  Q_INVOKABLE void SetColor(QObject* graphic, const QJSValue& color);
  // Script functions as engine callbacks: a script error inside one is logged and goes no further.
  Q_INVOKABLE void OnClick(QObject* button, const QJSValue& fn);
  // kind "down", "drag" or "up"; fn(x, y) in pixels of the node's rectangle from its bottom-left.
  Q_INVOKABLE void OnPointer(QObject* node, const QString& kind, const QJSValue& fn);

 private:
  QJSValue Out(QObject* object);
  platform::Script& script_;
  QPointer<engine::Component> owner_;
  std::vector<std::shared_ptr<RunningRoutine>> routines_;
};

// Registered as "SceneManager". A lesson loads the scenes of its own package (documents under
// "scenes/" in its folder, holding only the component types lesson code may use), each once and
// added to its own; and it may leave for the scene it returns to, which goes through the host's
// return as the back key does. Every other scene, its own "Starter" included, is refused.
class SceneLoadApi : public QObject {
  Q_OBJECT
 public:
  explicit SceneLoadApi(platform::Script& script) : script_(script) {}
  Q_INVOKABLE QJSValue LoadSceneAsync(const QString& name, bool additive = false);
  Q_INVOKABLE QJSValue UnloadSceneAsync(const QString& name);

 private:
  QJSValue Refuse(const QString& why);
  platform::Script& script_;
};

}  // namespace com::vantrel::starter::Hotfix

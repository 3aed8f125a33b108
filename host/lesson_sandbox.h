#pragma once
// What a running lesson may touch: the objects of its own scenes (scene "Starter" and the scenes of
// its own package that it loaded), never the host's object in them, never anything of the app. The
// app's persistent services (the message receiver, the shell, the sound service, the queue) live
// in other scenes, so a lesson can neither find them, nor move, switch or parent anything under
// them: it reaches the app only through the bindings.
//
// The bindings hand lesson code only objects that pass Reaches, and check every object that comes
// back, since a reachable object can be handed back after it moved out of reach (its scene was
// unloaded). Component types come from an allow-list: the engine's widgets and the lesson kit.
//
// The sandbox also keeps what the lesson started that the scenes do not own (tweens, scenes of its
// package) and ends it when the lesson ends. One lesson runs at a time; Current() is its sandbox.
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/core/node.h"
#include "platform/script.h"

namespace engine {
class Component;
class Scene;
}  // namespace engine


namespace com::vantrel::starter::Hotfix {

class LessonSandbox {
 public:
  // Where a lesson's package scenes lie inside its folder.
  static constexpr const char* kSceneFolder = "scenes";

  // `home` is the lesson's scene and `host` the host's object in it. `folder` is the lesson's
  // package folder; `returnScene` the map the lesson goes back to ("" when none is known).
  LessonSandbox(engine::Scene* home, engine::Node* host, QString folder, QString returnScene);
  ~LessonSandbox();
  LessonSandbox(const LessonSandbox&) = delete;
  LessonSandbox& operator=(const LessonSandbox&) = delete;

  static LessonSandbox* Current() { return current_; }
  // Tells this lesson's sandbox from a later one that may sit at the same address.
  std::uint64_t id() const { return id_; }

  // The files of the lesson's package, as its manifest lists them ("pictures/a.png").
  void SetPackageFiles(QStringList files) { packageFiles_ = std::move(files); }
  const QStringList& packageFiles() const { return packageFiles_; }
  const QString& folder() const { return folder_; }
  const QString& returnScene() const { return returnScene_; }

  // ---- Objects ------------------------------------------------------------------------------------
  bool Reaches(engine::Node* node) const;
  // A node, or a component on a reachable node whose type lesson code may use. Objects that
  // belong to no scene (the bindings' own handles) are not judged here: false.
  bool Reaches(QObject* object) const;
  // `object` when lesson code may have it, else null.
  QObject* Out(QObject* object) const { return Reaches(object) ? object : nullptr; }

  // The first active node with this name, or this path from a root, in the lesson's scenes.
  engine::Node* Find(const QString& nameOrPath) const;
  // A new node under `parent`, or a root of the lesson's scene; a parent out of reach is refused.
  engine::Node* Create(const QString& name, engine::Node* parent);
  // A tween the lesson started: killed when the lesson ends.
  void Adopt(const engine::TweenPtr& tween);

  // ---- Scenes -------------------------------------------------------------------------------------
  // The document of the package scene `name`, when the package lists one; else empty.
  QString PackageScene(const QString& name) const;
  bool IsLessonScene(const QString& sceneName) const;
  // A package scene asked for: from now on its objects are the lesson's.
  void AddScene(const QString& name) { scenes_.push_back(name); }
  void RemoveScene(const QString& name);
  bool HasScene(const QString& name) const;

  // Component types this sandbox's code may use beyond the common ones (the edu runtime's own).
  void AllowTypes(QStringList types) { extraTypes_ = std::move(types); }

  // Whether lesson code may add or look for a component of this type by name.
  static bool MayUseType(const QString& typeName);
  static const QStringList& ComponentTypes();

 private:
  bool InLessonScene(engine::Scene* scene) const;

  engine::Scene* home_;
  QPointer<engine::Node> host_;
  QString folder_;
  QString returnScene_;
  QStringList packageFiles_;
  std::vector<QString> scenes_;
  std::vector<std::weak_ptr<engine::Tween>> tweens_;
  std::uint64_t id_;
  QStringList extraTypes_;
  static inline LessonSandbox* current_ = nullptr;
  static inline std::uint64_t made_ = 0;
};

inline constexpr const char* kOutOfReach = "NullReferenceException: the object is missing or not the lesson's own";

// Whether lesson code may touch the object now.
inline bool LessonReaches(QObject* object) {
  const LessonSandbox* sandbox = LessonSandbox::Current();
  return object && sandbox && sandbox->Reaches(object);
}

// For bindings that run under the domain's guard: the object as a T when lesson code may touch
// it; else throws, for the guard to turn into a script error (the null reference of this contract).
template <class T>
T* NeedReach(QObject* object) {
  auto* t = qobject_cast<T*>(object);
  if (!t || !LessonReaches(object)) throw std::invalid_argument(kOutOfReach);
  return t;
}

// The object as a T when lesson code may touch it; else a script error (the null reference of
// this contract) and null.
template <class T>
T* Reach(platform::Script& script, QObject* object) {
  auto* t = qobject_cast<T*>(object);
  const LessonSandbox* sandbox = LessonSandbox::Current();
  if (t && sandbox && sandbox->Reaches(object)) return t;
  script.engine().throwError(QString::fromLatin1(kOutOfReach));
  return nullptr;
}

}  // namespace com::vantrel::starter::Hotfix

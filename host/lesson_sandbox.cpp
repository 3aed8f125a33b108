/*
 * Decides which nodes, components and scenes the running lesson may use, and clears up after it.
 * Judging an object comes down to a walk up its parents: the walk must not meet the host's node,
 * and the scene at the top must be the home scene or a listed package scene. Creation under a
 * parent and the script bindings build on that answer, while lookup by name applies the same
 * limits as it searches. The constructor makes the sandbox the current one, and the destructor
 * ends leftover tweens and scenes.
 */
#include "host/lesson_sandbox.h"

#include <QFileInfo>

#include <algorithm>

#include "engine/core/application.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"

namespace com::vantrel::starter::Hotfix {

namespace {
// The engine's widgets, media and animation components, and the lesson kit. Nothing of the app:
// its screens, services and the host itself are not lesson code's to build or to find.
const QStringList kTypes = {
    QStringLiteral("Canvas"),          QStringLiteral("CanvasGroup"),
    QStringLiteral("Graphic"),         QStringLiteral("Image"),
    QStringLiteral("RawImage"),        QStringLiteral("Text"),
    QStringLiteral("Mask"),            QStringLiteral("RectMask2D"),
    QStringLiteral("Button"),          QStringLiteral("Toggle"),
    QStringLiteral("ToggleGroup"),     QStringLiteral("Slider"),
    QStringLiteral("Scrollbar"),       QStringLiteral("ScrollRect"),
    QStringLiteral("Dropdown"),        QStringLiteral("InputField"),
    QStringLiteral("EventTrigger"),    QStringLiteral("LayoutElement"),
    QStringLiteral("HorizontalLayoutGroup"), QStringLiteral("VerticalLayoutGroup"),
    QStringLiteral("GridLayoutGroup"), QStringLiteral("ContentSizeFitter"),
    QStringLiteral("BoxCollider2D"),   QStringLiteral("CircleCollider2D"),
    QStringLiteral("AudioSource"),     QStringLiteral("VideoPlayer"),
    QStringLiteral("SkeletonGraphic"), QStringLiteral("ParticleSystem"),
    QStringLiteral("BoneFollower"),    QStringLiteral("UIPath"),
    QStringLiteral("UIParticleSystem"), QStringLiteral("com.vantrel.starter.UIParticleSystem"),
};

// Searches one scene for an active node outside the subtree of `skip`. A name with a slash is
// taken as a path from a root, with or without a leading slash.
engine::Node* FindIn(engine::Scene* scene, const QString& nameOrPath, engine::Node* skip) {
  if (!scene) return nullptr;
  if (nameOrPath.contains(QLatin1Char('/'))) {
    QString path = nameOrPath;
    if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    engine::Node* n = scene->Find(path);
    if (!n || !n->activeInHierarchy() || n->destroyed()) return nullptr;
    // The path may lead through the host's node as well as end on it, so the ancestors are
    // compared too.
    for (engine::Node* at = n; at; at = at->parent())
      if (at == skip) return nullptr;
    return n;
  }
  // Roots and children are pushed in reverse, so the stack yields them in their own order, parents
  // first: roots A (children B, C) and D are visited as A, B, C, D.
  std::vector<engine::Node*> stack(scene->roots().rbegin(), scene->roots().rend());
  while (!stack.empty()) {
    engine::Node* n = stack.back();
    stack.pop_back();
    // Passing over a node here also drops its whole subtree, since children are pushed only after
    // this test.
    if (n == skip || n->destroyed() || !n->activeInHierarchy()) continue;
    if (n->name() == nameOrPath) return n;
    for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) stack.push_back(*it);
  }
  return nullptr;
}
}  // namespace

LessonSandbox::LessonSandbox(engine::Scene* home, engine::Node* host, QString folder, QString returnScene)
    : home_(home), host_(host), folder_(std::move(folder)), returnScene_(std::move(returnScene)), id_(++made_) {
  current_ = this;
}

LessonSandbox::~LessonSandbox() {
  // A later sandbox may have become current already, and its registration must survive this
  // destructor.
  if (current_ == this) current_ = nullptr;
  // The references are weak, so a tween that is already gone fails to lock and is passed over.
  for (const auto& weak : tweens_)
    if (auto t = weak.lock()) t->Kill(false);
  auto* e = engine::Engine::Instance();
  if (!e) return;
  for (const QString& name : scenes_)
    if (e->scenes().GetSceneByName(name)) e->scenes().UnloadSceneAsync(name);
}

bool LessonSandbox::InLessonScene(engine::Scene* scene) const {
  if (!scene) return false;
  if (scene == home_) return true;
  auto* e = engine::Engine::Instance();
  if (!e || scene == e->scenes().persistentScene()) return false;
  // Name and address must both agree: a listed name is not enough when the scene manager holds a
  // different scene under it.
  return HasScene(scene->name()) && e->scenes().GetSceneByName(scene->name()) == scene;
}

bool LessonSandbox::Reaches(engine::Node* node) const {
  if (!node || node->destroyed()) return false;
  engine::Node* at = node;
  // The loop tests the nodes below the root and the return tests the root itself, so the host is
  // caught at either level.
  for (; at->parent(); at = at->parent())
    if (at == host_) return false;
  return at != host_ && InLessonScene(at->scene());
}

bool LessonSandbox::Reaches(QObject* object) const {
  if (auto* node = qobject_cast<engine::Node*>(object)) return Reaches(node);
  auto* c = qobject_cast<engine::Component*>(object);
  if (!c || c->destroyed() || !Reaches(c->node())) return false;
  // The class name loses its namespace before the list is asked: "engine::Button" becomes
  // "Button". A component of an unlisted type is out of reach even on a reachable node.
  return MayUseType(QString::fromLatin1(c->metaObject()->className()).section(QStringLiteral("::"), -1));
}

engine::Node* LessonSandbox::Find(const QString& nameOrPath) const {
  if (nameOrPath.isEmpty()) return nullptr;
  // The home scene wins over the package scenes, which are searched in the order they were added.
  if (engine::Node* n = FindIn(home_, nameOrPath, host_)) return n;
  auto* e = engine::Engine::Instance();
  if (!e) return nullptr;
  for (const QString& name : scenes_)
    if (engine::Node* n = FindIn(e->scenes().GetSceneByName(name), nameOrPath, host_)) return n;
  return nullptr;
}

engine::Node* LessonSandbox::Create(const QString& name, engine::Node* parent) {
  auto* e = engine::Engine::Instance();
  if (!e || (parent && !Reaches(parent))) return nullptr;
  return parent ? e->CreateNode(name, parent) : e->CreateNode(name, home_);
}

void LessonSandbox::Adopt(const engine::TweenPtr& tween) {
  if (!tween) return;
  // Finished tweens are dropped here, so the list does not grow with every tween of a long lesson.
  std::erase_if(tweens_, [](const auto& w) { return w.expired(); });
  tweens_.push_back(tween);
}

QString LessonSandbox::PackageScene(const QString& name) const {
  // For "forest" this looks up "scenes/forest.json", compared exactly as the manifest spells it.
  const QString listed = QString::fromLatin1(kSceneFolder) + QLatin1Char('/') + name + QStringLiteral(".json");
  if (!packageFiles_.contains(listed)) return {};
  return folder_ + QLatin1Char('/') + listed;
}

bool LessonSandbox::IsLessonScene(const QString& sceneName) const {
  return (home_ && home_->name() == sceneName) || HasScene(sceneName);
}

void LessonSandbox::RemoveScene(const QString& name) { std::erase(scenes_, name); }

bool LessonSandbox::HasScene(const QString& name) const { return std::find(scenes_.begin(), scenes_.end(), name) != scenes_.end(); }

// Static, so it can be handed to the scene loader as a plain function. The extra types come from
// whichever sandbox is current; with none, only the shared list counts.
bool LessonSandbox::MayUseType(const QString& typeName) {
  return kTypes.contains(typeName) || (current_ && current_->extraTypes_.contains(typeName));
}

const QStringList& LessonSandbox::ComponentTypes() { return kTypes; }

}  // namespace com::vantrel::starter::Hotfix

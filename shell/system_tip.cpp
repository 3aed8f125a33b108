/*
 * Drives a tip box made of child nodes found by fixed paths. Awake() looks them up, connects the
 * buttons and leaves the box hidden; ShowTip() fills and opens it, and either button closes it. A
 * part that is absent is skipped, so a box without a title, for instance, still works. Instance()
 * remembers the box it found and searches again once that one is gone.
 */
#include "shell/system_tip.h"

#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace {

SystemTip* FirstIn(const engine::Scene* scene) {
  if (!scene) return nullptr;
  for (engine::Node* root : scene->roots())
    if (auto* tip = root->GetComponentInChildren<SystemTip>()) return tip;
  return nullptr;
}

// Gives null both when the path leads to no node and when the node lacks the component, so callers
// must test the result.
template <class T>
T* ComponentAt(engine::Node* from, const char* path) {
  engine::Node* n = from->Find(QString::fromUtf8(path));
  return n ? n->GetComponent<T>() : nullptr;
}

}  // namespace

SystemTip* SystemTip::Instance() {
  if (instance_ && !instance_->destroyed()) return instance_;
  engine::Engine* e = engine::Engine::Instance();
  if (!e) return nullptr;
  const engine::SceneManager& scenes = e->scenes();
  SystemTip* found = FirstIn(scenes.GetActiveScene());
  for (int i = 0; !found && i < scenes.sceneCount(); ++i) found = FirstIn(scenes.GetSceneAt(i));
  if (!found) found = FirstIn(scenes.persistentScene());
  // A failed search stores null, so the next call looks again and can find a box loaded since.
  instance_ = found;
  return found;
}

void SystemTip::Awake() {
  box_ = node()->Find(u"Box");
  if (box_) box_->SetActive(true);
  m_titleText = ComponentAt<engine::Text>(node(), "Box/Title");
  m_contentText = ComponentAt<engine::Text>(node(), "Box/Tip/TipInfo");
  ConfirmButton = ComponentAt<engine::Button>(node(), "Box/Confirm");
  FuncButton = ComponentAt<engine::Button>(node(), "Box/Func");
  QPointer<SystemTip> self(this);
  if (ConfirmButton) ConfirmButton->onClick.AddListener([self] { if (self) self->Hide(); });
  if (FuncButton)
    FuncButton->onClick.AddListener([self] {
      if (!self) return;
      // From a copy: an action that shows the next tip replaces ConfirmAction while it runs.
      const std::function<void()> action = self->ConfirmAction;
      if (action) action();
      // Tested a second time because the action may have destroyed the tip box.
      if (self) self->Hide();
    });
  Hide();
}

void SystemTip::Hide() {
  if (box_) box_->SetActive(false);
}

void SystemTip::ShowTip(const QString& title, const QString& content, std::function<void()> callback) {
  if (box_) box_->SetActive(true);
  if (m_titleText) m_titleText->setText(title);
  if (m_contentText) m_contentText->setText(content);
  // Replaces the previous tip's action even when the new one is empty.
  ConfirmAction = std::move(callback);
}

// With an empty action the function button merely closes the box, and nothing left from an earlier
// tip can run.
void SystemTip::ShowSystemErrorTip(const QString& content) {
  ShowTip(QString::fromUtf8(kSystemErrorTitle), content, {});
}

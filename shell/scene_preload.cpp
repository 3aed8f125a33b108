/*
 * Starts loading the named scene in the background and keeps it from taking over until Allow() has
 * run, whichever of Start() and Allow() comes first.
 */
#include "shell/scene_preload.h"

#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "platform/log.h"

namespace com::vantrel::pelmora {

void ScenePreload::Start() {
  if (scene.isEmpty()) {
    platform::Log::Error(QStringLiteral("ScenePreload on %1 names no scene").arg(node()->name()));
    return;
  }
  load_ = engine::Engine::Instance()->scenes().LoadSceneAsync(scene);
  // An Allow() made before the load existed is remembered in the flag and takes effect here.
  load_->setAllowSceneActivation(allowed_);
}

void ScenePreload::Allow() {
  allowed_ = true;
  if (load_) load_->setAllowSceneActivation(true);
}

}  // namespace com::vantrel::pelmora

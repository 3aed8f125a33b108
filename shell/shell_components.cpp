/*
 * Registers the component types of the shell with the engine's registry in one call. The overlays,
 * dialogs and widgets are handed to RegisterShellUiComponents(), so a new widget belongs in that
 * list and a service or start-up component in this one.
 */
#include "shell/shell_components.h"

#include "engine/core/component_registry.h"
#include "engine/ui/graphic.h"
#include "engine/media/video_player.h"
#include "shell/agreement.h"
#include "shell/app_entry.h"
#include "shell/handler.h"
#include "shell/host_callbacks.h"
#include "shell/scene_preload.h"
#include "shell/shell_ui_components.h"
#include "shell/sound_manager.h"
#include "shell/splash.h"
#include "shell/xiaomi_tt.h"

namespace com::vantrel::pelmora {

void RegisterShellComponents() {
  engine::ComponentRegistry::Ensure<utils::Handler>();
  RegisterShellUiComponents();
  engine::ComponentRegistry::Ensure<SoundManager>();
  // The start-up scenes play their videos with it.
  engine::ComponentRegistry::Ensure<engine::VideoPlayer>();
  // Agreement is declared in the global namespace, unlike its neighbours here.
  engine::ComponentRegistry::Ensure<::Agreement>();
  engine::ComponentRegistry::Ensure<Splash>();
  engine::ComponentRegistry::Ensure<AppEntry>();
  engine::ComponentRegistry::Ensure<ScenePreload>();
  engine::ComponentRegistry::Ensure<HostCallbackReceiver>();
  engine::ComponentRegistry::Ensure<XiaomiTT>();
}

}  // namespace com::vantrel::pelmora

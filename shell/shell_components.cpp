#include "shell/shell_components.h"

#include "engine/component_registry.h"
#include "shell/handler.h"
#include "shell/shell_ui_components.h"
#include "shell/sound_manager.h"

namespace com::vantrel::pelmora {

void RegisterShellComponents() {
  engine::ComponentRegistry::Ensure<utils::Handler>();
  RegisterShellUiComponents();
  engine::ComponentRegistry::Ensure<SoundManager>();
}

}  // namespace com::vantrel::pelmora

#include "shell/shell_components.h"

#include "engine/component_registry.h"
#include "shell/handler.h"

namespace com::vantrel::pelmora {

void RegisterShellComponents() {
  engine::ComponentRegistry::Ensure<utils::Handler>();
}

}  // namespace com::vantrel::pelmora

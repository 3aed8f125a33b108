#include "host/host_components.h"

#include "engine/core/component_registry.h"
#include "host/main_mono.h"

namespace com::vantrel::starter {

void RegisterHostComponents() { engine::ComponentRegistry::Ensure<MainMono>(); }

}  // namespace com::vantrel::starter

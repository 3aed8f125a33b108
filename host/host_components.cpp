/*
 * Enters the host's four component types into the engine's registry, UIParticleSystem under a name
 * spelled out here and the other three through Ensure, which gets the type alone.
 */
#include "host/host_components.h"

#include "engine/core/component_registry.h"
#include "host/main_mono.h"
#include "host/script_component.h"
#include "host/ui_particle_system.h"
#include "host/ui_path.h"

namespace com::vantrel::starter {

void RegisterHostComponents() {
  engine::ComponentRegistry::Ensure<MainMono>();
  engine::ComponentRegistry::Ensure<UIPath>();
  engine::ComponentRegistry::Register<UIParticleSystem>(QStringLiteral("com.vantrel.starter.UIParticleSystem"));
  engine::ComponentRegistry::Ensure<Hotfix::ScriptComponent>();
}

}  // namespace com::vantrel::starter

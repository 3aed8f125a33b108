/*
 * Registers the component types of these screens with the engine's registry, one Ensure call per
 * type; a new component needs its own line here.
 */
#include "parent/settings_components.h"

#include "engine/core/component_registry.h"
#include "parent/parent_centre.h"
#include "parent/settings_screen.h"

namespace parent {

void RegisterSettingsComponents() {
  engine::ComponentRegistry::Ensure<SettingsController>();
  engine::ComponentRegistry::Ensure<ParentController>();
  engine::ComponentRegistry::Ensure<SettingsDateInput>();
  engine::ComponentRegistry::Ensure<TableButton>();
  engine::ComponentRegistry::Ensure<QovParents>();
}

}  // namespace parent

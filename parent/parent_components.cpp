/*
 * Registers three component types with the engine, one Ensure call for each, so a further type
 * needs a line of its own here.
 */
#include "parent/parent_components.h"

#include "engine/core/component_registry.h"
#include "parent/parent_window.h"
#include "parent/transfers.h"
#include "parent/webview_controller.h"

namespace parent {

void RegisterParentComponents() {
  using namespace com::vantrel::pelmora;
  engine::ComponentRegistry::Ensure<WebviewController>();
  engine::ComponentRegistry::Ensure<ParentWindow>();
  engine::ComponentRegistry::Ensure<Transfers>();
}

}  // namespace parent

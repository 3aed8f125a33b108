/*
 * Passes UserGoldManager and Login2Controller to the component registry's Ensure, with one call
 * for each component type.
 */
#include "net/net_components.h"

#include "engine/core/component_registry.h"
#include "net/login2_controller.h"
#include "net/user_gold_manager.h"

namespace net {

void RegisterNetComponents() {
  engine::ComponentRegistry::Ensure<UserGoldManager>();
  engine::ComponentRegistry::Ensure<com::vantrel::pelmora::Login2Controller>();
}

}  // namespace net

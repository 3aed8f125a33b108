#include "net/net_components.h"

#include "engine/core/component_registry.h"
#include "net/user_gold_manager.h"

namespace net {

void RegisterNetComponents() { engine::ComponentRegistry::Ensure<UserGoldManager>(); }

}  // namespace net

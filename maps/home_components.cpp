/*
 * Hides a node at start during app review, and claims and releases the persistent menu holder.
 */
#include "maps/home_components.h"

#include "engine/core/node.h"
#include "net/global_info.h"

namespace maps {

void VerifyMode::Start() {
  if (net::GlobalInfo::IsAppVerify()) node()->SetActive(false);
}

void ContentC::Start() { PersistentInstance::Claim(this); }

void ContentC::OnDestroy() { PersistentInstance::Release(this); }

}  // namespace maps

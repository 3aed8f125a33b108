/*
 * Registers the skeleton loader and three animation components in one go; the static local's
 * initialiser runs on the first call only, even with several threads.
 */
#include "engine/anim/particle_system.h"
#include "engine/anim/anim_types.h"

#include "engine/anim/skeleton_data.h"
#include "engine/anim/skeleton_graphic.h"
#include "engine/core/component_registry.h"

namespace engine {

void RegisterAnimTypes() {
  static const bool done = [] {
    SkeletonData::RegisterLoader();
    ComponentRegistry::Ensure<SkeletonGraphic>();
    ComponentRegistry::Ensure<ParticleSystem>();
    ComponentRegistry::Ensure<BoneFollower>();
    return true;
  }();
  (void)done;
}

}  // namespace engine

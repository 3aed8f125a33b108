/*
 * Passes seven component types of the map screens to the engine's registry, one call each; a scene
 * document that names one of them relies on this function having run first.
 */
#include "maps/map_components.h"

#include "engine/core/component_registry.h"
#include "maps/ball_rotate.h"
#include "maps/base_lesson_controller.h"
#include "maps/cloud.h"
#include "maps/home_components.h"
#include "maps/islands_c.h"
#include "maps/l_button.h"

namespace maps {

void RegisterMapComponents() {
  engine::ComponentRegistry::Ensure<LButton>();
  engine::ComponentRegistry::Ensure<BaseLessonController>();
  engine::ComponentRegistry::Ensure<Cloud>();
  engine::ComponentRegistry::Ensure<BallRotateC>();
  engine::ComponentRegistry::Ensure<IslandsC>();
  engine::ComponentRegistry::Ensure<VerifyMode>();
  engine::ComponentRegistry::Ensure<ContentC>();
}

}  // namespace maps

#include "maps/map_components.h"

#include "engine/core/component_registry.h"
#include "maps/base_lesson_controller.h"
#include "maps/l_button.h"

namespace maps {

void RegisterMapComponents() {
  engine::ComponentRegistry::Ensure<LButton>();
  engine::ComponentRegistry::Ensure<BaseLessonController>();
}

}  // namespace maps

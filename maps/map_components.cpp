/*
 * Hands the component types of the course maps to the engine's registry, one call per type, and
 * keeps no state of its own.
 */
#include "maps/map_components.h"

#include "engine/core/component_registry.h"
#include "maps/ball_rotate.h"
#include "maps/base_lesson_controller.h"
#include "maps/cloud.h"
#include "maps/home_components.h"
#include "maps/islands_c.h"
#include "maps/finger_hint.h"
#include "maps/l_button.h"
#include "maps/lesson_rz_c.h"
#include "maps/py_card_manager.h"
#include "maps/rz_button.h"
#include "maps/sz_level_menu_c.h"
#include "maps/word_cards.h"

namespace maps {

// Nothing here discovers types by itself: a component added to the maps needs its own line and its
// header above, or this function leaves it unregistered. Types from a nested namespace, such as
// FingerHint in Hint, are written with that namespace.
void RegisterMapComponents() {
  engine::ComponentRegistry::Ensure<LButton>();
  engine::ComponentRegistry::Ensure<BaseLessonController>();
  engine::ComponentRegistry::Ensure<Cloud>();
  engine::ComponentRegistry::Ensure<BallRotateC>();
  engine::ComponentRegistry::Ensure<IslandsC>();
  engine::ComponentRegistry::Ensure<VerifyMode>();
  engine::ComponentRegistry::Ensure<ContentC>();
  engine::ComponentRegistry::Ensure<RzButton>();
  engine::ComponentRegistry::Ensure<LessonRzC>();
  engine::ComponentRegistry::Ensure<SzLevelMenuC>();
  engine::ComponentRegistry::Ensure<Hint::FingerHint>();
  engine::ComponentRegistry::Ensure<SzDialogC>();
  engine::ComponentRegistry::Ensure<LeftMenuC>();
  engine::ComponentRegistry::Ensure<SinogramCardC>();
  engine::ComponentRegistry::Ensure<TreasureC>();
  engine::ComponentRegistry::Ensure<Kanji>();
  engine::ComponentRegistry::Ensure<PyCardManager>();
}

}  // namespace maps

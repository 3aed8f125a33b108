/*
 * Makes a fixed list of component types known to ComponentRegistry through one free function, with
 * one Ensure call per type. It keeps no state of its own. The list is written out by hand, so a
 * new component class that scene documents should name needs its own include and its own line
 * here.
 */
#include "engine/core/collider_2d.h"
#include "engine/ui/engine_components.h"

#include "engine/core/component_registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace engine {

// Graphic is registered beside its subclasses Image and RawImage, so a node can carry a plain one
// as an invisible hit area.
void RegisterEngineComponents() {
  ComponentRegistry::Ensure<BoxCollider2D>();
  ComponentRegistry::Ensure<CircleCollider2D>();
  ComponentRegistry::Ensure<Canvas>();
  ComponentRegistry::Ensure<CanvasGroup>();
  ComponentRegistry::Ensure<Graphic>();
  ComponentRegistry::Ensure<Image>();
  ComponentRegistry::Ensure<RawImage>();
  ComponentRegistry::Ensure<Text>();
  ComponentRegistry::Ensure<Mask>();
  ComponentRegistry::Ensure<RectMask2D>();
  ComponentRegistry::Ensure<Button>();
  ComponentRegistry::Ensure<Toggle>();
  ComponentRegistry::Ensure<ToggleGroup>();
  ComponentRegistry::Ensure<Slider>();
  ComponentRegistry::Ensure<Scrollbar>();
  ComponentRegistry::Ensure<ScrollRect>();
  ComponentRegistry::Ensure<Dropdown>();
  ComponentRegistry::Ensure<InputField>();
  ComponentRegistry::Ensure<EventTrigger>();
  ComponentRegistry::Ensure<LayoutElement>();
  ComponentRegistry::Ensure<HorizontalLayoutGroup>();
  ComponentRegistry::Ensure<VerticalLayoutGroup>();
  ComponentRegistry::Ensure<GridLayoutGroup>();
  ComponentRegistry::Ensure<ContentSizeFitter>();
}

}  // namespace engine

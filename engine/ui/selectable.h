/*
 * Gives pointer-driven widgets a shared base that turns interactable, pressed and inside state
 * into a tint. Button and Toggle add click handling on top, and Toggle also reports changes of its
 * value. A ToggleGroup and its toggles point at each other through QPointer, so neither keeps the
 * other alive and either may be destroyed first. Subclasses that override OnEnable or OnDisable
 * call the base version too, since it refreshes the tint.
 */
#pragma once
// Widgets that take pointer input: the Selectable base (interactable, colour transitions),
// Button, Toggle and ToggleGroup.
#include <QPointer>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/enum_value.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

namespace engine {

class ToggleGroup;

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
  Q_OBJECT
  Q_PROPERTY(bool interactable READ interactable WRITE setInteractable)
  Q_PROPERTY(engine::Graphic* targetGraphic READ targetGraphic WRITE setTargetGraphic)
  Q_PROPERTY(Transition transition READ transition WRITE setTransition)
  Q_PROPERTY(engine::Color normalColor MEMBER normalColor)
  Q_PROPERTY(engine::Color highlightedColor MEMBER highlightedColor)
  Q_PROPERTY(engine::Color pressedColor MEMBER pressedColor)
  Q_PROPERTY(engine::Color disabledColor MEMBER disabledColor)

 public:
  // None leaves the target's tint alone; ColorTint writes one of the four colours below to it.
  enum Transition : int { None, ColorTint };
  Q_ENUM(Transition)

  bool interactable() const { return interactable_; }
  void setInteractable(bool v);
  // Interactable itself and not switched off by a CanvasGroup above it.
  bool IsInteractable() const;
  Graphic* targetGraphic() const { return target_; }
  void setTargetGraphic(Graphic* g);
  Transition transition() const { return transition_; }
  void setTransition(Transition t);
  bool isPointerDown() const { return down_; }
  bool isPointerInside() const { return inside_; }

  // Plain fields: assigning one repaints nothing by itself, and the new colour shows at the next
  // UpdateTransition.
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{245 / 255.f, 245 / 255.f, 245 / 255.f, 1};
  Color pressedColor{200 / 255.f, 200 / 255.f, 200 / 255.f, 1};
  // The same grey as pressed, about 0.78 per channel, but with an alpha of about a half.
  Color disabledColor{200 / 255.f, 200 / 255.f, 200 / 255.f, 128 / 255.f};

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void UpdateTransition();

 private:
  bool interactable_ = true;
  // Becomes null by itself when the graphic is destroyed, hence the null checks before it is
  // tinted.
  QPointer<Graphic> target_;
  Transition transition_ = ColorTint;
  // This and inside_ may be true together; pressed then wins over highlighted.
  bool down_ = false;
  bool inside_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
  Q_OBJECT

 public:
  Event<> onClick;
  void OnPointerClick(PointerEventData& e) override;
  // Clicks it from code (as a script or a test would).
  Q_INVOKABLE void Press();
};

class Toggle : public Selectable, public IPointerClickHandler {
  Q_OBJECT
  Q_PROPERTY(bool isOn READ isOn WRITE setIsOn)
  Q_PROPERTY(engine::ToggleGroup* group READ group WRITE setGroup)
  Q_PROPERTY(engine::Graphic* graphic READ graphic WRITE setGraphic)

 public:
  bool isOn() const { return isOn_; }
  // Fires onValueChanged when the value changes.
  void setIsOn(bool on);
  // The silence is passed on to the group: toggles switched off as a result do not fire either.
  void SetIsOnWithoutNotify(bool on);
  ToggleGroup* group() const { return group_; }
  void setGroup(ToggleGroup* g);
  // Shown while on.
  Graphic* graphic() const { return graphic_; }
  void setGraphic(Graphic* g);

  Event<bool> onValueChanged;
  void OnPointerClick(PointerEventData& e) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Set(bool on, bool notify);
  void ShowGraphic();
  // A new toggle starts on, so calling setIsOn(true) on it is no change and fires nothing.
  bool isOn_ = true;
  QPointer<ToggleGroup> group_;
  QPointer<Graphic> graphic_;
};

class ToggleGroup : public Component {
  Q_OBJECT
  Q_PROPERTY(bool allowSwitchOff READ allowSwitchOff WRITE setAllowSwitchOff)

 public:
  bool allowSwitchOff() const { return allowSwitchOff_; }
  // Only stores the rule; toggles already off are left as they are.
  void setAllowSwitchOff(bool v) { allowSwitchOff_ = v; }
  void RegisterToggle(Toggle* t);
  void UnregisterToggle(Toggle* t);
  // Turns the others off when `t` turns on.
  void NotifyToggleOn(Toggle* t, bool notify = true);
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  Q_INVOKABLE void SetAllTogglesOff();

 private:
  std::vector<QPointer<Toggle>> toggles_;
  // While false, the last toggle on in an active group refuses to be switched off.
  bool allowSwitchOff_ = false;
};

}  // namespace engine

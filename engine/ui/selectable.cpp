/*
 * Turns pointer events into widget state and tints, and keeps grouped toggles exclusive. Pointer
 * handlers record the pressed and inside flags, then UpdateTransition picks one colour for the
 * target graphic. Clicks fire Button's event or flip a Toggle through Set, which asks its
 * ToggleGroup to switch the others off. The group calls back into Set on those toggles, so the
 * order of steps there matters.
 */
#include "engine/ui/selectable.h"

#include "engine/core/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine {

// ---- Selectable -----------------------------------------------------------------------------------

void Selectable::Awake() {
  if (!target_) target_ = GetComponent<Graphic>();
}

void Selectable::OnEnable() { UpdateTransition(); }

void Selectable::OnDisable() {
  // Both flags are dropped so that the widget does not come back pressed or highlighted when it is
  // enabled again.
  down_ = inside_ = false;
  UpdateTransition();
}

void Selectable::setInteractable(bool v) {
  if (v == interactable_) return;
  interactable_ = v;
  // A press is forgotten, but inside_ is kept, so the highlight returns if interaction comes back
  // with the pointer still over the widget.
  if (!v) down_ = false;
  UpdateTransition();
}

bool Selectable::IsInteractable() const { return interactable_ && node() && CanvasGroup::AllowsInteraction(node()); }

void Selectable::setTargetGraphic(Graphic* g) {
  // The graphic being let go is put back to white, or it would keep the last state's tint.
  if (target_ && target_ != g) target_->setTint(Color::White());
  target_ = g;
  UpdateTransition();
}

void Selectable::setTransition(Transition t) {
  if (!AcceptEnum(t, "transition")) return;
  transition_ = t;
  // UpdateTransition does nothing for None, so the tint left by ColorTint has to be cleared here.
  if (t == None && target_) target_->setTint(Color::White());
  UpdateTransition();
}

void Selectable::UpdateTransition() {
  if (transition_ != ColorTint || !target_) return;
  Color c = normalColor;
  if (!IsInteractable()) c = disabledColor;
  else if (down_) c = pressedColor;
  else if (inside_) c = highlightedColor;
  target_->setTint(c);
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  down_ = true;
  UpdateTransition();
}

void Selectable::OnPointerUp(PointerEventData&) {
  // Cleared without asking IsInteractable, so a widget disabled during a press does not stay
  // pressed.
  down_ = false;
  UpdateTransition();
}

void Selectable::OnPointerEnter(PointerEventData&) {
  inside_ = true;
  UpdateTransition();
}

void Selectable::OnPointerExit(PointerEventData&) {
  inside_ = false;
  UpdateTransition();
}

// ---- Button ---------------------------------------------------------------------------------------

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

// ---- Toggle ---------------------------------------------------------------------------------------

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (group_) group_->RegisterToggle(this);
  ShowGraphic();
}

void Toggle::OnDisable() {
  if (group_) group_->UnregisterToggle(this);
  Selectable::OnDisable();
}

void Toggle::setGroup(ToggleGroup* g) {
  if (g == group_) return;
  if (group_) group_->UnregisterToggle(this);
  group_ = g;
  // An inactive toggle only remembers the group; OnEnable registers it later.
  if (g && isActiveAndEnabled()) {
    g->RegisterToggle(this);
    if (isOn_) g->NotifyToggleOn(this);
  }
}

void Toggle::setGraphic(Graphic* g) {
  graphic_ = g;
  ShowGraphic();
}

void Toggle::setIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
  if (on == isOn_) return;
  // In a group that must keep one on, the one that is on stays on.
  if (!on && group_ && group_->isActiveAndEnabled() && !group_->allowSwitchOff() && isActiveAndEnabled()) {
    bool otherOn = false;
    for (Toggle* t : group_->ActiveToggles())
      if (t != this) otherOn = true;
    if (!otherOn) return;
  }
  // Set before the group is told. With A on and B turning on, the group switches A off, and A's
  // own check must already find B on, or A would refuse.
  isOn_ = on;
  if (on && group_ && isActiveAndEnabled()) group_->NotifyToggleOn(this, notify);
  ShowGraphic();
  if (notify) onValueChanged.Invoke(on);
}

void Toggle::ShowGraphic() {
  if (!graphic_) return;
  Color t = graphic_->tint();
  t.a = isOn_ ? 1 : 0;
  graphic_->setTint(t);
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  setIsOn(!isOn_);
}

// ---- ToggleGroup ----------------------------------------------------------------------------------

void ToggleGroup::RegisterToggle(Toggle* t) {
  for (const auto& p : toggles_)
    if (p == t) return;
  toggles_.emplace_back(t);
}

void ToggleGroup::UnregisterToggle(Toggle* t) {
  // Entries whose toggle was destroyed are swept out as well.
  std::erase_if(toggles_, [t](const QPointer<Toggle>& p) { return !p || p == t; });
}

void ToggleGroup::NotifyToggleOn(Toggle* on, bool notify) {
  // A copy is walked because onValueChanged listeners may register or unregister toggles
  // meanwhile.
  const auto list = toggles_;
  for (const auto& t : list) {
    if (!t || t == on || !t->isOn()) continue;
    if (notify) t->setIsOn(false);
    else t->SetIsOnWithoutNotify(false);
  }
}

bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (const auto& t : toggles_)
    if (t && t->isOn()) out.push_back(t);
  return out;
}

void ToggleGroup::SetAllTogglesOff() {
  // With switching off disallowed, Set would refuse the last toggle still on, so the rule is
  // lifted for the loop and put back after it.
  const bool keep = allowSwitchOff_;
  allowSwitchOff_ = true;
  const auto list = toggles_;
  for (const auto& t : list)
    if (t) t->setIsOn(false);
  allowSwitchOff_ = keep;
}

}  // namespace engine

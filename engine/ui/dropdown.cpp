/*
 * Shows the chosen option in a caption and opens a list of rows cloned from a template. Show
 * builds the rows, and picking one sets the value and then hides the list, which destroys the rows
 * again. Value changes pass through Set, which keeps the index in range and tells listeners only
 * about real changes. The list also closes when the dropdown is disabled or the selection moves
 * elsewhere.
 */
#include "engine/ui/dropdown.h"

#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/ui/text.h"

namespace engine {

void Dropdown::Start() {
  if (template_) template_->SetActive(false);
  RefreshShownValue();
}

void Dropdown::OnDisable() {
  Hide();
  Selectable::OnDisable();
}

void Dropdown::setOptions(const QStringList& o) {
  options_ = o;
  // The old index is clamped to the new list, so value 4 with three options becomes 2 and
  // listeners hear of it. The refresh after it is still needed: an unchanged index returns early
  // from Set though its text may differ.
  Set(value_, true);
  RefreshShownValue();
}

void Dropdown::AddOptions(const QStringList& o) { setOptions(options_ + o); }
void Dropdown::ClearOptions() { setOptions({}); }

void Dropdown::setValue(int v) { Set(v, true); }
void Dropdown::SetValueWithoutNotify(int v) { Set(v, false); }

void Dropdown::Set(int v, bool notify) {
  // An empty list needs its own case, since clamp must not be given an upper bound of -1.
  v = options_.isEmpty() ? 0 : std::clamp(v, 0, int(options_.size()) - 1);
  if (v == value_) return;
  value_ = v;
  RefreshShownValue();
  if (notify) onValueChanged.Invoke(v);
}

void Dropdown::setCaptionText(Text* t) {
  caption_ = t;
  RefreshShownValue();
}

void Dropdown::setListTemplate(Node* n) { template_ = n; }

void Dropdown::RefreshShownValue() {
  if (caption_) caption_->setText(value_ < options_.size() ? options_[value_] : QString());
}

void Dropdown::Show() {
  if (expanded() || !template_ || !isActiveAndEnabled() || !IsInteractable()) return;
  Node* item = template_->FindDeep(QStringLiteral("Item"));
  // Looked up before the template is activated, so a template without an item never appears.
  if (!item) return;
  template_->SetActive(true);
  // The item is only the pattern; its active copies become its siblings.
  item->SetActive(false);
  Engine* engine = Engine::Instance();
  for (int i = 0; i < options_.size(); ++i) {
    Node* copy = engine->Instantiate(item, item->parent());
    copy->setName(QStringLiteral("Item %1: %2").arg(i).arg(options_[i]));
    copy->SetActive(true);
    if (Text* label = copy->GetComponentInChildren<Text>()) label->setText(options_[i]);
    if (auto* toggle = copy->GetComponentInChildren<Toggle>()) toggle->SetIsOnWithoutNotify(i == value_);
    if (auto* button = copy->GetComponentInChildren<Selectable>()) {
      // Rows can outlive the dropdown, so the listener holds a guarded pointer rather than a bare
      // this.
      QPointer<Dropdown> self = this;
      auto pick = [self, i] {
        if (!self) return;
        self->setValue(i);
        self->Hide();
      };
      if (auto* b = qobject_cast<Button*>(button)) b->onClick.AddListener(pick);
      else if (auto* t = qobject_cast<Toggle*>(button)) t->onValueChanged.AddListener([pick](bool) { pick(); });
    }
    items_.emplace_back(copy);
  }
}

void Dropdown::Hide() {
  if (!expanded()) return;
  for (auto& n : items_)
    if (n) Engine::Instance()->Destroy(n);
  items_.clear();
  if (template_) template_->SetActive(false);
}

void Dropdown::OnPointerClick(PointerEventData&) {
  if (expanded()) Hide();
  else Show();
}

void Dropdown::OnDeselect() {
  // The list's own items take the press that picks one; only a press elsewhere closes it.
  EventSystem* es = EventSystem::current();
  Node* now = es ? es->currentSelectedGameObject() : nullptr;
  if (now && template_ && now->IsChildOf(template_)) return;
  // Selection inside the dropdown's own subtree keeps the list open too; with nothing selected, or
  // no event system, it closes.
  if (now && now->IsChildOf(node())) return;
  Hide();
}

}  // namespace engine

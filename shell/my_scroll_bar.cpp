/*
 * Mirrors a sibling scroll view's vertical scrollbar. Drags and releases here are passed on to
 * that bar, and its changes come back through a listener.
 */
#include "shell/my_scroll_bar.h"

#include "engine/core/node.h"
#include "engine/ui/scroll_rect.h"

namespace com::vantrel {

void MyScrollBar::Start() {
  engine::Node* parent = node()->parent();
  if (!parent) return;
  // The search stops at the first sibling with a ScrollRect, even if that view has no vertical
  // scrollbar.
  for (engine::Node* sibling : parent->children())
    if (auto* view = sibling->GetComponent<engine::ScrollRect>()) {
      _verticalScrollbar = view->verticalScrollbar();
      break;
    }
  if (!_verticalScrollbar) return;
  QPointer<MyScrollBar> self(this);
  listener_ = _verticalScrollbar->onValueChanged.AddListener([self](float v) {
    // Set without notifying, so an echoed value raises no further change event here.
    if (self) self->SetValueWithoutNotify(v);
  });
}

void MyScrollBar::OnDestroy() {
  if (_verticalScrollbar && listener_) _verticalScrollbar->onValueChanged.RemoveListener(listener_);
}

void MyScrollBar::OnDrag(engine::PointerEventData& e) {
  engine::Scrollbar::OnDrag(e);
  PassOn();
}

void MyScrollBar::OnPointerUp(engine::PointerEventData& e) {
  engine::Scrollbar::OnPointerUp(e);
  PassOn();
}

void MyScrollBar::PassOn() {
  if (_verticalScrollbar) _verticalScrollbar->setValue(value());
}

}  // namespace com::vantrel

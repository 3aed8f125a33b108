/*
 * Slides its node sideways in proportion to a scroll view's content: Start subscribes to the
 * grandparent's scroll events, each event runs Follow, and OnDestroy removes that subscription.
 */
#include "shell/bg_to_follow.h"

#include "engine/core/node.h"
#include "platform/log.h"

void BgToFollow::Start() {
  engine::Node* holder = node()->parent() ? node()->parent()->parent() : nullptr;
  _scrollRect = holder ? holder->GetComponent<engine::ScrollRect>() : nullptr;
  if (!_scrollRect) {
    platform::Log::Warning(QStringLiteral("BgToFollow on %1 finds no scroll view two levels up").arg(node()->path()));
    return;
  }
  QPointer<BgToFollow> self(this);
  listener_ = _scrollRect->onValueChanged.AddListener([self](engine::Vec2) { if (self) self->Follow(); });
}

void BgToFollow::OnDestroy() {
  if (_scrollRect && listener_) _scrollRect->onValueChanged.RemoveListener(listener_);
}

void BgToFollow::Follow() {
  if (!_content) _content = _scrollRect ? _scrollRect->content() : nullptr;
  if (!_content) return;
  const engine::Vec3 c = _content->position();
  // With speed 0.5, content at x = -200 puts this node at x = -100; y and z are taken unscaled.
  node()->setPosition({c.x * speed, c.y, c.z});
}

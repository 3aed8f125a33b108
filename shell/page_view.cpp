/*
 * Snaps a horizontal scroll view to whole pages. Start measures the page count and step, a press
 * records the current page, a release picks the target, and Update glides there frame by frame. A
 * delta of zero or less turns press and release handling off.
 */
#include "shell/page_view.h"

#include <cmath>

#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/ui/layout.h"
#include "platform/log.h"
#include "shell/paging.h"

namespace paging = com::vantrel::pelmora::paging;

void PageView::Start() {
  if (!scrollRect_ || !scrollRect_->content()) {
    platform::Log::Warning(QStringLiteral("PageView on %1 has no scroll view with content").arg(node()->path()));
    return;
  }
  engine::Node* content = scrollRect_->content();
  // Rebuilt first, so that the content width measured next is up to date.
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(content);
  childCount = paging::PageCount(content->size().x, scrollRect_->node()->size().x);
  delta = paging::PageStep(childCount);
  if (childCount < 2)
    platform::Log::Warning(QStringLiteral("PageView on %1 has %2 page(s) and does not snap")
                               .arg(node()->path())
                               .arg(childCount));
}

void PageView::OnPointerDown(engine::PointerEventData&) {
  // A press stops a running glide, which would otherwise pull against the finger.
  needMove = false;
  if (!scrollRect_ || delta <= 0) return;
  currentValue = paging::PageAt(scrollRect_->horizontalNormalizedPosition(), delta);
}

void PageView::OnPointerUp(engine::PointerEventData&) {
  if (!scrollRect_ || delta <= 0) return;
  targetValue = paging::ReleaseTarget(scrollRect_->velocity().x, currentValue, scrollRect_->horizontalNormalizedPosition(),
                                      delta, childCount);
  // SmoothDamp carries its speed in this field between frames; zero makes each glide start from
  // rest.
  _moveSpeed = 0;
  needMove = true;
}

void PageView::Update() {
  if (!needMove || !scrollRect_) return;
  const float position = scrollRect_->horizontalNormalizedPosition();
  // Close enough counts as arrived: the exact target is set and the glide ends.
  if (std::abs(position - targetValue) < kSnapDistance) {
    scrollRect_->setHorizontalNormalizedPosition(targetValue);
    needMove = false;
    return;
  }
  scrollRect_->setHorizontalNormalizedPosition(
      paging::SmoothDamp(position, targetValue, _moveSpeed, kSmoothTime, engine::Time::deltaTime()));
}

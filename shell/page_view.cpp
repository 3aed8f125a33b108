#include "shell/page_view.h"

#include <cmath>

#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/ui/layout.h"
#include "platform/log.h"
#include "shell/paging.h"

namespace paging = com::vantrel::pelmora::paging;

void PageView::Start() {
  if (!scrollRect || !scrollRect->content()) {
    platform::Log::Warning(QStringLiteral("PageView on %1 has no scroll view with content").arg(node()->path()));
    return;
  }
  engine::Node* content = scrollRect->content();
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(content);
  childCount = paging::PageCount(content->size().x, scrollRect->node()->size().x);
  delta = paging::PageStep(childCount);
  if (childCount < 2)
    platform::Log::Warning(QStringLiteral("PageView on %1 has %2 page(s) and does not snap")
                               .arg(node()->path())
                               .arg(childCount));
}

void PageView::OnPointerDown(engine::PointerEventData&) {
  needMove = false;
  if (!scrollRect || delta <= 0) return;
  currentValue = paging::PageAt(scrollRect->horizontalNormalizedPosition(), delta);
}

void PageView::OnPointerUp(engine::PointerEventData&) {
  if (!scrollRect || delta <= 0) return;
  targetValue = paging::ReleaseTarget(scrollRect->velocity().x, currentValue, scrollRect->horizontalNormalizedPosition(),
                                      delta, childCount);
  _moveSpeed = 0;
  needMove = true;
}

void PageView::Update() {
  if (!needMove || !scrollRect) return;
  const float position = scrollRect->horizontalNormalizedPosition();
  if (std::abs(position - targetValue) < kSnapDistance) {
    scrollRect->setHorizontalNormalizedPosition(targetValue);
    needMove = false;
    return;
  }
  scrollRect->setHorizontalNormalizedPosition(
      paging::SmoothDamp(position, targetValue, _moveSpeed, kSmoothTime, engine::Time::deltaTime()));
}

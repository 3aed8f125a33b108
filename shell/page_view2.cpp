/*
 * Eases the content node towards an x derived from the selected page, so a page change sets a
 * target and Update does the moving. Awake finds the scroll rect and prepares the layout
 * components; Update then lays the pages out once their number differs from totalPage. Dragging
 * suspends the easing, and the release, the two Move calls and autoplay change selectPage and go
 * through ComputeTarget.
 */
#include "shell/page_view2.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/ui/layout.h"
#include "platform/log.h"
#include "shell/paging.h"

namespace paging = com::vantrel::pelmora::paging;

void PageView2::Awake() {
  m_ScrollRect = GetComponent<engine::ScrollRect>();
  if (!m_ScrollRect || !m_ScrollRect->enabled()) {
    platform::Log::Warning(QString::fromUtf8(kNoScrollRect));
    m_ScrollRect = nullptr;
    setEnabled(false);
    return;
  }
  m_ScrollRect->movementType = engine::ScrollRect::Clamped;
  m_ScrollRect->vertical = false;
  m_ScrollRect->horizontal = _interactable;
  engine::Node* content = m_ScrollRect->content();
  if (!content) return;
  // The pages' own layout settings would fight the carousel's: it sets them all.
  auto* group = content->GetComponent<engine::HorizontalLayoutGroup>();
  if (!group) group = content->AddComponent<engine::HorizontalLayoutGroup>();
  group->paddingLeft = group->paddingRight = group->paddingTop = group->paddingBottom = 0;
  group->spacing = 0;
  group->childControlHeight = true;
  group->childForceExpandHeight = true;
  // The group places the pages but leaves their widths alone, because Layout sets them to the
  // viewport's width.
  group->childControlWidth = false;
  group->childForceExpandWidth = false;
  group->childAlignment = engine::LayoutGroup::MiddleLeft;
  auto* fitter = content->GetComponent<engine::ContentSizeFitter>();
  if (!fitter) fitter = content->AddComponent<engine::ContentSizeFitter>();
  fitter->horizontalFit = engine::ContentSizeFitter::PreferredSize;
  fitter->verticalFit = engine::ContentSizeFitter::Unconstrained;
}

void PageView2::setInteractable(bool on) {
  _interactable = on;
  if (m_ScrollRect) m_ScrollRect->horizontal = on;
}

engine::Vec2 PageView2::ViewportSize() const {
  engine::Node* viewport = m_ScrollRect ? m_ScrollRect->viewport() : nullptr;
  return viewport ? viewport->size() : engine::Vec2{};
}

void PageView2::Update() {
  engine::Node* content = m_ScrollRect ? m_ScrollRect->content() : nullptr;
  if (!content) return;
  // totalPage is stored at the end of Layout, so a viewport that still has no size makes this try
  // again next frame.
  if (content->childCount() != totalPage) Layout();
  const float dt = engine::Time::deltaTime();
  if (!isDrag && totalPage > 0) {
    const engine::Vec3 p = content->localPosition();
    // At smooting 5 a 0.02 s frame covers a tenth of the remaining distance; the clamp makes a
    // frame over 0.2 s land on the target instead of passing it.
    const float t = std::clamp(dt * smooting, 0.f, 1.f);
    content->setLocalPosition({p.x + (targetHorizontalPosition - p.x) * t, 0, 0});
  }
  if (autoPlay && totalPage > 0) {
    if (isDrag) {
      count = 0;
    } else if ((count += dt) >= autoPlaySeconds) {
      count = 0;
      selectPage = paging::NextPage(selectPage, totalPage, true);
      ComputeTarget();
    }
  }
}

void PageView2::Layout() {
  rectSize = ViewportSize();
  if (rectSize.x == 0 || rectSize.y == 0) return;
  engine::Node* content = m_ScrollRect->content();
  for (engine::Node* page : content->children()) {
    page->SetActive(true);
    page->SetSizeWithCurrentAnchors(0, rectSize.x);
    page->SetSizeWithCurrentAnchors(1, rectSize.y);
  }
  totalPage = content->childCount();
  ComputeTarget();
}

void PageView2::ComputeTarget() {
  const engine::Vec2 view = ViewportSize();
  if (view.x == 0 || view.y == 0) return;
  // Zero pages need their own case, since std::clamp is undefined when its lower bound exceeds the
  // upper.
  selectPage = totalPage == 0 ? 0 : std::clamp(selectPage, 1, totalPage);
  targetHorizontalPosition = view.x * float(1 - selectPage);
}

void PageView2::OnBeginDrag(engine::PointerEventData&) { isDrag = true; }

void PageView2::OnEndDrag(engine::PointerEventData&) {
  isDrag = false;
  engine::Node* content = m_ScrollRect ? m_ScrollRect->content() : nullptr;
  if (!content) return;
  const float width = ViewportSize().x;
  const float d = width * float(1 - selectPage) - content->localPosition().x;
  // In a 300-wide view page 2 rests at -300. Released at -400, d is 100, beyond 90 at limit 0.3,
  // so page 3 follows; ComputeTarget pulls a step past either end back.
  if (std::abs(d) > width * limit) selectPage += d > 0 ? 1 : -1;
  ComputeTarget();
}

void PageView2::MoveLeft(bool loop) {
  // The content travels left to show the next page: from 2 to 3 the target goes from -300 to -600.
  selectPage = paging::NextPage(selectPage, totalPage, loop);
  ComputeTarget();
}

void PageView2::MoveRight(bool loop) {
  selectPage = paging::PreviousPage(selectPage, totalPage, loop);
  ComputeTarget();
}

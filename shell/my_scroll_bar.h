#pragma once
// A second scrollbar for a scroll view, kept at the same position as the view's own vertical
// scrollbar both ways.
#include <QPointer>

#include "engine/ui/slider.h"

namespace com::vantrel {

class MyScrollBar : public engine::Scrollbar {
  Q_OBJECT

 public:
  void OnDrag(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void PassOn();

  QPointer<engine::Scrollbar> _verticalScrollbar;
  int listener_ = 0;
};

}  // namespace com::vantrel

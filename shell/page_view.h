#pragma once
// Horizontal pages in a scroll view that snap into place on release: a flick faster than 600
// units a second turns one page, a slower release settles on the nearest page.
#include "engine/core/component.h"
#include <QPointer>
#include "engine/ui/event_system.h"
#include "engine/ui/scroll_rect.h"

class PageView : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
  Q_OBJECT
  // Set in the scene; a destroyed one reads as null.
  Q_PROPERTY(engine::ScrollRect* scrollRect READ scrollRect WRITE setScrollRect)

 public:
  static constexpr float kSmoothTime = 0.25f;
  static constexpr float kSnapDistance = 0.0001f;

  engine::ScrollRect* scrollRect() const { return scrollRect_; }
  void setScrollRect(engine::ScrollRect* scrollRect) { scrollRect_ = scrollRect; }

  int childCount = 0;
  int currentValue = 0;
  float targetValue = 0;
  bool needMove = false;
  float _moveSpeed = 0;
  float delta = 0;

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;

 protected:
  void Start() override;
  void Update() override;

 private:
  QPointer<engine::ScrollRect> scrollRect_;
};

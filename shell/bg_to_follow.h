#pragma once
// A parallax layer: follows the scroll view two levels up, moving `speed` times as far along x.
#include <QPointer>

#include "engine/core/component.h"
#include "engine/ui/scroll_rect.h"

class BgToFollow : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(float speed MEMBER speed)

 public:
  float speed = 1;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void Follow();

  QPointer<engine::ScrollRect> _scrollRect;
  QPointer<engine::Node> _content;
  int listener_ = 0;
};

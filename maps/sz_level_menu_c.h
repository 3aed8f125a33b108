#pragma once
// The literacy map's volume selector: two items, one per textbook volume; the volume in view is
// highlighted and volume 2 shows a lock picture until volume 1 is done. It opens by growing to its
// width and closes by shrinking; only an open selector answers taps on its items.
#include <QPointer>
#include <QString>
#include <functional>

#include "engine/anim/tween.h"
#include "engine/core/component.h"
#include "engine/ui/graphic.h"

namespace maps {

class SzLevelMenuC : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(QString backgroundSelectSprite MEMBER backgroundSelectSprite)
  Q_PROPERTY(QString backgroundUnselectSprite MEMBER backgroundUnselectSprite)
  Q_PROPERTY(QString titleSelectSprite MEMBER titleSelectSprite)
  Q_PROPERTY(QString titleUnselectSprite MEMBER titleUnselectSprite)
  Q_PROPERTY(QString titleSelectSprite1 MEMBER titleSelectSprite1)
  Q_PROPERTY(QString titleUnselectSprite1 MEMBER titleUnselectSprite1)
  Q_PROPERTY(QString iconSelectSprite MEMBER iconSelectSprite)
  Q_PROPERTY(QString iconUnselectSprite MEMBER iconUnselectSprite)

 public:
  // Where volume 2 begins: a content x at or left of this shows volume 2.
  static constexpr float kVolume2X = -54160;
  static constexpr float kOpenWidth = 657;
  static constexpr float kClosedHeight = 164;
  static constexpr float kTweenSeconds = 0.2f;

  void OpenMenu(std::function<void(int)> onClickAction, int unlockPosition, float scrollPosition);
  void Refresh(int unlockPosition, float scrollPosition);
  void CloseMenu();
  // "Close": gone at once, without the animation.
  void HideNow();

  bool volume1InView() const { return volume1InView_; }
  bool itemsWired() const { return itemsWired_; }

  QString backgroundSelectSprite, backgroundUnselectSprite;
  QString titleSelectSprite, titleUnselectSprite, titleSelectSprite1, titleUnselectSprite1;
  QString iconSelectSprite, iconUnselectSprite;

 private:
  void FindParts();
  void UnwireItems();
  // A running size tween is ended before the next starts, so that a late completion can neither
  // hide a selector that opened meanwhile nor wire one that closed.
  void KillSizeTween();

  QPointer<engine::Image> _backgroundItem1, _backgroundItem2, _icon1, _icon2, _title1, _title2;
  QPointer<engine::Node> _location1, _location2, _lock1, _lock2;
  engine::Node* _transform = nullptr;
  int _unlockPosition = 0;
  float _scrollPosition = 0;
  bool volume1InView_ = true;
  bool itemsWired_ = false;
  engine::TweenPtr sizeTween_;
};

}  // namespace maps

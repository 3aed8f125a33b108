/*
 * Shows a two-item volume selector that grows open, reports which item was tapped and shrinks
 * shut. OpenMenu activates the node, redraws it through Refresh and starts a width tween; its
 * completion puts the tap listeners on, and a tap runs the caller's callback and then CloseMenu.
 * CloseMenu takes the listeners off before shrinking and deactivates the node once the tween
 * completes. Opening and closing share one tween handle, so each ends the other's animation first.
 */
#include "maps/sz_level_menu_c.h"

#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "maps/menu.h"

namespace maps {

namespace {
// Adds a Button when the image's node has none; a null image gives null.
engine::Button* ButtonOf(engine::Image* image) {
  if (!image) return nullptr;
  auto* button = image->node()->GetComponent<engine::Button>();
  return button ? button : image->node()->AddComponent<engine::Button>();
}
engine::Image* ImageAt(engine::Node* root, const char16_t* path) {
  engine::Node* n = root->Find(QStringView(path));
  return n ? n->GetComponent<engine::Image>() : nullptr;
}
}  // namespace

// Fills only the empty slots, so Refresh can call it repeatedly; a QPointer whose object was
// destroyed reads null and is looked up again.
void SzLevelMenuC::FindParts() {
  engine::Node* root = node();
  if (!_backgroundItem1) _backgroundItem1 = ImageAt(root, u"Background/Item1");
  if (!_backgroundItem2) _backgroundItem2 = ImageAt(root, u"Background/Item2");
  if (!_icon1) _icon1 = ImageAt(root, u"Background/Item1/Icon");
  if (!_icon2) _icon2 = ImageAt(root, u"Background/Item2/Icon");
  if (!_location1) _location1 = root->Find(u"Background/Item1/Icon/Location");
  if (!_location2) _location2 = root->Find(u"Background/Item2/Icon/Location");
  if (!_lock1) {
    _lock1 = root->Find(u"Background/Item1/Icon/Lock");
    if (_lock1) _lock1->SetActive(false);
  }
  if (!_lock2) _lock2 = root->Find(u"Background/Item2/Icon/Lock");
  if (!_title1) _title1 = ImageAt(root, u"Background/Item1/Title");
  if (!_title2) _title2 = ImageAt(root, u"Background/Item2/Title");
}

// Clearing both buttons before each opening keeps listeners from piling up, which would run the
// callback twice for one tap.
void SzLevelMenuC::UnwireItems() {
  itemsWired_ = false;
  if (engine::Button* b = ButtonOf(ImageAt(node(), u"Background/Item1"))) b->onClick.RemoveAllListeners();
  if (engine::Button* b = ButtonOf(ImageAt(node(), u"Background/Item2"))) b->onClick.RemoveAllListeners();
}

void SzLevelMenuC::KillSizeTween() {
  if (sizeTween_) sizeTween_->Kill();
  sizeTween_.reset();
}

void SzLevelMenuC::OpenMenu(std::function<void(int)> onClickAction, int unlockPosition, float scrollPosition) {
  // Activation comes before Refresh, which skips the drawing while the node is inactive in the
  // hierarchy.
  node()->SetActive(true);
  _transform = node();
  UnwireItems();
  Refresh(unlockPosition, scrollPosition);
  KillSizeTween();
  _transform->setSizeDelta({0, _transform->sizeDelta().y});
  QPointer<SzLevelMenuC> self(this);
  sizeTween_ = engine::DOSizeDelta(_transform, {kOpenWidth, _transform->sizeDelta().y}, kTweenSeconds)
                   ->SetTarget(_transform)
                   ->OnComplete([self, onClickAction] {
                     if (!self) return;
                     self->sizeTween_.reset();
                     self->itemsWired_ = true;
                     for (int volume : {0, 1}) {
                       engine::Button* item = ButtonOf(ImageAt(self->node(), volume == 0 ? u"Background/Item1" : u"Background/Item2"));
                       if (!item) continue;
                       // Item1 reports 0 and Item2 reports 1. The callback runs first and may
                       // destroy the selector, hence the second look at self.
                       item->onClick.AddListener([self, onClickAction, volume] {
                         if (onClickAction) onClickAction(volume);
                         if (self) self->CloseMenu();
                       });
                     }
                   });
}

void SzLevelMenuC::Refresh(int unlockPosition, float scrollPosition) {
  _unlockPosition = unlockPosition;
  _scrollPosition = scrollPosition;
  // An inactive selector only stores the two values; volume1InView_ and the pictures stay as they
  // were.
  if (!node()->activeInHierarchy()) return;
  FindParts();
  // An x of -54000 highlights volume 1, while -54160 itself highlights volume 2.
  volume1InView_ = scrollPosition > kVolume2X;
  const bool one = volume1InView_;
  auto set = [](engine::Image* image, const QString& sprite) {
    if (image) image->setSprite(sprite);
  };
  set(_backgroundItem1, one ? backgroundSelectSprite : backgroundUnselectSprite);
  set(_backgroundItem2, one ? backgroundUnselectSprite : backgroundSelectSprite);
  if (_location1) _location1->SetActive(one);
  if (_location2) _location2->SetActive(!one);
  set(_title1, one ? titleSelectSprite : titleUnselectSprite);
  set(_title2, one ? titleUnselectSprite1 : titleSelectSprite1);
  set(_icon1, one ? iconSelectSprite : iconUnselectSprite);
  set(_icon2, one ? iconUnselectSprite : iconSelectSprite);
  // Below the boundary the lock keeps whatever the scene gave it: it is a picture only.
  if (unlockPosition >= Menu::Volume1End() && _lock2) _lock2->SetActive(false);
}

void SzLevelMenuC::CloseMenu() {
  UnwireItems();
  KillSizeTween();
  engine::Node* rect = _transform ? _transform : node();
  QPointer<SzLevelMenuC> self(this);
  sizeTween_ = engine::DOSizeDelta(rect, {0, kClosedHeight}, kTweenSeconds)->SetTarget(rect)->OnComplete([self] {
    if (!self) return;
    self->sizeTween_.reset();
    self->node()->SetActive(false);
  });
}

// The width stays wherever the tween stopped; the next OpenMenu sets it to 0 before growing.
void SzLevelMenuC::HideNow() {
  KillSizeTween();
  UnwireItems();
  node()->SetActive(false);
}

}  // namespace maps

#pragma once
// A carousel: the content's children are pages as large as the viewport, numbered from 1. A drag
// further than `limit` of a page turns one page; with `autoPlay` it turns by itself.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/event_system.h"
#include "engine/ui/scroll_rect.h"

class PageView2 : public engine::Component, public engine::IBeginDragHandler, public engine::IEndDragHandler {
  Q_OBJECT
  Q_PROPERTY(bool interactable READ interactable WRITE setInteractable)
  Q_PROPERTY(float smooting MEMBER smooting)
  Q_PROPERTY(float limit MEMBER limit)
  Q_PROPERTY(bool autoPlay MEMBER autoPlay)
  Q_PROPERTY(float autoPlaySeconds MEMBER autoPlaySeconds)

 public:
  static constexpr const char* kNoScrollRect = "PageView Component Need Activity ScrollRect !";

  bool interactable() const { return _interactable; }
  void setInteractable(bool on);
  // Next page; past the last it goes to the first with `loop`, else stays.
  Q_INVOKABLE void MoveLeft(bool loop);
  // Previous page; before the first it goes to the last with `loop`, else stays.
  Q_INVOKABLE void MoveRight(bool loop);

  float smooting = 5;
  float limit = 0.3f;
  bool autoPlay = false;
  float autoPlaySeconds = 5;

  int totalPage = 0;
  int selectPage = 1;
  bool isDrag = false;
  float targetHorizontalPosition = 0;
  engine::Vec2 rectSize;
  float count = 0;

  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;

 protected:
  void Awake() override;
  void Update() override;

 private:
  void Layout();
  void ComputeTarget();
  engine::Vec2 ViewportSize() const;

  bool _interactable = true;
  engine::ScrollRect* m_ScrollRect = nullptr;
};

/*
 * Builds two draggable value widgets on Selectable, so both get its pressed, highlighted and
 * disabled tints. Slider stores its value already fitted to the range, while Scrollbar stores the
 * raw position and rounds it to a step when read. Changing a value or a direction moves the fill
 * or handle at once. The event fires from Set, except when the silent variants call it.
 */
#pragma once
// Value widgets dragged by the pointer: Slider (a value in a range) and Scrollbar (a position
// with a handle whose length shows how much is visible).
#include <QPointer>

#include "engine/ui/selectable.h"

namespace engine {

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
  Q_OBJECT
  Q_PROPERTY(float minValue READ minValue WRITE setMinValue)
  Q_PROPERTY(float maxValue READ maxValue WRITE setMaxValue)
  Q_PROPERTY(bool wholeNumbers READ wholeNumbers WRITE setWholeNumbers)
  Q_PROPERTY(float value READ value WRITE setValue)
  Q_PROPERTY(Direction direction READ direction WRITE setDirection)
  Q_PROPERTY(engine::Node* fillRect READ fillRect WRITE setFillRect)
  Q_PROPERTY(engine::Node* handleRect READ handleRect WRITE setHandleRect)

 public:
  // AxisOf and Reversed read the numeric values, so the entries cannot be reordered on their own,
  // and Scrollbar's enum has to match.
  enum Direction : int { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
  Q_ENUM(Direction)

  float minValue() const { return min_; }
  // Also refits the value to the new range, so it may fire onValueChanged.
  void setMinValue(float v);
  float maxValue() const { return max_; }
  void setMaxValue(float v);
  bool wholeNumbers() const { return whole_; }
  void setWholeNumbers(bool v);
  float value() const { return value_; }
  // Clamped (and rounded for whole numbers); fires onValueChanged when the value changes.
  void setValue(float v);
  void SetValueWithoutNotify(float v);
  // Runs from 0 at minValue to 1 at maxValue, even when the minimum is the larger, and is 0 when
  // the two are equal. From 10 down to 0, a value of 2.5 gives 0.75.
  float normalizedValue() const;
  void setNormalizedValue(float v);
  Direction direction() const { return direction_; }
  void setDirection(Direction d);
  Node* fillRect() const { return fill_; }
  void setFillRect(Node* n);
  Node* handleRect() const { return handle_; }
  void setHandleRect(Node* n);

  Event<float> onValueChanged;

  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;

 protected:
  void OnEnable() override;

 private:
  void Set(float v, bool notify);
  void UpdateVisuals();
  void UpdateDrag(const PointerEventData& e);
  float min_ = 0, max_ = 1, value_ = 0;
  bool whole_ = false;
  Direction direction_ = LeftToRight;
  // Not owned, and either may be missing; each is placed by anchors within its own parent.
  QPointer<Node> fill_, handle_;
};

class Scrollbar : public Selectable, public IDragHandler, public IBeginDragHandler, public IInitializePotentialDragHandler {
  Q_OBJECT
  Q_PROPERTY(float value READ value WRITE setValue)
  Q_PROPERTY(float size READ size WRITE setSize)
  Q_PROPERTY(int numberOfSteps READ numberOfSteps WRITE setNumberOfSteps)
  Q_PROPERTY(Direction direction READ direction WRITE setDirection)
  Q_PROPERTY(engine::Node* handleRect READ handleRect WRITE setHandleRect)

 public:
  enum Direction : int { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
  Q_ENUM(Direction)

  float value() const;
  void setValue(float v);
  void SetValueWithoutNotify(float v);
  float size() const { return size_; }
  void setSize(float s);
  // Stepping starts at 2; with 1 or less the value is continuous.
  int numberOfSteps() const { return steps_; }
  void setNumberOfSteps(int n);
  Direction direction() const { return direction_; }
  void setDirection(Direction d);
  Node* handleRect() const { return handle_; }
  void setHandleRect(Node* n);

  Event<float> onValueChanged;
  bool isDragging() const { return dragging_; }

  void OnPointerUp(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;

 protected:
  void OnEnable() override;

 private:
  void Set(float v, bool notify);
  void UpdateVisuals();
  // value_ is stored clamped but unrounded, so a new step count works from the real position and
  // not from an earlier rounding.
  float value_ = 0, size_ = 0.2f;
  int steps_ = 0;
  Direction direction_ = LeftToRight;
  QPointer<Node> handle_;
  // From the handle's centre to the grabbed point; set in OnBeginDrag and subtracted in OnDrag.
  Vec2 offset_;
  bool dragging_ = false;
};

}  // namespace engine

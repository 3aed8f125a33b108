#pragma once
// The components the edu core builds its screens from, since script code cannot define components
// of its own: a long-press detector, a drag relay, two list views over one recycling list on the
// engine's scroll view (a list of class items, a list of pages) with their cells, and a page cell
// that switches its decorations on and off as it scrolls. The core sets their script callbacks;
// each is kept through the core's domain and called armed, and a failing one is logged.
#include <QJSValue>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/ui/event_system.h"
#include "engine/ui/scroll_rect.h"
#include "host/script_callback.h"

namespace com::vantrel::starter::edu {

// A script function a component keeps: readable back, callable armed.
class ScriptSlot {
 public:
  void Set(const QJSValue& fn, const char* what);
  QJSValue Get() const;
  bool callable() const { return cb_.callable(); }
  QJSValue operator()(const Hotfix::ScriptCallback::Args& args = {}) const { return cb_(args); }

 private:
  Hotfix::ScriptCallback cb_;
  std::shared_ptr<platform::Script::Kept> kept_;
};

}  // namespace com::vantrel::starter::edu

namespace ExUI {

class OnButtonPressed : public engine::Component,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler,
                        public engine::IPointerExitHandler {
  Q_OBJECT
  Q_PROPERTY(float delay MEMBER delay)
  Q_PROPERTY(bool isDown MEMBER isDown)
  Q_PROPERTY(float lastIsDownTime MEMBER lastIsDownTime)
  Q_PROPERTY(QJSValue LongPress READ longPress WRITE setLongPress)
 public:
  float delay = 1.2f;
  bool isDown = false;
  float lastIsDownTime = 0;
  // For C++ holders (and tests); script code sets LongPress.
  std::function<void()> onLongPress;
  QJSValue longPress() const { return longPress_.Get(); }
  void setLongPress(const QJSValue& fn) { longPress_.Set(fn, "OnButtonPressed.LongPress"); }

  void OnPointerDown(engine::PointerEventData&) override;
  void OnPointerUp(engine::PointerEventData&) override;
  void OnPointerExit(engine::PointerEventData&) override;

 protected:
  void Update() override;

 private:
  com::vantrel::starter::edu::ScriptSlot longPress_;
};

}  // namespace ExUI

namespace com::vantrel::starter::edu {

class OnScrollAction : public engine::Component,
                       public engine::IBeginDragHandler,
                       public engine::IDragHandler,
                       public engine::IEndDragHandler {
  Q_OBJECT
  Q_PROPERTY(QJSValue OnDragDelta READ onDragDelta WRITE setOnDragDelta)
  Q_PROPERTY(QJSValue OnDragCall READ onDragCall WRITE setOnDragCall)
 public:
  std::function<void(float)> onDragDeltaNative;
  QJSValue onDragDelta() const { return dragDelta_.Get(); }
  void setOnDragDelta(const QJSValue& fn) { dragDelta_.Set(fn, "OnScrollAction.OnDragDelta"); }
  QJSValue onDragCall() const { return dragCall_.Get(); }
  void setOnDragCall(const QJSValue& fn) { dragCall_.Set(fn, "OnScrollAction.OnDragCall"); }
  void OnBeginDrag(engine::PointerEventData&) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData&) override;

 private:
  ScriptSlot dragDelta_, dragCall_;
};

class EduScrollView;

// A cell of a list view, on the cell template: told its record and its place.
class EduCell : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(int Index READ index)
 public:
  int index() const { return index_; }
  // The record's index (ClassIndex or PageIndex).
  virtual void UpdateContent(int recordIndex) = 0;
  // After the view has placed the cell: its normalised place in the view and its local position
  // along the scroll axis.
  virtual void UpdatePosition(float /*normalized*/, float /*local*/) {}

 private:
  friend class EduScrollView;
  int index_ = -1;
};

class ClassItemCell : public EduCell {
  Q_OBJECT
  Q_PROPERTY(QJSValue ContentUpdateAction READ contentUpdate WRITE setContentUpdate)
 public:
  static constexpr const char* kLessonKey = "prefs_Lesson";
  std::function<void(int)> onContent;
  QJSValue contentUpdate() const { return content_.Get(); }
  void setContentUpdate(const QJSValue& fn) { content_.Set(fn, "ClassItemCell.ContentUpdateAction"); }
  void UpdateContent(int recordIndex) override;
  void UpdatePosition(float normalized, float local) override;
  // The height of cell `index` for the subject: a zig-zag of three for English, of two otherwise.
  static float Height(const QString& subject, int index);

 private:
  ScriptSlot content_;
};

// Its decorations may be named in the cell template (DynamicShowItems), so that every cell made
// from the template has its own; the view tells the core each cell's place through OnViewPort
// (normalised place, cell), where the core runs ViewPortCheck.
class PageCell : public EduCell {
  Q_OBJECT
  Q_PROPERTY(QJSValue activeTransformAction READ activeAction WRITE setActiveAction)
  Q_PROPERTY(QJSValue ContentUpdateAction READ contentUpdate WRITE setContentUpdate)
  Q_PROPERTY(QJSValue OnViewPort READ onViewPort WRITE setOnViewPort)
  Q_PROPERTY(QList<engine::Node*> DynamicShowItems READ dynamicShowItems WRITE setDynamicShowItems)
 public:
  std::vector<QPointer<engine::Node>> DynamicShowItemList, activeTransformList, disableTransformList;
  bool listsReady = false;
  std::function<void(const std::vector<QPointer<engine::Node>>&, bool)> onActive;
  QJSValue activeAction() const { return active_.Get(); }
  void setActiveAction(const QJSValue& fn) { active_.Set(fn, "PageCell.activeTransformAction"); }
  QJSValue contentUpdate() const { return content_.Get(); }
  void setContentUpdate(const QJSValue& fn) { content_.Set(fn, "PageCell.ContentUpdateAction"); }

  Q_INVOKABLE void AddDynamicTrans(QObject* tf);
  Q_INVOKABLE void AddDynamicTransList(const QJSValue& list);
  Q_INVOKABLE void ViewPortCheck(double scrollsize, double viewsize, double normalize);
  void UpdateContent(int recordIndex) override;
  void UpdatePosition(float normalized, float local) override;
  QJSValue onViewPort() const { return viewPort_.Get(); }
  void setOnViewPort(const QJSValue& fn) { viewPort_.Set(fn, "PageCell.OnViewPort"); }
  QList<engine::Node*> dynamicShowItems() const;
  void setDynamicShowItems(const QList<engine::Node*>& list);

 protected:
  void Awake() override { listsReady = true; }

 private:
  ScriptSlot active_, content_, viewPort_;
};

class MiniCell : public EduCell {
  Q_OBJECT
  Q_PROPERTY(QJSValue UpdateAction READ updateAction WRITE setUpdateAction)
  Q_PROPERTY(QJSValue ContentUpdate READ contentUpdate WRITE setContentUpdate)
 public:
  QJSValue updateAction() const { return update_.Get(); }
  void setUpdateAction(const QJSValue& fn) { update_.Set(fn, "MiniCell.UpdateAction"); }
  QJSValue contentUpdate() const { return content_.Get(); }
  void setContentUpdate(const QJSValue& fn) { content_.Set(fn, "MiniCell.ContentUpdate"); }
  void UpdateContent(int recordIndex) override;
  void UpdatePosition(float normalized, float local) override;

 private:
  ScriptSlot update_, content_;
};

// The recycling list both list views stand on: cells made from `cellPrefab` only for what is in
// view, laid out along the scroll view's axis (horizontal when the scroll view scrolls only
// sideways), each told its record when it changes and its place whenever the list moves. The
// scroll position counts in cells: position p shows cell p at the start of the view.
class EduScrollView : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(float cellSize MEMBER cellSize)
  Q_PROPERTY(engine::Node* cellPrefab READ cellPrefab WRITE setCellPrefabNode)
  Q_PROPERTY(float PaddingTop READ paddingTop WRITE setPaddingTop)
  Q_PROPERTY(float PaddingBottom READ paddingBottom WRITE setPaddingBottom)
  Q_PROPERTY(float Spacing READ spacing WRITE setSpacing)
  Q_PROPERTY(int DataCount READ DataCount)
  Q_PROPERTY(int SelectedIndex READ selectedIndex)
  Q_PROPERTY(double ScrollPosition READ scrollPosition)
 public:
  enum Alignment { Upper = 0, Middle = 1, Lower = 2 };
  static constexpr int kMaxItems = 100000;
  // The most cells in view at once, whatever sizes the core gives.
  static constexpr int kMaxCells = 200;

  float cellSize = 100;
  engine::Node* cellPrefab() const { return prefab_; }
  void setCellPrefabNode(engine::Node* n) { prefab_ = n; }
  float paddingTop() const { return paddingTop_; }
  void setPaddingTop(float v);
  float paddingBottom() const { return paddingBottom_; }
  void setPaddingBottom(float v);
  float spacing() const { return spacing_; }
  void setSpacing(float v);
  int selectedIndex() const { return selectedIndex_; }
  double scrollPosition() const { return position_; }

  // Records: script objects with ClassIndex or PageIndex (the view's record field).
  Q_INVOKABLE void UpdateData(const QJSValue& items);
  void UpdateIndexes(std::vector<int> indexes);
  Q_INVOKABLE int DataCount() const { return int(records_.size()); }
  Q_INVOKABLE void OnCellClicked(const QJSValue& callback);
  // Called by a cell of the core's (or by the core) when cell `index` was tapped.
  Q_INVOKABLE void CellClicked(int index);
  Q_INVOKABLE void CusScrollTo(double p, double duration, int easing = 0);
  Q_INVOKABLE void CusScrollToX(int index, double duration, int easing, double align, const QJSValue& complete = {});
  Q_INVOKABLE void ScrollTo(int index, double duration, int easing, int alignment);
  Q_INVOKABLE void JumpTo(int index, int alignment);
  Q_INVOKABLE static double GetAlignment(int alignment);
  Q_INVOKABLE void UpdateSelection(int index);
  Q_INVOKABLE void SetCellObject(QObject* obj);
  // The cells in view, by their list index.
  std::vector<EduCell*> VisibleCells() const;
  int refreshes() const { return refreshes_; }
  std::function<void(int)> onCellClicked;

 protected:
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;
  virtual const char* recordField() const = 0;

 private:
  void Relayout();
  void Refresh();
  void ScrollToPosition(double target, double duration, int easing, std::function<void()> complete);
  void ApplyPosition();
  bool Horizontal() const;
  float Step() const { return cellSize + spacing_; }
  float ViewLength() const;
  double MaxPosition() const;

  QPointer<engine::Node> prefab_;
  QPointer<engine::ScrollRect> scroll_;
  int scrollListener_ = 0;
  float paddingTop_ = 0, paddingBottom_ = 0, spacing_ = 0;
  std::vector<int> records_;
  int selectedIndex_ = -1;
  ScriptSlot clicked_;
  double position_ = 0;
  bool applying_ = false;
  // The cells made so far, by the list index they show (-1: free).
  std::vector<QPointer<EduCell>> cells_;
  struct Motion {
    bool on = false;
    double from = 0, to = 0, elapsed = 0, duration = 0;
    int easing = 0;
    std::function<void()> complete;
  } motion_;
  int refreshes_ = 0;
};

class ClassItemScrollView : public EduScrollView {
  Q_OBJECT
 protected:
  const char* recordField() const override { return "ClassIndex"; }
};

class PageScrollView : public EduScrollView {
  Q_OBJECT
 protected:
  const char* recordField() const override { return "PageIndex"; }
};

void RegisterEduUiComponents();

}  // namespace com::vantrel::starter::edu

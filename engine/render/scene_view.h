#pragma once
// The Qt Quick item that shows the scenes: it mirrors the node tree under every root Canvas into
// scene-graph nodes, turns the window's pointer and key input into engine input, and lays a real
// text input over the focused InputField.
//
// The mirror is kept across frames: a node's scene-graph nodes are made once and only the values
// that changed (by transform and graphic versions) are written again. Inactive subtrees have no
// mirror at all, graphics outside the clip are not attached, pictures are uploaded once per
// texture and colour, and a text is drawn into its texture only when it or its scale changes.
// A skeleton is drawn from its draw list, back to front, with one scene-graph part per picture
// that is kept and re-aimed as the list changes.
#include <QSet>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/math.h"

class QQmlEngine;

namespace engine {

class InputField;
struct RenderState;

class SceneView : public QQuickItem {
  Q_OBJECT

 public:
  explicit SceneView(QQuickItem* parent = nullptr);
  ~SceneView() override;

  // The canvases shown (and hit) are those whose targetDisplay is this view's display.
  int display() const { return display_; }
  void setDisplay(int d);
  // A view laid over other items (an overlay above a web page) lets a press that hits none of
  // its widgets go on to the items below it.
  bool passesEmptyPresses() const { return passEmpty_; }
  void setPassesEmptyPresses(bool v) { passEmpty_ = v; }

  // Item coordinates (y down) to screen coordinates (y up) and back.
  Vec2 ToScreen(QPointF itemPoint) const;
  QPointF FromScreen(Vec2 screenPoint) const;

  // Renders the window now and returns the picture.
  QImage GrabFrame();
  // The text input laid over the focused InputField; none while no field is focused.
  QQuickItem* textEditor() const;
  // Scene-graph statistics of the last frame, for tests and benchmarks.
  int mirroredNodeCount() const;
  int attachedGraphicCount() const;

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;
  void releaseResources() override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseUngrabEvent() override;
  void hoverMoveEvent(QHoverEvent* e) override;
  void touchEvent(QTouchEvent* e) override;
  void touchUngrabEvent() override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  void OnFrame();
  void OnFocusChanged(InputField* field);
  void PlaceEditor();
  void DropState();

 private Q_SLOTS:
  void OnEditorEdited();
  void OnEditorDone();

 private:

  QPointer<Engine> engine_;
  Engine::HookId hook_ = 0;
  int focusListener_ = 0;
  std::unique_ptr<RenderState> state_;
  std::unique_ptr<QQmlEngine> qml_;
  QPointer<QQuickItem> editor_;
  QPointer<InputField> editing_;
  bool mousePressed_ = false;
  int display_ = 0;
  QSet<int> touches_;  // the ids of the fingers that are down
  bool passEmpty_ = false;
};

}  // namespace engine

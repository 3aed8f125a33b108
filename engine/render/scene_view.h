#pragma once
// The Qt Quick item that shows the scenes. It wires three parts: the scene-graph mirror of the
// node tree under every root Canvas (SceneMirror), the translation of the window's pointer and key
// input into engine input (ViewInput), and the real text input laid over the focused InputField
// (TextEditorOverlay). In a window drawn in software the view draws the mirror itself, in tiles
// (RasterFrame); with a GPU, Qt's renderer draws it.
//
// A frame is drawn only when something that draws changed (see Redraw), an upload waits to be
// freed or a picture to be drawn from its copy: while nothing moves, the window keeps its last
// frame and costs nothing.
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <atomic>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/render/scene_mirror.h"
#include "engine/render/view_input.h"

namespace engine {

class TextEditorOverlay;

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
  // The bytes of pictures the view keeps uploaded (see SceneMirror::setCacheLimit), and how many
  // uploads it has made.
  qint64 textureCacheBytes() const;
  int uploadsMade() const;
  // The last frame's scene graph, for a yardstick that draws it elsewhere (SceneMirror::Record).
  SceneMirror::Drawn RecordFrame() const;
  // How many times the view brought its scene graph up to date, one for every frame drawn.
  int syncCount() const { return syncs_.load(std::memory_order_relaxed); }
  // How many tiles the view has had drawn again in all, while it draws itself (RasterFrame).
  int tilesMarked() const { return tilesMarked_.load(std::memory_order_relaxed); }

  // Whether the view, in a window drawn in software, draws its scenes itself, in tiles
  // (RasterFrame), rather than through Qt's software renderer: on unless turned off, which only a
  // comparison with Qt's renderer does.
  bool drawsInTiles() const { return tiled_; }
  void setDrawsInTiles(bool on);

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
  void DropMirror();
  void SyncMirror();

  QPointer<Engine> engine_;
  Engine::HookId hook_ = 0;
  std::unique_ptr<SceneMirror> mirror_;
  ViewInput input_{*this};
  std::unique_ptr<TextEditorOverlay> overlay_;
  int display_ = 0;
  bool passEmpty_ = false;
  bool tiled_ = true;
  // Written while the scene graph syncs, which can be on the render thread.
  std::atomic<quint64> syncedChange_{0};
  std::atomic<int> sweepFrame_{0};
  std::atomic<bool> again_{false};
  std::atomic<int> syncs_{0};
  std::atomic<int> tilesMarked_{0};
};

}  // namespace engine

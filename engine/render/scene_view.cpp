/*
 * Connects the engine's frame loop to Qt Quick's scene graph. A render-phase hook asks Qt for an
 * update only when a redraw, a due sweep or a wanted extra frame calls for one. Qt then calls
 * updatePaintNode, which syncs the mirror into a tiled frame or a plain transform node and
 * publishes, through atomics, the numbers the hook compares next time. The mirror belongs to one
 * scene graph, so it is dropped when the view changes window or Qt releases its resources. Input
 * handlers hand events to the translator and turn its answer into accept or ignore.
 */
#include "engine/render/scene_view.h"

#include <QMouseEvent>
#include <QQuickWindow>
#include <QRunnable>
#include <QSGTransformNode>

#include "engine/core/redraw.h"
#include "engine/core/time.h"
#include "engine/render/raster_frame.h"
#include "engine/render/scene_mirror.h"
#include "engine/render/text_editor_overlay.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"

namespace engine {

namespace {
// Carries a mirror to the render thread. The job owns it, so deleting the job without running it
// frees the mirror as well.
class FreeMirror : public QRunnable {
 public:
  explicit FreeMirror(std::unique_ptr<SceneMirror> m) : mirror_(std::move(m)) {}
  void run() override { mirror_.reset(); }

 private:
  std::unique_ptr<SceneMirror> mirror_;
};
}  // namespace

SceneView::SceneView(QQuickItem* parent)
    : QQuickItem(parent), engine_(Engine::Instance()), overlay_(std::make_unique<TextEditorOverlay>(*this)) {
  // Without this flag Qt never calls updatePaintNode for the item.
  setFlag(ItemHasContents);
  setFlag(ItemIsFocusScope);
  setAcceptedMouseButtons(Qt::LeftButton);
  setAcceptHoverEvents(true);
  setAcceptTouchEvents(true);
  setActiveFocusOnTab(true);
  if (engine_) {
    // Called for its side effect: the event system is made on first use, so it exists before any
    // input arrives.
    EventSystem::current();
    hook_ = engine_->AddPhaseHook(Phase::Render, [this] { OnFrame(); });
  }
}

SceneView::~SceneView() {
  // The overlay holds a reference to this view, and the hook captures `this`, so both go while the
  // view is still whole.
  overlay_.reset();
  if (engine_) engine_->RemovePhaseHook(hook_);
  DropMirror();
}

void SceneView::DropMirror() {
  syncedChange_.store(0, std::memory_order_relaxed);  // the next frame draws the scenes anew
  if (!mirror_) return;
  if (QQuickWindow* w = window()) w->scheduleRenderJob(new FreeMirror(std::move(mirror_)), QQuickWindow::NoStage);
  else mirror_.reset();
}

void SceneView::releaseResources() { DropMirror(); }

void SceneView::itemChange(ItemChange change, const ItemChangeData& value) {
  if (change == ItemSceneChange) {
    DropMirror();
    // The signal can come from the render thread. A direct connection frees the mirror there,
    // while the scene graph is being torn down; a queued one would run later, on the view's
    // thread.
    if (value.window)
      connect(value.window, &QQuickWindow::sceneGraphInvalidated, this, [this] { mirror_.reset(); }, Qt::DirectConnection);
  }
  QQuickItem::itemChange(change, value);
}

void SceneView::geometryChange(const QRectF& g, const QRectF& old) {
  QQuickItem::geometryChange(g, old);
  // An item with no area yet leaves the screen size alone, so the canvases keep their last scale.
  if (g.width() > 0 && g.height() > 0) Screen::setSize({float(g.width()), float(g.height())});
  update();
}

void SceneView::setDisplay(int d) {
  display_ = d;
  update();
}

// In a view 1080 high, item point (100, 80) becomes screen point (100, 1000); the same subtraction
// turns it back.
Vec2 SceneView::ToScreen(QPointF p) const { return {float(p.x()), float(height() - p.y())}; }
QPointF SceneView::FromScreen(Vec2 p) const { return {p.x, height() - p.y}; }

void SceneView::OnFrame() {
  // Placed before the early return, so the editor follows its field even on frames that draw
  // nothing.
  overlay_->Place();
  // All three must hold to skip the update: no redraw since the last sync, no extra frame wanted,
  // and the sweep frame still ahead.
  if (syncedChange_.load(std::memory_order_relaxed) == Redraw::count() && !again_.load(std::memory_order_relaxed) &&
      Time::frameCount() < sweepFrame_.load(std::memory_order_relaxed))
    return;
  update();
}

namespace {
// Whether nothing in the window draws but views of scenes, each at its size: then a view drawing
// itself in tiles knows everything that changes in the window.
bool OnlyViewsDrawUnder(const QQuickItem* item) {
  for (const QQuickItem* child : item->childItems()) {
    if (!child->isVisible()) continue;
    if (qobject_cast<const SceneView*>(child)) {
      // A unit square keeps its size only without scaling or tilting: a view scaled by 2 maps it
      // to 2 x 2 and fails the test.
      if (child->mapRectToScene(QRectF(0, 0, 1, 1)).size() != QSizeF(1, 1)) return false;
    } else if (child->flags() & QQuickItem::ItemHasContents) {
      return false;
    }
    // Views are searched too, so an item with contents placed inside a view also counts as
    // drawing.
    if (!OnlyViewsDrawUnder(child)) return false;
  }
  return true;
}
bool OnlyViewsDraw(const QQuickWindow* window) { return window && OnlyViewsDrawUnder(window->contentItem()); }
}  // namespace

void SceneView::setDrawsInTiles(bool on) {
  tiled_ = on;
  update();
}

QSGNode* SceneView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  // Tiles tell Qt that they hide what is beneath them, which a view faded as a whole does not.
  bool opaque = true;
  // Opacity multiplies down the item tree, so one faded ancestor is enough to rule tiles out.
  for (const QQuickItem* i = this; i && opaque; i = i->parentItem()) opaque = i->opacity() >= 1;
  const bool tiled =
      tiled_ && opaque && window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
  // The type of the old node tells how the last frame was drawn. If a view drawn in tiles fades to
  // 0.5, `tiled` turns false while `old` is a RasterFrame, so the node is replaced; the null `old`
  // then forces a new mirror below.
  if (old && (dynamic_cast<RasterFrame*>(old) != nullptr) != tiled) {
    // Drawn the other way from now on: a new tree, and a mirror for it.
    delete old;
    old = nullptr;
  }
  if (tiled) {
    auto* frame = static_cast<RasterFrame*>(old);
    if (!frame) frame = new RasterFrame(window());
    // Mirror and node tree are only valid as a pair. After DropMirror the node can still be here
    // with children of the former mirror, so they are detached before a new mirror fills the root.
    if (!mirror_ || !old) {
      frame->root()->removeAllChildNodes();
      mirror_ = std::make_unique<SceneMirror>(window(), frame->root(), true);
      frame->Invalidate();
    }
    // The sync comes first because the frame draws its tiles from the mirror's tree.
    SyncMirror();
    frame->Update(size(), mapToScene(QPointF(0, 0)), OnlyViewsDraw(window()));
    tilesMarked_.fetch_add(frame->tilesMarked(), std::memory_order_relaxed);
    return frame;
  }
  if (!mirror_ || !old) {
    // A new scene graph (or a first frame): mirrors made for another one cannot be reused.
    auto* root = static_cast<QSGTransformNode*>(old);
    if (!root) root = new QSGTransformNode;
    root->removeAllChildNodes();
    mirror_ = std::make_unique<SceneMirror>(window(), root);
  }
  SyncMirror();
  return mirror_->root();
}

// Publishes what OnFrame tests. If the count is 7 when read and a change during the sync makes it
// 8, OnFrame sees 7 against 8 and asks for another update.
void SceneView::SyncMirror() {
  // Read before the sync: a change made after it asks for the next frame.
  syncedChange_.store(Redraw::count(), std::memory_order_relaxed);
  mirror_->Sync(display_, float(window()->effectiveDevicePixelRatio()), float(height()));
  sweepFrame_.store(mirror_->nextSweepFrame(), std::memory_order_relaxed);
  again_.store(mirror_->wantsFrame(), std::memory_order_relaxed);
  syncs_.fetch_add(1, std::memory_order_relaxed);
}

QImage SceneView::GrabFrame() {
  if (!window()) return {};
  // This grabs the whole window, including items other than this view.
  return window()->grabWindow();
}

QQuickItem* SceneView::textEditor() const { return overlay_->editor(); }
// These getters answer zero or an empty record while there is no mirror, as before the first frame
// or after a drop.
int SceneView::mirroredNodeCount() const { return mirror_ ? mirror_->mirroredNodeCount() : 0; }
int SceneView::attachedGraphicCount() const { return mirror_ ? mirror_->attachedGraphicCount() : 0; }
SceneMirror::Drawn SceneView::RecordFrame() const { return mirror_ ? mirror_->Record() : SceneMirror::Drawn(); }
qint64 SceneView::textureCacheBytes() const { return mirror_ ? mirror_->cacheBytes() : 0; }
int SceneView::uploadsMade() const { return mirror_ ? mirror_->uploadsMade() : 0; }

// ---- Input ----------------------------------------------------------------------------------------

void SceneView::mousePressEvent(QMouseEvent* e) {
  if (!input_.MousePress(e)) {
    // An ignored press is offered by Qt to the items beneath.
    e->ignore();
    return;
  }
  // The press claims key input for the view, except while a field is being edited and the
  // overlay's editor needs the keys.
  if (!overlay_->editing()) forceActiveFocus(Qt::MouseFocusReason);
  e->accept();
}

void SceneView::mouseMoveEvent(QMouseEvent* e) {
  input_.MouseMove(e);
  e->accept();
}

void SceneView::mouseReleaseEvent(QMouseEvent* e) {
  input_.MouseRelease(e);
  e->accept();
}

// No release follows once the grab is lost, so the translator has to be told separately.
void SceneView::mouseUngrabEvent() { input_.MouseUngrab(); }
void SceneView::hoverMoveEvent(QHoverEvent* e) { input_.HoverMove(e); }

void SceneView::touchEvent(QTouchEvent* e) {
  if (input_.Touch(e)) e->accept();
  else e->ignore();
}

void SceneView::touchUngrabEvent() { input_.TouchUngrab(); }

void SceneView::wheelEvent(QWheelEvent* e) {
  input_.Wheel(e);
  e->accept();
}

void SceneView::keyPressEvent(QKeyEvent* e) {
  if (!engine_) return;
  // A key the scenes do not take goes to the base class, which leaves it unaccepted so that parent
  // items can have it.
  if (input_.KeyPress(engine_->input(), e)) e->accept();
  else QQuickItem::keyPressEvent(e);
}

void SceneView::keyReleaseEvent(QKeyEvent* e) {
  if (!engine_) return;
  if (input_.KeyRelease(engine_->input(), e)) e->accept();
  else QQuickItem::keyReleaseEvent(e);
}

}  // namespace engine

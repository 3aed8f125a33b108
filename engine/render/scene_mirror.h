#pragma once
// The scene-graph mirror of the node trees under the root canvases of one display.
//
// The mirror is kept across frames: a node's scene-graph nodes are made once and only the values
// that changed (by transform and graphic versions) are written again. Inactive subtrees have no
// mirror at all, graphics outside the clip are not attached, pictures are uploaded once per
// texture and colour (a picture whose pixels change renews its one upload), and a text is drawn
// into its texture only when it or its scale changes. Uploads nobody drew for a while are freed,
// and so are the longest undrawn ones as soon as all of them weigh more than the cache limit.
// A skeleton is drawn from its draw list, back to front, with one scene-graph part per picture
// that is kept and re-aimed as the list changes.
//
// It is touched only while the scene graph syncs (the GUI thread is blocked then) and freed on
// the render thread.
#include <QColor>
#include <QImage>
#include <QMatrix4x4>
#include <QRectF>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

class QQuickWindow;
class QSGTransformNode;

namespace engine {

class SceneMirror {
 public:
  // Mirrors into `root`, which the view's item node tree owns, or the RasterFrame that draws it:
  // with `rasterPictures`, pictures are RasterPicture textures, for a tree the view draws itself.
  SceneMirror(QQuickWindow* window, QSGTransformNode* root, bool rasterPictures = false);
  ~SceneMirror();

  QSGTransformNode* root() const;
  // Brings the mirror up to date with the scenes, for a view `viewHeight` high.
  void Sync(int display, float dpr, float viewHeight);

  // The last sync's scene graph as a tree, for a yardstick that draws the same frame with plain
  // Qt Quick. Pictures are recorded as the scene asks for them, whole, at their places, whatever
  // the mirror saves in drawing them (transparent borders left out, copies in window pixels);
  // pictures are kept for the record only after setKeepPictures(true).
  struct Picture {
    QImage image;
    QRectF source;  // in the image's pixels
    QRectF target;  // in the node's space
  };
  struct Drawn {
    quintptr key = 0;  // the same from frame to frame for the same scene-graph node
    QMatrix4x4 matrix;
    qreal opacity = 1;
    std::optional<QRectF> clip;
    std::optional<Picture> picture;
    std::optional<QColor> color;  // a solid rectangle
    QRectF rect;
    std::vector<Drawn> children;
  };
  Drawn Record() const;
  static void setKeepPictures(bool keep);

  // Scene-graph statistics of the last sync.
  int mirroredNodeCount() const;
  int attachedGraphicCount() const;
  // The bytes of the pictures uploaded and kept, and how many uploads were made in all.
  qint64 cacheBytes() const;
  int uploadsMade() const;
  // The engine frame from which a sync would free an upload that is no longer drawn; the
  // largest int while none waits.
  int nextSweepFrame() const;
  // Whether the next frame should sync even if nothing changed: a picture whose scale has just
  // come to rest is then drawn from a copy at its size on screen.
  bool wantsFrame() const;

  // The bytes of uploads kept (a setting): past it, pictures that the last frame did not draw are
  // freed. What one frame draws is always kept.
  static constexpr qint64 kDefaultCacheLimit = qint64(96) << 20;
  static void setCacheLimit(qint64 bytes);
  static qint64 cacheLimit();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace engine

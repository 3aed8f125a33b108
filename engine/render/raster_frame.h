#pragma once
// The mirror's scene graph drawn by the view itself when Qt Quick draws in software.
//
// Qt's software renderer works out, for every picture node it holds, what it covers and what
// must be drawn again, and for a few hundred moving pictures that bookkeeping costs more than
// the painting. Here the view's area is cut into tiles, each one render node to Qt. Every sync
// flattens the mirror into a draw list (picture, place, opacity, clip, in the view's space),
// compares it with the last one and marks only the tiles where something changed. A tile draws
// the items that reach into it, starting at the topmost opaque one that covers it; a tile so
// covered tells Qt it is opaque, so nothing beneath it is drawn.
//
// Qt redraws the whole of a marked tile's area, and asks a tile to draw again wherever something
// laid over it changed, without saying which it is. A covered tile therefore draws only the
// rectangle around what changed in it, and what changed in every other view of the window, when
// the window shows nothing but such views (`alone`); otherwise it draws all Qt asks for.
//
// The mirror's tree hangs under root(), which is never part of the window's scene graph: Qt's
// renderer never sees the nodes the mirror changes. Pictures are RasterPicture textures, which
// keep their pixels ready to draw.
#include <QImage>
#include <QPointF>
#include <QRegion>
#include <QSGNode>
#include <QSGTexture>
#include <QSizeF>

#include <memory>

class QQuickWindow;
class QSGTransformNode;

namespace engine {

// A picture kept as an image in the form the software painter draws fastest: premultiplied
// alpha, or no alpha at all for a picture without one. With `findCore`, a picture with alpha
// also knows the largest rectangle of its pixels that are all fully opaque (a hill's ground
// under its crest), so that what it hides need not be drawn; finding it reads every pixel once,
// which pays for a picture drawn for a while, not for one whose pixels change every frame.
class RasterPicture final : public QSGTexture {
 public:
  explicit RasterPicture(const QImage& image, bool findCore = false);
  const QImage& image() const { return image_; }
  // In the picture's pixels; empty when it was not looked for or there is none.
  const QRect& core() const { return core_; }

  qint64 comparisonKey() const override { return image_.cacheKey(); }
  QSize textureSize() const override { return image_.size(); }
  bool hasAlphaChannel() const override { return image_.hasAlphaChannel(); }
  bool hasMipmaps() const override { return false; }

 private:
  QImage image_;
  QRect core_;
};

class RasterFrame final : public QSGNode {
 public:
  explicit RasterFrame(QQuickWindow* window);
  ~RasterFrame() override;
  RasterFrame(const RasterFrame&) = delete;
  RasterFrame& operator=(const RasterFrame&) = delete;

  // The mirror's tree, owned by this node.
  QSGTransformNode* root() const;
  // After the mirror synced: reads its tree for a view of `size`, at `offset` in the window, and
  // marks the tiles to draw. `alone`: nothing in the window draws but views drawing themselves.
  void Update(QSizeF size, QPointF offset, bool alone);
  // Every tile is drawn again at the next frame (a new mirror in the same tree).
  void Invalidate();

  // How many tiles the last update marked.
  int tilesMarked() const;

  // The largest tile, in the view's pixels. The software painter hands a draw of more than about
  // 95 rows to helper threads, which costs more than it saves for the parts of a frame that
  // change, so tiles stay under it. They are wide: every tile a picture reaches into draws it
  // again, with the painter's work of setting up each draw, and in a moving map nearly every row
  // changes across its width anyway (narrower tiles cost a fling frame more).
  static constexpr int kTileWidth = 1024, kTileHeight = 90;

 private:
  struct State;
  class Tile;
  std::shared_ptr<State> s_;
};

}  // namespace engine

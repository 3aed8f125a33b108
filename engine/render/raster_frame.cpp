#include "engine/render/raster_frame.h"

#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QQuickWindow>
#include <QSGClipNode>
#include <QSGImageNode>
#include <QSGOpacityNode>
#include <QSGRectangleNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGTransformNode>
#include <QTransform>
#include <algorithm>
#include <utility>
#include <vector>

namespace engine {

namespace {

// The smallest opaque rectangle worth finding in a picture, and worth copying apart from the rest.
constexpr int kCoreWidth = 128, kCoreHeight = 45;

// Whether every pixel of the rectangle is fully opaque (premultiplied, alpha in the top byte).
bool AllOpaque(const QImage& img, const QRect& r) {
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const auto* line = reinterpret_cast<const quint32*>(img.constScanLine(y));
    quint32 all = 0xffffffffu;
    for (int x = r.left(); x <= r.right(); ++x) all &= line[x];
    if (all < 0xff000000u) return false;
  }
  return true;
}

// A large rectangle of fully opaque pixels, within a few pixels of the largest: the largest
// rectangle of wholly opaque blocks of 4 x 4 pixels (row by row, how many opaque blocks stand
// above each column, and the largest rectangle under that skyline), grown pixel by pixel on every
// side while what it takes in is opaque. Blocks make it a sixteenth of the work on every pixel.
QRect OpaqueCore(const QImage& img) {
  constexpr int kBlock = 4;
  const int columns = img.width() / kBlock, rows = img.height() / kBlock;
  if (!columns || !rows) return {};
  std::vector<quint32> blocks(static_cast<size_t>(columns));
  std::vector<int> height(size_t(columns) + 1, 0);  // one more column of height 0 ends every run
  std::vector<int> stack;
  stack.reserve(size_t(columns) + 1);
  QRect best;
  qint64 bestArea = 0;
  for (int row = 0; row < rows; ++row) {
    std::fill(blocks.begin(), blocks.end(), 0xffffffffu);
    for (int y = row * kBlock; y < (row + 1) * kBlock; ++y) {
      const auto* line = reinterpret_cast<const quint32*>(img.constScanLine(y));
      for (int c = 0; c < columns; ++c) {
        const quint32* p = line + c * kBlock;
        blocks[size_t(c)] &= p[0] & p[1] & p[2] & p[3];
      }
    }
    for (int c = 0; c < columns; ++c) height[size_t(c)] = blocks[size_t(c)] >= 0xff000000u ? height[size_t(c)] + 1 : 0;
    stack.clear();
    for (int c = 0; c <= columns; ++c) {
      while (!stack.empty() && height[size_t(stack.back())] >= height[size_t(c)]) {
        const int top = height[size_t(stack.back())];
        stack.pop_back();
        const int left = stack.empty() ? 0 : stack.back() + 1;
        if (const qint64 area = qint64(top) * (c - left); area > bestArea) {
          bestArea = area;
          best = QRect(left * kBlock, (row - top + 1) * kBlock, (c - left) * kBlock, top * kBlock);
        }
      }
      stack.push_back(c);
    }
  }
  if (best.isEmpty()) return best;
  // Grown by at most a block and the pixels left over past the last whole block, on each side.
  const int w = img.width(), h = img.height();
  for (int step = 0; step < 2 * kBlock; ++step) {
    bool grew = false;
    auto grow = [&](bool can, const QRect& added, const QRect& wider) {
      if (can && AllOpaque(img, added)) {
        best = wider;
        grew = true;
      }
    };
    grow(best.left() > 0, QRect(best.left() - 1, best.top(), 1, best.height()), best.adjusted(-1, 0, 0, 0));
    grow(best.right() < w - 1, QRect(best.right() + 1, best.top(), 1, best.height()), best.adjusted(0, 0, 1, 0));
    grow(best.top() > 0, QRect(best.left(), best.top() - 1, best.width(), 1), best.adjusted(0, -1, 0, 0));
    grow(best.bottom() < h - 1, QRect(best.left(), best.bottom() + 1, best.width(), 1), best.adjusted(0, 0, 0, 1));
    if (!grew) break;
  }
  return best;
}

}  // namespace

RasterPicture::RasterPicture(const QImage& image, bool findCore)
    : image_(image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                     : image.convertToFormat(QImage::Format_RGB32)) {
  // A small picture's core hides little and copies little.
  const bool large = image_.width() >= kCoreWidth && image_.height() >= kCoreHeight;
  if (!findCore || !large || !image_.hasAlphaChannel()) return;
  // A picture freed while off screen and uploaded again when it comes back has the same core:
  // it is found once for the pixels it was made from. Copies made at a scale are new pixels every
  // time, so what is remembered is forgotten now and then.
  static QMutex lock;
  static QHash<qint64, QRect> found;
  const QMutexLocker hold(&lock);
  if (const auto known = found.constFind(image.cacheKey()); known != found.cend()) {
    core_ = *known;
    return;
  }
  if (found.size() >= 4096) found.clear();
  core_ = *found.insert(image.cacheKey(), OpaqueCore(image_));
}

namespace {

// One thing to draw, in the view's space (its pixels, y down).
struct Item {
  const QSGNode* key = nullptr;  // pairs an item with itself in the last list; never followed
  QImage image;                  // null for a solid rectangle
  QRect core;                    // the picture's fully opaque rectangle, in its pixels
  QRectF source;
  QRectF target;
  QColor color;
  QTransform transform;
  qreal opacity = 1;
  bool smooth = false;
  bool clipped = false;
  QRegion clip;  // while clipped
  QRect bounds;  // every pixel it may touch
  QRect cover;   // the pixels it paints opaque; empty for an item that shows what is beneath

  bool DrawsAsBefore(const Item& o) const {
    return image.cacheKey() == o.image.cacheKey() && source == o.source && target == o.target &&
           color == o.color && transform == o.transform && opacity == o.opacity && smooth == o.smooth &&
           clipped == o.clipped && (!clipped || clip == o.clip);
  }
};

// The largest rectangle of whole pixels inside `r`.
QRect Inner(const QRectF& r) {
  const int left = int(std::ceil(r.left())), top = int(std::ceil(r.top()));
  const int right = int(std::floor(r.right())), bottom = int(std::floor(r.bottom()));
  return right > left && bottom > top ? QRect(left, top, right - left, bottom - top) : QRect();
}

// The part of an item's target that it paints opaque, in its own space.
QRectF OpaquePart(const Item& item) {
  if (item.image.isNull()) return item.color.alpha() == 255 ? item.target : QRectF();
  if (!item.image.hasAlphaChannel()) return item.target;
  if (item.core.isEmpty() || item.source.isEmpty()) return {};
  const qreal sx = item.target.width() / item.source.width(), sy = item.target.height() / item.source.height();
  // A pixel in from every side where the picture is filtered or scaled: a smoothed edge blends the
  // pixels beyond it. A picture drawn pixel for pixel is opaque to its core's edge.
  const int in = item.smooth || sx != 1 || sy != 1 ? 1 : 0;
  const QRectF core = QRectF(item.core.adjusted(in, in, -in, -in)) & item.source;
  if (core.isEmpty()) return {};
  return {item.target.x() + (core.x() - item.source.x()) * sx, item.target.y() + (core.y() - item.source.y()) * sy,
          core.width() * sx, core.height() * sy};
}

void Finish(Item& item) {
  const QRectF area = item.transform.mapRect(item.target);
  // A pixel of margin: a smoothly drawn edge may reach into the pixel beside it.
  item.bounds = area.toAlignedRect().adjusted(-1, -1, 1, 1);
  if (item.clipped) item.bounds &= item.clip.boundingRect();
  if (item.opacity < 1 || item.transform.type() > QTransform::TxScale || (item.clipped && item.clip.rectCount() != 1))
    return;
  const QRectF opaque = OpaquePart(item);
  if (opaque.isEmpty()) return;
  item.cover = Inner(item.transform.mapRect(opaque));
  if (item.clipped) item.cover &= item.clip.boundingRect();
}

// Flattens the tree in drawing order, as Qt's software renderer reads it: transforms multiply,
// opacities multiply, clips are whole-pixel rectangles mapped into the view and intersected.
void Collect(const QSGNode* node, const QTransform& transform, qreal opacity, const QRegion* clip,
             std::vector<Item>& out) {
  for (const QSGNode* child = node->firstChild(); child; child = child->nextSibling()) {
    if (child->isSubtreeBlocked()) continue;
    switch (child->type()) {
      case QSGNode::TransformNodeType:
        Collect(child, static_cast<const QSGTransformNode*>(child)->matrix().toTransform() * transform, opacity,
                clip, out);
        break;
      case QSGNode::OpacityNodeType: {
        const qreal inner = opacity * static_cast<const QSGOpacityNode*>(child)->opacity();
        if (!qFuzzyIsNull(inner)) Collect(child, transform, inner, clip, out);
        break;
      }
      case QSGNode::ClipNodeType: {
        QRegion region = transform.map(QRegion(static_cast<const QSGClipNode*>(child)->clipRect().toRect()));
        if (clip) region &= *clip;
        Collect(child, transform, opacity, &region, out);
        break;
      }
      case QSGNode::GeometryNodeType: {
        Item item;
        if (auto* image = dynamic_cast<const QSGImageNode*>(child)) {
          auto* picture = dynamic_cast<const RasterPicture*>(image->texture());
          if (!picture || picture->image().isNull()) break;
          item.image = picture->image();
          item.core = picture->core();
          item.source = image->sourceRect();
          item.target = image->rect();
          item.smooth = image->filtering() == QSGTexture::Linear;
        } else if (auto* rect = dynamic_cast<const QSGRectangleNode*>(child)) {
          item.color = rect->color();
          item.target = rect->rect();
          if (item.color.alpha() == 0) break;
        } else {
          break;
        }
        item.key = child;
        item.transform = transform;
        item.opacity = opacity;
        if (clip) {
          item.clipped = true;
          item.clip = *clip;
        }
        Finish(item);
        if (!item.bounds.isEmpty()) out.push_back(std::move(item));
        Collect(child, transform, opacity, clip, out);
        break;
      }
      default:
        Collect(child, transform, opacity, clip, out);
        break;
    }
  }
}

// The rectangles where `now` draws differently from `before`; the whole view when items that
// are in both changed their order.
std::vector<QRect> Damage(const std::vector<Item>& before, const std::vector<Item>& now, const QRect& whole) {
  std::vector<QRect> damage;
  auto changed = [&](const Item& a, const Item& b) {
    if (a.DrawsAsBefore(b)) return;
    damage.push_back(a.bounds);
    damage.push_back(b.bounds);
  };
  const bool sameKeys = before.size() == now.size() &&
                        std::equal(before.begin(), before.end(), now.begin(),
                                   [](const Item& a, const Item& b) { return a.key == b.key; });
  if (sameKeys) {
    for (size_t i = 0; i < now.size(); ++i) changed(before[i], now[i]);
    return damage;
  }
  QHash<const QSGNode*, int> was;
  was.reserve(int(before.size()));
  for (int i = 0; i < int(before.size()); ++i) was.insert(before[i].key, i);
  std::vector<bool> kept(before.size(), false);
  int last = -1;
  for (const Item& item : now) {
    const auto found = was.constFind(item.key);
    if (found == was.cend()) {
      damage.push_back(item.bounds);
      continue;
    }
    if (*found < last) return {whole};
    last = *found;
    kept[size_t(*found)] = true;
    changed(before[size_t(*found)], item);
  }
  for (size_t i = 0; i < before.size(); ++i)
    if (!kept[i]) damage.push_back(before[i].bounds);
  return damage;
}

}  // namespace

// Draws a see-through picture placed pixel for pixel, at `target` in the painter's untransformed
// space, in two steps: its fully opaque core copied as a picture without alpha, which the
// rasteriser copies line by line, and the rest of it blended. Every pixel comes out as one blend
// would leave it, since an opaque pixel blended is itself. Parts outside `bounds` are not drawn.
// False, drawing nothing, where the picture is scaled, sampled between pixels, faded or has no
// core.
bool DrawCoreAsCopy(QPainter& painter, const Item& item, const QRectF& target, const QRect& bounds, qreal opacity) {
  if (item.core.isEmpty() || item.smooth || opacity < 1) return false;
  const QRect source = item.source.toRect();
  if (QRectF(source) != item.source || target.size() != item.source.size()) return false;
  const QRect core = item.core & source;
  // A thin core saves less than the extra draws cost.
  if (core.width() < kCoreWidth || core.height() < kCoreHeight) return false;
  const QPointF shift = target.topLeft() - QPointF(source.topLeft());
  auto draw = [&](const QRect& part, const QImage& image, const QRectF& from) {
    const QRectF at(QPointF(part.topLeft()) + shift, QSizeF(part.size()));
    if (at.toAlignedRect().intersects(bounds)) painter.drawImage(at, image, from);
  };
  const QImage& image = item.image;
  const QImage opaque(image.constScanLine(core.top()) + core.left() * 4, core.width(), core.height(),
                      image.bytesPerLine(), QImage::Format_RGB32);
  draw(core, opaque, QRectF(QPointF(0, 0), QSizeF(core.size())));
  // What lies above and below the core, and beside it.
  const QRect rest[] = {
      QRect(source.left(), source.top(), source.width(), core.top() - source.top()),
      QRect(QPoint(source.left(), core.bottom() + 1), source.bottomRight()),
      QRect(QPoint(source.left(), core.top()), QPoint(core.left() - 1, core.bottom())),
      QRect(QPoint(core.right() + 1, core.top()), QPoint(source.right(), core.bottom())),
  };
  for (const QRect& r : rest)
    if (!r.isEmpty()) draw(r, image, QRectF(r));
  return true;
}

// For every frame drawing itself in one window, in the window's pixels: what changed since the
// window's tiles were last drawn (the first update after they were starts anew), and where it
// draws as of its last update (Qt draws a see-through view laid over a tile again wherever the
// tile is drawn, over what the tile left there).
struct FrameChanges {
  QRegion changed;
  QRegion drawn;
};
struct WindowChanges {
  bool drawing = false;
  QHash<const void*, FrameChanges> byFrame;
};
QMutex changesLock;
// Never freed: a frame may go while the program ends.
QHash<const QQuickWindow*, WindowChanges>& changesByWindow = *new QHash<const QQuickWindow*, WindowChanges>;

struct RasterFrame::State {
  QQuickWindow* window = nullptr;
  QSGTransformNode* root = nullptr;
  std::vector<Item> items;
  QPointF offset;
  bool alone = false;
  std::vector<Tile*> tiles;  // children of the frame, row by row
  int columns = 0;
  QSize size;
  bool invalid = true;
  int marked = 0;
  std::vector<std::vector<quint32>> inTile;  // by tile, the items that reach into it, in order
  std::vector<size_t> firstShown;            // by tile, where in its items painting starts
  std::vector<bool> covered;                 // by tile, whether opaque pictures cover all of it

  void Paint(QPainter& painter, size_t index, QRect tile, const QTransform& base, const QRegion* given,
             qreal inherited) const;
  // Where in the tile's items painting starts: the topmost item that, with the opaque pictures
  // above it, covers the whole tile (everything before it is hidden); the tile's first item when
  // nothing covers it. `covered` says which.
  size_t FirstShown(size_t index, const QRect& tile, bool* covered) const;
};

class RasterFrame::Tile final : public QSGRenderNode {
 public:
  Tile(std::shared_ptr<const State> state, size_t index, QRect rect)
      : state_(std::move(state)), index_(index), rect_(rect) {}

  void SetOpaque(bool opaque) { opaque_ = opaque; }
  const QRect& area() const { return rect_; }
  // What changed in the tile since it was last drawn, in the view's pixels.
  void Changed(const QRect& r) { changed_ |= r & rect_; }

  void render(const RenderState* rs) override {
    auto* painter = static_cast<QPainter*>(
        state_->window->rendererInterface()->getResource(state_->window, QSGRendererInterface::PainterResource));
    const QRect changed = std::exchange(changed_, QRect());
    QRegion others;
    {
      const QMutexLocker hold(&changesLock);
      WindowChanges& w = changesByWindow[state_->window];
      w.drawing = true;
      for (auto it = w.byFrame.cbegin(); it != w.byFrame.cend(); ++it)
        if (it.key() != state_.get()) others += it->changed + it->drawn;
    }
    if (!painter) return;
    const QTransform base = matrix()->toTransform();
    const QRegion* asked = rs->clipRegion();
    if (!opaque_ || changed.isEmpty() || !state_->alone || !asked || asked->isEmpty()) {
      state_->Paint(*painter, index_, rect_, base, asked, inheritedOpacity());
      return;
    }
    // Whatever else Qt draws here lies under another view's change or drawing.
    const QRect tile = base.mapRect(QRectF(rect_)).toAlignedRect();
    const QRect around = (base.mapRect(QRectF(changed)).toAlignedRect() | (others & tile).boundingRect()) & tile;
    const QRegion area = *asked & around;
    if (!area.isEmpty()) state_->Paint(*painter, index_, rect_, base, &area, inheritedOpacity());
  }
  StateFlags changedStates() const override { return {}; }
  RenderingFlags flags() const override {
    return opaque_ ? RenderingFlags(BoundedRectRendering | OpaqueRendering) : RenderingFlags(BoundedRectRendering);
  }
  QRectF rect() const override { return rect_; }

 private:
  std::shared_ptr<const State> state_;
  size_t index_;
  QRect rect_;
  QRect changed_;
  bool opaque_ = false;
};

size_t RasterFrame::State::FirstShown(size_t index, const QRect& tile, bool* covered) const {
  const std::vector<quint32>& here = inTile[index];
  QRegion opaque;  // of the items from k up, within the tile
  for (size_t k = here.size(); k-- > 0;) {
    const QRect cover = items[here[k]].cover & tile;
    if (cover.isEmpty()) continue;
    if (cover == tile) {
      *covered = true;
      return k;
    }
    opaque += cover;
    if (QRegion(tile).subtracted(opaque).isEmpty()) {
      *covered = true;
      return k;
    }
  }
  *covered = false;
  return 0;
}

void RasterFrame::State::Paint(QPainter& painter, size_t index, QRect tile, const QTransform& base, const QRegion* given,
                               qreal inherited) const {
  const QRegion area = given && !given->isEmpty() ? *given : base.map(QRegion(tile));
  const QRect bounds = area.boundingRect();
  const std::vector<quint32>& here = inTile[index];
  // The painter's state is set only where it changes: every change costs the rasteriser work. An
  // item that is only moved is drawn at its place without a transform.
  painter.setTransform(QTransform());
  painter.setClipRegion(area);
  painter.setRenderHint(QPainter::Antialiasing, false);
  bool clippedNow = false, transformed = false;
  int smooth = -1;
  qreal opacityNow = -1;
  for (size_t k = firstShown[index]; k < here.size(); ++k) {
    const Item& item = items[here[k]];
    if (item.clipped || clippedNow) {
      painter.setTransform(QTransform());
      transformed = false;
      painter.setClipRegion(item.clipped ? area & base.map(item.clip) : area);
      clippedNow = item.clipped;
    }
    const QTransform full = item.transform * base;
    QRectF target = item.target;
    if (full.type() <= QTransform::TxTranslate) {
      target.translate(full.dx(), full.dy());
      if (transformed) painter.setTransform(QTransform());
      transformed = false;
    } else {
      painter.setTransform(full);
      transformed = true;
    }
    if (const qreal opacity = item.opacity * inherited; opacity != opacityNow) {
      painter.setOpacity(opacity);
      opacityNow = opacity;
    }
    if (item.image.isNull()) {
      // As Qt draws a rectangle node: smoothed edges, for one that is turned.
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.fillRect(target, item.color);
      painter.setRenderHint(QPainter::Antialiasing, false);
    } else {
      if (int(item.smooth) != smooth) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, item.smooth);
        smooth = int(item.smooth);
      }
      if (transformed || !DrawCoreAsCopy(painter, item, target, bounds, opacityNow))
        painter.drawImage(target, item.image, item.source);
    }
  }
}

RasterFrame::RasterFrame(QQuickWindow* window) : s_(std::make_shared<State>()) {
  s_->window = window;
  s_->root = new QSGTransformNode;
}

RasterFrame::~RasterFrame() {
  {
    const QMutexLocker hold(&changesLock);
    auto w = changesByWindow.find(s_->window);
    if (w != changesByWindow.end()) {
      w->byFrame.remove(s_.get());
      if (w->byFrame.isEmpty()) changesByWindow.erase(w);
    }
  }
  // The tiles are children and go with this node; the mirror's nodes are not the root's to free.
  delete s_->root;
}

QSGTransformNode* RasterFrame::root() const { return s_->root; }
int RasterFrame::tilesMarked() const { return s_->marked; }
void RasterFrame::Invalidate() { s_->invalid = true; }

void RasterFrame::Update(QSizeF size, QPointF offset, bool alone) {
  State& s = *s_;
  s.offset = offset;
  s.alone = alone;
  const QSize pixels(int(std::ceil(size.width())), int(std::ceil(size.height())));
  if (pixels != s.size) {
    removeAllChildNodes();
    for (Tile* t : s.tiles) delete t;
    s.tiles.clear();
    s.size = pixels;
    s.columns = (pixels.width() + kTileWidth - 1) / kTileWidth;
    const int rows = (pixels.height() + kTileHeight - 1) / kTileHeight;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < s.columns; ++c) {
        const QRect area(c * kTileWidth, r * kTileHeight, std::min(kTileWidth, pixels.width() - c * kTileWidth),
                         std::min(kTileHeight, pixels.height() - r * kTileHeight));
        auto* tile = new Tile(s_, s.tiles.size(), area);
        s.tiles.push_back(tile);
        appendChildNode(tile);
      }
    s.invalid = true;
  }

  std::vector<Item> items;
  items.reserve(s.items.size());
  Collect(s.root, s.root->matrix().toTransform(), 1, nullptr, items);
  const QRect whole(QPoint(0, 0), pixels);
  const std::vector<QRect> damage = s.invalid ? std::vector<QRect>{whole} : Damage(s.items, items, whole);
  s.items = std::move(items);
  // Every item listed for the tiles it reaches into.
  s.inTile.resize(s.tiles.size());
  for (std::vector<quint32>& list : s.inTile) list.clear();
  for (size_t i = 0; i < s.items.size(); ++i) {
    const QRect r = s.items[i].bounds & whole;
    if (r.isEmpty()) continue;
    for (int row = r.top() / kTileHeight; row <= r.bottom() / kTileHeight; ++row)
      for (int col = r.left() / kTileWidth; col <= r.right() / kTileWidth; ++col)
        s.inTile[size_t(row * s.columns + col)].push_back(quint32(i));
  }
  s.firstShown.resize(s.tiles.size());
  s.covered.resize(s.tiles.size());
  for (size_t i = 0; i < s.tiles.size(); ++i) {
    bool covered = false;
    s.firstShown[i] = s.FirstShown(i, s.tiles[i]->area(), &covered);
    s.covered[i] = covered;
  }
  s.invalid = false;

  // What changed in each tile, as one rectangle: a tile draws the rectangle around its changes
  // anyway, and so does another view's tile beneath or above it.
  std::vector<QRect> changedIn(s.tiles.size());
  for (const QRect& d : damage) {
    const QRect r = d & whole;
    if (r.isEmpty()) continue;
    for (int row = r.top() / kTileHeight; row <= r.bottom() / kTileHeight; ++row)
      for (int col = r.left() / kTileWidth; col <= r.right() / kTileWidth; ++col) {
        const size_t i = size_t(row * s.columns + col);
        changedIn[i] |= r & s.tiles[i]->area();
      }
  }
  QRegion changed;
  for (size_t i = 0; i < s.tiles.size(); ++i)
    if (!changedIn[i].isEmpty()) {
      changed += changedIn[i];
      s.tiles[i]->Changed(changedIn[i]);
    }
  {
    const QMutexLocker hold(&changesLock);
    WindowChanges& w = changesByWindow[s.window];
    if (w.drawing) {
      w.drawing = false;
      for (FrameChanges& f : w.byFrame) f.changed = QRegion();
    }
    // Where it draws: every item's place while they are few, else all of it.
    QRegion drawn;
    if (s.items.size() <= 32) {
      for (const Item& item : s.items) drawn += item.bounds & whole;
    } else {
      drawn = whole;
    }
    FrameChanges& mine = w.byFrame[s_.get()];
    mine.changed += changed.translated(offset.toPoint());
    mine.drawn = drawn.translated(offset.toPoint());
  }
  s.marked = 0;
  for (size_t i = 0; i < s.tiles.size(); ++i) {
    if (changedIn[i].isEmpty()) continue;
    Tile* tile = s.tiles[i];
    tile->SetOpaque(s.covered[i]);
    tile->markDirty(QSGNode::DirtyMaterial);
    ++s.marked;
  }
}

}  // namespace engine

#include "engine/render/scene_mirror.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QQuickWindow>
#include <QSGClipNode>
#include <QSGImageNode>
#include <QSGOpacityNode>
#include <QSGRectangleNode>
#include <QSGTexture>
#include <QSGTransformNode>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/anim/skeleton_graphic.h"
#include "engine/core/heap.h"
#include "engine/core/node.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/render/raster_frame.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/mask.h"
#include "engine/ui/text.h"

namespace engine {

namespace {

// Ages count in engine frames, so that pictures of a screen that went are freed even when the
// screen after it stands still and no frame is drawn.
constexpr int kTextureIdleFrames = 180;  // an upload nobody drew for this long is freed
// Tinted and radially filled copies change with every step of a colour or fill animation; they
// are freed as soon as they are not drawn, so an animation does not pile them up.
constexpr int kDerivedIdleFrames = 2;
// Past this many bytes of uploads, those not drawn in the last frame go, least recently drawn first.
std::atomic<qint64> cacheLimitBytes{SceneMirror::kDefaultCacheLimit};
std::atomic<bool> keepPictures{false};
bool KeepPictures() { return keepPictures.load(std::memory_order_relaxed); }
constexpr qint64 kTrimAfterBytes = qint64(32) << 20;

QColor ToQColor(Color c) { return QColor::fromRgbF(c.r, c.g, c.b, c.a); }

// The node's transform as seen from its parent in item space (y down): the y-up local transform
// conjugated by the y flip.
QMatrix4x4 ItemMatrix(const Node* n) {
  const Affine2 l = Affine2::Make(n->localPosition().xy(), n->localRotation(), n->localScale().xy());
  // A translation of (10, 20) becomes (10, -20). The off-diagonal terms change sign as well,
  // because a rotation turns the other way once y points down.
  return QMatrix4x4(l.a, -l.c, 0, l.tx,
                    -l.b, l.d, 0, -l.ty,
                    0, 0, 1, 0,
                    0, 0, 0, 1);
}

// A y-up local rectangle in the node's item space.
QRectF ItemRect(const Rect& r) { return QRectF(r.x, -(r.y + r.height), r.width, r.height); }

// An axis-aligned box. Boxes that merely touch do not intersect, and Intersected of two separate
// boxes yields x1 < x0 or y1 < y0, which empty() reports as empty.
struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool Intersects(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  Box Intersected(const Box& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

// The world box of a y-up local rectangle of the node.
Box WorldBox(const Node* n, const Rect& r) {
  const Affine2& m = n->localToWorld();
  // All four corners are mapped, since under a rotation any of them can be the outermost one.
  const Vec2 p[4] = {m.Map({r.x, r.y}), m.Map({r.xMax(), r.y}), m.Map({r.x, r.yMax()}), m.Map({r.xMax(), r.yMax()})};
  Box b{p[0].x, p[0].y, p[0].x, p[0].y};
  for (const Vec2& v : p) {
    b.x0 = std::min(b.x0, v.x);
    b.y0 = std::min(b.y0, v.y);
    b.x1 = std::max(b.x1, v.x);
    b.y1 = std::max(b.y1, v.y);
  }
  return b;
}

Box WorldBox(const Node* n) { return WorldBox(n, n->rect()); }

// What a skeleton covers in its node's local space; its parts may reach far beyond the node's
// rectangle, so that rectangle cannot tell whether it is on screen.
Rect SkeletonArea(const SkeletonGraphic* g) {
  // The bounds start inside out, so the first corner sets all four. With an empty draw list they
  // stay that way, which the x0 > x1 test below catches.
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const SkeletonDrawItem& item : g->drawList()) {
    // Each part is a unit square centred on the origin, which its transform stretches into place.
    for (Vec2 corner : {Vec2{-0.5f, -0.5f}, Vec2{0.5f, -0.5f}, Vec2{0.5f, 0.5f}, Vec2{-0.5f, 0.5f}}) {
      const Vec2 p = item.transform.Map(corner);
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
  }
  if (x0 > x1) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// The tolerance is about half a step of an 8-bit channel (1/255 is roughly 0.0039), so a tint too
// weak to show makes no extra copy. Alpha is left out because opacity nodes carry it.
bool IsWhite(Color c) { return std::abs(c.r - 1) < 0.002f && std::abs(c.g - 1) < 0.002f && std::abs(c.b - 1) < 0.002f; }

// Makes `holder`'s children `want`, in that order, by as few changes as it takes. The renderer
// hears of every child taken off or put on and redoes the whole of its subtree (the software
// renderer measures it again and repaints where it was and where it is), so a list that gains a
// node at one end keeps the rest where they are.
void SetChildren(QSGNode* holder, const std::vector<QSGNode*>& want) {
  const QSet<QSGNode*> wanted(want.begin(), want.end());
  for (QSGNode* child = holder->firstChild(); child;) {
    QSGNode* next = child->nextSibling();
    if (!wanted.contains(child)) holder->removeChildNode(child);
    child = next;
  }
  QSGNode* previous = nullptr;
  for (QSGNode* w : want) {
    if ((previous ? previous->nextSibling() : holder->firstChild()) != w) {
      if (w->parent()) w->parent()->removeChildNode(w);
      if (previous) holder->insertChildNodeAfter(w, previous);
      else holder->prependChildNode(w);
    }
    previous = w;
  }
}

template <class T>
T* Own(T* node) {
  // Qt deletes a child flagged OwnedByParent along with its parent. Without the flag a node can be
  // detached and reused, and whoever made it must delete it.
  node->setFlag(QSGNode::OwnedByParent, false);
  return node;
}

}  // namespace

struct SceneMirror::State {
  // A node's scale on screen, in device pixels per unit along its own axes; `fits` when a picture
  // can be drawn there from a copy at that scale: the node is upright, or turned with the same
  // scale along both axes, and not mirrored.
  struct OnScreen {
    Vec2 scale;
    bool upright = false;
    bool fits = false;
    bool operator==(const OnScreen&) const = default;
  };
  struct Mirror {
    quint64 id = 0;  // never reused, unlike the addresses of its scene-graph nodes
    QPointer<Node> node;
    QSGTransformNode* xform = nullptr;
    QSGOpacityNode* group = nullptr;
    QSGClipNode* clip = nullptr;
    QSGOpacityNode* fade = nullptr;  // the graphic's own alpha
    QSGNode* content = nullptr;
    // A picture drawn at its scale on screen is a transform that takes the node's scale away,
    // over the image.
    enum Kind { None, Solid, Picture, AtScale, Skeleton } kind = None;
    QPointer<Graphic> graphic;
    quint64 xformVersion = 0;
    quint64 drawnVersion = 0;
    quint64 drawnXform = 0;
    QSGTexture* ownTexture = nullptr;  // text pictures belong to their mirror
    float textScale = 0;
    Rect textRect;
    QRectF textArea;  // in the node's item space
    QSize textPixels;
    QImage textImage;  // kept only for a yardstick's record
    OnScreen seen;  // the node's scale on screen at the last sync
    quint64 upload = 0;  // the serial of the upload the picture shows
    SceneMirror::Picture standIn;  // what a picture in window pixels stands for, for a record
    std::vector<QSGNode*> attached;
    quint64 generation = 0;
    // A skeleton's parts, in draw order: each an opacity (the slot's alpha) over a transform
    // (the unit square into the node) over the picture. Only parts with a picture are attached.
    struct Part {
      QSGOpacityNode* alpha = nullptr;
      QSGTransformNode* place = nullptr;
      QSGImageNode* image = nullptr;
      quint64 upload = 0;
      QSizeF seen;      // its size on screen at the last sync, when upright
      QSize pixels;     // the size of the copy it is drawn from; empty while it is transformed
      SceneMirror::Picture standIn;  // what a part drawn from a copy stands for, for a record
    };
    std::vector<Part> parts;
    std::vector<QSGNode*> shownParts;
    QHash<QString, std::shared_ptr<Texture>> partPictures;  // loaded once; empty for a missing one

    // The innermost node of the chain. Content and children hang here, so the group's alpha and
    // the clip apply to both.
    QSGNode* holder() const { return clip ? static_cast<QSGNode*>(clip) : group ? static_cast<QSGNode*>(group) : xform; }
    QSGNode* contentTop() const { return fade ? static_cast<QSGNode*>(fade) : content; }
    // No node in this list is owned by its parent, so each is deleted here exactly once; a QSGNode
    // unlinks itself from parent and children as it dies. The text texture goes last, after the
    // image node that shows it.
    ~Mirror() {
      for (QSGNode* n : {static_cast<QSGNode*>(fade), content, static_cast<QSGNode*>(clip),
                         static_cast<QSGNode*>(group), static_cast<QSGNode*>(xform)})
        delete n;
      DropParts();
      delete ownTexture;
    }
    void DropParts() {
      // place and image keep Qt's default ownership, so they go with their alpha node.
      for (Part& p : parts) delete p.alpha;
      parts.clear();
      shownParts.clear();
    }
  };
  // One per picture (and per tinted or filled form of it), kept while it is drawn; a picture
  // whose pixels change gets its upload renewed in the same place.
  struct Upload {
    QSGTexture* texture = nullptr;
    quint64 version = 0;  // of the picture's pixels when uploaded
    quint64 serial = 0;   // new for every texture made, so a node can tell that it must look again
    quint64 lastUsed = 0;  // the sync that last drew it
    int lastFrame = 0;     // the engine frame of that sync
    qint64 bytes = 0;
    bool derived = false;
    QImage image;  // kept only for a yardstick's record
    int idleFrames() const { return derived ? kDerivedIdleFrames : kTextureIdleFrames; }
  };
  struct Shown {
    QSGTexture* texture = nullptr;
    quint64 serial = 0;
  };

  QQuickWindow* window = nullptr;
  QSGTransformNode* root = nullptr;  // owned by the item's node tree
  bool rasterPictures = false;
  QHash<const Node*, Mirror*> mirrors;
  QHash<QString, Upload> uploads;
  quint64 generation = 0;
  quint64 lastSerial = 0;
  quint64 lastMirrorId = 0;
  qint64 cacheBytes = 0;
  qint64 droppedBytes = 0;  // since the heap was last trimmed
  int nextSweepFrame = std::numeric_limits<int>::max();
  int uploadsMade = 0;
  int attachedGraphics = 0;
  float dpr = 1;
  float viewHeight = 0;
  QHash<QString, std::pair<quint64, QImage>> recorded;  // the pictures of a record, by upload key
  bool wantsFrame = false;  // a picture waits for the next sync to be drawn from a copy


  ~State() {
    // Mirrors go before the uploads, because their image nodes point at those textures.
    qDeleteAll(mirrors);
    for (auto& u : uploads) delete u.texture;
  }

  int display = 0;
  void Sync(float viewHeight);
  bool Visit(Node* n, const Box& clip);
  Mirror* MirrorFor(Node* n);
  void SetChain(Mirror& m, bool group, bool clip);
  void UpdateContent(Mirror& m, Graphic* g);
  void UpdateSkeleton(Mirror& m, SkeletonGraphic* g, Color color, const Affine2& world, const OnScreen& at, bool steady,
                      bool moved);
  void SetKind(Mirror& m, Mirror::Kind kind);
  QSGImageNode* NewImageNode();
  static QSGImageNode* ImageNodeOf(const Mirror& m) {
    return static_cast<QSGImageNode*>(m.kind == Mirror::AtScale ? m.content->firstChild() : m.content);
  }
  OnScreen ScaleOnScreen(const Affine2& world) const;
  // Places the part `part` (in pixels of the picture drawn at its scale, whose corner is
  // `topLeft` in the node's item space): `unscale` takes the node's scale away above `image`.
  void PlaceAtScale(QSGTransformNode* unscale, QSGImageNode* image, const Affine2& world, const OnScreen& at,
                    QPointF topLeft, QRect part);
  void PlaceAtScale(Mirror& m, const Affine2& world, const OnScreen& at, QPointF topLeft, QRect part) {
    PlaceAtScale(static_cast<QSGTransformNode*>(m.content), ImageNodeOf(m), world, at, topLeft, part);
  }
  // `mayBeOpaque`: whether the picture may be uploaded as opaque when it has no transparent pixel;
  // `lasting`: whether it is likely drawn for a while, so that finding its opaque core pays.
  QSGTexture* NewTexture(const QImage& img, bool mayBeOpaque, bool lasting = false);
  bool Mipmapped() const;
  Shown Cached(const QString& key, quint64 version, bool derived, const std::function<QImage()>& make);
  QHash<QString, Upload>::iterator Drop(QHash<QString, Upload>::iterator it);
  void TrimWhenMuchWasDropped();
  void Sweep();
};

SceneMirror::State::Mirror* SceneMirror::State::MirrorFor(Node* n) {
  Mirror*& m = mirrors[n];
  if (m && m->node != n) {  // a new node where a destroyed one was
    delete m;
    m = nullptr;
  }
  if (!m) {
    m = new Mirror;
    m->id = ++lastMirrorId;
    m->node = n;
    m->xform = Own(new QSGTransformNode);
  }
  return m;
}

// Rebuilds the chain only when the group or the clip comes or goes. The old holder is emptied and
// attached cleared first, so Visit hangs everything under the new holder.
void SceneMirror::State::SetChain(Mirror& m, bool wantGroup, bool wantClip) {
  if (bool(m.group) == wantGroup && bool(m.clip) == wantClip) return;
  m.holder()->removeAllChildNodes();
  m.attached.clear();
  delete m.clip;
  m.clip = nullptr;
  delete m.group;
  m.group = nullptr;
  QSGNode* at = m.xform;
  if (wantGroup) {
    m.group = Own(new QSGOpacityNode);
    at->appendChildNode(m.group);
    at = m.group;
  }
  if (wantClip) {
    m.clip = Own(new QSGClipNode);
    // The hint lets the renderer clip with a plain scissor rectangle where the transform allows
    // it; the geometry serves the other cases.
    m.clip->setIsRectangular(true);
    auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 4);
    geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
    m.clip->setGeometry(geometry);
    // Qt now frees the geometry together with the clip node.
    m.clip->setFlag(QSGNode::OwnsGeometry);
    at->appendChildNode(m.clip);
  }
}

// A picture copied at its size onto whole pixels is drawn the same filtered or not; unfiltered,
// the software rasteriser blends it in one pass on the drawing thread instead of row by row,
// handing the rows of a tall one to its helper threads.
namespace {
void SetFiltering(QSGImageNode* node, QSGTexture::Filtering filtering) {
  if (node->filtering() != filtering) node->setFiltering(filtering);  // a change redraws the node
}
}  // namespace

void SceneMirror::State::SetKind(Mirror& m, Mirror::Kind kind) {
  if (m.kind == kind) return;
  delete m.content;
  m.content = nullptr;
  m.DropParts();
  if (kind == Mirror::Solid) m.content = Own(window->createRectangleNode());
  else if (kind == Mirror::Picture) m.content = Own(NewImageNode());
  else if (kind == Mirror::AtScale) {
    m.content = Own(new QSGTransformNode);
    m.content->appendChildNode(NewImageNode());
  }
  // The software renderer places a child added later by the state it kept for the parent, which
  // it keeps for transform, opacity and clip nodes but not for a plain node.
  else if (kind == Mirror::Skeleton) m.content = Own(new QSGTransformNode);
  // A picture goes under its fade once it has its texture (UpdateContent): the software renderer
  // reads the texture of every image node in its tree.
  const bool picture = kind == Mirror::Picture || kind == Mirror::AtScale;
  if (m.fade && m.content && !picture) m.fade->appendChildNode(m.content);
  m.kind = kind;
  m.drawnVersion = 0;
  m.upload = 0;
  m.attached.clear();  // a new node may sit where the old one was
}

// Scaled pictures are drawn smoothly. The image node filters by its own setting, whatever its
// texture's says (the software renderer reads only the node's), so both are set; renderers with
// mipmaps also get them, for pictures drawn far below their size.
bool SceneMirror::State::Mipmapped() const {
  return window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software;
}

QSGImageNode* SceneMirror::State::NewImageNode() {
  QSGImageNode* node = window->createImageNode();
  node->setFiltering(QSGTexture::Linear);
  if (Mipmapped()) node->setMipmapFiltering(QSGTexture::Linear);
  return node;
}

namespace {

// A picture in which every pixel is fully opaque, in a format without alpha (the same bits: an
// opaque pixel reads the same premultiplied or not); any other picture as it is. Renderers draw a
// texture without alpha as opaque: without blending, and leaving out what it covers. A single
// pixel that is not fully opaque keeps the picture blended. Finding out reads every pixel of an
// opaque picture and copies it once, which pays for a picture uploaded once and drawn for a
// while, not for one whose pixels change every frame (a video).
QImage OpaqueForm(const QImage& img) {
  const QImage::Format format = img.format();
  const bool argb = format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied;
  const bool rgba = format == QImage::Format_RGBA8888 || format == QImage::Format_RGBA8888_Premultiplied;
  if (!argb && !rgba) return img;
  const int w = img.width();
  for (int y = 0; y < img.height(); ++y) {
    const uchar* line = img.constScanLine(y);
    for (int x = 0; x < w; ++x) {
      const uchar alpha = argb ? uchar(qAlpha(reinterpret_cast<const QRgb*>(line)[x])) : line[4 * x + 3];
      if (alpha != 255) return img;
    }
  }
  QImage opaque = img;  // a copy of its own: the picture it came from keeps its format
  opaque.reinterpretAsFormat(argb ? QImage::Format_RGB32 : QImage::Format_RGBX8888);
  return opaque;
}

}  // namespace

QSGTexture* SceneMirror::State::NewTexture(const QImage& img, bool mayBeOpaque, bool lasting) {
  if (rasterPictures) return new RasterPicture(mayBeOpaque ? OpaqueForm(img) : img, lasting);
  QSGTexture* texture = window->createTextureFromImage(
      mayBeOpaque ? OpaqueForm(img) : img, Mipmapped() ? QQuickWindow::TextureHasMipmaps : QQuickWindow::CreateTextureOptions());
  texture->setFiltering(QSGTexture::Linear);
  if (Mipmapped()) texture->setMipmapFiltering(QSGTexture::Linear);
  return texture;
}

SceneMirror::State::Shown SceneMirror::State::Cached(const QString& key, quint64 version, bool derived,
                                                     const std::function<QImage()>& make) {
  Upload& u = uploads[key];
  u.derived = derived;
  if (!u.texture || u.version != version) {
    // Renewed in place: the old texture goes now, before anything could draw it again.
    delete u.texture;
    u.texture = nullptr;
    cacheBytes -= u.bytes;
    u.bytes = 0;
    const QImage img = make();
    if (img.isNull()) {
      uploads.remove(key);
      return {};
    }
    // Pictures from files keep their first pixels; those drawn at run time change theirs.
    u.texture = NewTexture(img, version == 1, version == 1 && !derived);
    u.version = version;
    u.serial = ++lastSerial;
    u.bytes = img.sizeInBytes();
    if (KeepPictures()) u.image = img;
    cacheBytes += u.bytes;
    ++uploadsMade;
  }
  u.lastUsed = generation;
  u.lastFrame = Time::frameCount();
  return {u.texture, u.serial};
}

namespace {

// The `from` part of a picture scaled to `size`, and of that the `part` that is drawn. Made
// larger, a picture is sampled between its pixels, as the rasteriser draws a picture scaled up
// (in half the time of a smooth scale), and only the part is drawn; made smaller, it is scaled
// smoothly, every pixel of the picture counted.
QImage AtSize(const QImage& picture, const QRect& from, QSize size, const QRect& part) {
  const QImage source = from == picture.rect() ? picture : picture.copy(from);
  if (size.width() >= source.width() && size.height() >= source.height()) {
    QImage out(part.size(), source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(-part.topLeft()), QSizeF(size)), source, QRectF(source.rect()));
    return out;
  }
  const QImage scaled = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return part == scaled.rect() ? scaled : scaled.copy(part);
}

QImage Tinted(const QImage& src, Color c) {
  QImage out = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&out);
  // Multiplying scales each channel of an opaque pixel: 200 under a tint of 0.5 becomes 100. The
  // opaque fill also makes transparent pixels opaque, which the next mode undoes.
  p.setCompositionMode(QPainter::CompositionMode_Multiply);
  p.fillRect(out.rect(), QColor::fromRgbF(c.r, c.g, c.b));
  // Keeps the tinted colours only as far as the source has alpha, which brings back the picture's
  // outline.
  p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  p.drawImage(0, 0, src);
  return out;
}

// The part of a picture a radial fill shows: a pie from the origin side, clockwise or not.
QImage RadialFilled(const QImage& src, float amount, int origin, bool clockwise) {
  QImage out(src.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(QPointF(0, 0), QSizeF(src.size()));
  // The full diagonal is twice the distance from the centre to a corner, so the arc lies outside
  // the picture and only the pie's straight edges cut it. For 30 by 40 the radius is 50 and the
  // corners are 25 away.
  const double radius = std::hypot(r.width(), r.height());
  QPainterPath pie;
  pie.moveTo(r.center());
  // Origin 1 gives 180 (left), 2 gives 90 (top) and 3 gives 0 (right).
  const double start = 270 - 90.0 * origin;  // Qt angles: 0 = right, counter-clockwise; origin 0 = bottom
  // A negative sweep runs clockwise: origin 0 with an amount of 0.25 goes from 270 to 180 and
  // shows the quarter between bottom and left.
  const double sweep = 360.0 * amount * (clockwise ? -1 : 1);
  pie.arcTo(QRectF(r.center().x() - radius, r.center().y() - radius, radius * 2, radius * 2), start, sweep);
  pie.closeSubpath();
  p.setClipPath(pie);
  p.drawImage(0, 0, src);
  return out;
}

}  // namespace

void SceneMirror::State::UpdateContent(Mirror& m, Graphic* g) {
  Node* n = m.node;
  const Color color = g->drawColor();
  const bool isText = qobject_cast<Text*>(g) != nullptr;
  auto* image = qobject_cast<Image*>(g);
  auto* raw = qobject_cast<RawImage*>(g);
  auto* skeleton = qobject_cast<SkeletonGraphic*>(g);
  std::shared_ptr<Texture> picture = image ? image->texture() : raw ? raw->texture() : nullptr;

  // The graphic's alpha fades the picture; a solid rectangle carries it in its colour.
  const bool solid = !isText && !skeleton && !picture && !(image && image->type() == Image::Filled && image->fillMethod() == Image::Radial360);
  const bool wantFade = !solid && color.a < 0.999f;
  if (bool(m.fade) != wantFade) {
    delete m.fade;  // lets go of the content, which is not owned by it
    m.fade = nullptr;
    if (wantFade) {
      m.fade = Own(new QSGOpacityNode);
      if (m.content) {
        if (m.content->parent()) m.content->parent()->removeChildNode(m.content);
        m.fade->appendChildNode(m.content);
      }
    }
    m.attached.clear();  // the holder's first child changed
  }
  if (m.fade) m.fade->setOpacity(color.a);

  const Rect r = n->rect();
  // A picture is drawn from a copy at its size on screen once its scale has held for a frame;
  // while the scale changes it is filtered, as the copy would be redone every frame. A node that
  // only turns keeps its scale.
  const Affine2& world = n->localToWorld();
  const OnScreen at = ScaleOnScreen(world);
  const bool steady = at == m.seen;
  m.seen = at;
  const bool changed = m.drawnVersion != g->visualVersion() || m.drawnXform != n->transformVersion();
  if (skeleton) {
    UpdateSkeleton(m, skeleton, color, world, at, steady, changed);
  } else if (isText) {
    auto* text = static_cast<Text*>(g);
    const bool fits = at.fits && std::abs(at.scale.x - at.scale.y) < 1e-4f * at.scale.x;
    const bool pixel = steady && fits;
    if (fits && !steady) wantsFrame = true;  // to draw it at its scale once the scale holds
    // At its scale the text is laid out at its exact scale on screen and drawn as it is; otherwise
    // its scale is rounded, so that a scale animation does not lay it out again every frame.
    const float worldScale = std::sqrt(std::abs(world.Determinant())) * dpr;
    const float scale = pixel ? at.scale.x : std::max(0.05f, std::round(worldScale * 32) / 32);
    SetKind(m, pixel ? Mirror::AtScale : Mirror::Picture);
    QSGImageNode* node = ImageNodeOf(m);
    bool place = changed;
    if (m.drawnVersion != g->visualVersion() || m.textScale != scale || !(m.textRect == r)) {
      QRectF area;
      const QImage img = text->Rasterize(r.size(), scale, area);
      delete m.ownTexture;
      m.ownTexture = img.isNull() ? nullptr : NewTexture(img, false);  // text has its see-through background
      m.textImage = KeepPictures() ? img : QImage();
      if (m.ownTexture) {
        node->setTexture(m.ownTexture);
        m.textArea = QRectF(r.x + area.x(), -(r.y + r.height) + area.y(), area.width(), area.height());
        node->setSourceRect(QRectF(QPointF(0, 0), QSizeF(img.size())));
        m.textPixels = img.size();
        if (!pixel) node->setRect(m.textArea);
        place = true;
      } else {
        SetKind(m, Mirror::None);
      }
      m.textScale = scale;
      m.textRect = r;
    }
    if (pixel && m.ownTexture && place) PlaceAtScale(m, world, at, m.textArea.topLeft(), QRect(QPoint(0, 0), m.textPixels));
    m.standIn = {m.textImage, QRectF(QPointF(0, 0), QSizeF(m.textPixels)), m.textArea};
  } else if (solid) {
    SetKind(m, Mirror::Solid);
    auto* rect = static_cast<QSGRectangleNode*>(m.content);
    QRectF target = ItemRect(r);
    if (image && image->type() == Image::Filled) {
      const float f = image->fillAmount();
      if (image->fillMethod() == Image::Horizontal) {
        const qreal w = target.width() * f;
        if (image->fillOrigin() == 1) target.setLeft(target.right() - w);
        else target.setWidth(w);
      } else {
        const qreal h = target.height() * f;
        if (image->fillOrigin() == 1) target.setHeight(h);
        else target.setTop(target.bottom() - h);
      }
    }
    if (changed) {
      rect->setRect(target);
      rect->setColor(ToQColor(color));
    }
  } else {
    const QImage* src = picture ? &picture->image() : nullptr;
    static const QImage white = [] {
      QImage w(64, 64, QImage::Format_ARGB32_Premultiplied);
      w.fill(Qt::white);
      return w;
    }();
    if (!src) src = &white;
    const QString base = picture ? QString::number(picture->id()) : QStringLiteral("white");
    const quint64 version = picture ? picture->version() : 1;
    const bool tinted = !IsWhite(color);
    const bool radial = image && image->type() == Image::Filled && image->fillMethod() == Image::Radial360;
    QString key = base;
    if (tinted) key += QStringLiteral("|%1").arg(ToQColor({color.r, color.g, color.b, 1}).rgb(), 0, 16);
    if (radial)
      key += QStringLiteral("|r%1,%2,%3").arg(int(std::lround(image->fillAmount() * 720))).arg(image->fillOrigin()).arg(image->fillClockwise());
    auto make = [&] {
      QImage img = *src;
      if (tinted) img = Tinted(img, color);
      if (radial) img = RadialFilled(img, image->fillAmount(), image->fillOrigin(), image->fillClockwise());
      return img;
    };

    QRectF target = ItemRect(r);
    QRectF source(0, 0, src->width(), src->height());
    if (raw) {
      const Rect uv = raw->uvRect();
      source = QRectF(uv.x * src->width(), (1 - uv.y - uv.height) * src->height(), uv.width * src->width(),
                      uv.height * src->height());
    }
    const bool keepAspect = (image && image->preserveAspect()) || (raw && raw->preserveAspect());
    if (keepAspect && source.width() > 0 && source.height() > 0) {
      const qreal aspect = source.width() / source.height();
      QSizeF s = target.size();
      if (s.width() / s.height() > aspect) s.setWidth(s.height() * aspect);
      else s.setHeight(s.width() / aspect);
      target = QRectF(target.center().x() - s.width() / 2, target.center().y() - s.height() / 2, s.width(), s.height());
    }
    if (image && image->type() == Image::Filled && !radial) {
      const qreal f = image->fillAmount();
      if (image->fillMethod() == Image::Horizontal) {
        if (image->fillOrigin() == 1) {
          target.setLeft(target.right() - target.width() * f);
          source.setLeft(source.right() - source.width() * f);
        } else {
          target.setWidth(target.width() * f);
          source.setWidth(source.width() * f);
        }
      } else {
        if (image->fillOrigin() == 1) {
          target.setHeight(target.height() * f);
          source.setHeight(source.height() * f);
        } else {
          target.setTop(target.bottom() - target.height() * f);
          source.setTop(source.bottom() - source.height() * f);
        }
      }
    }
    // The record holds the picture as the scene asks for it, before the savings below; one image
    // for each picture and colour, as a plain scene would load it once.
    if (KeepPictures()) {
      auto kept = recorded.find(key);
      if (kept == recorded.end() || kept->first != version) kept = recorded.insert(key, {version, make()});
      m.standIn = {kept->second, source, target};
    }
    const QRectF wholeSource = source, wholeTarget = target;
    if (picture && source.width() > 0 && source.height() > 0) {
      // The picture's transparent border is left out: only the part with pixels is drawn, at
      // the place the whole source would have put it.
      const QRectF kept = source.intersected(QRectF(picture->contentRect()));
      const qreal sx = target.width() / source.width(), sy = target.height() / source.height();
      target = kept.isEmpty() ? QRectF(target.topLeft(), QSizeF(0, 0))
                              : QRectF(target.x() + (kept.x() - source.x()) * sx, target.y() + (kept.y() - source.y()) * sy,
                                       kept.width() * sx, kept.height() * sy);
      if (!kept.isEmpty()) source = kept;
    }

    // The whole picture's size on screen in pixels, and the part of that which is drawn (what
    // has pixels), when the picture can be drawn from a copy at that size. The part is cut from
    // the copy of the whole, so that leaving the border out changes no pixel there either.
    QSize onScreen;
    QRect part;
    if (!radial && at.fits && wholeSource == QRectF(wholeSource.toRect()) && !target.isEmpty()) {
      onScreen = QSize(int(std::lround(wholeTarget.width() * at.scale.x)), int(std::lround(wholeTarget.height() * at.scale.y)));
      const bool scaled = onScreen != wholeSource.size().toSize();
      if (scaled && !onScreen.isEmpty()) {
        const double fx = onScreen.width() / wholeSource.width(), fy = onScreen.height() / wholeSource.height();
        part = QRect(QPoint(int(std::floor((source.left() - wholeSource.left()) * fx)), int(std::floor((source.top() - wholeSource.top()) * fy))),
                     QPoint(int(std::ceil((source.right() - wholeSource.left()) * fx)) - 1,
                            int(std::ceil((source.bottom() - wholeSource.top()) * fy)) - 1))
                   .intersected(QRect(QPoint(0, 0), onScreen));
      }
      // A picture drawn larger than its pixels (a backdrop stretched over the screen) gets a copy
      // no larger than the screen.
      const Vec2 screen = Screen::size();
      const qint64 most = std::max(qint64(source.width() * source.height()), qint64(screen.x) * qint64(screen.y));
      if (part.isEmpty() || qint64(part.width()) * part.height() > most) onScreen = {};
    }
    if (!onScreen.isEmpty() && !steady) {
      onScreen = {};
      wantsFrame = true;  // to draw it from a copy once the scale holds
    }
    const bool pixel = !onScreen.isEmpty();
    SetKind(m, pixel ? Mirror::AtScale : Mirror::Picture);
    QSGImageNode* node = ImageNodeOf(m);
    Shown shown;
    if (pixel) {
      const QRect from = wholeSource.toRect();
      shown = Cached(QStringLiteral("%1|@%2,%3,%4,%5>%6x%7@%8,%9,%10,%11")
                         .arg(key)
                         .arg(from.x())
                         .arg(from.y())
                         .arg(from.width())
                         .arg(from.height())
                         .arg(onScreen.width())
                         .arg(onScreen.height())
                         .arg(part.x())
                         .arg(part.y())
                         .arg(part.width())
                         .arg(part.height()),
                     version, false,
                     [&] { return AtSize(make(), from, onScreen, part); });
    } else {
      shown = Cached(key, version, tinted || radial, make);
    }
    if (!shown.texture) {
      SetKind(m, Mirror::None);
    } else {
      const bool renewed = m.upload != shown.serial;
      if (renewed) node->setTexture(shown.texture);
      if (changed || renewed) {
        if (pixel) {
          PlaceAtScale(m, world, at, wholeTarget.topLeft(), part);
          node->setSourceRect(QRectF(QPointF(0, 0), QSizeF(part.size())));
        } else {
          node->setRect(target);
          node->setSourceRect(source);
        }
        m.upload = shown.serial;
      }
    }
  }
  if (m.fade && m.content && !m.content->parent()) m.fade->appendChildNode(m.content);
  m.drawnVersion = g->visualVersion();
  m.drawnXform = n->transformVersion();
}

SceneMirror::State::OnScreen SceneMirror::State::ScaleOnScreen(const Affine2& w) const {
  OnScreen at;
  if (!(w.Determinant() > 0)) return at;  // mirrored or flat
  at.upright = w.a > 0 && w.d > 0 && std::abs(w.b) <= 1e-5f * w.a && std::abs(w.c) <= 1e-5f * w.d;
  if (at.upright) {
    at.scale = {w.a * dpr, w.d * dpr};
    at.fits = true;
    return at;
  }
  // Turned: only a scale that is the same along both axes comes out of the transform whole.
  const float sx = std::hypot(w.a, w.b), sy = std::hypot(w.c, w.d);
  at.scale = {sx * dpr, sy * dpr};
  at.fits = std::abs(sx - sy) <= 1e-4f * sx && std::abs(w.a * w.c + w.b * w.d) <= 1e-4f * sx * sy;
  return at;
}

void SceneMirror::State::PlaceAtScale(QSGTransformNode* unscale, QSGImageNode* image, const Affine2& world,
                                      const OnScreen& at, QPointF topLeft, QRect part) {
  // Under the node's own transform, one that takes its scale away leaves a move, and a turn for
  // a turned node, in device pixels. Upright, the corner goes on a whole pixel, so the
  // rasteriser copies the picture as it is; turned, it still samples no more pixels than it draws.
  const QMatrix4x4 matrix(1 / at.scale.x, 0, 0, 0, 0, 1 / at.scale.y, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  if (unscale->matrix() != matrix) unscale->setMatrix(matrix);
  QPointF corner(topLeft.x() * at.scale.x, topLeft.y() * at.scale.y);
  if (at.upright) {
    // In device pixels the node's origin sits at dpr times its place in the window.
    const double ex = double(dpr) * world.tx, ey = double(dpr) * (double(viewHeight) - world.ty);
    corner = QPointF(std::round(corner.x() + ex) - ex, std::round(corner.y() + ey) - ey);
  }
  const QRectF rect(corner + QPointF(part.topLeft()), QSizeF(part.size()));
  if (image->rect() != rect) image->setRect(rect);
  SetFiltering(image, at.upright ? QSGTexture::Nearest : QSGTexture::Linear);
}

void SceneMirror::State::UpdateSkeleton(Mirror& m, SkeletonGraphic* g, Color color, const Affine2& world,
                                        const OnScreen& at, bool steady, bool moved) {
  SetKind(m, Mirror::Skeleton);
  const std::vector<SkeletonDrawItem>& list = g->drawList();
  const bool redraw = m.drawnVersion != g->visualVersion();
  if (m.parts.size() > list.size()) {
    for (size_t i = list.size(); i < m.parts.size(); ++i) delete m.parts[i].alpha;
    m.parts.resize(list.size());
    m.shownParts.clear();
  }
  while (m.parts.size() < list.size()) {
    Mirror::Part p;
    p.alpha = Own(new QSGOpacityNode);
    p.place = new QSGTransformNode;
    p.image = NewImageNode();
    p.image->setRect(QRectF(-0.5, -0.5, 1, 1));
    p.alpha->appendChildNode(p.place);
    p.place->appendChildNode(p.image);
    m.parts.push_back(p);
  }

  const Vec2 screen = Screen::size();
  const double screenPixels = double(screen.x) * double(screen.y) * double(dpr) * double(dpr);
  std::vector<QSGNode*> want;
  want.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const SkeletonDrawItem& item = list[i];
    if (item.color.a <= 0) continue;
    auto found = m.partPictures.find(item.image);
    if (found == m.partPictures.end()) found = m.partPictures.insert(item.image, Resources::Load<Texture>(item.image));
    const std::shared_ptr<Texture>& picture = *found;
    if (!picture) continue;
    const Color tint{item.color.r * color.r, item.color.g * color.g, item.color.b * color.b, 1};
    const bool tinted = !IsWhite(tint);
    QString key = QString::number(picture->id());
    if (tinted) key += QStringLiteral("|%1").arg(ToQColor(tint).rgb(), 0, 16);
    auto make = [&] { return tinted ? Tinted(picture->image(), tint) : picture->image(); };
    Mirror::Part& p = m.parts[i];

    // An upright part whose size on screen held since the last sync is drawn, like a picture,
    // from a copy at that size with its corner on a whole pixel: the rasteriser copies it instead
    // of filtering every pixel. A part that turns or changes size is filtered as it goes.
    const Affine2& t = item.transform;
    const bool upright = at.upright && t.a > 0 && t.d > 0 && std::abs(t.b) <= 1e-5f * t.a && std::abs(t.c) <= 1e-5f * t.d;
    const QSizeF size = upright ? QSizeF(double(t.a) * at.scale.x, double(t.d) * at.scale.y) : QSizeF();
    QSize pixels;
    if (upright && steady && size == p.seen) {
      pixels = QSize(int(std::lround(size.width())), int(std::lround(size.height())));
      // A part drawn larger than its pixels gets a copy no larger than the screen.
      const double own = double(picture->size().width()) * picture->size().height();
      if (pixels.isEmpty() || double(pixels.width()) * pixels.height() > std::max(screenPixels, own)) pixels = {};
    } else if (upright) {
      wantsFrame = true;  // to draw it from a copy once its size holds
    }
    p.seen = size;
    Shown shown;
    if (pixels.isEmpty() || pixels == picture->size()) {
      shown = Cached(key, picture->version(), tinted, make);
    } else {
      shown = Cached(key + QStringLiteral("|@%1x%2").arg(pixels.width()).arg(pixels.height()), picture->version(), tinted,
                     [&] {
                       const QImage whole = make();
                       return AtSize(whole, whole.rect(), pixels, QRect(QPoint(0, 0), pixels));
                     });
    }
    if (!shown.texture) continue;
    const bool modeChanged = p.pixels != pixels;
    if (p.upload != shown.serial || modeChanged) {
      p.image->setTexture(shown.texture);
      p.image->setSourceRect(QRectF(QPointF(0, 0), QSizeF(pixels.isEmpty() ? picture->size() : pixels)));
      p.upload = shown.serial;
    }
    if (redraw || moved || modeChanged) {
      if (pixels.isEmpty()) {
        // The picture's y-up unit square, seen in the node's item space (y down), as ItemMatrix does.
        const QMatrix4x4 place(t.a, -t.c, 0, t.tx,
                               -t.b, t.d, 0, -t.ty,
                               0, 0, 1, 0,
                               0, 0, 0, 1);
        if (p.place->matrix() != place) p.place->setMatrix(place);
        if (modeChanged) p.image->setRect(QRectF(-0.5, -0.5, 1, 1));
        SetFiltering(p.image, QSGTexture::Linear);
        p.standIn = {};
      } else {
        const QPointF topLeft(double(t.tx) - double(t.a) / 2, -double(t.ty) - double(t.d) / 2);
        PlaceAtScale(p.place, p.image, world, at, topLeft, QRect(QPoint(0, 0), pixels));
        if (KeepPictures())
          p.standIn = {make(), QRectF(QPointF(0, 0), QSizeF(picture->size())), QRectF(topLeft, QSizeF(t.a, t.d))};
      }
      if (p.alpha->opacity() != item.color.a) p.alpha->setOpacity(item.color.a);
    }
    p.pixels = pixels;
    want.push_back(p.alpha);
  }
  if (want != m.shownParts) {
    SetChildren(m.content, want);
    m.shownParts = std::move(want);
  }
}

bool SceneMirror::State::Visit(Node* n, const Box& clip) {
  Mirror& m = *MirrorFor(n);
  m.generation = generation;
  if (m.xformVersion != n->transformVersion()) {
    m.xform->setMatrix(ItemMatrix(n));
    m.xformVersion = n->transformVersion();
  }

  float groupAlpha = 1;
  bool hasGroup = false;
  Graphic* graphic = nullptr;
  for (Component* c : n->components()) {
    if (!c->isActiveAndEnabled()) continue;
    if (auto* g = qobject_cast<CanvasGroup*>(c)) {
      hasGroup = true;
      groupAlpha *= g->alpha();
    } else if (!graphic) {
      graphic = qobject_cast<Graphic*>(c);
    }
  }
  if (hasGroup && groupAlpha <= 0) return false;  // a faded-out group costs nothing below it
  const bool clips = ClipsChildren(n);
  SetChain(m, hasGroup && groupAlpha < 1, clips);
  if (m.group) m.group->setOpacity(groupAlpha);

  const Box box = WorldBox(n);
  auto* skeleton = qobject_cast<SkeletonGraphic*>(graphic);
  const Box drawn = skeleton ? WorldBox(n, SkeletonArea(skeleton)) : box;
  std::vector<QSGNode*> want;
  if (graphic && !HidesOwnGraphic(n) && graphic->drawColor().a > 0 && drawn.Intersects(clip)) {
    UpdateContent(m, graphic);
    if (m.contentTop()) {
      want.push_back(m.contentTop());
      ++attachedGraphics;
    }
  }
  Box inner = clip;
  if (clips) {
    inner = clip.Intersected(box);
    const QRectF cr = ItemRect(n->rect());
    if (m.clip->clipRect() != cr) {
      m.clip->setClipRect(cr);
      QSGGeometry::Point2D* v = m.clip->geometry()->vertexDataAsPoint2D();
      v[0].set(float(cr.left()), float(cr.top()));
      v[1].set(float(cr.right()), float(cr.top()));
      v[2].set(float(cr.left()), float(cr.bottom()));
      v[3].set(float(cr.right()), float(cr.bottom()));
      m.clip->markDirty(QSGNode::DirtyGeometry);
    }
  }
  if (!inner.empty() || !clips) {
    for (Node* child : n->children())
      if (child->activeInHierarchy() && Visit(child, inner)) want.push_back(mirrors.value(child)->xform);
  }
  if (want != m.attached) {
    SetChildren(m.holder(), want);
    m.attached = std::move(want);
  }
  return !m.attached.empty();
}

void SceneMirror::State::Sync(float height) {
  viewHeight = height;
  wantsFrame = false;
  ++generation;
  attachedGraphics = 0;
  QMatrix4x4 top;
  top.translate(0, height);
  if (root->matrix() != top) root->setMatrix(top);
  const Vec2 screen = Screen::size();
  const Box view{0, 0, screen.x, screen.y};
  std::vector<QSGNode*> want;
  for (Canvas* c : Canvas::RootsInDrawOrder(display)) {
    Node* n = c->node();
    if (n->activeInHierarchy() && Visit(n, view)) want.push_back(mirrors.value(n)->xform);
  }
  // Rebuild the top level only when it changed, like every other level.
  std::vector<QSGNode*> have;
  for (QSGNode* ch = root->firstChild(); ch; ch = ch->nextSibling()) have.push_back(ch);
  if (have != want) {
    SetChildren(root, want);
  }
  Sweep();
}

void SceneMirror::State::Sweep() {
  for (auto it = mirrors.begin(); it != mirrors.end();) {
    if ((*it)->generation != generation) {
      delete *it;
      it = mirrors.erase(it);
    } else {
      ++it;
    }
  }
  // A detached mirror may still point at a freed upload; every picture is looked up again
  // before it is drawn, so it never shows a freed one.
  const int frame = Time::frameCount();
  nextSweepFrame = std::numeric_limits<int>::max();
  for (auto it = uploads.begin(); it != uploads.end();) {
    const int expires = it->lastFrame + it->idleFrames();
    if (it->lastUsed != generation && expires < frame) {
      it = Drop(it);  // erasing moves other entries: only the iterator it gives back stays good
      continue;
    }
    if (it->lastUsed != generation) nextSweepFrame = std::min(nextSweepFrame, expires + 1);
    ++it;
  }
  TrimWhenMuchWasDropped();
  const qint64 limit = cacheLimitBytes.load(std::memory_order_relaxed);
  if (cacheBytes <= limit) return;
  // What this frame draws stays whatever it weighs; of the rest, the longest undrawn goes first.
  std::vector<std::pair<quint64, QString>> idle;
  for (auto it = uploads.cbegin(); it != uploads.cend(); ++it)
    if (it->lastUsed < generation) idle.emplace_back(it->lastUsed, it.key());
  std::sort(idle.begin(), idle.end());
  for (const auto& [lastUsed, key] : idle) {
    if (cacheBytes <= limit) break;
    Drop(uploads.find(key));
  }
  TrimWhenMuchWasDropped();
}

void SceneMirror::State::TrimWhenMuchWasDropped() {
  // The pictures of a screen that went are freed a while after it; that is when their memory can
  // go back, a screen's worth at a time rather than at every small picture.
  if (droppedBytes < kTrimAfterBytes) return;
  droppedBytes = 0;
  ReturnFreedMemory();
}

QHash<QString, SceneMirror::State::Upload>::iterator SceneMirror::State::Drop(QHash<QString, Upload>::iterator it) {
  delete it->texture;
  cacheBytes -= it->bytes;
  droppedBytes += it->bytes;
  return uploads.erase(it);
}

namespace {
// What the record of one frame looks up: the full picture of every texture, and what each picture
// in window pixels stands for.
struct RecordIndex {
  QHash<const QSGTexture*, QImage> images;
  QHash<const QSGNode*, SceneMirror::Picture> standIns;
  QHash<const QSGNode*, quintptr> keys;
};

SceneMirror::Drawn RecordNode(const QSGNode* n, const RecordIndex& index) {
  SceneMirror::Drawn d;
  d.key = index.keys.value(n, quintptr(n));
  if (auto found = index.standIns.find(n); found != index.standIns.end()) {
    d.picture = *found;
    return d;
  }
  if (auto* t = dynamic_cast<const QSGTransformNode*>(n)) {
    d.matrix = t->matrix();
  } else if (auto* o = dynamic_cast<const QSGOpacityNode*>(n)) {
    d.opacity = o->opacity();
  } else if (auto* c = dynamic_cast<const QSGClipNode*>(n)) {
    d.clip = c->clipRect();
  } else if (auto* i = dynamic_cast<const QSGImageNode*>(n)) {
    d.picture = SceneMirror::Picture{index.images.value(i->texture()), i->sourceRect(), i->rect()};
    return d;
  } else if (auto* r = dynamic_cast<const QSGRectangleNode*>(n)) {
    d.color = r->color();
    d.rect = r->rect();
    return d;
  }
  for (const QSGNode* child = n->firstChild(); child; child = child->nextSibling())
    d.children.push_back(RecordNode(child, index));
  return d;
}
}  // namespace

SceneMirror::Drawn SceneMirror::Record() const {
  RecordIndex index;
  for (const auto& u : s_->uploads) index.images.insert(u.texture, u.image);
  for (const State::Mirror* m : s_->mirrors) {
    // Keys by mirror and role: a node freed and another made at its address is another node.
    quintptr role = 1;
    auto key = [&](const QSGNode* node) {
      if (node) index.keys.insert(node, quintptr(m->id) << 16 | role);
      ++role;
    };
    for (const QSGNode* node : {static_cast<const QSGNode*>(m->xform), static_cast<const QSGNode*>(m->group),
                                static_cast<const QSGNode*>(m->clip), static_cast<const QSGNode*>(m->fade),
                                static_cast<const QSGNode*>(m->content)})
      key(node);
    if (m->kind == State::Mirror::AtScale) key(m->content->firstChild());
    for (const State::Mirror::Part& p : m->parts) {
      key(p.alpha);
      key(p.place);
      key(p.image);
      if (!p.pixels.isEmpty() && !p.standIn.image.isNull()) index.standIns.insert(p.place, p.standIn);
    }
    if (m->ownTexture) index.images.insert(m->ownTexture, m->textImage);
    const bool picture = m->kind == State::Mirror::Picture || m->kind == State::Mirror::AtScale;
    if (picture && m->content && !m->standIn.image.isNull()) index.standIns.insert(m->content, m->standIn);
  }
  return RecordNode(s_->root, index);
}

void SceneMirror::setKeepPictures(bool keep) { keepPictures.store(keep, std::memory_order_relaxed); }

SceneMirror::SceneMirror(QQuickWindow* window, QSGTransformNode* root, bool rasterPictures)
    : s_(std::make_unique<State>()) {
  s_->window = window;
  s_->root = root;
  s_->rasterPictures = rasterPictures;
}

SceneMirror::~SceneMirror() = default;

QSGTransformNode* SceneMirror::root() const { return s_->root; }

// dpr affects only the scale at which text is rasterized, and viewHeight places the bottom edge.
void SceneMirror::Sync(int display, float dpr, float viewHeight) {
  s_->display = display;
  s_->dpr = dpr;
  s_->Sync(viewHeight);
}

int SceneMirror::mirroredNodeCount() const { return int(s_->mirrors.size()); }
int SceneMirror::attachedGraphicCount() const { return s_->attachedGraphics; }
qint64 SceneMirror::cacheBytes() const { return s_->cacheBytes; }
int SceneMirror::nextSweepFrame() const { return s_->nextSweepFrame; }
bool SceneMirror::wantsFrame() const { return s_->wantsFrame; }
int SceneMirror::uploadsMade() const { return s_->uploadsMade; }

void SceneMirror::setCacheLimit(qint64 bytes) { cacheLimitBytes.store(std::max<qint64>(bytes, 0), std::memory_order_relaxed); }
qint64 SceneMirror::cacheLimit() { return cacheLimitBytes.load(std::memory_order_relaxed); }

}  // namespace engine

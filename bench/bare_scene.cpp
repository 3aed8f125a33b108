/*
 * Replays recorded frames as plain Qt Quick items. Show numbers the frame and hands the record's
 * root to Place, which walks the tree depth first, takes each node's item from ItemFor and sets
 * its parent, order and properties. Pictures reach their Image items through an image provider,
 * under addresses that PictureUrl makes and remembers. An item that the walk doesn't reach is
 * hidden, not deleted, so a key that comes back finds its item again.
 */
#include "bench/bare_scene.h"

#include <QQuickImageProvider>

#include <stdexcept>

namespace bench {

using Drawn = engine::SceneMirror::Drawn;

// Serves the recorded pictures to the Image items, each cut to the part the engine drew.
class BareScene::Pictures : public QQuickImageProvider {
 public:
  Pictures() : QQuickImageProvider(QQuickImageProvider::Image) {}
  QImage requestImage(const QString& id, QSize* size, const QSize&) override {
    // An unknown id yields a null image. The requested size is ignored, so scaling is left to the
    // Image item.
    const QImage image = images.value(id);
    if (size) *size = image.size();
    return image;
  }
  QHash<QString, QImage> images;
};

namespace {
std::unique_ptr<QQmlComponent> Component(QQmlEngine& qml, const char* body) {
  auto c = std::make_unique<QQmlComponent>(&qml);
  c->setData(QByteArray("import QtQuick\n") + body, QUrl());
  if (c->isError()) throw std::runtime_error(c->errorString().toStdString());
  return c;
}
}  // namespace

BareScene::BareScene(QQuickWindow& window) : window_(window), pictures_(new Pictures) {
  qml_.addImageProvider(QStringLiteral("bare"), pictures_);
  group_ = Component(qml_, "Item { property alias m: t.matrix; transform: Matrix4x4 { id: t } }");
  clip_ = Component(qml_, "Item { clip: true; property Item inner: i; Item { id: i } }");
  image_ = Component(qml_, "Image { smooth: true }");
  rectangle_ = Component(qml_, "Rectangle {}");
}

BareScene::~BareScene() {
  // setParentItem sets only the visual parent, so no entry deletes another and each must be
  // deleted here. A clip's inner item is its QObject child and goes with it.
  for (const Item& i : items_) delete i.item;
}

QUrl BareScene::PictureUrl(const engine::SceneMirror::Picture& p) {
  // Rounds outward to whole pixels: a source at x 0.5, 10 wide, becomes x 0, 11 wide.
  const QRect part = p.source.toAlignedRect();
  const QString id = QStringLiteral("%1-%2-%3-%4-%5")
                         .arg(p.image.cacheKey())
                         .arg(part.x())
                         .arg(part.y())
                         .arg(part.width())
                         .arg(part.height());
  auto found = urls_.find(id);
  if (found != urls_.end()) return *found;
  pictures_->images.insert(id, part == p.image.rect() ? p.image : p.image.copy(part));
  return *urls_.insert(id, QUrl(QStringLiteral("image://bare/") + id));
}

// Returns the item kept under the node's key, or replaces it when the kind has changed. The
// reference holds only until the next insert into the hash.
BareScene::Item& BareScene::ItemFor(const Drawn& d, Kind kind) {
  auto found = items_.find(d.key);
  if (found != items_.end() && found->kind == kind) return *found;
  if (found != items_.end()) {
    delete found->item;
    items_.erase(found);
  }
  QQmlComponent& c = kind == Kind::Group ? *group_ : kind == Kind::Clip ? *clip_ : kind == Kind::Picture ? *image_ : *rectangle_;
  auto* item = qobject_cast<QQuickItem*>(c.create());
  if (!item) throw std::runtime_error(c.errorString().toStdString());
  Item made{kind, item, item};
  if (kind == Kind::Clip) made.inner = item->property("inner").value<QQuickItem*>();
  return *items_.insert(d.key, made);
}

void BareScene::Place(const Drawn& d, QQuickItem* parent, int order) {
  const Kind kind = d.picture ? Kind::Picture : d.color ? Kind::Rectangle : d.clip ? Kind::Clip : Kind::Group;
  Item& i = ItemFor(d, kind);
  i.seen = frame_;
  QQuickItem* item = i.item;
  if (item->parentItem() != parent) item->setParentItem(parent);
  // Reused items keep their old place among the siblings, so z carries the record's drawing order.
  item->setZ(order);
  item->setVisible(true);
  switch (kind) {
    case Kind::Picture: {
      if (d.picture->image.isNull()) {
        item->setVisible(false);
        break;
      }
      const QUrl url = PictureUrl(*d.picture);
      if (item->property("source").toUrl() != url) item->setProperty("source", url);
      const QRectF& t = d.picture->target;
      item->setX(t.x());
      item->setY(t.y());
      item->setSize(t.size());
      break;
    }
    case Kind::Rectangle:
      item->setProperty("color", *d.color);
      item->setX(d.rect.x());
      item->setY(d.rect.y());
      item->setSize(d.rect.size());
      break;
    case Kind::Clip:
      item->setX(d.clip->x());
      item->setY(d.clip->y());
      item->setSize(d.clip->size());
      // Children keep the coordinates of the clip's parent, so the inner item undoes the shift:
      // with a clip at x 100, inner sits at -100 and a child at 120 still shows at 120.
      i.inner->setX(-d.clip->x());
      i.inner->setY(-d.clip->y());
      break;
    case Kind::Group:
      item->setProperty("m", d.matrix);
      item->setOpacity(d.opacity);
      break;
  }
  // Placing the children adds items, which moves the entries of the hash.
  QQuickItem* inner = i.inner;
  for (int k = 0; k < int(d.children.size()); ++k) Place(d.children[std::size_t(k)], inner, k);
}

void BareScene::Show(const Drawn& frame) {
  ++frame_;
  Place(frame, window_.contentItem(), 0);
  for (Item& i : items_)
    if (i.seen != frame_) i.item->setVisible(false);
}

}  // namespace bench

/*
 * Draws an engine particle system into a texture that the graphic shows. Each update binds the
 * system if needed, steps it by unscaled time, turns the particles it reports into quads in node
 * space, and paints those quads into a canvas sized from the node. Rebuild has to run before
 * Paint, which takes its shapes from the quads alone. Initialize keeps the particle buffer at the
 * right size and is called again before each read.
 */
#include "host/ui_particle_system.h"

#include <QPainter>
#include <QTransform>

#include <cmath>
#include <numbers>

#include "engine/core/application.h"
#include "engine/core/node.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "host/lesson_path.h"

namespace com::vantrel::starter {

using engine::Vec2;

// Returns {left, bottom, right, top} with v pointing up, while frames count from the top-left
// tile. On a 4 by 2 whole sheet with one cycle, no curves or constant and half the life left,
// progress is 0.5 and the frame 4, giving {0, 0, 0.25, 0.5}: the first tile of the lower row.
UIParticleSystem::UvRect UIParticleSystem::SheetFrame(const engine::TextureSheetAnimation& sheet,
                                                      const engine::Particle& p) {
  // At least one tile each way keeps the divisions and modulos below from dividing by zero.
  const int tilesX = std::max(sheet.numTilesX, 1), tilesY = std::max(sheet.numTilesY, 1);
  const int frameCount = tilesX * tilesY;
  const float fw = 1.f / float(tilesX), fh = 1.f / float(tilesY);
  const float lifeLeft = p.startLifetime > 0 ? p.remainingLifetime / p.startLifetime : 0;
  float progress = 1 - lifeLeft;
  // The first source present wins: the minimum curve, the other curve, a positive constant, and
  // otherwise the plain age from 0 to 1.
  if (sheet.frameOverTimeMin)
    progress = sheet.frameOverTimeMin->Evaluate(progress);
  else if (sheet.frameOverTime)
    progress = sheet.frameOverTime->Evaluate(progress);
  else if (sheet.frameOverTimeConstant > 0)
    progress = sheet.frameOverTimeConstant - lifeLeft;
  progress *= sheet.cycleCount;
  // Only the fraction counts, so cycles repeat: age 0.5 with 3 cycles gives 1.5 and then 0.5. A
  // progress of exactly 1 wraps to the first frame.
  progress -= std::floor(progress);
  int frame;
  if (sheet.animation == engine::TextureSheetAnimation::Animation::WholeSheet) {
    frame = int(progress * float(frameCount));
  } else {
    // The random row comes from the particle's seed, so it stays the same from frame to frame
    // while the seed does.
    const int row = sheet.useRandomRow ? int(p.randomSeed % std::uint32_t(tilesY)) : sheet.rowIndex;
    frame = int(progress * float(tilesX)) + row * tilesX;
  }
  // The second modulo brings negative frames back into the sheet: on 4 by 2 tiles, row -1 starts
  // at frame -4, which becomes 4.
  frame = ((frame % frameCount) + frameCount) % frameCount;
  const float x = float(frame % tilesX) * fw;
  const float y = 1 - float(frame / tilesX + 1) * fh;
  return {x, y, x + fw, y + fh};
}

void UIParticleSystem::setParticleTexture(const QString& path) {
  texturePath_ = path;
  // A name that climbs out of the assets reads nothing.
  const QString file = LessonPath(engine::Application::assetsPath(), path);
  // A null image here makes shownImage fall back to the sprite.
  particleImage_ = file.isEmpty() ? QImage() : QImage(file);
}

void UIParticleSystem::setParticleSprite(const QString& path) {
  spritePath_ = path;
  sprite_ = path.isEmpty() ? nullptr : engine::Resources::Load<engine::Texture>(path);
}

QImage UIParticleSystem::shownImage() const {
  if (!particleImage_.isNull()) return particleImage_;
  return sprite_ ? sprite_->image() : QImage();
}

// Binding and its settings happen once, but the buffer size is compared on each call, so a changed
// maxParticles is picked up. Returns false while the node has no particle system.
bool UIParticleSystem::Initialize() {
  if (!system_) {
    system_ = node()->GetComponent<engine::ParticleSystem>();
    if (!system_) return false;
    // The graphic steps the system itself, on unscaled time, and draws in its own space.
    system_->simulateInUpdate = false;
    system_->scalingMode = engine::ParticleSystem::ScalingMode::Local;
    buffer_.clear();
  }
  const int count = std::clamp(system_->maxParticles, 0, kMaxParticles);
  if (int(buffer_.size()) != count) buffer_.resize(std::size_t(count));
  return true;
}

void UIParticleSystem::Awake() {
  if (!Initialize()) setEnabled(false);
}

void UIParticleSystem::Update() {
  if (!Initialize()) return;
  system_->Simulate(engine::Time::unscaledDeltaTime());
  Rebuild();
  Paint();
}

void UIParticleSystem::Rebuild() {
  // Clearing comes before the early return, so an inactive node leaves no quads and Paint empties
  // the canvas.
  quads_.clear();
  if (!system_ || !node()->activeInHierarchy()) return;
  Initialize();
  const int n = system_->GetParticles(buffer_);
  const auto& sheet = system_->textureSheetAnimation;
  for (int i = 0; i < n; ++i) {
    const engine::Particle& p = buffer_[std::size_t(i)];
    Vec2 pos{p.position.x, p.position.y};
    // World-space particles are brought into the node's space; the others are already in it. Size
    // and rotation are used as they are.
    if (system_->simulationSpace == engine::ParticleSystem::SimulationSpace::World) pos = node()->InverseTransformPoint(pos);
    // Degrees become radians with the sign flipped, so positive angles turn clockwise with y up:
    // at 90, `up` below points along +x.
    const float rotation = -p.rotation * std::numbers::pi_v<float> / 180.f;
    const float half = p.size * 0.5f;
    UvRect uv{0, 0, 1, 1};
    if (sheet.enabled) uv = SheetFrame(sheet, p);
    Quad q;
    q.color = p.color;
    // Corners and uvs share one order: bottom-left, top-left, top-right, bottom-right. Paint
    // relies on it.
    q.uvs[0] = {uv.x, uv.y}, q.uvs[1] = {uv.x, uv.w}, q.uvs[2] = {uv.z, uv.w}, q.uvs[3] = {uv.z, uv.y};
    if (rotation == 0) {
      q.corners[0] = pos + Vec2(-half, -half), q.corners[1] = pos + Vec2(-half, half);
      q.corners[2] = pos + Vec2(half, half), q.corners[3] = pos + Vec2(half, -half);
    } else {
      const Vec2 right = Vec2(std::cos(rotation), std::sin(rotation)) * half;
      const Vec2 up = Vec2(std::cos(rotation + std::numbers::pi_v<float> / 2), std::sin(rotation + std::numbers::pi_v<float> / 2)) * half;
      q.corners[0] = pos - right - up, q.corners[1] = pos - right + up;
      q.corners[2] = pos + right + up, q.corners[3] = pos + right - up;
    }
    quads_.push_back(q);
  }
}

void UIParticleSystem::Paint() {
  const engine::Rect r = node()->rect();
  // Node units to pixels: 1, or less for a node larger than the largest painted side.
  const float side = std::max(r.width, r.height);
  // One factor serves both sides, so the proportions hold: a longest side of twice the limit gives
  // 0.5.
  const float scale = side > float(kMaxPaintSide) ? float(kMaxPaintSide) / side : 1.f;
  // At least one pixel; a size that is not a number gets one too.
  auto pixels = [scale](float v) {
    const float p = v * scale;
    return p >= 1 ? std::min(int(p), kMaxPaintSide) : 1;
  };
  const int w = pixels(r.width), h = pixels(r.height);
  // Nothing to draw over a canvas already empty: the picture stays as it is.
  if (quads_.empty() && painted_ && paintedEmpty_ && painted_->size() == QSize(w, h)) {
    if (texture() != painted_) setTexture(painted_);
    return;
  }
  if (!painted_) painted_ = std::make_shared<engine::Texture>(QImage());
  QImage& canvas = painted_->Overwrite(QSize(w, h), QImage::Format_RGBA8888_Premultiplied);
  // Painting blends over what is there, so old pixels have to be cleared first.
  canvas.fill(Qt::transparent);
  paintedEmpty_ = quads_.empty();
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QImage picture = shownImage();
  for (const Quad& q : quads_) {
    // Node space (y up, origin at the pivot) to image space (y down, origin top-left).
    auto toImage = [&](Vec2 v) { return QPointF((v.x - r.x) * scale, h - (v.y - r.y) * scale); };
    // Reordered to start at the top-left and run clockwise as seen in the image, to match `from`
    // below.
    const QPolygonF target{toImage(q.corners[1]), toImage(q.corners[2]), toImage(q.corners[3]), toImage(q.corners[0])};
    painter.setOpacity(std::clamp(q.color.a, 0.f, 1.f));
    if (picture.isNull()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor::fromRgbF(q.color.r, q.color.g, q.color.b));
      painter.drawPolygon(target);
      continue;
    }
    const QSizeF s = picture.size();
    // v points up but image rows run down, so the top edge is 1 - v. For uvs {0, 0, 0.25, 0.5} on
    // a 400 by 200 picture the source starts at (0, 100) and measures 100 by 100.
    const QRectF source(q.uvs[0].x * s.width(), (1 - q.uvs[2].y) * s.height(), (q.uvs[2].x - q.uvs[0].x) * s.width(),
                        (q.uvs[2].y - q.uvs[0].y) * s.height());
    // The source's corners in the target's order (a polygon made from a rectangle has five).
    const QPolygonF from{QPointF(0, 0), QPointF(source.width(), 0), QPointF(source.width(), source.height()),
                         QPointF(0, source.height())};
    QTransform t;
    // No transform exists for a collapsed quad, such as that of a particle of size 0; it is
    // skipped.
    if (QTransform::quadToQuad(from, target, t)) {
      painter.setTransform(t);
      painter.drawImage(QPointF(0, 0), picture, source);
      painter.resetTransform();
    }
  }
  // The painter has to let go of the canvas before the texture is handed on.
  painter.end();
  setTexture(painted_);
}

}  // namespace com::vantrel::starter

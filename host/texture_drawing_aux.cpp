#include "host/texture_drawing_aux.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "host/lesson_path.h"

namespace com::vantrel::starter {

namespace {
// Far beyond every canvas and every offset added to it, and still far inside an int.
constexpr int kFar = 1 << 30;

// To the nearest integer, halves to the even neighbour; NaN and values beyond ±kFar land on
// ±kFar, off every canvas.
int RoundEven(float v) {
  if (!(v > -float(kFar))) return -kFar;
  if (!(v < float(kFar))) return kFar;
  return int(std::nearbyint(v));
}

// The cast cuts off the fraction: from 10 to 20 at t = 0.25 gives 12.5 and so 12.
std::uint8_t Lerp8(std::uint8_t from, std::uint8_t to, float t) {
  return std::uint8_t(std::clamp(int(float(from) + (float(to) - float(from)) * t), 0, 255));
}

std::uint8_t To8(float v) { return std::uint8_t(std::lround(std::clamp(std::isnan(v) ? 0.f : v, 0.f, 1.f) * 255.f)); }

constexpr std::int64_t kBytesPerPixel = sizeof(Color32);
}  // namespace

TextureDrawingAux::TextureDrawingAux(int width, int height, float, std::shared_ptr<HostMemory> memory)
    : width_(width), height_(height), memory_(std::move(memory)) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    throw std::invalid_argument("a canvas of " + std::to_string(width) + " x " + std::to_string(height) +
                                " (each side 1 … " + std::to_string(kMaxSide) + ")");
  pixelsHeld_ = Reserve(std::int64_t(width) * height * kBytesPerPixel,
                        QStringLiteral("a canvas of %1 x %2").arg(width).arg(height));
  pixels_.assign(std::size_t(width) * std::size_t(height), Color32{});
}

HostMemory::Reservation TextureDrawingAux::Reserve(std::int64_t bytes, const QString& what) {
  return memory_ ? memory_->Reserve(bytes, what) : HostMemory::Reservation();
}

std::shared_ptr<engine::Texture> TextureDrawingAux::Texture() {
  const int frame = engine::Time::frameCount();
  if (texture_ && (!dirty_ || frame == uploadFrame_)) return texture_;
  if (!texture_) {
    // The canvas has one texture, a copy of its pixels, renewed in place; it is held for as long
    // as the canvas or anything that shows it lives.
    auto held = std::make_shared<HostMemory::Reservation>(
        Reserve(std::int64_t(width_) * height_ * kBytesPerPixel,
                QStringLiteral("the texture of a %1 x %2 canvas").arg(width_).arg(height_)));
    texture_ = std::shared_ptr<engine::Texture>(new engine::Texture(QImage()), [held](engine::Texture* t) { delete t; });
  }
  QImage& image = texture_->Overwrite(QSize(width_, height_), QImage::Format_RGBA8888);
  if (image.isNull()) throw std::bad_alloc();
  for (int y = 0; y < height_; ++y) {
    // The array starts at the bottom row, an image at the top one.
    auto* line = reinterpret_cast<Color32*>(image.scanLine(height_ - 1 - y));
    std::copy_n(pixels_.begin() + std::ptrdiff_t(y) * width_, width_, line);
  }
  dirty_ = false;
  uploadFrame_ = frame;
  ++uploads_;
  return texture_;
}

void TextureDrawingAux::Clear(engine::Color c) {
  std::fill(pixels_.begin(), pixels_.end(), Color32{To8(c.r), To8(c.g), To8(c.b), To8(c.a)});
  Changed();
}

void TextureDrawingAux::SetPixels(std::vector<Color32> colors) {
  // A wrong count is refused before anything is written, so the canvas stays as it was.
  if (colors.size() != pixels_.size())
    throw std::out_of_range("SetPixels needs " + std::to_string(pixels_.size()) + " colours, not " +
                            std::to_string(colors.size()));
  pixels_ = std::move(colors);
  Changed();
}

void TextureDrawingAux::Plot(std::int64_t x, std::int64_t y, Color32 c, bool eraserMode) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Color32& px = pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
  if (eraserMode) {
    px = c;
  } else {
    const float t = float(c.a) / 255.f;
    px = {Lerp8(px.r, c.r, t), Lerp8(px.g, c.g, t), Lerp8(px.b, c.b, t), std::max(px.a, c.a)};
  }
  Changed();
}

void TextureDrawingAux::CheckRadius(int r) {
  if (r < 0 || r > kMaxRadius)
    throw std::invalid_argument("brush radius " + std::to_string(r) + " is outside 0 … " + std::to_string(kMaxRadius));
}

const std::vector<Color32>& TextureDrawingAux::CircleMask(int r, Color32 color) {
  CheckRadius(r);
  if (maskKey_ && maskKey_->first == r && maskKey_->second == color) return mask_;
  const Color32 background = color.a == 0 ? Color32{0, 0, 0, 1} : Color32{0, 0, 0, 0};
  const int side = 2 * r + 1;
  maskKey_.reset();
  maskHeld_.Release();
  mask_.clear();
  mask_.shrink_to_fit();
  maskHeld_ = Reserve(std::int64_t(side) * side * kBytesPerPixel, QStringLiteral("a brush of radius %1").arg(r));
  mask_.assign(std::size_t(side) * std::size_t(side), background);
  for (int i = -r; i <= r; ++i) {
    const int reach = RoundEven(std::sqrt(float(r * r - i * i)));
    for (int j = -reach; j <= reach; ++j) mask_[std::size_t((j + r) * side + (i + r))] = color;
  }
  maskKey_ = {r, color};
  ++masksBuilt_;
  return mask_;
}

void TextureDrawingAux::DrawCircleFill(int x, int y, int diameter, Color32 color, bool eraserMode) {
  CheckRadius(diameter);
  const std::int64_t r = diameter;
  // Only the rows and columns of the disc that fall on the canvas are visited.
  const std::int64_t j0 = std::max<std::int64_t>(-r, -std::int64_t(y)), j1 = std::min<std::int64_t>(r, height_ - 1 - std::int64_t(y));
  const std::int64_t i0 = std::max<std::int64_t>(-r, -std::int64_t(x)), i1 = std::min<std::int64_t>(r, width_ - 1 - std::int64_t(x));
  if (j0 > j1 || i0 > i1) return;
  const auto& mask = CircleMask(diameter, color);
  const std::int64_t side = 2 * r + 1;
  for (std::int64_t j = j0; j <= j1; ++j)
    for (std::int64_t i = i0; i <= i1; ++i)
      if (mask[std::size_t((j + r) * side + (i + r))] == color) Plot(x + i, y + j, color, eraserMode);
}

void TextureDrawingAux::DrawCircle(int x, int y, int diameter, Color32 color, bool eraserMode) {
  CheckRadius(diameter);
  if (diameter == 0) return Plot(x, y, color, eraserMode);
  const double step = std::numbers::pi / (4.0 * diameter);
  for (double angle = 0; angle <= 2 * std::numbers::pi; angle += step)
    Plot(std::int64_t(x) + RoundEven(float(std::cos(angle) * diameter)),
         std::int64_t(y) + RoundEven(float(std::sin(angle) * diameter)), color, eraserMode);
}

void TextureDrawingAux::DrawRectangle(int x, int y, int width, int height, Color32 color, bool eraserMode) {
  // Pixels outside the canvas are skipped anyway; clipping first keeps a huge rectangle cheap.
  const std::int64_t x0 = std::max(x, 0), x1 = std::min<std::int64_t>(std::int64_t(x) + width, width_);
  const std::int64_t y0 = std::max(y, 0), y1 = std::min<std::int64_t>(std::int64_t(y) + height, height_);
  for (std::int64_t j = y0; j < y1; ++j)
    for (std::int64_t i = x0; i < x1; ++i) Plot(i, j, color, eraserMode);
}

namespace {
// The steps k in [from, to) for which a + b·k can fall in [lo, hi] (margins included by the
// caller); the whole range when b is 0 and a is in, none when it is out.
void Keep(double a, double b, double lo, double hi, std::int64_t& from, std::int64_t& to) {
  if (std::abs(b) < 1e-9) {
    if (a < lo || a > hi) to = from;
    return;
  }
  double k0 = (lo - a) / b, k1 = (hi - a) / b;
  if (k0 > k1) std::swap(k0, k1);
  const double first = std::clamp(std::floor(k0), double(from), double(to));
  const double end = std::clamp(std::ceil(k1) + 1, first, double(to));
  from = std::int64_t(first);
  to = std::int64_t(end);
}
}  // namespace

void TextureDrawingAux::DrawRectangle(int x, int y, int width, int height, float angle, Color32 color,
                                      bool eraserMode) {
  if (width > kMaxTurnedSide || height > kMaxTurnedSide)
    throw std::invalid_argument("a turned rectangle of " + std::to_string(width) + " x " + std::to_string(height) +
                                " (each side at most " + std::to_string(kMaxTurnedSide) + ")");
  if (!std::isfinite(angle)) return;
  const float c = std::cos(angle), s = std::sin(angle);
  // Every write of one call has the same colour, so the order of the steps does not change the
  // result and each row can skip the steps that land off the canvas. The margins of 3 pixels
  // hold the rounding and the pixels written right of and above each step.
  const double loX = -3, hiX = width_ + 2.0, loY = -3, hiY = height_ + 2.0;
  for (std::int64_t j = -(height / 2); j < height / 2; ++j) {
    std::int64_t from = -(width / 2), to = width / 2;
    Keep(double(x) - double(s) * double(j), c, loX, hiX, from, to);
    Keep(double(y) + double(c) * double(j), s, loY, hiY, from, to);
    for (std::int64_t i = from; i < to; ++i) {
      const int px = RoundEven(c * float(i) - s * float(j) + float(x));
      const int py = RoundEven(s * float(i) + c * float(j) + float(y));
      Plot(px, py, color, eraserMode);
      Plot(std::int64_t(px) + 1, py, color, eraserMode);
      Plot(px, std::int64_t(py) + 1, color, eraserMode);
    }
  }
}

void TextureDrawingAux::DrawPolygon(const std::vector<engine::Vec2>& points, Color32 color, bool eraserMode) {
  if (points.size() > std::size_t(kMaxPolygonPoints))
    throw std::length_error("a polygon of " + std::to_string(points.size()) + " corners (at most " +
                            std::to_string(kMaxPolygonPoints) + ")");
  if (points.empty()) return;
  float minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
  for (const auto& p : points) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  const int xStart = std::max(RoundEven(minX), 0), yStart = std::max(RoundEven(minY), 0);
  const float xEnd = std::min(maxX, float(width_ - 1)), yEnd = std::min(maxY, float(height_ - 1));
  const std::size_t n = points.size();
  // Even-odd crossings, one row at a time: a pixel is inside when an odd number of the row's edge
  // crossings lie right of it, so each row sorts its crossings once instead of testing every edge
  // at every pixel. The crossing is the same expression the pixel test would compute.
  std::vector<float> crossings;
  crossings.reserve(n);
  for (int y = yStart; float(y) <= yEnd; ++y) {
    const float fy = float(y);
    crossings.clear();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
      const auto& pi = points[i];
      const auto& pj = points[j];
      if ((pi.y > fy) == (pj.y > fy)) continue;
      const float cross = (pj.x - pi.x) * (fy - pi.y) / (pj.y - pi.y) + pi.x;
      if (!std::isnan(cross)) crossings.push_back(cross);
    }
    std::sort(crossings.begin(), crossings.end());
    std::size_t atOrLeft = 0;
    for (int x = xStart; float(x) <= xEnd; ++x) {
      while (atOrLeft < crossings.size() && crossings[atOrLeft] <= float(x)) ++atOrLeft;
      if ((crossings.size() - atOrLeft) % 2 == 1) Plot(x, y, color, eraserMode);
    }
  }
}

void TextureDrawingAux::DrawPencil(engine::Vec2 from, engine::Vec2 to, int radius, Color32 color, bool eraserMode) {
  CheckRadius(radius);
  // Picks the direction whose y is not positive. The unsigned angle below cannot tell up from
  // down, and with this choice it does not need to.
  const engine::Vec2 d = to.y >= from.y ? from - to : to - from;
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  // The unsigned angle between d and (-1, 0); a zero-length stroke counts as angle 0.
  const float degrees = length > 1e-6f ? std::acos(std::clamp(-d.x / length, -1.f, 1.f)) * 180.f / std::numbers::pi_v<float> : 0.f;
  const float a = degrees * std::numbers::pi_v<float> / 180.f + std::numbers::pi_v<float> / 2;
  // Offset at right angles to the stroke, `radius` long. From (0, 0) to (10, 0) with radius 2, d
  // is (-10, 0), a is 90 degrees and o is (0, 2), so the band reaches from y = -2 to y = 2.
  const engine::Vec2 o = engine::Vec2(std::cos(a), std::sin(a)) * float(radius);
  DrawPolygon({from + o, from - o, to - o, to + o}, color, eraserMode);
  // The round end is drawn at `to` alone; in a chain of strokes the previous one has already
  // rounded the start.
  DrawCircleFill(RoundEven(to.x), RoundEven(to.y), radius, color, eraserMode);
}

void TextureDrawingAux::DrawTexture(int x, int y, const QImage& drawTexture) {
  const QImage src = drawTexture.convertToFormat(QImage::Format_RGBA8888);
  const std::int64_t j0 = std::max<std::int64_t>(0, -std::int64_t(y)), j1 = std::min<std::int64_t>(src.height(), height_ - std::int64_t(y));
  const std::int64_t i0 = std::max<std::int64_t>(0, -std::int64_t(x)), i1 = std::min<std::int64_t>(src.width(), width_ - std::int64_t(x));
  for (std::int64_t j = j0; j < j1; ++j) {
    const auto* line = reinterpret_cast<const Color32*>(src.constScanLine(int(src.height() - 1 - j)));
    for (std::int64_t i = i0; i < i1; ++i) {
      const Color32 c = line[i];
      const float t = std::clamp(float(c.a) / 255.f, 0.f, 1.f);
      Color32& px = pixels_[std::size_t(y + j) * std::size_t(width_) + std::size_t(x + i)];
      px = {Lerp8(px.r, c.r, t), Lerp8(px.g, c.g, t), Lerp8(px.b, c.b, t), Lerp8(px.a, c.a, t)};
    }
  }
  Changed();
}

void TextureDrawingAux::AppendFrom(const QImage& source) {
  const QImage src = source.convertToFormat(QImage::Format_RGBA8888);
  const int h = std::min(height_, src.height()), w = std::min(width_, src.width());
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const Color32*>(src.constScanLine(src.height() - 1 - y));
    Color32* row = pixels_.data() + std::size_t(y) * std::size_t(width_);
    for (int x = 0; x < w; ++x)
      if (row[x].a < line[x].a) row[x] = line[x];
  }
  Changed();
}

QString TextureDrawingAux::SaveToFile(const QString& file, const QString& root) {
  QString why;
  const QString target = LessonWritePath(root, file, &why);
  if (target.isEmpty()) return QStringLiteral("SaveToFile ") + why;
  QDir().mkpath(QFileInfo(target).path());
  if (!Texture()->image().save(target, "PNG")) return QStringLiteral("cannot write ") + target;
  return {};
}

}  // namespace com::vantrel::starter

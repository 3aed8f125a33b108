/*
 * Draws into a CPU pixel array and turns it into a texture on request. Rows run from the bottom
 * up, so pixel (x, y) sits at index y * width + x, and images are flipped on the way in and out.
 * Shapes end in SetPixel, which clips and blends, while Clear, SetPixels and DrawTexture write the
 * array directly. Writes call Changed, and Texture() rebuilds from the array when it is marked
 * dirty.
 */
#include "host/texture_drawing_aux.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "host/lesson_path.h"

namespace com::vantrel::starter {

namespace {
// To the nearest integer, halves to the even neighbour.
int RoundEven(float v) { return int(std::nearbyint(v)); }

// The cast cuts off the fraction: from 10 to 20 at t = 0.25 gives 12.5 and so 12.
std::uint8_t Lerp8(std::uint8_t from, std::uint8_t to, float t) {
  return std::uint8_t(std::clamp(int(float(from) + (float(to) - float(from)) * t), 0, 255));
}

// Rounds to nearest, unlike Lerp8: 0.5 gives 127.5 and so 128.
std::uint8_t To8(float v) { return std::uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }
}  // namespace

TextureDrawingAux::TextureDrawingAux(int width, int height, float) : width_(width), height_(height) {
  // Checked before the pixel array is sized, so a negative side never turns into a huge unsigned
  // count.
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    throw std::invalid_argument("a canvas of " + std::to_string(width) + " x " + std::to_string(height));
  pixels_.assign(std::size_t(width) * std::size_t(height), Color32{});
}

std::shared_ptr<engine::Texture> TextureDrawingAux::Texture() {
  const int frame = engine::Time::frameCount();
  // At most one rebuild per frame, however many strokes ask for it. Changes made after a rebuild
  // leave dirty_ set and show up with a call in a later frame.
  if (texture_ && (!dirty_ || frame == uploadFrame_)) return texture_;
  QImage image(width_, height_, QImage::Format_RGBA8888);
  for (int y = 0; y < height_; ++y) {
    // The array starts at the bottom row, an image at the top one.
    auto* line = reinterpret_cast<Color32*>(image.scanLine(height_ - 1 - y));
    // Copies whole rows as raw pixels, which relies on Color32 being four bytes in the order r, g,
    // b, a, like the image format.
    std::copy_n(pixels_.begin() + std::ptrdiff_t(y) * width_, width_, line);
  }
  // A rebuild makes a new texture object. Whoever holds the earlier pointer keeps the old picture
  // and has to call Texture() again.
  texture_ = std::make_shared<engine::Texture>(std::move(image));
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

void TextureDrawingAux::SetPixel(int x, int y, Color32 c, bool eraserMode) {
  // The shape methods rely on this check and may pass coordinates outside the canvas.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Color32& px = pixels_[std::size_t(y * width_ + x)];
  // Eraser mode overwrites all four channels, so a transparent colour really clears the pixel;
  // blending with alpha 0 would leave it unchanged.
  if (eraserMode) {
    px = c;
  } else {
    const float t = float(c.a) / 255.f;
    // Colour channels move towards the brush by its alpha, but the pixel's alpha never drops: red
    // 100 under brush red 200 with alpha 51 (t = 0.2) becomes 120, and an opaque pixel stays
    // opaque.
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
  // One mask is cached, for the last radius and colour. The returned reference shows different
  // contents after a call with another pair.
  if (maskKey_ && maskKey_->first == r && maskKey_->second == color) return mask_;
  // The background has to differ from `color`, because DrawCircleFill finds the disc by comparing
  // colours. A fully transparent brush could equal {0, 0, 0, 0}, so alpha 1 is used for it.
  const Color32 background = color.a == 0 ? Color32{0, 0, 0, 1} : Color32{0, 0, 0, 0};
  const int side = 2 * r + 1;
  mask_.assign(std::size_t(side) * std::size_t(side), background);
  for (int i = -r; i <= r; ++i) {
    // Half the height of the disc in column i: with r = 5 and i = 3 it is sqrt(25 - 9) = 4, so j
    // runs from -4 to 4.
    const int reach = RoundEven(std::sqrt(float(r * r - i * i)));
    for (int j = -reach; j <= reach; ++j) mask_[std::size_t((j + r) * side + (i + r))] = color;
  }
  maskKey_ = {r, color};
  ++masksBuilt_;
  return mask_;
}

void TextureDrawingAux::DrawCircleFill(int x, int y, int diameter, Color32 color, bool eraserMode) {
  // The value passed as `diameter` serves as the radius: 3 gives a disc 7 pixels across.
  const int r = diameter;
  const auto& mask = CircleMask(r, color);
  const int side = 2 * r + 1;
  for (int j = -r; j <= r; ++j) {
    if (y + j < 0 || y + j >= height_) continue;
    for (int i = -r; i <= r; ++i)
      if (mask[std::size_t((j + r) * side + (i + r))] == color) SetPixel(x + i, y + j, color, eraserMode);
  }
}

void TextureDrawingAux::DrawCircle(int x, int y, int diameter, Color32 color, bool eraserMode) {
  CheckRadius(diameter);
  // Steps are pi/4 of a pixel along the outline (about 0.79), close enough to leave no gaps. Here
  // too `diameter` is the radius.
  const double step = std::numbers::pi / (4.0 * diameter);
  for (double angle = 0; angle <= 2 * std::numbers::pi; angle += step) {
    SetPixel(x + RoundEven(float(std::cos(angle) * diameter)), y + RoundEven(float(std::sin(angle) * diameter)), color,
             eraserMode);
    // With 0 the step is infinite; the single centre pixel is drawn and the loop ends.
    if (diameter == 0) break;
  }
}

void TextureDrawingAux::DrawRectangle(int x, int y, int width, int height, Color32 color, bool eraserMode) {
  // Pixels outside the canvas are skipped anyway; clipping first keeps a huge rectangle cheap.
  const int x0 = std::max(x, 0), x1 = std::min<long long>(x + (long long)width, width_);
  // The sums are made in long long so that a large width or height cannot overflow int. The ends
  // are exclusive: x = -5 with width 10 covers columns 0 to 4.
  const int y0 = std::max(y, 0), y1 = std::min<long long>(y + (long long)height, height_);
  for (int j = y0; j < y1; ++j)
    for (int i = x0; i < x1; ++i) SetPixel(i, j, color, eraserMode);
}

void TextureDrawingAux::DrawRectangle(int x, int y, int width, int height, float angle, Color32 color,
                                      bool eraserMode) {
  const float c = std::cos(angle), s = std::sin(angle);
  // Offsets run around (x, y), which is the centre here and not a corner. Halves are whole
  // numbers, so a width of 5 gives i from -2 to 1.
  for (int i = -(width / 2); i < width / 2; ++i) {
    for (int j = -(height / 2); j < height / 2; ++j) {
      const int px = RoundEven(c * float(i) - s * float(j) + float(x));
      const int py = RoundEven(s * float(i) + c * float(j) + float(y));
      SetPixel(px, py, color, eraserMode);
      // Rounding rotated points can leave holes between neighbours, so the pixels to the right and
      // above are painted as well.
      SetPixel(px + 1, py, color, eraserMode);
      SetPixel(px, py + 1, color, eraserMode);
    }
  }
}

void TextureDrawingAux::DrawPolygon(const std::vector<engine::Vec2>& points, Color32 color, bool eraserMode) {
  if (points.empty()) return;
  float minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
  for (const auto& p : points) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  // The scan covers the polygon's bounding box cut to the canvas, so points far outside cost no
  // extra work.
  const int xStart = std::max(RoundEven(minX), 0), yStart = std::max(RoundEven(minY), 0);
  const float xEnd = std::min(maxX, float(width_ - 1)), yEnd = std::min(maxY, float(height_ - 1));
  const std::size_t n = points.size();
  for (int y = yStart; float(y) <= yEnd; ++y) {
    for (int x = xStart; float(x) <= xEnd; ++x) {
      // Even-odd rule: each edge crossed to the right of the pixel flips the flag, so an odd
      // number of crossings means inside.
      bool inside = false;
      for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const auto& pi = points[i];
        const auto& pj = points[j];
        // True just for edges with one end above the row and the other not, so a horizontal edge
        // never reaches the division by pj.y - pi.y. For a square from (0, 0) to (4, 4), columns
        // and rows 0 to 3 are filled and 4 is not.
        if ((pi.y > float(y)) != (pj.y > float(y)) &&
            float(x) < (pj.x - pi.x) * (float(y) - pi.y) / (pj.y - pi.y) + pi.x)
          inside = !inside;
      }
      if (inside) SetPixel(x, y, color, eraserMode);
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
  for (int j = 0; j < src.height(); ++j) {
    if (y + j < 0 || y + j >= height_) continue;
    const auto* line = reinterpret_cast<const Color32*>(src.constScanLine(src.height() - 1 - j));
    for (int i = 0; i < src.width(); ++i) {
      if (x + i < 0 || x + i >= width_) continue;
      const Color32 c = line[i];
      const float t = std::clamp(float(c.a) / 255.f, 0.f, 1.f);
      Color32& px = pixels_[std::size_t((y + j) * width_ + (x + i))];
      // Alpha is blended like the colours, unlike in SetPixel: an opaque pixel under a source
      // alpha of 51 drops to 214.
      px = {Lerp8(px.r, c.r, t), Lerp8(px.g, c.g, t), Lerp8(px.b, c.b, t), Lerp8(px.a, c.a, t)};
    }
  }
  Changed();
}

QString TextureDrawingAux::SaveToFile(const QString& file, const QString& root) {
  // An empty target means the path was refused. Errors come back as text, and an empty result
  // means the file was written.
  const QString target = LessonPath(root, file);
  if (target.isEmpty()) return QStringLiteral("SaveToFile stays inside the lesson folder: ") + file;
  // A folder that cannot be created is not reported here; the save below then fails and gives the
  // error.
  QDir().mkpath(QFileInfo(target).path());
  if (!Texture()->image().save(target, "PNG")) return QStringLiteral("cannot write ") + target;
  return {};
}

}  // namespace com::vantrel::starter

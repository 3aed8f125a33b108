#pragma once
// A CPU painting canvas for lesson exercises: brush dabs, rings, rectangles, polygons, pencil
// strokes and stamped images on an RGBA pixel array, row by row from the bottom row.
//
// Drawing only touches the array. The canvas's one texture is renewed from it in place when it is
// asked for, and at most once a frame, so a stroke of many dabs costs one upload.
//
// Every size a caller passes is bounded before any work is done (sides, radii, polygon corners,
// the sides of a turned rectangle), and coordinates far off the canvas cost nothing. With a
// HostMemory the pixels, each texture built from them and the brush mask are reserved from it
// first, so a canvas past the lesson's budget is refused before it is allocated.
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "host/host_memory.h"

namespace engine {
class Texture;
}

namespace com::vantrel::starter {

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  constexpr bool operator==(const Color32&) const = default;
};

class TextureDrawingAux {
 public:
  // Brush and ring radii beyond this are refused: they cannot be meant and would take minutes.
  static constexpr int kMaxRadius = 2048;
  // A canvas covers at most a screen (a tablet's is 2560 wide); a side of 8192 is far past that.
  static constexpr int kMaxSide = 8192;
  // A polygon is a drawn shape or a stroke segment: a few to a few hundred corners. Each row of
  // the fill visits every edge, so the count is bounded.
  static constexpr int kMaxPolygonPoints = 8192;
  // A turned rectangle is walked over its whole area; eight times the largest canvas side is past
  // anything that can show on a canvas and keeps its coordinates exact in float.
  static constexpr int kMaxTurnedSide = 8 * kMaxSide;

  // `scale` is accepted for the lesson code's sake and has no effect. Throws std::invalid_argument
  // for a side outside 1 … kMaxSide, and std::length_error when `memory` has no room for it.
  TextureDrawingAux(int width, int height, float scale = 1, std::shared_ptr<HostMemory> memory = {});

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<Color32>& pixels() const { return pixels_; }
  Color32 Pixel(int x, int y) const { return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)]; }

  // The canvas as a texture, always the same one; renewed from the pixels when they changed, at
  // most once a frame.
  std::shared_ptr<engine::Texture> Texture();
  int uploads() const { return uploads_; }

  void Clear() { Clear(engine::Color::Clear()); }
  void Clear(engine::Color clearColor);
  // Throws std::out_of_range unless `colors` holds exactly Width × Height colours.
  void SetPixels(std::vector<Color32> colors);
  void SetPixel(int x, int y, Color32 colour, bool eraserMode) { Plot(x, y, colour, eraserMode); }

  // The radius is the value passed as `diameter`. Throw std::invalid_argument outside 0 … kMaxRadius.
  void DrawCircleFill(int x, int y, int diameter, Color32 color, bool eraserMode);
  void DrawCircle(int x, int y, int diameter, Color32 color, bool eraserMode);
  void DrawRectangle(int x, int y, int width, int height, Color32 color, bool eraserMode);
  // Throws std::invalid_argument for a side past kMaxTurnedSide; a non-finite angle draws nothing.
  void DrawRectangle(int x, int y, int width, int height, float angle, Color32 color, bool eraserMode);
  void DrawPencil(engine::Vec2 from, engine::Vec2 to, int radius, Color32 color, bool eraserMode);
  // Throws std::length_error past kMaxPolygonPoints corners.
  void DrawPolygon(const std::vector<engine::Vec2>& points, Color32 color, bool eraserMode);
  // Stamps `drawTexture` with its bottom-left corner at (x, y), blended by its alpha.
  void DrawTexture(int x, int y, const QImage& drawTexture);
  // Takes each pixel of `source` (bottom-left corners together) whose alpha is above the canvas
  // pixel's; pixels beyond `source` stay.
  void AppendFrom(const QImage& source);
  // PNG of the canvas at `root` + "/" + `file`; a name that leaves `root` or names a file of the
  // lesson's package is refused. Error text.
  QString SaveToFile(const QString& file, const QString& root);

  // The disc mask of radius `r`: `color` inside, a colour that differs from it outside.
  const std::vector<Color32>& CircleMask(int r, Color32 color);
  int masksBuilt() const { return masksBuilt_; }

 private:
  static void CheckRadius(int r);
  void Changed() { dirty_ = true; }
  // SetPixel in 64-bit coordinates, so that offsets from a far-off centre cannot overflow.
  void Plot(std::int64_t x, std::int64_t y, Color32 colour, bool eraserMode);
  HostMemory::Reservation Reserve(std::int64_t bytes, const QString& what);

  int width_;
  int height_;
  std::shared_ptr<HostMemory> memory_;
  HostMemory::Reservation pixelsHeld_;
  std::vector<Color32> pixels_;
  std::shared_ptr<engine::Texture> texture_;
  bool dirty_ = true;
  int uploadFrame_ = -1;
  int uploads_ = 0;
  HostMemory::Reservation maskHeld_;
  std::vector<Color32> mask_;
  std::optional<std::pair<int, Color32>> maskKey_;
  int masksBuilt_ = 0;
};

}  // namespace com::vantrel::starter

/*
 * Checks the spline, the canvas, the memory ledger and the write-path rule directly in C++,
 * without a lesson or a script engine. Most tests compare results with values that can be worked
 * out by hand, often through a text picture of the canvas. Turned rectangles and polygons are
 * compared with slow reference versions that test each step. The remaining tests push sizes,
 * indices and coordinates to the ends of their types, where a call has to throw a certain
 * exception or draw nothing. Canvas rows count from the bottom, while images and the text pictures
 * start with the top row.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/core/resources.h"
#include "host/catmull_rom_spline.h"
#include "host/host_memory.h"
#include "host/lesson_path.h"
#include "host/texture_drawing_aux.h"

namespace com::vantrel::starter::test {
namespace {

using engine::Vec2;

// The tolerance suits coordinates up to about 50, which is what the splines here use.
void ExpectNear(Vec2 actual, Vec2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
}

// Six points make an open spline of three spans: the first and last point shape the curve but are
// not on it, so it runs from (10, 0) to (40, 0).
const std::vector<Vec2> kOpen = {{0, 0}, {10, 0}, {20, 10}, {30, 10}, {40, 0}, {50, 0}};
// A closed spline has one span for each point, here four, the last one leading from (0, 10) back
// to (0, 0).
const std::vector<Vec2> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

// The table covers the ways to ask for a position: one parameter over the whole spline, or a span
// index with a local parameter. For the middle of the four-point spline, x is (-0 + 9 * 10 + 9 *
// 20 - 30) / 16 = 15 and y is (9 * 10 - 10) / 16 = 5. At a control point the slope is half the
// distance between its neighbours, so the closed start has ((10 - 0) / 2, (0 - 10) / 2) = (5, -5).
// The static calls do not shift an open spline's index by one as the object does.
TEST(CatmullRomSplineTest, ValuesAndDerivativesFollowTheSpans) {
  const CatmullRomSpline four({{0, 0}, {10, 0}, {20, 10}, {30, 10}}, false);
  EXPECT_EQ(four.spanCount, 1);
  const CatmullRomSpline open(kOpen, false);
  const CatmullRomSpline closed(kSquare, true);
  EXPECT_EQ(open.spanCount, 3);
  EXPECT_EQ(closed.spanCount, 4);
  const struct {
    const char* name;
    Vec2 actual, expected;
  } cases[] = {
      {"open start is the second point", four.valueAt(0.f), {10, 0}},
      {"open end is the third point", four.valueAt(1.f), {20, 10}},
      {"open span middle", four.valueAt(0.5f), {15, 5}},
      {"open start slope", four.derivativeAt(0.f), {10, 5}},
      {"open end slope", four.derivativeAt(1.f), {10, 5}},
      {"later span by parameter", open.valueAt(1.f / 3), {20, 10}},
      {"span and local form", open.valueAt(1, 0.f), {20, 10}},
      {"last span end", open.valueAt(1.f), {40, 0}},
      {"closed start", closed.valueAt(0.f), {0, 0}},
      {"closed quarter", closed.valueAt(0.25f), {10, 0}},
      {"closed wraps from the last point", closed.valueAt(3, 1.f), {0, 0}},
      {"closed start slope", closed.derivativeAt(0.f), {5, -5}},
      {"static form uses the index unchanged", CatmullRomSpline::calculate(0.f, kOpen, false), {0, 0}},
      {"static span form", CatmullRomSpline::calculate(1, 0.f, kOpen, false), {10, 0}},
      {"static derivative", CatmullRomSpline::derivative(1, 0.f, kOpen, false), {10, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNear(c.actual, c.expected);
  }
}

// nearest() takes a start index and a count that limit the search, and approximate() turns a
// position into a parameter over the whole spline. Both use the numbering in which an open
// spline's first inner point is 0.
TEST(CatmullRomSplineTest, NearestPointAndPathParameter) {
  const CatmullRomSpline open(kOpen, false);
  const CatmullRomSpline closed(kSquare, true);
  // An open spline only counts its inner points and answers their index minus 1.
  EXPECT_EQ(open.nearest({0, 0}), 0);
  // The end point (50, 0) is closer to (49, 0) but is not an inner point, so (40, 0) at index 3
  // wins.
  EXPECT_EQ(open.nearest({49, 0}), 3);
  EXPECT_EQ(open.nearest({21, 9}), 1);
  // Only indices 0 and 1 are searched, so the answer is (20, 10) although (40, 0) is much closer.
  EXPECT_EQ(open.nearest({49, 0}, 0, 2), 1);
  EXPECT_EQ(closed.nearest({1, 9}), 3);
  // Starting at 3 with a count of 2, the search wraps and looks at indices 3 and 0. Corner (10, 0)
  // at index 1 would be nearer but is outside that range.
  EXPECT_EQ(closed.nearest({9, 1}, 3, 2), 0);
  // Inner control point k of an open spline sits at (k - 1) / spanCount.
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(open.approximate(open.controlPoints[std::size_t(k)]), float(k - 1) / 3, 1e-5f);
  }
  // (5, 0) is halfway along span 0 of four, so 0.5 / 4 = 0.125. (0, 5) is halfway along the
  // closing span 3, so 3.5 / 4 = 0.875.
  EXPECT_NEAR(closed.approximate(Vec2{5, 0}), 0.125f, 1e-5f);
  EXPECT_NEAR(closed.approximate(Vec2{0, 5}), 0.875f, 1e-5f);
  EXPECT_NEAR(open.locate({15, 5}), 1.f / 6, 1e-5f);
  EXPECT_NEAR(open.approximate({15, 5}, 0, 4), 1.f / 6, 1e-5f);

  // Two coinciding points: a point near them gets u = 0.
  const CatmullRomSpline twinOpen({{0, 0}, {10, 0}, {10, 0}, {20, 0}, {30, 0}}, false);
  // A segment without length gives no share of the way along it, so u falls back to 0 and must not
  // become NaN. The twins bound span 0 of two here, which gives 0 / 2 = 0; in the closed spline
  // below they bound span 1 of four, which gives 1 / 4 = 0.25.
  EXPECT_NEAR(twinOpen.approximate(Vec2{10, 1}, 1), 0.f, 1e-6f);
  const CatmullRomSpline twinClosed({{0, 0}, {10, 0}, {10, 0}, {0, 10}}, true);
  EXPECT_NEAR(twinClosed.approximate(Vec2{10, 1}, 2), 0.25f, 1e-6f);
}

// Covers the smallest inputs. An open spline needs four points, a closed one needs one, and a
// length needs two samples, since a single sample has no distance to measure.
TEST(CatmullRomSplineTest, LengthOfAStraightRunAndRefusedShapes) {
  const CatmullRomSpline line({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}}, false);
  // The curve covers the inner points from (10, 0) to (30, 0), so the length is 20 and not 40. On
  // a straight line the two end samples already give the full length.
  EXPECT_NEAR(line.approxLength(50), 20.f, 1e-3f);
  EXPECT_NEAR(line.approxLength(2), 20.f, 1e-3f);
  EXPECT_THROW(line.approxLength(1), std::invalid_argument);
  EXPECT_THROW(line.approxLength(0), std::invalid_argument);
  EXPECT_THROW(CatmullRomSpline({{0, 0}, {1, 1}, {2, 2}}, false), std::invalid_argument);
  EXPECT_THROW(CatmullRomSpline({}, true), std::invalid_argument);
  EXPECT_NO_THROW(CatmullRomSpline({{3, 4}}, true).valueAt(0.5f));
  CatmullRomSpline tooMany = line;
  // spanCount is a public field and can disagree with the number of points. The calls have to
  // notice that and throw, not index past the end of controlPoints.
  tooMany.spanCount = 40;
  EXPECT_THROW(tooMany.nearest({0, 0}), std::out_of_range);
  EXPECT_THROW(tooMany.approximate({0, 0}, 30), std::out_of_range);
  tooMany.spanCount = 0;
  EXPECT_THROW(tooMany.valueAt(0.5f), std::out_of_range);
}

constexpr Color32 kRed{255, 0, 0, 255};
constexpr Color32 kHalfBlue{0, 0, 255, 128};
constexpr Color32 kClear{0, 0, 0, 0};

// Ordinary writes blend by the colour's alpha and keep the larger of the two alphas, while eraser
// writes replace the pixel. With alpha 128 over 100, a channel keeps 100 * 127 / 255 = 49.8, cut
// to 49, and blue becomes 128 + 49.8 = 177.8, cut to 177.
TEST(TextureDrawingAuxTest, PixelWritesBlendEraseAndSkipOutside) {
  const struct {
    const char* name;
    Color32 before, colour;
    bool eraser;
    Color32 after;
  } cases[] = {
      {"opaque covers", {10, 20, 30, 40}, kRed, false, kRed},
      {"half alpha truncates each channel", {255, 255, 255, 255}, kHalfBlue, false, {127, 127, 255, 255}},
      {"blend keeps the larger alpha", {100, 100, 100, 50}, kHalfBlue, false, {49, 49, 177, 128}},
      {"alpha 0 changes nothing", {1, 2, 3, 200}, {90, 90, 90, 0}, false, {1, 2, 3, 200}},
      {"eraser writes the colour as is", {1, 2, 3, 200}, {90, 90, 90, 0}, true, {90, 90, 90, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextureDrawingAux canvas(2, 2);
    // The starting pixel is set in eraser mode, because a blended write would already change a
    // colour whose alpha is below 255.
    canvas.SetPixel(1, 1, c.before, true);
    canvas.SetPixel(1, 1, c.colour, c.eraser);
    EXPECT_EQ(canvas.Pixel(1, 1), c.after);
    EXPECT_EQ(canvas.Pixel(0, 0), kClear);
  }
  TextureDrawingAux canvas(2, 2);
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) canvas.SetPixel(x, y, kRed, true);
  for (const auto& px : canvas.pixels()) EXPECT_EQ(px, kClear);
  // Three colours for four pixels: a list that is too short is refused before it can be read past
  // its end.
  EXPECT_THROW(canvas.SetPixels(std::vector<Color32>(3)), std::out_of_range);
  canvas.SetPixels(std::vector<Color32>(4, kRed));
  EXPECT_EQ(canvas.Pixel(1, 0), kRed);
  canvas.Clear(engine::Color(0, 1, 0, 1));
  EXPECT_EQ(canvas.Pixel(0, 1), (Color32{0, 255, 0, 255}));
}

// The canvas as rows of '#' (painted) and '.', top row first.
std::string Picture(const TextureDrawingAux& canvas) {
  // Any alpha other than 0 counts as painted, so these pictures compare shapes and not colours.
  // Rows are walked from the highest y down, since y = 0 is the bottom of the canvas.
  QStringList rows;
  for (int y = canvas.Height() - 1; y >= 0; --y) {
    QString row;
    for (int x = 0; x < canvas.Width(); ++x) row += canvas.Pixel(x, y).a ? '#' : '.';
    rows << row;
  }
  return rows.join(' ').toStdString();
}

TEST(TextureDrawingAuxTest, ShapesCoverExactlyTheirPixels) {
  TextureDrawingAux disc(9, 9);
  // Columns one off the centre reach sqrt(8) = 2.83, rounded to 3, so the top row is three wide.
  // Columns two off reach sqrt(5) = 2.24, rounded to 2, and the outermost reach 0, so only the
  // middle row is seven wide.
  disc.DrawCircleFill(4, 4, 3, kRed, false);
  // Radius 3: 7 pixels across; the column reach is sqrt(r² - i²) rounded half to even.
  EXPECT_EQ(Picture(disc), "......... ...###... ..#####.. ..#####.. .#######. ..#####.. ..#####.. ...###... .........");

  TextureDrawingAux ring(9, 9);
  ring.DrawCircle(4, 4, 2, kRed, false);
  EXPECT_EQ(Picture(ring), "......... ......... ...###... ..##.##.. ..#...#.. ..##.##.. ...###... ......... .........");

  TextureDrawingAux rect(6, 4);
  rect.DrawRectangle(1, 1, 3, 2, kRed, false);
  // Without an angle, x and y are the lower left corner. This one starts below the canvas and ends
  // far beyond it, so just columns 4 and 5 are painted, over the full height.
  rect.DrawRectangle(4, -5, 100, 100, kRed, false);
  EXPECT_EQ(Picture(rect), "....## .##### .##### ....##");

  TextureDrawingAux turned(6, 6);
  // With an angle, even 0, x and y are the centre. The steps run from -1 to 0 on both axes and hit
  // columns and rows 1 and 2; the extra pixels right and above add column 3 and row 3 but not
  // their shared corner (3, 3).
  turned.DrawRectangle(2, 2, 2, 2, 0.f, kRed, false);
  // Each step writes its pixel and the ones right of and above it.
  EXPECT_EQ(Picture(turned), "...... ...... .##... .###.. .###.. ......");

  TextureDrawingAux triangle(6, 6);
  triangle.DrawPolygon({{0, 0}, {5, 0}, {0, 5}}, kRed, false);
  // Even-odd crossings: the top vertex row and the slanted edge stay out.
  EXPECT_EQ(Picture(triangle), "...... #..... ##.... ###... ####.. #####.");

  TextureDrawingAux stroke(10, 5);
  // The band lies between y = 1 and y = 3, and its upper edge stays out as in any polygon, so it
  // fills rows 1 and 2. The single pixel in row 3 is the top of the end disc at (8, 2).
  stroke.DrawPencil({1, 2}, {8, 2}, 1, kRed, false);
  // The band between the two offset edges, and the end disc (none at the start).
  EXPECT_EQ(Picture(stroke), ".......... ........#. .######### .########. ..........");
}

// The brush mask is kept between calls because rebuilding it for each dab would be wasteful. The
// counter shows when one was built: five equal dabs need one, a new radius a second, and a new
// colour at the same radius a third.
TEST(TextureDrawingAuxTest, MaskIsCachedPerSizeAndColourAndRadiiAreBounded) {
  TextureDrawingAux canvas(16, 16);
  for (int i = 0; i < 5; ++i) canvas.DrawCircleFill(8, 8, 2, kRed, false);
  EXPECT_EQ(canvas.masksBuilt(), 1);
  canvas.DrawCircleFill(8, 8, 3, kRed, false);
  canvas.DrawCircleFill(8, 8, 3, kHalfBlue, false);
  EXPECT_EQ(canvas.masksBuilt(), 3);
  // A transparent colour still gets a mask whose outside differs from it.
  const auto& mask = canvas.CircleMask(1, kClear);
  // The mask for radius 1 is 3 x 3, so entry 0 is a corner outside the disc and entry 4 is the
  // centre. If both held the same clear colour, drawing could not tell which entries to skip.
  EXPECT_EQ(mask[0], (Color32{0, 0, 0, 1}));
  EXPECT_EQ(mask[4], kClear);
  for (int bad : {-1, TextureDrawingAux::kMaxRadius + 1}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(canvas.DrawCircleFill(1, 1, bad, kRed, false), std::invalid_argument);
    EXPECT_THROW(canvas.DrawCircle(1, 1, bad, kRed, false), std::invalid_argument);
    EXPECT_THROW(canvas.DrawPencil({0, 0}, {3, 3}, bad, kRed, false), std::invalid_argument);
  }
}

// Stamping an image blends alpha like the other channels, unlike SetPixel, which keeps the larger
// alpha. White under black with alpha 64 gives 255 * 191 / 255 = 191 for the colours and (64 * 64
// + 255 * 191) / 255 = 207 for alpha.
TEST(TextureDrawingAuxTest, ImagesBlendByTheirAlphaAndTheTextureIsUploadedOncePerFrame) {
  TextureDrawingAux canvas(3, 2);
  canvas.Clear(engine::Color(1, 1, 1, 1));
  QImage stamp(2, 1, QImage::Format_RGBA8888);
  stamp.setPixelColor(0, 0, QColor(0, 0, 0, 255));
  stamp.setPixelColor(1, 0, QColor(0, 0, 0, 64));
  canvas.DrawTexture(1, 1, stamp);
  // Row -5 is below the canvas, so nothing may change; an unchecked index would write outside the
  // pixels.
  canvas.DrawTexture(2, -5, stamp);
  EXPECT_EQ(canvas.Pixel(0, 1), (Color32{255, 255, 255, 255}));
  EXPECT_EQ(canvas.Pixel(1, 1), (Color32{0, 0, 0, 255}));
  EXPECT_EQ(canvas.Pixel(2, 1), (Color32{191, 191, 191, 207}));

  const auto first = canvas.Texture();
  canvas.SetPixel(0, 0, kRed, true);
  EXPECT_EQ(canvas.Texture(), first);  // same frame: no second upload
  EXPECT_EQ(canvas.uploads(), 1);
  // Row 0 of the texture is the top row of the canvas.
  EXPECT_EQ(first->image().pixelColor(1, 0), QColor(0, 0, 0, 255));

  QTemporaryDir dir;
  // SaveToFile returns an error text, and an empty text means success. The folder art does not
  // exist beforehand and is created by the call.
  EXPECT_TRUE(canvas.SaveToFile("art/trace.png", dir.path()).isEmpty());
  EXPECT_EQ(QImage(dir.path() + "/art/trace.png").size(), QSize(3, 2));
  // Names that leave the folder by a parent step, by an absolute path or by a detour through a
  // subfolder are refused, and so is the empty name.
  for (const char* escape : {"../out.png", "/tmp/out.png", "a/../../out.png", ""}) {
    SCOPED_TRACE(escape);
    EXPECT_FALSE(canvas.SaveToFile(escape, dir.path()).isEmpty());
  }
}

}  // namespace
}  // namespace com::vantrel::starter::test

namespace com::vantrel::starter::test {
namespace {

// The shapes as the plain formulas give them, every step tested: what the clipped and row-wise
// drawing must reproduce pixel for pixel.
std::string ReferenceTurned(int w, int h, int x, int y, int width, int height, float angle) {
  // Halves are integer divisions, so a width of 5 runs from -2 to 1, which is four steps, and a
  // width of 1 gives no step at all. The centre is added before rounding; rounding earlier would
  // move some pixels and break the exact comparison.
  TextureDrawingAux canvas(w, h);
  const float c = std::cos(angle), s = std::sin(angle);
  for (int i = -(width / 2); i < width / 2; ++i)
    for (int j = -(height / 2); j < height / 2; ++j) {
      const int px = int(std::nearbyint(c * float(i) - s * float(j) + float(x)));
      const int py = int(std::nearbyint(s * float(i) + c * float(j) + float(y)));
      canvas.SetPixel(px, py, kRed, false);
      canvas.SetPixel(px + 1, py, kRed, false);
      canvas.SetPixel(px, py + 1, kRed, false);
    }
  return Picture(canvas);
}

std::string ReferencePolygon(int w, int h, const std::vector<Vec2>& points) {
  // Tests each pixel of the bounding box by the even-odd rule. The box is limited to the canvas
  // first, so polygons reaching far outside stay cheap here too.
  TextureDrawingAux canvas(w, h);
  float minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
  for (const auto& p : points) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  for (int y = std::max(int(std::nearbyint(minY)), 0); float(y) <= std::min(maxY, float(h - 1)); ++y)
    for (int x = std::max(int(std::nearbyint(minX)), 0); float(x) <= std::min(maxX, float(w - 1)); ++x) {
      bool inside = false;
      // j trails i by one, and the first pair joins the last point to the first, which closes the
      // outline.
      for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const auto& pi = points[i];
        const auto& pj = points[j];
        // The first condition holds only when the ends lie on different sides of the row, so pj.y
        // - pi.y cannot be 0 in the division. Using > for both ends counts a vertex that lies on
        // the row for one side only, so it is not crossed twice.
        if ((pi.y > float(y)) != (pj.y > float(y)) && float(x) < (pj.x - pi.x) * (float(y) - pi.y) / (pj.y - pi.y) + pi.x)
          inside = !inside;
      }
      if (inside) canvas.SetPixel(x, y, kRed, false);
    }
  return Picture(canvas);
}

// The rectangles include ones partly and wholly off the canvas, one with no width and one whose
// steps come to none. The polygons include half coordinates, where rounding decides the first row,
// a self-crossing star, a concave shape and three equal points that enclose nothing.
TEST(TextureDrawingAuxTest, TurnedRectanglesAndPolygonsMatchThePlainFormulas) {
  const struct {
    int x, y, width, height;
    float angle;
  } turned[] = {{6, 6, 5, 3, 0.3f}, {2, 9, 12, 7, 2.1f}, {-4, 5, 20, 4, -0.7f}, {7, 7, 3, 30, 1.5707964f},
                {20, 20, 9, 9, 3.9f}, {0, 0, 1, 1, 0.f}, {5, 5, 0, 4, 0.2f}};
  for (const auto& t : turned) {
    SCOPED_TRACE(testing::Message() << t.x << "," << t.y << " " << t.width << "x" << t.height << " @" << t.angle);
    TextureDrawingAux canvas(14, 12);
    canvas.DrawRectangle(t.x, t.y, t.width, t.height, t.angle, kRed, false);
    EXPECT_EQ(Picture(canvas), ReferenceTurned(14, 12, t.x, t.y, t.width, t.height, t.angle));
  }
  const std::vector<std::vector<Vec2>> polygons = {
      {{1, 1}, {11, 2}, {6, 10}},
      {{0.5f, 0.5f}, {12.5f, 0.5f}, {12.5f, 9.5f}, {0.5f, 9.5f}},
      {{2, 1}, {10, 1}, {3, 9}, {6, -2}, {9, 9}},  // a crossing star
      {{-5, -5}, {30, 4}, {4, 30}},
      {{3, 3}, {3, 3}, {3, 3}},
      {{1, 2}, {9, 2}, {9, 8}, {5, 4}, {1, 8}},
  };
  for (std::size_t k = 0; k < polygons.size(); ++k) {
    SCOPED_TRACE(k);
    TextureDrawingAux canvas(14, 12);
    canvas.DrawPolygon(polygons[k], kRed, false);
    EXPECT_EQ(Picture(canvas), ReferencePolygon(14, 12, polygons[k]));
  }
}

// Limits are checked before any work, and shapes within the limits are clipped to the canvas. Too
// large a size throws invalid_argument, too many polygon points length_error.
TEST(TextureDrawingAuxTest, SizesAreBoundedAndFarOffShapesCostNothing) {
  TextureDrawingAux canvas(8, 8);
  // A turned rectangle far larger than the canvas covers it, visiting only what lands on it.
  canvas.DrawRectangle(4, 4, 60000, 60000, 0.3f, kRed, false);
  for (const auto& px : canvas.pixels()) EXPECT_EQ(px, kRed);
  EXPECT_THROW(canvas.DrawRectangle(0, 0, 2000000000, 2000000000, 0.5f, kRed, false), std::invalid_argument);
  EXPECT_THROW(canvas.DrawPolygon(std::vector<Vec2>(TextureDrawingAux::kMaxPolygonPoints + 1), kRed, false),
               std::length_error);
  EXPECT_THROW(TextureDrawingAux(TextureDrawingAux::kMaxSide + 1, 1), std::invalid_argument);

  // Centres and corners at the ends of the int range, or not numbers at all, draw nothing.
  TextureDrawingAux far(8, 8);
  // Adding a radius or a width to these values in int would overflow, which is undefined
  // behaviour, so the drawing code has to clip without forming such sums.
  const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
  far.DrawCircleFill(big, big, 5, kRed, false);
  far.DrawCircle(small, big, 5, kRed, false);
  far.DrawRectangle(big, small, big, big, kRed, false);
  far.DrawRectangle(big, big, 10, 10, 0.5f, kRed, false);
  // The canvas class draws nothing for an angle that is not a number; the refusal with a message
  // belongs to the script bindings.
  far.DrawRectangle(1, 1, 4, 4, std::numeric_limits<float>::quiet_NaN(), kRed, false);
  const float nan = std::numeric_limits<float>::quiet_NaN(), huge = 1e30f;
  far.DrawPolygon({{nan, 1}, {4, nan}, {6, 6}}, kRed, false);
  far.DrawPencil({huge, huge}, {-huge, huge}, 2, kRed, false);
  far.DrawPencil({nan, 1}, {2, nan}, 2, kRed, false);
  QImage stamp(2, 2, QImage::Format_RGBA8888);
  stamp.fill(Qt::red);
  far.DrawTexture(big, small, stamp);
  for (const auto& px : far.pixels()) EXPECT_EQ(px, kClear);
}

// Pixels are copied whole where the source's alpha wins, with no blending: the first becomes
// exactly (200, 0, 0, 150). SetPixels fills from the bottom row up, so the fourth colour is
// Pixel(0, 1).
TEST(TextureDrawingAuxTest, AppendTakesOnlyStrictlyHigherAlphaAndClearingEmpties) {
  TextureDrawingAux target(3, 2);
  target.SetPixels({{1, 1, 1, 100}, {2, 2, 2, 100}, {3, 3, 3, 100}, {4, 4, 4, 0}, {5, 5, 5, 255}, {6, 6, 6, 10}});
  // Two columns, one row: it meets the target's bottom row only.
  QImage source(2, 1, QImage::Format_RGBA8888);
  source.setPixelColor(0, 0, QColor(200, 0, 0, 150));
  source.setPixelColor(1, 0, QColor(0, 200, 0, 100));
  target.AppendFrom(source);
  EXPECT_EQ(target.Pixel(0, 0), (Color32{200, 0, 0, 150}));  // higher alpha: taken
  EXPECT_EQ(target.Pixel(1, 0), (Color32{2, 2, 2, 100}));    // equal alpha: the old pixel stays
  EXPECT_EQ(target.Pixel(2, 0), (Color32{3, 3, 3, 100}));    // beyond the source: stays
  EXPECT_EQ(target.Pixel(0, 1), (Color32{4, 4, 4, 0}));      // above the source: stays
  target.Clear();
  for (const auto& px : target.pixels()) EXPECT_EQ(px, kClear);
}

// Start and count near the ends of int must be checked without adding them, since the sum would
// overflow. The accepted start differs by kind: -1 is valid for nearest() on an open spline,
// because it means the first control point, but not on a closed one.
TEST(CatmullRomSplineTest, IndicesAndCountsOutsideTheSplineAreBounded) {
  const CatmullRomSpline closed(kSquare, true);
  const CatmullRomSpline open(kOpen, false);
  const int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
  // Going round a closed spline more than once finds nothing nearer.
  EXPECT_EQ(closed.nearest({1, 9}, 0, most), 3);
  EXPECT_EQ(closed.nearest({9, 1}, 2, most), 1);
  EXPECT_EQ(open.nearest({49, 0}, 0, most), 3);
  // An open spline's start counts from its first inner point: -1 is its first point.
  EXPECT_EQ(open.nearest({0, 0}, -1, 3), -1);
  for (auto [start, count] : {std::pair{most, 1}, {least, most}}) {
    SCOPED_TRACE(start);
    EXPECT_THROW(open.nearest({0, 0}, start, count), std::out_of_range);
    EXPECT_THROW(closed.nearest({0, 0}, start, count), std::out_of_range);
  }
  EXPECT_THROW(closed.nearest({0, 0}, -1, 3), std::out_of_range);
  for (int span : {most, least}) {
    SCOPED_TRACE(span);
    EXPECT_THROW(open.valueAt(span, 0.5f), std::out_of_range);
    EXPECT_THROW(closed.derivativeAt(span, 0.5f), std::out_of_range);
    EXPECT_THROW(open.approximate({0, 0}, span), std::out_of_range);
  }
  EXPECT_THROW(closed.derivativeAt(-1, 0.5f), std::out_of_range);
  EXPECT_THROW(open.approximate({0, 0}, -1), std::out_of_range);
  // A parameter that is not a number is a bad argument, while one that is merely far too large
  // names a span that does not exist, hence the two exception types. Converting either to int
  // unchecked would be undefined.
  EXPECT_THROW(open.valueAt(std::numeric_limits<float>::quiet_NaN()), std::invalid_argument);
  EXPECT_THROW(closed.valueAt(-1e30f), std::out_of_range);
  EXPECT_THROW(open.approxLength(most), std::invalid_argument);
  EXPECT_NO_THROW(open.approxLength(CatmullRomSpline::kMaxSamples));
  CatmullRomSpline shorter = open;
  // Lowering spanCount is allowed and shortens the curve: with two spans, parameter 1 is the end
  // of the second, control point 3 at (30, 10).
  shorter.spanCount = 2;
  ExpectNear(shorter.valueAt(1.f), {30, 10});
}

// Follows a ledger of 100 bytes through reserving, refusal and release. used() belongs to one
// ledger, while TotalHeld() adds up all of them, so other holders are cancelled out by comparing
// with an earlier reading.
TEST(HostMemoryTest, ReservationsAreRefusedPastTheBudgetAndGivenBackWhenDropped) {
  int collections = 0;
  HostMemory memory(100, [&] { ++collections; });
  auto a = memory.Reserve(20, "a");
  EXPECT_EQ(memory.used(), 20);
  EXPECT_EQ(collections, 0);
  // 20 bytes stay under a quarter of the budget and ask for no collection; with 60 more, 80 have
  // been reserved since the start, which is past 25.
  auto b = memory.Reserve(60, "b");  // past a quarter since the last collection
  EXPECT_EQ(collections, 1);
  try {
    // 80 + 21 = 101 passes the budget by one byte. The refused request must not be counted, so
    // used() stays at 80 afterwards.
    memory.Reserve(21, "a canvas");
    ADD_FAILURE() << "no refusal";
  } catch (const std::length_error& e) {
    EXPECT_NE(std::string(e.what()).find("a canvas"), std::string::npos) << e.what();
  }
  EXPECT_EQ(memory.used(), 80);
  b.Release();
  EXPECT_EQ(memory.used(), 20);
  // 20 + 80 is exactly 100 and is granted: the budget itself may be used up in full.
  auto c = std::make_unique<HostMemory::Reservation>(memory.Reserve(80, "c"));
  const std::int64_t before = HostMemory::TotalHeld();
  {
    // A reservation may outlive its ledger's owner.
    HostMemory gone(50);
    auto kept = std::make_unique<HostMemory::Reservation>(gone.Reserve(50, "kept"));
    EXPECT_EQ(HostMemory::TotalHeld(), before + 50);
    // Moving into c destroys the 80-byte reservation it held, which is why used() drops to 20
    // below. c now holds the 50 bytes of a ledger whose HostMemory object ends with this block,
    // and releasing them later must still work.
    c = std::move(kept);
  }
  EXPECT_EQ(memory.used(), 20);
  c.reset();
  EXPECT_EQ(HostMemory::TotalHeld(), before - 80);
}

// The sums behind the checks: 10 x 10 x 4 = 400 for the pixels and another 400 for the uploaded
// texture. A brush of radius 5 needs 11 x 11 x 4 = 484 and would reach 1284, while radius 2 needs
// 5 x 5 x 4 = 100 and fits at 900. A second canvas of 6 x 5 needs 120 and would reach 1020.
TEST(TextureDrawingAuxTest, ACanvasHoldsItsPixelsTexturesAndBrushFromTheBudget) {
  auto memory = std::make_shared<HostMemory>(1000);
  {
    TextureDrawingAux canvas(10, 10, 1, memory);  // 400 bytes
    EXPECT_EQ(memory->used(), 400);
    auto texture = canvas.Texture();
    EXPECT_EQ(memory->used(), 800);
    EXPECT_THROW(canvas.DrawCircleFill(5, 5, 5, kRed, false), std::length_error);  // 11 x 11 x 4
    canvas.DrawCircleFill(5, 5, 2, kRed, false);
    EXPECT_EQ(memory->used(), 900);
    EXPECT_THROW(TextureDrawingAux(6, 5, 1, memory), std::length_error);
    texture.reset();  // the canvas keeps its own texture until it is rebuilt
    EXPECT_EQ(memory->used(), 900);
  }
  // Leaving the block destroys the canvas, and with it pixels, texture and brush mask go back to
  // the ledger.
  EXPECT_EQ(memory->used(), 0);
}

// The listed module and picture are never created here, nor is a manifest.sig, so the refusals
// must come from the names and the manifest's list and not from finding a file on disk.
TEST(LessonPathTest, APackageFolderRefusesWritesOverItsOwnFiles) {
  QTemporaryDir dir;
  const QString root = dir.path() + "/l00xx001";
  ASSERT_TRUE(QDir().mkpath(root + "/pictures"));
  QFile manifest(root + "/manifest.json");
  ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
  manifest.write(R"({"id":"l00xx001","version":1,"files":[)"
                 R"({"path":"l00xx001.dll","size":1,"sha256":"0000000000000000000000000000000000000000000000000000000000000000"},)"
                 R"({"path":"pictures/star.png","size":1,"sha256":"0000000000000000000000000000000000000000000000000000000000000000"}]})");
  manifest.close();
  // Comparison has to ignore case and resolve "." and ".." first. On a file system that ignores
  // case, Pictures/Star.PNG would overwrite the listed picture.
  for (const char* name : {"l00xx001.dll", "manifest.json", "manifest.sig", "MANIFEST.JSON", "./manifest.sig",
                           "pictures/star.png", "pictures/../l00xx001.dll", "Pictures/Star.PNG", "../elsewhere.png"}) {
    SCOPED_TRACE(name);
    QString why;
    EXPECT_TRUE(LessonWritePath(root, name, &why).isEmpty());
    EXPECT_FALSE(why.isEmpty());
  }
  QString why;
  // Names that the manifest does not list are allowed, both in a subfolder and directly in the
  // package folder, and come back as full paths.
  EXPECT_EQ(LessonWritePath(root, "pictures/drawn.png", &why), root + "/pictures/drawn.png");
  EXPECT_EQ(LessonWritePath(root, "drawn.png", &why), root + "/drawn.png");
}

}  // namespace
}  // namespace com::vantrel::starter::test

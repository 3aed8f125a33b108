/*
 * Checks the spline and the paint canvas without launching a lesson: curve samples are compared
 * with hand-worked points, and small canvases are turned into text pictures that are compared
 * whole. The spline tests share two point sets, one read as open and one as closed. The canvas
 * tests paint and read pixels back, then look at the state around the pixels, such as cached
 * masks, the upload count and the saved file. Row 0 of a canvas is its bottom row, so Picture and
 * the texture check both turn it over.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <stdexcept>

#include "engine/core/resources.h"
#include "host/catmull_rom_spline.h"
#include "host/texture_drawing_aux.h"

namespace com::vantrel::starter::test {
namespace {

using engine::Vec2;

void ExpectNear(Vec2 actual, Vec2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
}

const std::vector<Vec2> kOpen = {{0, 0}, {10, 0}, {20, 10}, {30, 10}, {40, 0}, {50, 0}};
const std::vector<Vec2> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(CatmullRomSplineTest, ValuesAndDerivativesFollowTheSpans) {
  // Four points make one open span, between the second and the third. Its middle is (-p0 + 9 * p1
  // + 9 * p2 - p3) / 16, so x = (0 + 90 + 180 - 30) / 16 = 15 and y = (0 + 0 + 90 - 10) / 16 = 5.
  const CatmullRomSpline four({{0, 0}, {10, 0}, {20, 10}, {30, 10}}, false);
  EXPECT_EQ(four.spanCount, 1);
  const CatmullRomSpline open(kOpen, false);
  const CatmullRomSpline closed(kSquare, true);
  EXPECT_EQ(open.spanCount, 3);
  EXPECT_EQ(closed.spanCount, 4);
  // The members count open spans from the second control point, while the static forms use the
  // index as it comes: valueAt(1, 0.f) gives kOpen[2], calculate(1, 0.f, ...) gives kOpen[1]. A
  // slope is half the step between the two neighbours, which wrap on a closed spline: at its start
  // ((10, 0) - (0, 10)) / 2 = (5, -5).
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

TEST(CatmullRomSplineTest, NearestPointAndPathParameter) {
  const CatmullRomSpline open(kOpen, false);
  const CatmullRomSpline closed(kSquare, true);
  // An open spline only counts its inner points and answers their index minus 1.
  EXPECT_EQ(open.nearest({0, 0}), 0);
  EXPECT_EQ(open.nearest({49, 0}), 3);
  EXPECT_EQ(open.nearest({21, 9}), 1);
  // Start 0 and count 2 leave only (10, 0) and (20, 10) to compete; the second wins with a squared
  // distance of 941 against 1521.
  EXPECT_EQ(open.nearest({49, 0}, 0, 2), 1);
  EXPECT_EQ(closed.nearest({1, 9}), 3);
  // On a closed spline the range wraps: start 3 with count 2 looks at points 3 and 0, so (0, 0)
  // wins although point 1 is closer.
  EXPECT_EQ(closed.nearest({9, 1}, 3, 2), 0);
  // Inner control point k of an open spline sits at (k - 1) / spanCount.
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(open.approximate(open.controlPoints[std::size_t(k)]), float(k - 1) / 3, 1e-5f);
  }
  EXPECT_NEAR(closed.approximate(Vec2{5, 0}), 0.125f, 1e-5f);
  EXPECT_NEAR(closed.approximate(Vec2{0, 5}), 0.875f, 1e-5f);
  EXPECT_NEAR(open.locate({15, 5}), 1.f / 6, 1e-5f);
  EXPECT_NEAR(open.approximate({15, 5}, 0, 4), 1.f / 6, 1e-5f);

  // Two coinciding points: a point near them gets u = 0.
  const CatmullRomSpline twinOpen({{0, 0}, {10, 0}, {10, 0}, {20, 0}, {30, 0}}, false);
  EXPECT_NEAR(twinOpen.approximate(Vec2{10, 1}, 1), 0.f, 1e-6f);
  // The twins are points 1 and 2, so the stretch without length is span 1 and the result is (1 +
  // 0) / 4 = 0.25.
  const CatmullRomSpline twinClosed({{0, 0}, {10, 0}, {10, 0}, {0, 10}}, true);
  EXPECT_NEAR(twinClosed.approximate(Vec2{10, 1}, 2), 0.25f, 1e-6f);
}

TEST(CatmullRomSplineTest, LengthOfAStraightRunAndRefusedShapes) {
  const CatmullRomSpline line({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}}, false);
  EXPECT_NEAR(line.approxLength(50), 20.f, 1e-3f);
  // Two samples are just the two ends, which is enough on a straight run from 10 to 30. One sample
  // has nothing to measure to, so it throws.
  EXPECT_NEAR(line.approxLength(2), 20.f, 1e-3f);
  EXPECT_THROW(line.approxLength(1), std::invalid_argument);
  EXPECT_THROW(line.approxLength(0), std::invalid_argument);
  EXPECT_THROW(CatmullRomSpline({{0, 0}, {1, 1}, {2, 2}}, false), std::invalid_argument);
  EXPECT_THROW(CatmullRomSpline({}, true), std::invalid_argument);
  EXPECT_NO_THROW(CatmullRomSpline({{3, 4}}, true).valueAt(0.5f));
  CatmullRomSpline tooMany = line;
  // spanCount is a writable field and can disagree with the points. The methods must then throw
  // instead of reading past controlPoints, and a count of 0 leaves no span to evaluate.
  tooMany.spanCount = 40;
  EXPECT_THROW(tooMany.nearest({0, 0}), std::out_of_range);
  EXPECT_THROW(tooMany.approximate({0, 0}, 30), std::out_of_range);
  tooMany.spanCount = 0;
  EXPECT_THROW(tooMany.valueAt(0.5f), std::out_of_range);
}

constexpr Color32 kRed{255, 0, 0, 255};
constexpr Color32 kHalfBlue{0, 0, 255, 128};
constexpr Color32 kClear{0, 0, 0, 0};

TEST(TextureDrawingAuxTest, PixelWritesBlendEraseAndSkipOutside) {
  // With alpha 128 the old channel keeps 127/255 of its value and the new one adds 128/255 of its
  // own. Over 100, red gives 49.8, cut to 49, and blue gives 49.8 + 128 = 177.8, cut to 177.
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
    canvas.SetPixel(1, 1, c.before, true);
    canvas.SetPixel(1, 1, c.colour, c.eraser);
    EXPECT_EQ(canvas.Pixel(1, 1), c.after);
    EXPECT_EQ(canvas.Pixel(0, 0), kClear);
  }
  TextureDrawingAux canvas(2, 2);
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) canvas.SetPixel(x, y, kRed, true);
  for (const auto& px : canvas.pixels()) EXPECT_EQ(px, kClear);
  EXPECT_THROW(canvas.SetPixels(std::vector<Color32>(3)), std::out_of_range);
  canvas.SetPixels(std::vector<Color32>(4, kRed));
  EXPECT_EQ(canvas.Pixel(1, 0), kRed);
  canvas.Clear(engine::Color(0, 1, 0, 1));
  EXPECT_EQ(canvas.Pixel(0, 1), (Color32{0, 255, 0, 255}));
}

// The canvas as rows of '#' (painted) and '.', top row first.
std::string Picture(const TextureDrawingAux& canvas) {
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
  disc.DrawCircleFill(4, 4, 3, kRed, false);
  // Radius 3: 7 pixels across; the column reach is sqrt(r² - i²) rounded half to even.
  EXPECT_EQ(Picture(disc), "......... ...###... ..#####.. ..#####.. .#######. ..#####.. ..#####.. ...###... .........");

  TextureDrawingAux ring(9, 9);
  // The ring is not the rim of the disc with the same radius: column 2 is painted in rows 3 to 5,
  // where the disc's rule gives a reach of sqrt(4 - 4) = 0 and so row 4 alone.
  ring.DrawCircle(4, 4, 2, kRed, false);
  EXPECT_EQ(Picture(ring), "......... ......... ...###... ..##.##.. ..#...#.. ..##.##.. ...###... ......... .........");

  TextureDrawingAux rect(6, 4);
  rect.DrawRectangle(1, 1, 3, 2, kRed, false);
  rect.DrawRectangle(4, -5, 100, 100, kRed, false);
  EXPECT_EQ(Picture(rect), "....## .##### .##### ....##");

  TextureDrawingAux turned(6, 6);
  // The overload with an angle takes the centre, so size 2 by 2 at (2, 2) steps over columns and
  // rows 1 to 2. Step (2, 2) also paints (3, 2) and (2, 3), but no step reaches (3, 3).
  turned.DrawRectangle(2, 2, 2, 2, 0.f, kRed, false);
  // Each step writes its pixel and the ones right of and above it.
  EXPECT_EQ(Picture(turned), "...... ...... .##... .###.. .###.. ......");

  TextureDrawingAux triangle(6, 6);
  triangle.DrawPolygon({{0, 0}, {5, 0}, {0, 5}}, kRed, false);
  // Even-odd crossings: the top vertex row and the slanted edge stay out.
  EXPECT_EQ(Picture(triangle), "...... #..... ##.... ###... ####.. #####.");

  TextureDrawingAux stroke(10, 5);
  // The band runs from y = 1 to y = 3 and its top edge stays out, leaving rows 1 and 2. The end
  // disc at (8, 2) adds (8, 3) and (9, 2).
  stroke.DrawPencil({1, 2}, {8, 2}, 1, kRed, false);
  // The band between the two offset edges, and the end disc (none at the start).
  EXPECT_EQ(Picture(stroke), ".......... ........#. .######### .########. ..........");
}

TEST(TextureDrawingAuxTest, MaskIsCachedPerSizeAndColourAndRadiiAreBounded) {
  TextureDrawingAux canvas(16, 16);
  for (int i = 0; i < 5; ++i) canvas.DrawCircleFill(8, 8, 2, kRed, false);
  EXPECT_EQ(canvas.masksBuilt(), 1);
  canvas.DrawCircleFill(8, 8, 3, kRed, false);
  canvas.DrawCircleFill(8, 8, 3, kHalfBlue, false);
  EXPECT_EQ(canvas.masksBuilt(), 3);
  // A transparent colour still gets a mask whose outside differs from it.
  const auto& mask = canvas.CircleMask(1, kClear);
  // For radius 1 the mask is 3 by 3, with index 0 a corner and index 4 the centre. If the outside
  // marker equalled the colour, the corners could not be told from the disc.
  EXPECT_EQ(mask[0], (Color32{0, 0, 0, 1}));
  EXPECT_EQ(mask[4], kClear);
  for (int bad : {-1, TextureDrawingAux::kMaxRadius + 1}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(canvas.DrawCircleFill(1, 1, bad, kRed, false), std::invalid_argument);
    EXPECT_THROW(canvas.DrawCircle(1, 1, bad, kRed, false), std::invalid_argument);
    EXPECT_THROW(canvas.DrawPencil({0, 0}, {3, 3}, bad, kRed, false), std::invalid_argument);
  }
}

TEST(TextureDrawingAuxTest, ImagesBlendByTheirAlphaAndTheTextureIsUploadedOncePerFrame) {
  TextureDrawingAux canvas(3, 2);
  canvas.Clear(engine::Color(1, 1, 1, 1));
  QImage stamp(2, 1, QImage::Format_RGBA8888);
  stamp.setPixelColor(0, 0, QColor(0, 0, 0, 255));
  stamp.setPixelColor(1, 0, QColor(0, 0, 0, 64));
  canvas.DrawTexture(1, 1, stamp);
  canvas.DrawTexture(2, -5, stamp);
  EXPECT_EQ(canvas.Pixel(0, 1), (Color32{255, 255, 255, 255}));
  EXPECT_EQ(canvas.Pixel(1, 1), (Color32{0, 0, 0, 255}));
  // SetPixel keeps the larger alpha, but an image blends alpha like the colours: 64 * 64 / 255 +
  // 255 * 191 / 255 = 207.06, cut to 207.
  EXPECT_EQ(canvas.Pixel(2, 1), (Color32{191, 191, 191, 207}));

  const auto first = canvas.Texture();
  canvas.SetPixel(0, 0, kRed, true);
  EXPECT_EQ(canvas.Texture(), first);  // same frame: no second upload
  EXPECT_EQ(canvas.uploads(), 1);
  // Row 0 of the texture is the top row of the canvas.
  EXPECT_EQ(first->image().pixelColor(1, 0), QColor(0, 0, 0, 255));

  QTemporaryDir dir;
  EXPECT_TRUE(canvas.SaveToFile("art/trace.png", dir.path()).isEmpty());
  EXPECT_EQ(QImage(dir.path() + "/art/trace.png").size(), QSize(3, 2));
  // The result is an error text, empty on success. The third name enters a folder before climbing
  // two levels, so looking only at how a name begins would not catch it.
  for (const char* escape : {"../out.png", "/tmp/out.png", "a/../../out.png", ""}) {
    SCOPED_TRACE(escape);
    EXPECT_FALSE(canvas.SaveToFile(escape, dir.path()).isEmpty());
  }
}

}  // namespace
}  // namespace com::vantrel::starter::test

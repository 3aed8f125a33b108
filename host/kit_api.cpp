/*
 * Translates between script values and the native spline, canvas, picture and sound code. KitApi
 * makes the SplineObject and CanvasObject wrappers; their methods convert the arguments, pick a
 * native overload by which arguments are present or by their type, and turn results into plain
 * script objects. Much of the native work runs inside script_.Guard, while the file and component
 * functions raise their errors with throwError. The wrappers keep a reference to the Script, which
 * therefore has to outlive them.
 */
#include "host/kit_api.h"

#include "engine/core/resources.h"
#include "engine/media/audio_source.h"
#include "engine/ui/graphic.h"
#include "host/lesson_path.h"

namespace com::vantrel::starter {

engine::Vec2 ToVec2(const QJSValue& v) {
  return {float(v.property(QStringLiteral("x")).toNumber()), float(v.property(QStringLiteral("y")).toNumber())};
}

namespace {
// A missing channel takes the fallback and a given one is clamped: {r: 300, g: -5} becomes 255, 0,
// 0 with alpha 255, since ToColor32 passes 255 as the fallback for alpha.
std::uint8_t Channel(const QJSValue& v, const char* name, int fallback) {
  const QJSValue c = v.property(QString::fromLatin1(name));
  return std::uint8_t(std::clamp(c.isUndefined() ? fallback : c.toInt(), 0, 255));
}

std::vector<engine::Vec2> ToPoints(const QJSValue& list) {
  std::vector<engine::Vec2> points;
  // A value without a length, or with a negative one, gives an empty list here; it is left to the
  // spline or canvas to judge the number of points.
  const int n = list.property(QStringLiteral("length")).toInt();
  for (int i = 0; i < n; ++i) points.push_back(ToVec2(list.property(quint32(i))));
  return points;
}
}  // namespace

Color32 ToColor32(const QJSValue& v) {
  return {Channel(v, "r", 0), Channel(v, "g", 0), Channel(v, "b", 0), Channel(v, "a", 255)};
}

// own_ is declared before spline_ in the class and so is initialised first. With the declarations
// swapped, own_.get() would read a pointer not yet set.
SplineObject::SplineObject(platform::Script& script, std::unique_ptr<CatmullRomSpline> own)
    : script_(script), own_(std::move(own)), spline_(own_.get()) {}

// own_ stays empty, so the shown spline is not deleted with this object and must live longer than
// it.
SplineObject::SplineObject(platform::Script& script, CatmullRomSpline* shown) : script_(script), spline_(shown) {}

QJSValue SplineObject::Point(engine::Vec2 v) const {
  QJSValue p = script_.engine().newObject();
  p.setProperty(QStringLiteral("x"), double(v.x));
  p.setProperty(QStringLiteral("y"), double(v.y));
  return p;
}

// Builds a new array of new points on each read; script code that changes an element does not move
// the spline's own control point.
QJSValue SplineObject::controlPoints() const {
  QJSValue list = script_.engine().newArray(uint(spline_->controlPoints.size()));
  for (std::size_t i = 0; i < spline_->controlPoints.size(); ++i) list.setProperty(quint32(i), Point(spline_->controlPoints[i]));
  return list;
}

QJSValue SplineObject::valueAt(const QJSValue& a, const QJSValue& b) {
  return script_.Guard([&] {
    return Point(b.isUndefined() ? spline_->valueAt(float(a.toNumber())) : spline_->valueAt(a.toInt(), float(b.toNumber())));
  });
}

QJSValue SplineObject::derivativeAt(const QJSValue& a, const QJSValue& b) {
  return script_.Guard([&] {
    return Point(b.isUndefined() ? spline_->derivativeAt(float(a.toNumber()))
                                 : spline_->derivativeAt(a.toInt(), float(b.toNumber())));
  });
}

// start decides the overload by itself, and count is read whenever start is present, so the two
// belong together.
int SplineObject::nearest(const QJSValue& p, const QJSValue& start, const QJSValue& count) {
  return script_.Guard([&] {
    return start.isUndefined() ? spline_->nearest(ToVec2(p)) : spline_->nearest(ToVec2(p), start.toInt(), count.toInt());
  });
}

// The number of arguments changes what a means: in approximate(p, 4) it is the near index, in
// approximate(p, 4, 10) the start of a range of 10.
double SplineObject::approximate(const QJSValue& p, const QJSValue& a, const QJSValue& b) {
  return script_.Guard([&] {
    if (a.isUndefined()) return double(spline_->approximate(ToVec2(p)));
    if (b.isUndefined()) return double(spline_->approximate(ToVec2(p), a.toInt()));
    return double(spline_->approximate(ToVec2(p), a.toInt(), b.toInt()));
  });
}

double SplineObject::locate(const QJSValue& p) {
  return script_.Guard([&] { return double(spline_->locate(ToVec2(p))); });
}

double SplineObject::approxLength(int samples) {
  return script_.Guard([&] { return double(spline_->approxLength(samples)); });
}

CanvasObject::CanvasObject(platform::Script& script, int width, int height, QString saveRoot)
    : script_(script), canvas_(width, height), saveRoot_(std::move(saveRoot)) {}

void CanvasObject::Clear(const QJSValue& color) {
  if (color.isUndefined()) return canvas_.Clear();
  const Color32 c = ToColor32(color);
  // The canvas takes channels as fractions, so 51 becomes 0.2 and 255 becomes 1.
  canvas_.Clear(engine::Color(c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f));
}

void CanvasObject::SetPixels(const QJSValue& colors) {
  script_.Guard([&] {
    std::vector<Color32> list;
    const int n = colors.property(QStringLiteral("length")).toInt();
    // A negative length would turn into a huge size_t and make reserve fail; with 0 the loop
    // simply adds nothing.
    list.reserve(std::size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) list.push_back(ToColor32(colors.property(quint32(i))));
    canvas_.SetPixels(std::move(list));
  });
}

QJSValue CanvasObject::GetPixel(int x, int y) {
  // Outside the canvas the answer is null, not an error. On a 4 by 4 canvas (3, 3) is the last
  // pixel and (4, 0) gives null.
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return QJSValue(QJSValue::NullValue);
  const Color32 c = canvas_.Pixel(x, y);
  QJSValue v = script_.engine().newObject();
  v.setProperty(QStringLiteral("r"), c.r);
  v.setProperty(QStringLiteral("g"), c.g);
  v.setProperty(QStringLiteral("b"), c.b);
  v.setProperty(QStringLiteral("a"), c.a);
  return v;
}

void CanvasObject::DrawCircleFill(int x, int y, int diameter, const QJSValue& color, bool eraserMode) {
  script_.Guard([&] { canvas_.DrawCircleFill(x, y, diameter, ToColor32(color), eraserMode); });
}

void CanvasObject::DrawCircle(int x, int y, int diameter, const QJSValue& color, bool eraserMode) {
  script_.Guard([&] { canvas_.DrawCircle(x, y, diameter, ToColor32(color), eraserMode); });
}

void CanvasObject::DrawRectangle(int x, int y, int w, int h, const QJSValue& a, const QJSValue& b, const QJSValue& c) {
  script_.Guard([&] {
    // The type of the fifth argument tells the two forms apart: a number is the angle and shifts
    // colour and eraser one place on, anything else is read as the colour. A missing eraser flag
    // is false.
    if (a.isNumber())
      canvas_.DrawRectangle(x, y, w, h, float(a.toNumber()), ToColor32(b), c.toBool());
    else
      canvas_.DrawRectangle(x, y, w, h, ToColor32(a), b.toBool());
  });
}

void CanvasObject::DrawPencil(const QJSValue& from, const QJSValue& to, int radius, const QJSValue& color, bool eraserMode) {
  script_.Guard([&] { canvas_.DrawPencil(ToVec2(from), ToVec2(to), radius, ToColor32(color), eraserMode); });
}

void CanvasObject::DrawPolygon(const QJSValue& points, const QJSValue& color, bool eraserMode) {
  script_.Guard([&] { canvas_.DrawPolygon(ToPoints(points), ToColor32(color), eraserMode); });
}

void CanvasObject::SaveToFile(const QString& file) {
  // The canvas reports failure as returned text, empty on success, so the text has to be raised as
  // a script error here.
  const QString error = canvas_.SaveToFile(file, saveRoot_);
  if (!error.isEmpty()) script_.engine().throwError(error);
}

void CanvasObject::ShowOn(QObject* rawImage) {
  auto* image = qobject_cast<engine::RawImage*>(rawImage);
  if (!image) return script_.engine().throwError(QStringLiteral("NullReferenceException: not a RawImage"));
  image->setTexture(canvas_.Texture());
}

void KitApi::ShowPicture(QObject* rawImage, const QString& file) {
  auto* image = qobject_cast<engine::RawImage*>(rawImage);
  // LessonPath gives an empty path for a name such as "../a.png", but does not look whether the
  // file exists; that shows when the image is read.
  const QString path = LessonPath(saveRoot_, file);
  if (!image || path.isEmpty()) return script_.engine().throwError(QStringLiteral("no such picture: ") + file);
  QImage picture(path);
  if (picture.isNull()) return script_.engine().throwError(QStringLiteral("cannot read ") + file);
  // Reached after a successful read, so a failed one leaves the image with its former texture.
  image->setTexture(std::make_shared<engine::Texture>(std::move(picture)));
}

void KitApi::PlaySound(QObject* audioSource, const QString& file) {
  auto* source = qobject_cast<engine::AudioSource*>(audioSource);
  const QString path = LessonPath(saveRoot_, file);
  if (!source || path.isEmpty()) return script_.engine().throwError(QStringLiteral("no such sound: ") + file);
  QString error;
  // The clip is loaded before the source is touched; on failure the source keeps the clip it had.
  auto clip = engine::AudioClip::FromFile(path, error);
  if (!clip) return script_.engine().throwError(error);
  source->setClip(std::move(clip));
  source->Play();
}

QObject* KitApi::NewSpline(const QJSValue& points, bool continuous) {
  return script_.Guard([&]() -> QObject* {
    // The object has no parent, so on return to the script the QML engine takes ownership and
    // deletes it once nothing refers to it.
    return new SplineObject(script_, std::make_unique<CatmullRomSpline>(ToPoints(points), continuous));
  });
}

QObject* KitApi::NewCanvas(int width, int height) {
  // The canvas gets the same root from which ShowPicture and PlaySound read, so a saved file can
  // be shown again under its relative name.
  return script_.Guard([&]() -> QObject* { return new CanvasObject(script_, width, height, saveRoot_); });
}

}  // namespace com::vantrel::starter

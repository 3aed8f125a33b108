#include "host/kit_api.h"

#include <QFileInfo>
#include <QImageReader>

#include <stdexcept>

#include "engine/core/resources.h"
#include "engine/media/audio_source.h"
#include "engine/ui/graphic.h"
#include "host/lesson_path.h"
#include "host/lesson_sandbox.h"
#include "platform/log.h"

namespace com::vantrel::starter {

using Hotfix::LessonReaches;

namespace {
// The kit's names on the domain. "new" on a function that returns an object yields that object.
const char* const kKitPrelude = R"((function (kit) {
  var com = globalThis.com || (globalThis.com = {});
  com.vantrel = com.vantrel || {};
  var starter = com.vantrel.starter || (com.vantrel.starter = {});
  function CatmullRomSpline(points, continuous) { return kit.NewSpline(points, !!continuous); }
  CatmullRomSpline.calculate = function (a, b, c, d) { return kit.SplineFormula(false, a, b, c, d); };
  CatmullRomSpline.derivative = function (a, b, c, d) { return kit.SplineFormula(true, a, b, c, d); };
  function TextureDrawingAux(width, height) { return kit.NewCanvas(width, height); }
  var TextureTools = {
    AppendToTexture: function (target, tex) { kit.AppendToTexture(target, tex); },
    ClearTexture: function (tex) { kit.ClearTexture(tex); }
  };
  starter.CatmullRomSpline = globalThis.CatmullRomSpline = CatmullRomSpline;
  starter.TextureDrawingAux = globalThis.TextureDrawingAux = TextureDrawingAux;
  starter.TextureTools = globalThis.TextureTools = TextureTools;
  starter.Kit = kit;
}))";

// Colours a canvas takes at once: exactly its pixels, so the largest canvas.
constexpr std::size_t kMaxColours = std::size_t(TextureDrawingAux::kMaxSide) * TextureDrawingAux::kMaxSide;

std::shared_ptr<TextureDrawingAux> CanvasOf(const QJSValue& tex, const char* what) {
  auto* t = qobject_cast<TextureObject*>(tex.toQObject());
  if (!t) throw std::invalid_argument(std::string(what) + " needs a canvas's Texture");
  return t->canvas();
}
}  // namespace

QImage TextureImage(const QJSValue& texture, const char* what) {
  QObject* o = texture.toQObject();
  if (auto* t = qobject_cast<TextureObject*>(o)) return t->canvas()->Texture()->image();
  std::shared_ptr<engine::Texture> shown;
  if (auto* raw = qobject_cast<engine::RawImage*>(o); raw && LessonReaches(raw)) shown = raw->texture();
  if (auto* image = qobject_cast<engine::Image*>(o); image && LessonReaches(image)) shown = image->texture();
  if (!shown) throw std::invalid_argument(std::string(what) + " needs a texture: a canvas's Texture, or a RawImage or Image that shows a picture");
  return shown->image();
}

// ---- Splines ------------------------------------------------------------------------------------

QJSValue SplineObject::Result(engine::Vec2 v) { return Point(Engine(), v); }

QJSValue SplineObject::controlPoints() {
  return Guarded([&] {
    QJSValue list = Engine().newArray(uint(spline_->controlPoints.size()));
    for (std::size_t i = 0; i < spline_->controlPoints.size(); ++i)
      list.setProperty(quint32(i), Point(Engine(), spline_->controlPoints[i]));
    return list;
  });
}

QJSValue SplineObject::set(const QJSValue& ctrlPoints, bool continuous) {
  return Guarded([&] {
    spline_->set(ToPoints(ctrlPoints, kMaxPoints, "CatmullRomSpline.set"), continuous);
    return Engine().newQObject(this);
  });
}

QJSValue SplineObject::valueAt(const QJSValue& a, const QJSValue& b) {
  return Guarded([&] {
    return Result(b.isUndefined() ? spline_->valueAt(float(Finite(a.toNumber(), "valueAt")))
                                  : spline_->valueAt(ToInt(a, "valueAt"), float(b.toNumber())));
  });
}

QJSValue SplineObject::derivativeAt(const QJSValue& a, const QJSValue& b) {
  return Guarded([&] {
    return Result(b.isUndefined() ? spline_->derivativeAt(float(Finite(a.toNumber(), "derivativeAt")))
                                  : spline_->derivativeAt(ToInt(a, "derivativeAt"), float(b.toNumber())));
  });
}

int SplineObject::nearest(const QJSValue& p, const QJSValue& start, const QJSValue& count) {
  return Guarded([&] {
    const engine::Vec2 at = Finite(ToVec2(p), "nearest");
    return start.isUndefined() ? spline_->nearest(at) : spline_->nearest(at, ToInt(start, "nearest"), ToInt(count, "nearest"));
  });
}

double SplineObject::approximate(const QJSValue& p, const QJSValue& a, const QJSValue& b) {
  return Guarded([&] {
    const engine::Vec2 at = Finite(ToVec2(p), "approximate");
    if (a.isUndefined()) return double(spline_->approximate(at));
    if (b.isUndefined()) return double(spline_->approximate(at, ToInt(a, "approximate")));
    return double(spline_->approximate(at, ToInt(a, "approximate"), ToInt(b, "approximate")));
  });
}

double SplineObject::locate(const QJSValue& p) {
  return Guarded([&] { return double(spline_->locate(Finite(ToVec2(p), "locate"))); });
}

double SplineObject::approxLength(const QJSValue& samples) {
  return Guarded([&] { return double(spline_->approxLength(ToInt(samples, "approxLength"))); });
}

// ---- Canvases -----------------------------------------------------------------------------------

QJSValue CanvasObject::texture() {
  return Guarded([&] { return Engine().newQObject(new TextureObject(canvas_)); });
}

void CanvasObject::Clear(const QJSValue& color) {
  Guarded([&] {
    if (color.isUndefined()) return canvas_->Clear();
    const Color32 c = ToColor32(color);
    canvas_->Clear(engine::Color(c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f));
  });
}

void CanvasObject::SetPixels(const QJSValue& colors) {
  Guarded([&] {
    // The count is checked before a colour is read.
    const std::size_t n = ListLength(colors, kMaxColours, "SetPixels");
    if (n != canvas_->pixels().size())
      throw std::out_of_range("SetPixels needs " + std::to_string(canvas_->pixels().size()) + " colours, not " +
                              std::to_string(n));
    std::vector<Color32> list;
    list.reserve(n);
    for (std::size_t i = 0; i < n; ++i) list.push_back(ToColor32(colors.property(quint32(i))));
    canvas_->SetPixels(std::move(list));
  });
}

QJSValue CanvasObject::GetPixel(int x, int y) {
  return Guarded([&] {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return QJSValue(QJSValue::NullValue);
    const Color32 c = canvas_->Pixel(x, y);
    QJSValue v = Engine().newObject();
    v.setProperty(QStringLiteral("r"), c.r);
    v.setProperty(QStringLiteral("g"), c.g);
    v.setProperty(QStringLiteral("b"), c.b);
    v.setProperty(QStringLiteral("a"), c.a);
    return v;
  });
}

void CanvasObject::DrawCircleFill(int x, int y, int diameter, const QJSValue& color, bool eraserMode) {
  Guarded([&] { canvas_->DrawCircleFill(x, y, diameter, ToColor32(color), eraserMode); });
}

void CanvasObject::DrawCircle(int x, int y, int diameter, const QJSValue& color, bool eraserMode) {
  Guarded([&] { canvas_->DrawCircle(x, y, diameter, ToColor32(color), eraserMode); });
}

void CanvasObject::DrawRectangle(int x, int y, int w, int h, const QJSValue& a, const QJSValue& b, const QJSValue& c) {
  Guarded([&] {
    if (a.isNumber())
      canvas_->DrawRectangle(x, y, w, h, float(Finite(a.toNumber(), "DrawRectangle")), ToColor32(b), c.toBool());
    else
      canvas_->DrawRectangle(x, y, w, h, ToColor32(a), b.toBool());
  });
}

void CanvasObject::DrawPencil(const QJSValue& from, const QJSValue& to, int radius, const QJSValue& color, bool eraserMode) {
  Guarded([&] {
    canvas_->DrawPencil(Finite(ToVec2(from), "DrawPencil"), Finite(ToVec2(to), "DrawPencil"), radius, ToColor32(color),
                        eraserMode);
  });
}

void CanvasObject::DrawPolygon(const QJSValue& points, const QJSValue& color, bool eraserMode) {
  Guarded([&] {
    canvas_->DrawPolygon(ToPoints(points, TextureDrawingAux::kMaxPolygonPoints, "DrawPolygon"), ToColor32(color),
                         eraserMode);
  });
}

void CanvasObject::DrawTexture(int x, int y, const QJSValue& drawTexture) {
  Guarded([&] { canvas_->DrawTexture(x, y, TextureImage(drawTexture, "DrawTexture")); });
}

void CanvasObject::SaveToFile(const QString& file) {
  Guarded([&] {
    const QString error = canvas_->SaveToFile(file, saveRoot_);
    if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
  });
}

void CanvasObject::ShowOn(QObject* rawImage) {
  Guarded([&] {
    auto* image = qobject_cast<engine::RawImage*>(rawImage);
    if (!image || !LessonReaches(image)) throw std::invalid_argument("NullReferenceException: not a RawImage of the lesson's");
    image->setTexture(canvas_->Texture());
  });
}

// ---- The kit ------------------------------------------------------------------------------------

KitApi::KitApi(platform::Script& script, QString saveRoot)
    : script_(script),
      saveRoot_(std::move(saveRoot)),
      memory_(std::make_shared<HostMemory>(HostMemory::lessonBudget(), [domain = CurrentDomain()] {
        if (const auto s = domain.lock()) s->engine().collectGarbage();
      })) {}

void KitApi::Install() {
  const auto prelude = script_.Evaluate(kKitPrelude, QStringLiteral("kit"));
  const auto installed = script_.Call(prelude.value, QJSValue(), {script_.engine().newQObject(this)});
  if (!installed.ok()) platform::Log::Error(QStringLiteral("kit: ") + installed.error);
}

QJSValue KitApi::NewSpline(const QJSValue& points, bool continuous) {
  return script_.Guard([&] {
    auto spline = std::make_shared<CatmullRomSpline>(ToPoints(points, SplineObject::kMaxPoints, "CatmullRomSpline"), continuous);
    return script_.engine().newQObject(new SplineObject(std::move(spline)));
  });
}

QJSValue KitApi::NewCanvas(int width, int height) {
  return script_.Guard([&] {
    auto canvas = std::make_shared<TextureDrawingAux>(width, height, 1.f, memory_);
    return script_.engine().newQObject(new CanvasObject(std::move(canvas), saveRoot_));
  });
}

QJSValue KitApi::SplineFormula(bool derivative, const QJSValue& a, const QJSValue& b, const QJSValue& c,
                               const QJSValue& d) {
  return script_.Guard([&] {
    const char* what = derivative ? "CatmullRomSpline.derivative" : "CatmullRomSpline.calculate";
    engine::Vec2 v;
    if (b.isNumber()) {
      const auto points = ToPoints(c, SplineObject::kMaxPoints, what);
      const int i = ToInt(a, what);
      const float u = float(b.toNumber());
      v = derivative ? CatmullRomSpline::derivative(i, u, points, d.toBool()) : CatmullRomSpline::calculate(i, u, points, d.toBool());
    } else {
      const auto points = ToPoints(b, SplineObject::kMaxPoints, what);
      const float t = float(Finite(a.toNumber(), what));
      v = derivative ? CatmullRomSpline::derivative(t, points, c.toBool()) : CatmullRomSpline::calculate(t, points, c.toBool());
    }
    return Point(script_.engine(), v);
  });
}

void KitApi::AppendToTexture(const QJSValue& target, const QJSValue& tex) {
  script_.Guard([&] {
    const auto canvas = CanvasOf(tex, "TextureTools.AppendToTexture");
    canvas->AppendFrom(TextureImage(target, "TextureTools.AppendToTexture"));
  });
}

void KitApi::ClearTexture(const QJSValue& tex) {
  script_.Guard([&] { CanvasOf(tex, "TextureTools.ClearTexture")->Clear(); });
}

void KitApi::ShowPicture(QObject* rawImage, const QString& file) {
  script_.Guard([&] {
    auto* image = qobject_cast<engine::RawImage*>(rawImage);
    const QString path = LessonPath(saveRoot_, file);
    if (!image || !LessonReaches(image) || path.isEmpty()) throw std::invalid_argument("no such picture: " + file.toStdString());
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid()) throw std::runtime_error("cannot read " + file.toStdString());
    // Counted from the header, before the picture is decoded; held while anything shows it.
    auto held = std::make_shared<HostMemory::Reservation>(
        memory_->Reserve(std::int64_t(size.width()) * size.height() * 4, QStringLiteral("the picture ") + file));
    QImage picture = reader.read();
    if (picture.isNull()) throw std::runtime_error("cannot read " + file.toStdString());
    image->setTexture(std::shared_ptr<engine::Texture>(new engine::Texture(std::move(picture)),
                                                       [held](engine::Texture* t) { delete t; }));
  });
}

void KitApi::PlaySound(QObject* audioSource, const QString& file) {
  script_.Guard([&] {
    auto* source = qobject_cast<engine::AudioSource*>(audioSource);
    const QString path = LessonPath(saveRoot_, file);
    if (!source || !LessonReaches(source) || path.isEmpty()) throw std::invalid_argument("no such sound: " + file.toStdString());
    QString error;
    auto clip = engine::AudioClip::FromFile(path, error);
    if (!clip) throw std::runtime_error(error.toStdString());
    // A short clip is decoded whole by the effect player (a WAV's samples are its file); a long
    // one is streamed in small buffers.
    struct Held {
      engine::AudioClipPtr clip;
      HostMemory::Reservation memory;
    };
    auto held = std::make_shared<Held>(
        Held{clip, clip->streamed() ? HostMemory::Reservation()
                                    : memory_->Reserve(QFileInfo(path).size(), QStringLiteral("the sound ") + file)});
    source->setClip(engine::AudioClipPtr(held, held->clip.get()));
    source->Play();
  });
}

}  // namespace com::vantrel::starter

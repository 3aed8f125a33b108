#pragma once
// The drawing and path kit as lesson code sees it: points are {x, y} objects, colours
// {r, g, b, a} with 8-bit channels.
//
//   var s = new CatmullRomSpline(points, false);        // also com.vantrel.starter.CatmullRomSpline
//   s.set(otherPoints, true); CatmullRomSpline.calculate(0.5, points, false);
//   var canvas = new TextureDrawingAux(512, 512, 1);
//   canvas.DrawTexture(0, 0, other.Texture);            // or a RawImage / Image showing a picture
//   TextureTools.AppendToTexture(drawn.Texture, canvas.Texture);
//
// Every failure of the kit (a spline of too few points, a length of too few samples, a brush
// radius or a list out of bounds, a wrong pixel count, the lesson's host memory budget used up)
// is a script error. Lists and sizes are checked before any work is done.
#include <QJSValue>
#include <QObject>

#include <memory>

#include "host/catmull_rom_spline.h"
#include "host/host_memory.h"
#include "host/script_object.h"
#include "host/script_values.h"
#include "host/texture_drawing_aux.h"
#include "platform/script.h"

namespace com::vantrel::starter {

class SplineObject : public ScriptObject {
  Q_OBJECT
  Q_PROPERTY(int spanCount READ spanCount WRITE setSpanCount)
  Q_PROPERTY(bool continuous READ continuous)
  Q_PROPERTY(QJSValue controlPoints READ controlPoints)
 public:
  // A spline, shared with whoever else holds it (a UIPath keeps the one it built).
  explicit SplineObject(std::shared_ptr<CatmullRomSpline> spline) : spline_(std::move(spline)) {}
  // Control points a spline may take from script: a traced path has tens to hundreds.
  static constexpr std::size_t kMaxPoints = 65536;

  int spanCount() const { return spline_->spanCount; }
  void setSpanCount(int v) { spline_->spanCount = v; }
  bool continuous() const { return spline_->continuous; }
  QJSValue controlPoints();
  const std::shared_ptr<CatmullRomSpline>& spline() const { return spline_; }

  // Replaces the points and the closing; returns the spline.
  Q_INVOKABLE QJSValue set(const QJSValue& ctrlPoints, bool continuous);
  // valueAt(t) or valueAt(span, u); the same for derivativeAt.
  Q_INVOKABLE QJSValue valueAt(const QJSValue& a, const QJSValue& b = QJSValue());
  Q_INVOKABLE QJSValue derivativeAt(const QJSValue& a, const QJSValue& b = QJSValue());
  // nearest(p) or nearest(p, start, count).
  Q_INVOKABLE int nearest(const QJSValue& p, const QJSValue& start = QJSValue(), const QJSValue& count = QJSValue());
  // approximate(p), approximate(p, near) or approximate(p, start, count).
  Q_INVOKABLE double approximate(const QJSValue& p, const QJSValue& a = QJSValue(), const QJSValue& b = QJSValue());
  Q_INVOKABLE double locate(const QJSValue& p);
  Q_INVOKABLE double approxLength(const QJSValue& samples);

 private:
  QJSValue Result(engine::Vec2 v);
  std::shared_ptr<CatmullRomSpline> spline_;
};

// A canvas's texture as lesson code holds it: what DrawTexture stamps and TextureTools merges
// into. It shares the canvas, so it stays usable after the canvas object is dropped.
class TextureObject : public ScriptObject {
  Q_OBJECT
  Q_PROPERTY(int width READ width CONSTANT)
  Q_PROPERTY(int height READ height CONSTANT)
 public:
  explicit TextureObject(std::shared_ptr<TextureDrawingAux> canvas) : canvas_(std::move(canvas)) {}
  int width() const { return canvas_->Width(); }
  int height() const { return canvas_->Height(); }
  const std::shared_ptr<TextureDrawingAux>& canvas() const { return canvas_; }

 private:
  std::shared_ptr<TextureDrawingAux> canvas_;
};

class CanvasObject : public ScriptObject {
  Q_OBJECT
  Q_PROPERTY(int Width READ Width CONSTANT)
  Q_PROPERTY(int Height READ Height CONSTANT)
  Q_PROPERTY(QJSValue Texture READ texture)
 public:
  CanvasObject(std::shared_ptr<TextureDrawingAux> canvas, QString saveRoot)
      : canvas_(std::move(canvas)), saveRoot_(std::move(saveRoot)) {}
  int Width() const { return canvas_->Width(); }
  int Height() const { return canvas_->Height(); }
  TextureDrawingAux& canvas() { return *canvas_; }
  QJSValue texture();

  Q_INVOKABLE void Clear(const QJSValue& color = QJSValue());
  Q_INVOKABLE void SetPixels(const QJSValue& colors);
  Q_INVOKABLE QJSValue GetPixel(int x, int y);
  Q_INVOKABLE void DrawCircleFill(int x, int y, int diameter, const QJSValue& color, bool eraserMode = false);
  Q_INVOKABLE void DrawCircle(int x, int y, int diameter, const QJSValue& color, bool eraserMode = false);
  // DrawRectangle(x, y, w, h, color, eraser) or DrawRectangle(x, y, w, h, angle, color, eraser).
  Q_INVOKABLE void DrawRectangle(int x, int y, int w, int h, const QJSValue& a, const QJSValue& b = QJSValue(),
                                 const QJSValue& c = QJSValue());
  Q_INVOKABLE void DrawPencil(const QJSValue& from, const QJSValue& to, int radius, const QJSValue& color,
                              bool eraserMode = false);
  Q_INVOKABLE void DrawPolygon(const QJSValue& points, const QJSValue& color, bool eraserMode = false);
  // `drawTexture`: a canvas's Texture, or a RawImage or Image that shows a picture.
  Q_INVOKABLE void DrawTexture(int x, int y, const QJSValue& drawTexture);
  Q_INVOKABLE void SaveToFile(const QString& file);
  // Shows the canvas on a RawImage component (its texture is rebuilt at most once a frame).
  Q_INVOKABLE void ShowOn(QObject* rawImage);

 private:
  std::shared_ptr<TextureDrawingAux> canvas_;
  QString saveRoot_;
};

// The constructors and statics lesson code calls: new CatmullRomSpline(points, continuous),
// CatmullRomSpline.calculate / derivative, new TextureDrawingAux(width, height, scale) and
// TextureTools; also "com.vantrel.starter.Kit" for pictures and sounds of the lesson's folder.
// It keeps the lesson's host memory budget.
class KitApi : public QObject {
  Q_OBJECT
 public:
  KitApi(platform::Script& script, QString saveRoot);
  // Puts the kit's names on the domain.
  void Install();
  const std::shared_ptr<HostMemory>& memory() const { return memory_; }

  Q_INVOKABLE QJSValue NewSpline(const QJSValue& points, bool continuous);
  Q_INVOKABLE QJSValue NewCanvas(int width, int height);
  // calculate(t, points, continuous) or calculate(i, u, points, continuous); the same for the
  // derivative.
  Q_INVOKABLE QJSValue SplineFormula(bool derivative, const QJSValue& a, const QJSValue& b, const QJSValue& c,
                                     const QJSValue& d);
  // TextureTools: `target` is read like DrawTexture's texture; `tex` is a canvas's Texture.
  Q_INVOKABLE void AppendToTexture(const QJSValue& target, const QJSValue& tex);
  Q_INVOKABLE void ClearTexture(const QJSValue& tex);
  // A PNG of the lesson's folder shown on a RawImage.
  Q_INVOKABLE void ShowPicture(QObject* rawImage, const QString& file);
  // Plays a WAV of the lesson's folder on an AudioSource component.
  Q_INVOKABLE void PlaySound(QObject* audioSource, const QString& file);

 private:
  platform::Script& script_;
  QString saveRoot_;
  std::shared_ptr<HostMemory> memory_;
};

// The pixels of a texture a lesson passes (a canvas's Texture, a RawImage or an Image); throws
// std::invalid_argument for anything else.
QImage TextureImage(const QJSValue& texture, const char* what);

}  // namespace com::vantrel::starter

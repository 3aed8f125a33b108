#pragma once
// The drawing and path kit as lesson code sees it: points are {x, y} objects, colours
// {r, g, b, a} with 8-bit channels. Every failure of the kit (a spline of too few points, a length
// of too few samples, a brush radius out of bounds, a wrong pixel count) is a script error.
#include <QJSValue>
#include <QObject>

#include <memory>

#include "host/catmull_rom_spline.h"
#include "host/texture_drawing_aux.h"
#include "platform/script.h"

namespace com::vantrel::starter {

class SplineObject : public QObject {
  Q_OBJECT
  Q_PROPERTY(int spanCount READ spanCount WRITE setSpanCount)
  Q_PROPERTY(bool continuous READ continuous)
  Q_PROPERTY(QJSValue controlPoints READ controlPoints)
 public:
  // Either owns its spline or shows one that a UIPath keeps.
  SplineObject(platform::Script& script, std::unique_ptr<CatmullRomSpline> own);
  SplineObject(platform::Script& script, CatmullRomSpline* shown);

  int spanCount() const { return spline_->spanCount; }
  void setSpanCount(int v) { spline_->spanCount = v; }
  bool continuous() const { return spline_->continuous; }
  QJSValue controlPoints() const;

  // valueAt(t) or valueAt(span, u); the same for derivativeAt.
  Q_INVOKABLE QJSValue valueAt(const QJSValue& a, const QJSValue& b = QJSValue());
  Q_INVOKABLE QJSValue derivativeAt(const QJSValue& a, const QJSValue& b = QJSValue());
  // nearest(p) or nearest(p, start, count).
  Q_INVOKABLE int nearest(const QJSValue& p, const QJSValue& start = QJSValue(), const QJSValue& count = QJSValue());
  // approximate(p), approximate(p, near) or approximate(p, start, count).
  Q_INVOKABLE double approximate(const QJSValue& p, const QJSValue& a = QJSValue(), const QJSValue& b = QJSValue());
  Q_INVOKABLE double locate(const QJSValue& p);
  Q_INVOKABLE double approxLength(int samples);

 private:
  QJSValue Point(engine::Vec2 v) const;
  platform::Script& script_;
  std::unique_ptr<CatmullRomSpline> own_;
  CatmullRomSpline* spline_;
};

class CanvasObject : public QObject {
  Q_OBJECT
  Q_PROPERTY(int Width READ Width CONSTANT)
  Q_PROPERTY(int Height READ Height CONSTANT)
 public:
  CanvasObject(platform::Script& script, int width, int height, QString saveRoot);
  int Width() const { return canvas_.Width(); }
  int Height() const { return canvas_.Height(); }
  TextureDrawingAux& canvas() { return canvas_; }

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
  Q_INVOKABLE void SaveToFile(const QString& file);
  // Shows the canvas on a RawImage component (its texture is rebuilt at most once a frame).
  Q_INVOKABLE void ShowOn(QObject* rawImage);

 private:
  platform::Script& script_;
  TextureDrawingAux canvas_;
  QString saveRoot_;
};

// The constructors lesson code calls: new CatmullRomSpline(points, continuous) and
// new TextureDrawingAux(width, height, scale).
class KitApi : public QObject {
  Q_OBJECT
 public:
  KitApi(platform::Script& script, QString saveRoot) : script_(script), saveRoot_(std::move(saveRoot)) {}
  Q_INVOKABLE QObject* NewSpline(const QJSValue& points, bool continuous);
  Q_INVOKABLE QObject* NewCanvas(int width, int height);
  // A PNG of the lesson's folder shown on a RawImage.
  Q_INVOKABLE void ShowPicture(QObject* rawImage, const QString& file);
  // Plays a WAV of the lesson's folder on an AudioSource component.
  Q_INVOKABLE void PlaySound(QObject* audioSource, const QString& file);

 private:
  platform::Script& script_;
  QString saveRoot_;
};

// For the tests and the lesson code's JSON: {x, y} to a point; a missing coordinate reads 0.
engine::Vec2 ToVec2(const QJSValue& v);
Color32 ToColor32(const QJSValue& v);

}  // namespace com::vantrel::starter

#pragma once
// A text label, shaped by Qt (so Chinese, mixed scripts and fallback fonts work) in the app's
// CJK-capable font. The renderer draws it once into a texture and draws it again only when
// something that changes its pixels changes.
#include <QImage>
#include <QRectF>
#include <QString>

#include "engine/ui/graphic.h"

namespace engine {

class Text : public Graphic {
  Q_OBJECT
  Q_PROPERTY(QString text READ text WRITE setText)
  Q_PROPERTY(int fontSize READ fontSize WRITE setFontSize)
  Q_PROPERTY(QString font READ font WRITE setFont)
  Q_PROPERTY(FontStyle fontStyle READ fontStyle WRITE setFontStyle)
  Q_PROPERTY(Alignment alignment READ alignment WRITE setAlignment)
  Q_PROPERTY(float lineSpacing READ lineSpacing WRITE setLineSpacing)
  Q_PROPERTY(WrapMode horizontalOverflow READ horizontalOverflow WRITE setHorizontalOverflow)
  Q_PROPERTY(VerticalWrapMode verticalOverflow READ verticalOverflow WRITE setVerticalOverflow)

 public:
  enum FontStyle : int { Normal, Bold, Italic, BoldAndItalic };
  Q_ENUM(FontStyle)
  enum Alignment : int {
    UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
  };
  Q_ENUM(Alignment)
  enum WrapMode : int { Wrap, Overflow };
  Q_ENUM(WrapMode)
  enum VerticalWrapMode : int { Truncate, VerticalOverflow };
  Q_ENUM(VerticalWrapMode)

  Text();

  QString text() const { return text_; }
  void setText(const QString& t);
  int fontSize() const { return fontSize_; }
  void setFontSize(int s);
  // A font family; empty uses the app's default font.
  QString font() const { return font_; }
  void setFont(const QString& family);
  FontStyle fontStyle() const { return style_; }
  void setFontStyle(FontStyle s);
  Alignment alignment() const { return alignment_; }
  void setAlignment(Alignment a);
  float lineSpacing() const { return lineSpacing_; }
  void setLineSpacing(float v);
  WrapMode horizontalOverflow() const { return hwrap_; }
  void setHorizontalOverflow(WrapMode m);
  VerticalWrapMode verticalOverflow() const { return vwrap_; }
  void setVerticalOverflow(VerticalWrapMode m);

  // Width of the text on one line, and height when wrapped to the node's width.
  float preferredWidth() const;
  float preferredHeight() const;
  Vec2 preferredSize() const override { return {preferredWidth(), preferredHeight()}; }

  // The text drawn for a rectangle of `size` units at `scale` pixels per unit. `area` is where
  // the picture goes, in units, relative to the rectangle's top-left corner, y down (it may be
  // larger than the rectangle when the text overflows).
  QImage Rasterize(Vec2 size, float scale, QRectF& area) const;

  // The family every text uses unless it names its own: a CJK font shipped under
  // <assets>/fonts, else WenQuanYi Micro Hei or Noto CJK as found by fontconfig.
  static QString DefaultFontFamily();

 private:
  QString text_;
  QString font_;
  int fontSize_ = 14;
  FontStyle style_ = Normal;
  Alignment alignment_ = UpperLeft;
  float lineSpacing_ = 1;
  WrapMode hwrap_ = Wrap;
  VerticalWrapMode vwrap_ = Truncate;
  void Remeasure() { measuredWidth_ = measuredHeight_ = -1; }
  mutable float measuredWidth_ = -1;
  mutable float measuredHeight_ = -1;
  mutable float heightForWidth_ = -1;
};

}  // namespace engine

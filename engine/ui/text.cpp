/*
 * Lays out text with QTextLayout, measures it and paints it into an image. The preferred sizes and
 * Rasterize share LayOut, but measuring uses scale 1, top-left alignment and no truncation, so it
 * gives the natural size. Setters drop the cached measurements when the property affects them, and
 * mark the visual dirty. Finished pictures stay in a per-thread cache keyed by the inputs that
 * shape their pixels.
 */
#include "engine/ui/text.h"

#include <QCache>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "engine/core/application.h"
#include "engine/core/node.h"

namespace engine {

namespace {

QFont MakeFont(const QString& family, int pixelSize, Text::FontStyle style) {
  QFont f(family.isEmpty() ? Text::DefaultFontFamily() : family);
  // Qt rejects pixel sizes of 0 or below, and a small scale can round the size down to 0.
  f.setPixelSize(std::max(1, pixelSize));
  f.setBold(style == Text::Bold || style == Text::BoldAndItalic);
  f.setItalic(style == Text::Italic || style == Text::BoldAndItalic);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

struct Laid {
  // The lines point into the layout, so it has to live as long as they do; held by pointer, it
  // stays in place when Laid is moved.
  std::unique_ptr<QTextLayout> layout;
  std::vector<QTextLine> lines;  // the lines kept
  QRectF bounds;  // of the kept lines, relative to the rectangle's top-left, y down
};

// Lays the text out for a rectangle of `size`, at the font's size times `scale`.
Laid LayOut(const QString& text, const QFont& font, Vec2 size, float scale, float lineSpacing, Text::Alignment align,
            Text::WrapMode hwrap, Text::VerticalWrapMode vwrap) {
  Laid out;
  QString t = text;
  // QTextLayout breaks lines at a line separator, not at a plain newline.
  t.replace(QLatin1Char('\n'), QChar::LineSeparator);
  out.layout = std::make_unique<QTextLayout>(t, font);
  QTextOption opt;
  opt.setWrapMode(hwrap == Text::Wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  out.layout->setTextOption(opt);
  const QFontMetricsF fm(font);
  const qreal lineHeight = fm.height() * lineSpacing;
  const qreal width = size.x * scale;
  const qreal height = size.y * scale;
  std::vector<QTextLine> lines;
  qreal y = 0;
  out.layout->beginLayout();
  for (;;) {
    QTextLine line = out.layout->createLine();
    if (!line.isValid()) break;
    // Without wrapping the width is made very large, so that in practice a line ends only at a
    // separator.
    line.setLineWidth(hwrap == Text::Wrap ? std::max<qreal>(width, 1) : 1e7);
    line.setPosition({0, y});
    // Truncation drops the lines that do not fit, but always keeps the first.
    if (vwrap != Text::Truncate || lines.empty() || y + fm.height() <= height + 0.5) lines.push_back(line);
    y += lineHeight;
  }
  out.layout->endLayout();
  const qreal textHeight = lines.empty() ? 0 : lines.back().position().y() + fm.height();
  // Alignment counts across three columns, then down three rows: MiddleRight is 5, so column 2 and
  // row 1.
  const int col = int(align) % 3, row = int(align) / 3;
  // Goes negative for text taller than the rectangle: middle alignment then overflows at both
  // ends, lower alignment at the top.
  const qreal top = row == 0 ? 0 : row == 1 ? (height - textHeight) / 2 : height - textHeight;
  QRectF bounds;
  for (QTextLine& line : lines) {
    const qreal w = line.naturalTextWidth();
    const qreal x = col == 0 ? 0 : col == 1 ? (width - w) / 2 : width - w;
    line.setPosition({x, line.position().y() + top});
    bounds |= QRectF(x, line.position().y(), w, fm.height());
  }
  out.bounds = bounds;
  out.lines = std::move(lines);
  return out;
}

}  // namespace

Text::Text() { setColor(Color(50 / 255.f, 50 / 255.f, 50 / 255.f, 1)); }

QString Text::DefaultFontFamily() {
  static QString family;
  if (!family.isEmpty()) return family;
  const QDir dir(Application::assetsPath() + QStringLiteral("/fonts"));
  for (const QString& f : dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc")})) {
    // Fonts are registered even after a family is chosen, so the others can be asked for by name.
    // A file that fails to load gives an empty family list and is passed over.
    const int id = QFontDatabase::addApplicationFont(dir.filePath(f));
    const QStringList fams = QFontDatabase::applicationFontFamilies(id);
    if (!fams.isEmpty() && family.isEmpty()) family = fams.first();
  }
  if (family.isEmpty()) {
    const QStringList known = QFontDatabase::families();
    for (const char* name : {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Noto Sans SC", "Droid Sans Fallback"})
      if (known.contains(QLatin1String(name))) {
        family = QLatin1String(name);
        break;
      }
  }
  if (family.isEmpty()) family = QGuiApplication::font().family();
  return family;
}

void Text::setText(const QString& t) {
  if (t == text_) return;
  text_ = t;
  Remeasure();
  MarkVisualDirty();
}

void Text::setFontSize(int s) {
  if (s == fontSize_) return;
  fontSize_ = s;
  Remeasure();
  MarkVisualDirty();
}

void Text::setFont(const QString& family) {
  if (family == font_) return;
  font_ = family;
  Remeasure();
  MarkVisualDirty();
}

void Text::setFontStyle(FontStyle s) {
  if (!AcceptEnum(s, "fontStyle")) return;
  if (s == style_) return;
  style_ = s;
  Remeasure();
  MarkVisualDirty();
}

void Text::setAlignment(Alignment a) {
  if (!AcceptEnum(a, "alignment")) return;
  if (a == alignment_) return;
  alignment_ = a;
  // No Remeasure here: the preferred sizes are laid out with UpperLeft whatever the alignment is.
  MarkVisualDirty();
}

void Text::setLineSpacing(float v) {
  if (v == lineSpacing_) return;
  lineSpacing_ = v;
  Remeasure();
  MarkVisualDirty();
}

void Text::setHorizontalOverflow(WrapMode m) {
  if (!AcceptEnum(m, "horizontalOverflow")) return;
  if (m == hwrap_) return;
  hwrap_ = m;
  Remeasure();
  MarkVisualDirty();
}

void Text::setVerticalOverflow(VerticalWrapMode m) {
  if (!AcceptEnum(m, "verticalOverflow")) return;
  if (m == vwrap_) return;
  vwrap_ = m;
  MarkVisualDirty();
}

float Text::preferredWidth() const {
  if (measuredWidth_ < 0) {
    const QFont f = MakeFont(font_, fontSize_, style_);
    // A zero size does no harm here, because nothing wraps, truncates or aligns to it.
    Laid l = LayOut(text_, f, {0, 0}, 1, lineSpacing_, UpperLeft, Overflow, VerticalOverflow);
    measuredWidth_ = float(std::ceil(l.bounds.width()));
  }
  return measuredWidth_;
}

float Text::preferredHeight() const {
  const float w = node() ? node()->size().x : 0;
  // Wrapping depends on the node's width, so a height cached for another width is measured again
  // even if no property changed.
  if (measuredHeight_ < 0 || w != heightForWidth_) {
    const QFont f = MakeFont(font_, fontSize_, style_);
    Laid l = LayOut(text_, f, {w, 0}, 1, lineSpacing_, UpperLeft, hwrap_, VerticalOverflow);
    measuredHeight_ = float(std::ceil(l.bounds.height()));
    heightForWidth_ = w;
  }
  return measuredHeight_;
}

QImage Text::Rasterize(Vec2 size, float scale, QRectF& area) const {
  area = {};
  if (text_.isEmpty() || scale <= 0) return {};
  const int pixelSize = int(std::lround(fontSize_ * scale));
  const Color c = drawColor();
  // Alpha is left out of both the picture and the key, so text that differs only in alpha finds
  // the same picture.
  const QColor pen = QColor::fromRgbF(c.r, c.g, c.b, 1);
  // Laying out and drawing glyphs is most of what a text costs; the same text drawn again (a
  // screen opened again, a node scrolled back into view, a character met twice) takes the
  // picture made before. Kept by the thread that draws, as fonts are.
  struct Made {
    QImage image;
    QRectF area;
  };
  // The budget is 8 MiB, counted by the image bytes given to insert.
  thread_local QCache<QString, Made> made(qsizetype(8) << 20);
  auto exact = [](float v) { return QString::number(double(v), 'g', 9); };  // every float apart
  const QString key = QStringList{text_, font_, QString::number(pixelSize), QString::number(int(style_)),
                                  exact(size.x), exact(size.y), exact(scale), exact(lineSpacing_),
                                  QString::number(int(alignment_)), QString::number(int(hwrap_)),
                                  QString::number(int(vwrap_)), QString::number(pen.rgb(), 16)}
                          .join(QChar(0x1f));
  if (const Made* known = made.object(key)) {
    area = known->area;
    return known->image;
  }
  const QFont f = MakeFont(font_, pixelSize, style_);
  Laid l = LayOut(text_, f, size, scale, lineSpacing_, alignment_, hwrap_, vwrap_);
  // One spare pixel on each side leaves room for antialiased edges that reach past the measured
  // box.
  const QRect px = l.bounds.toAlignedRect().adjusted(-1, -1, 1, 1);
  if (px.isEmpty() || px.width() > 8192 || px.height() > 8192) return {};
  QImage img(px.size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(pen);
    for (const QTextLine& line : l.lines) line.draw(&p, -QPointF(px.topLeft()));
  }
  // Converts pixels back to units: at scale 2, a picture 42 pixels wide covers 21 units.
  area = QRectF(px.x() / scale, px.y() / scale, px.width() / scale, px.height() / scale);
  // QCache takes ownership and at once deletes an entry that costs more than the whole budget, so
  // the local img is returned and not the cached one.
  made.insert(key, new Made{img, area}, img.sizeInBytes());
  return img;
}

}  // namespace engine

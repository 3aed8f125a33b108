// Renders SVG drawings to PNG at the size each drawing declares:
//   render-svg OUT_DIR FILE.svg...
// The course maps' art is kept as SVG in the repository so that a person can read and change it.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: render-svg OUT_DIR FILE.svg...\n");
    return 2;
  }
  const QDir out(args[1]);
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "render-svg: cannot create %s\n", qPrintable(out.path()));
    return 1;
  }
  for (qsizetype i = 2; i < args.size(); ++i) {
    QSvgRenderer svg(args[i]);
    if (!svg.isValid()) {
      std::fprintf(stderr, "render-svg: %s is not a drawing\n", qPrintable(args[i]));
      return 1;
    }
    QImage image(svg.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    const QString target = out.filePath(QFileInfo(args[i]).completeBaseName() + QStringLiteral(".png"));
    if (!image.save(target)) {
      std::fprintf(stderr, "render-svg: cannot write %s\n", qPrintable(target));
      return 1;
    }
  }
  return 0;
}

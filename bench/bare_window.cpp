// The yardstick of the start-up benchmark: a bare Qt Quick window that shows one text, saves its
// first rendered frame as PNG and quits, the same way `pelmora --screenshot FILE --frames 1` does.
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>
#include <QTimer>

int main(int argc, char** argv) {
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QGuiApplication app(argc, argv);
  const QStringList args = QGuiApplication::arguments();
  if (args.size() != 2) {
    QTextStream(stderr) << "usage: bare_window SHOT.png\n";
    return 2;
  }
  QQuickWindow window;
  window.resize(1280, 720);
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData("import QtQuick\n"
                    "Text { anchors.centerIn: parent; text: \"你好\"; font.pixelSize: 80 }\n",
                    QUrl());
  auto* text = qobject_cast<QQuickItem*>(component.create());
  if (!text) {
    QTextStream(stderr) << component.errorString();
    return 1;
  }
  text->setParentItem(window.contentItem());
  bool saved = false;
  QObject::connect(&window, &QQuickWindow::frameSwapped, &app, [&] {
    if (saved) return;
    saved = true;
    QTimer::singleShot(0, &app, [&] { QGuiApplication::exit(window.grabWindow().save(args[1], "PNG") ? 0 : 1); });
  });
  window.show();
  return app.exec();
}

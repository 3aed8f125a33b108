#include "tests/fuzz/fuzz_support.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGlobal>

namespace pelmora::fuzz {

namespace {

void Drop(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::abort();
  }
}

}  // namespace

void StartApp(bool gui) {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(Drop);
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  // One object for the whole run, destroyed at exit after the last input.
  if (gui) {
    static QGuiApplication app(argc, argv);
  } else {
    static QCoreApplication app(argc, argv);
  }
}

}  // namespace pelmora::fuzz

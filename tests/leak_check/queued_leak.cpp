// Leaks one node from inside a queued call, the way a component lost in a timer or a network
// reply would be lost. CI runs this under LeakSanitizer with the project's suppressions and
// expects the report: if the suppressions ever hide allocations made under Qt's event loop again,
// this program stops failing and CI does.
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include "engine/core/node.h"

namespace {

engine::Node* volatile lost = nullptr;

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QMetaObject::invokeMethod(
      &app,
      [] {
        QTimer::singleShot(0, [] {
          lost = new engine::Node(QStringLiteral("Leaked"));
          lost = nullptr;
          QCoreApplication::quit();
        });
      },
      Qt::QueuedConnection);
  return app.exec();
}

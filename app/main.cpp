// The pelmora app: the engine in a window.
#include <QGuiApplication>
#include <QTextStream>

#include "app/app_setup.h"
#include "engine/engine.h"
#include "engine/ui/engine_components.h"

int main(int argc, char** argv) {
  app::PrepareEnvironment(argc, argv);
  QGuiApplication qapp(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("pelmora"));
  QGuiApplication::setApplicationVersion(QStringLiteral(PELMORA_VERSION));

  app::Options options;
  QString error;
  if (!app::ParseOptions(QGuiApplication::arguments(), options, error)) {
    QTextStream(stderr) << "pelmora: " << error << "\n"
                        << "usage: pelmora [--headless] [--data-dir DIR] [--edition ID] [--scene NAME] "
                           "[--screenshot FILE --frames N]\n";
    return 2;
  }
  app::ConfigureApplication(options);

  engine::Engine engine;
  engine::RegisterEngineComponents();
  app::Shell shell(engine, options);
  if (!shell.Start()) return 1;
  return qapp.exec();
}

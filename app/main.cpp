// The pelmora app: the engine in a window.
#include <QGuiApplication>
#include <QStringList>
#include <QTextStream>

#include "app/app_setup.h"
#include "app/app_services.h"
#include "engine/anim/anim_types.h"
#include "engine/core/engine.h"
#include "engine/media/media_types.h"
#include "engine/ui/engine_components.h"

int main(int argc, char** argv) {
  // The options are read before the application object, so a mistake is reported without a display.
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  app::Options options;
  QString error;
  if (!app::ParseOptions(args, options, error)) {
    QTextStream(stderr) << "pelmora: " << error << "\n"
                        << "usage: pelmora [--headless] [--data-dir DIR] [--edition ID] [--scene NAME] "
                           "[--screenshot FILE --frames N] [--server URL] [--server-mode MODE]\n";
    return 2;
  }
  app::PrepareEnvironment(argc, argv);
  QGuiApplication qapp(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("pelmora"));
  QGuiApplication::setApplicationVersion(QStringLiteral(PELMORA_VERSION));
  app::ConfigureApplication(options);

  engine::Engine engine;
  engine::RegisterEngineComponents();
  engine::RegisterAnimTypes();
  engine::RegisterMediaTypes();
  if (!app::WireServices(options, error)) {
    QTextStream(stderr) << "pelmora: " << error << "\n";
    return 2;
  }
  app::Shell shell(engine, options);
  if (!shell.Start()) return 1;
  return qapp.exec();
}

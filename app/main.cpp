// The pelmora app: the engine in a window.
#include <QGuiApplication>
#include <QStringList>
#include <QTextStream>

#include "app/app_services.h"
#include "app/app_setup.h"
#include "app/command_line.h"
#include "app/stop_signals.h"
#include "engine/anim/anim_types.h"
#include "engine/core/engine.h"
#include "engine/media/media_types.h"
#include "engine/ui/engine_components.h"
#include "platform/process_end.h"
#include "platform/script.h"
#include "platform/script_stack.h"
#include "platform/webview.h"

namespace {

int Run(int argc, char** argv) {
  // The app's own log tells one line per event; reply bodies, request forms and analytics events
  // are debug detail, shown with QT_LOGGING_RULES="pelmora.debug=true". Set in the environment,
  // the rule holds over the ones libraries set through the API.
  if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "pelmora.debug=false");
  // Everything that can refuse a start is checked before the application object, so a mistake
  // is reported on the terminal and never needs a display.
  QGuiApplication::setApplicationName(QStringLiteral("pelmora"));
  QGuiApplication::setApplicationVersion(QStringLiteral(PELMORA_VERSION));
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  app::Options options;
  const app::CommandLine line = app::ParseOptions(args, options);
  switch (line.outcome) {
    case app::CommandLine::Outcome::Help:
    case app::CommandLine::Outcome::Version:
      QTextStream(stdout) << line.text;
      return 0;
    case app::CommandLine::Outcome::Error:
      QTextStream(stderr) << "pelmora: " << line.text;
      return 2;
    case app::CommandLine::Outcome::Run:
      break;
  }
  QString error;
  if (app::ShippedAssetsFolder(&error).isEmpty()) {
    QTextStream(stderr) << "pelmora: " << error << "\n";
    return 2;
  }
  if (!app::PrepareDataFolder(options, error)) {
    QTextStream(stderr) << "pelmora: " << error << "\n";
    return 2;
  }
  app::PrepareEnvironment(options);
  const QString noDisplay =
      app::MissingDisplay(qEnvironmentVariable("QT_QPA_PLATFORM"), !qEnvironmentVariableIsEmpty("DISPLAY"),
                          !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
  if (!noDisplay.isEmpty()) {
    QTextStream(stderr) << "pelmora: " << noDisplay << "\n";
    return 2;
  }

  platform::PrepareWebViews();
  QGuiApplication qapp(argc, argv);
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
  app::StopSignals stopSignals([&engine] {
    if (!engine.quitting()) engine.Quit();
  });
  if (!shell.Start()) return 1;
  return qapp.exec();
}

}  // namespace

int main(int argc, char** argv) {
  // The memory budget of scripts sizes the stacks of the thread that runs them, which is the
  // thread the whole app runs on.
  platform::Script::SetMemoryBudget(app::ScriptMemoryBudget());
  const int code = platform::RunOnScriptStack([argc, argv] {
    const int result = Run(argc, argv);
    // Everything of the app's own has been torn down inside Run.
    app::CloseServices();
    return result;
  });
  platform::EndProcess(code);
}

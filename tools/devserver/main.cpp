// The development API server as a program; see --help. Prints "port=N" on stdout once it
// listens; logs, SMS codes included, go to stderr.
#include "tools/devserver/dev_server.h"

#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>

#include <csignal>

namespace {

// Goes to the parser as its application description, so helpText() prints it between the usage
// line and the option list.
constexpr char kDescription[] =
    "Development API server: answers the app's API paths from a small store and serves a folder of files.\n"
    "Sign-in SMS codes are not sent anywhere: each one is logged on standard error as\n"
    "\"SMS code for PHONE: CODE\". Once listening, the server prints \"port=N\" on standard output.\n"
    "\n"
    "Control endpoints, loopback callers only, under /__control/:\n"
    "  GET    records[?path=P]  the recorded requests, oldest first\n"
    "  DELETE records           forget the records\n"
    "  POST   faults            {\"path\": P, \"mode\": M, \"description\": D, \"body\": B, \"stallSeconds\": S,\n"
    "                           \"delayMs\": W} (W ms waited before the answer)\n"
    "                           M: http503, stall, html, null, emptyArray, emptyBody, signedOut, failed, body, none\n"
    "  DELETE faults            clear every fault\n"
    "  POST   settings          {key: value, ...}: appVersion, applePayStatus, contacts, defaultSubjects,\n"
    "                           popup.<actionId>";

// Swaps the first line of helpText(), Qt's own usage line, for one that shows --data as required.
// Everything from the first newline on is kept.
QString Usage(const QCommandLineParser& parser) {
  QString text = parser.helpText();
  text.replace(0, text.indexOf(u'\n'), QStringLiteral("Usage: devserver --data DIR [options]"));
  return text;
}

}  // namespace

// Exit codes: 0 after help, version or a stop signal, 1 when the server cannot start, 2 for a bad
// command line.
int main(int argc, char** argv) {
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromUtf8(kDescription));
  // Makes "-data DIR" mean "--data DIR"; by default Qt would read it as the bundled short options
  // d, a, t and a.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the version and exit."));
  const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Folder of the server's store (created when missing)."),
                                QStringLiteral("DIR"));
  const QCommandLineOption content(QStringLiteral("content"),
                                   QStringLiteral("Folder of served files: packages, edu-runtime content, pages."),
                                   QStringLiteral("DIR"));
  const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on; 0 (the default) picks a free one."),
                                QStringLiteral("N"), QStringLiteral("0"));
  const QCommandLineOption bind(QStringLiteral("bind"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
  parser.addOptions({help, version, data, content, port, bind});

  // Returns the exit code so that a check can report and leave main in one statement. The text
  // goes to stderr, which keeps stdout free for the "port=N" line.
  auto fail = [&](const QString& problem) {
    QTextStream(stderr) << "devserver: " << problem << "\n\n" << Usage(parser);
    return 2;
  };
  // parse() reports a bad option by returning false, where process() would print and exit by
  // itself.
  if (!parser.parse(args)) return fail(parser.errorText());
  // Tested before the --data check, so that --help works alone.
  if (parser.isSet(help)) {
    QTextStream(stdout) << Usage(parser);
    return 0;
  }
  if (parser.isSet(version)) {
    QTextStream(stdout) << "devserver " << PELMORA_VERSION << "\n";
    return 0;
  }
  if (!parser.positionalArguments().isEmpty())
    return fail(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().constFirst()));
  if (!parser.isSet(data)) return fail(QStringLiteral("--data is required"));

  devserver::Options options;
  options.dataDir = parser.value(data).toStdString();
  options.contentDir = parser.value(content).toStdString();
  options.bindAddress = parser.value(bind).toStdString();
  bool ok = false;
  options.port = parser.value(port).toInt(&ok);
  // toInt gives 0 for text such as "80x", and 0 means a free port, so without the ok test a typo
  // would start the server on a random port. The range test then turns away -1 and 65536.
  if (!ok || options.port < 0 || options.port > 65535) return fail(QStringLiteral("bad port %1").arg(parser.value(port)));

  // Handle the stop signals on this thread only; the serving threads inherit the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Must come before Start, which creates the serving thread. From here on a SIGINT or SIGTERM
  // stays pending instead of killing the process, so one that arrives during startup makes sigwait
  // return at once.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  devserver::DevServer server(options);
  std::string error;
  if (!server.Start(&error)) {
    QTextStream(stderr) << "devserver: " << QString::fromStdString(error) << "\n";
    return 1;
  }
  // Asks the server for the port because options.port is still 0 when a free one was picked.
  QTextStream(stdout) << "port=" << server.Port() << Qt::endl;
  QTextStream(stderr) << "devserver: serving http://" << QString::fromStdString(options.bindAddress) << ":"
                      << server.Port() << "/" << Qt::endl;

  int received = 0;
  // Sleeps until a stop signal comes and takes it in ordinary thread context, where Stop may join
  // threads, which a signal handler could not safely do.
  sigwait(&stopSignals, &received);
  server.Stop();
  return 0;
}

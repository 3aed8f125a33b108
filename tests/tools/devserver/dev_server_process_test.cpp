// The devserver executable as ./dev and the integration tests start it.
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <httplib.h>

namespace {

// Port 0 lets the system pick a free port, so the process has to report its choice. The first line
// on standard output carries it, such as port=43121, and the test reads it before it connects.
TEST(DevServerProcessTest, PrintsItsPortServesAndStopsOnSigterm) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QProcess server;
  server.start(QStringLiteral(DEVSERVER_EXECUTABLE),
               {QStringLiteral("--data"), dir.filePath(QStringLiteral("data")), QStringLiteral("--content"),
                dir.filePath(QStringLiteral("content-root")), QStringLiteral("--port"), QStringLiteral("0")});
  ASSERT_TRUE(server.waitForStarted(5000));
  ASSERT_TRUE(server.waitForReadyRead(10000)) << server.readAllStandardError().toStdString();
  const QByteArray line = server.readLine().trimmed();
  ASSERT_TRUE(line.startsWith("port=")) << line.toStdString();
  bool ok = false;
  // Skips the five characters of "port="; ok tells a malformed number from a real one.
  const int port = line.mid(5).toInt(&ok);
  ASSERT_TRUE(ok && port > 0) << line.toStdString();

  httplib::Client client("127.0.0.1", port);
  auto res = client.Post("/common/anon/puxApp/getApplePayStatus", "", "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->body.find("\"result\":1"), std::string::npos);

  server.terminate();
  ASSERT_TRUE(server.waitForFinished(10000));
  // terminate() sends SIGTERM on Unix. A process killed by the signal would show as CrashExit, so
  // NormalExit with code 0 means the server handled the signal and ended by itself.
  EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(server.exitCode(), 0);
}

// Starts a devserver on `port` and reads the port it reports; 0 when it did not start.
int StartServer(QProcess& server, const QString& data, int port) {
  // The caller owns the QProcess and has to keep it alive while the server is needed, since
  // destroying it kills the process. The command line has no --content, so the server must start
  // without one.
  server.start(QStringLiteral(DEVSERVER_EXECUTABLE),
               {QStringLiteral("--data"), data, QStringLiteral("--port"), QString::number(port)});
  if (!server.waitForStarted(5000) || !server.waitForReadyRead(10000)) return 0;
  const QByteArray line = server.readLine().trimmed();
  return line.startsWith("port=") ? line.mid(5).toInt() : 0;
}

// The data folders differ, so the port is the only thing the two servers compete for.
TEST(DevServerProcessTest, ASecondServerOnAPortInUseExitsWithAnError) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QProcess first;
  const int port = StartServer(first, dir.filePath(QStringLiteral("one")), 0);
  ASSERT_GT(port, 0) << first.readAllStandardError().toStdString();
  QProcess second;
  second.start(QStringLiteral(DEVSERVER_EXECUTABLE),
               {QStringLiteral("--data"), dir.filePath(QStringLiteral("two")), QStringLiteral("--port"),
                QString::number(port)});
  const bool ended = second.waitForFinished(10000);
  // A server that is still running is killed first, because the failed assertion below leaves the
  // test at once.
  if (!ended) second.kill();
  ASSERT_TRUE(ended) << "the second server listens on the same port";
  EXPECT_NE(second.exitCode(), 0);
  EXPECT_TRUE(second.readAllStandardError().contains(QByteArray("cannot listen on 127.0.0.1:") + QByteArray::number(port)));
  first.terminate();
  first.waitForFinished(10000);
}

// Help counts as success: the text goes to standard output with exit code 0, while a bad command
// line puts the usage on standard error with exit code 2.
TEST(DevServerProcessTest, HelpNamesTheControlEndpointsAndWhereSmsCodesAppear) {
  QProcess server;
  server.start(QStringLiteral(DEVSERVER_EXECUTABLE), {QStringLiteral("--help")});
  ASSERT_TRUE(server.waitForFinished(10000));
  EXPECT_EQ(server.exitCode(), 0);
  const QByteArray help = server.readAllStandardOutput();
  for (const char* word : {"Usage: devserver", "--data", "/__control/", "records", "faults", "settings",
                           "SMS code for PHONE", "standard error"})
    EXPECT_TRUE(help.contains(word)) << word << " in " << help.toStdString();
}

// In order: no arguments, no --data, a port above 65535, an unknown option, an option without its
// value, and a stray argument. Each must make the process end by itself within ten seconds.
TEST(DevServerProcessTest, RefusesBadCommandLines) {
  const QStringList cases[] = {{},
                               {QStringLiteral("--port"), QStringLiteral("1")},
                               {QStringLiteral("--data"), QStringLiteral("/tmp/x"), QStringLiteral("--port"),
                                QStringLiteral("70000")},
                               {QStringLiteral("--data"), QStringLiteral("/tmp/x"), QStringLiteral("--colour")},
                               {QStringLiteral("--data")},
                               {QStringLiteral("--data"), QStringLiteral("/tmp/x"), QStringLiteral("stray")}};
  for (const QStringList& args : cases) {
    QProcess server;
    server.start(QStringLiteral(DEVSERVER_EXECUTABLE), args);
    ASSERT_TRUE(server.waitForFinished(10000)) << args.join(' ').toStdString();
    EXPECT_EQ(server.exitCode(), 2) << args.join(' ').toStdString();
    EXPECT_TRUE(server.readAllStandardError().contains("Usage: devserver")) << args.join(' ').toStdString();
  }
}

}  // namespace

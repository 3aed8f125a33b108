// A parent signs in through the real binary: a real window on a virtual X display, driven by
// pointer clicks and key presses, against the development server. The SMS code is read from the
// server's log, as a developer would.
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "platform/prefs.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

class SignInIntegration : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    display_ = QStringLiteral(":%1").arg(400 + getpid() % 500);
    xvfb_.start(QStringLiteral("Xvfb"), {display_, QStringLiteral("-screen"), QStringLiteral("0"),
                                         QStringLiteral("%1x%2x24").arg(kWidth).arg(kHeight), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp")});
    ASSERT_TRUE(xvfb_.waitForStarted(5000));
    server_.start(QStringLiteral(DEVSERVER_EXECUTABLE),
                  {QStringLiteral("--data"), dir_.filePath(QStringLiteral("server")), QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_TRUE(server_.waitForStarted(5000));
    ASSERT_TRUE(server_.waitForReadyRead(10000));
    const QByteArray line = server_.readLine().trimmed();
    ASSERT_TRUE(line.startsWith("port=")) << line.toStdString();
    address_ = QStringLiteral("http://127.0.0.1:%1/").arg(QString::fromLatin1(line.mid(5)));
    QThread::msleep(300);
  }
  void TearDown() override {
    for (QProcess* p : {&app_, &server_, &xvfb_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(10000)) p->kill();
    }
  }

  QProcessEnvironment Env() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
  }
  bool Run(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    QProcess p;
    p.setProcessEnvironment(Env());
    p.start(program, args);
    if (!p.waitForFinished(20000)) return false;
    if (out) *out = p.readAllStandardOutput();
    return p.exitCode() == 0;
  }
  // Canvas units (reference 1080 high, origin at the centre, y up) to window pixels.
  void Click(float x, float y) {
    const float scale = float(kHeight) / 1080;
    ASSERT_TRUE(Run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(int(kWidth / 2 + x * scale)),
                                                QString::number(int(kHeight / 2 - y * scale)), QStringLiteral("click"),
                                                QStringLiteral("1")}));
    QThread::msleep(900);
  }
  void Type(const QString& text) {
    ASSERT_TRUE(Run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text}));
    QThread::msleep(400);
  }
  QImage Screen() {
    const QString file = dir_.filePath(QStringLiteral("screen.png"));
    QFile::remove(file);
    Run(QStringLiteral("import"), {QStringLiteral("-display"), display_, QStringLiteral("-window"), QStringLiteral("root"), file});
    const QString keep = qEnvironmentVariable("PELMORA_SHOTS_DIR");
    if (!keep.isEmpty()) QFile::copy(file, QStringLiteral("%1/it-%2.png").arg(keep).arg(++shots_));
    return QImage(file);
  }
  bool Within(int ms, const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > ms) return false;
      QThread::msleep(250);
    }
    return true;
  }
  QByteArray ServerLog() {
    // Without an event loop the pipe is read only inside a wait.
    server_.setReadChannel(QProcess::StandardError);
    server_.waitForReadyRead(100);
    serverLog_ += server_.readAllStandardError();
    return serverLog_;
  }
  bool Posted(const char* path) {
    QByteArray out;
    Run(QStringLiteral("curl"), {QStringLiteral("-s"), address_ + QStringLiteral("__control/records?path=") + QLatin1String(path)}, &out);
    return out.contains(path);
  }

  QTemporaryDir dir_;
  QString display_;
  QString address_;
  QProcess xvfb_, server_, app_;
  QByteArray serverLog_;
  int shots_ = 0;
};

TEST_F(SignInIntegration, AParentSignsInTheChildLandsInHomeAndAForcedSignOutLeadsBack) {
  const QString data = dir_.filePath(QStringLiteral("data"));
  {
    QDir().mkpath(data);
    platform::Prefs prefs(data + QStringLiteral("/prefs.sqlite3"));
    prefs.SetInt(QStringLiteral("is_ok_agreement"), 1);
    ASSERT_TRUE(prefs.Save());
  }
  app_.setProcessEnvironment(Env());
  app_.setProcessChannelMode(QProcess::MergedChannels);
  app_.start(QStringLiteral(PELMORA_BINARY), {QStringLiteral("--data-dir"), data, QStringLiteral("--server"), address_});
  ASSERT_TRUE(app_.waitForStarted(5000));

  // The sign-in scene's backdrop, at a corner nothing covers.
  const QColor backdrop(0xFF, 0xD2, 0x7F);
  auto showing = [&](QColor c) {
    const QImage img = Screen();
    return !img.isNull() && img.pixelColor(kWidth - 10, 10) == c;
  };
  ASSERT_TRUE(Within(30000, [&] { return showing(backdrop); })) << app_.readAll().toStdString();
  QThread::msleep(2000);  // the scene's fade-in

  Click(0, -150);  // start
  Click(0, 20);    // one-key: the desktop has no operator sign-in, so the phone page opens
  Click(0, 170);   // phone field
  Type(QStringLiteral("13800138000"));
  Click(-330, -200);  // agreement toggle
  Click(0, -60);      // next
  Screen();
  QString code;
  ASSERT_TRUE(Within(10000, [&] {
    const auto m = QRegularExpression(QStringLiteral("SMS code for 13800138000: ([0-9]+)")).match(QString::fromUtf8(ServerLog()));
    code = m.hasMatch() ? m.captured(1) : QString();
    return !code.isEmpty();
  }));
  Click(0, 60);  // code field
  Type(code);
  Click(0, -110);  // sign in
  ASSERT_TRUE(Within(10000, [&] { return Posted("das/getClassProgress"); }));
  QThread::msleep(1500);  // the panel changes pages
  Screen();
  Click(0, -250);  // save the profile
  ASSERT_TRUE(Within(10000, [&] { return Posted("user/updateUserInfo"); }));
  // Home's backdrop replaces the sign-in scene's.
  ASSERT_TRUE(Within(10000, [&] { return !showing(backdrop); }));

  app_.terminate();
  ASSERT_TRUE(app_.waitForFinished(20000));
  const QByteArray log = app_.readAll();
  platform::Prefs prefs(data + QStringLiteral("/prefs.sqlite3"));
  const QString uid = prefs.GetString(QStringLiteral("pelmora_userid"));
  const QString token = prefs.GetString(QStringLiteral("pelmora_token"));
  ASSERT_FALSE(uid.isEmpty());
  ASSERT_FALSE(token.isEmpty());
  EXPECT_EQ(prefs.GetInt(uid + QStringLiteral("#SyncCPStatus")), 1);

  // Nothing secret in the app's log: no token, no code, no whole number, no user id.
  EXPECT_FALSE(log.contains(token.toUtf8()));
  EXPECT_FALSE(log.contains(code.toUtf8()));
  EXPECT_FALSE(log.contains("13800138000"));
  EXPECT_FALSE(QString::fromUtf8(log).contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(uid))))
      << log.toStdString();

  // The next start: the server no longer knows the token. The shell tells the parent, and its OK
  // leads back to the sign-in scene with the account gone.
  ASSERT_TRUE(Run(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-d"),
                                           QStringLiteral(R"({"path":"common/anon/vtiger/getCustomerWx","mode":"signedOut"})"),
                                           address_ + QStringLiteral("__control/faults")}));
  app_.start(QStringLiteral(PELMORA_BINARY), {QStringLiteral("--data-dir"), data, QStringLiteral("--server"), address_});
  ASSERT_TRUE(app_.waitForStarted(5000));
  const QColor dialog(0xFF, 0xF8, 0xEB);
  ASSERT_TRUE(Within(30000, [&] {
    const QImage img = Screen();
    return !img.isNull() && img.pixelColor(kWidth / 2 - 400 * kHeight / 1080, kHeight / 2) == dialog;
  }));
  Click(190, -155);  // OK
  ASSERT_TRUE(Within(30000, [&] { return showing(backdrop); }));
  app_.terminate();
  ASSERT_TRUE(app_.waitForFinished(20000));
  platform::Prefs after(data + QStringLiteral("/prefs.sqlite3"));
  EXPECT_TRUE(after.GetString(QStringLiteral("pelmora_token")).isEmpty());
  EXPECT_TRUE(after.GetString(QStringLiteral("pelmora_userid")).isEmpty());
}

}  // namespace

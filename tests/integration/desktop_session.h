// A desktop session of the real binary for integration tests: a virtual X display, the development
// server on an ephemeral port, pointer clicks and key presses through xdotool, screenshots of the
// display, and the sign-in road with the SMS code read from the server's log.
#pragma once

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/prefs.h"

namespace integration {

// The app's own window size, which the display matches unless a test asks for another shape.
constexpr int kWidth = 1280, kHeight = 720;

class DesktopSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    display_ = QStringLiteral(":%1").arg(400 + getpid() % 500);
    xvfb_.start(QStringLiteral("Xvfb"), {display_, QStringLiteral("-screen"), QStringLiteral("0"),
                                         QStringLiteral("%1x%2x24").arg(size_.width()).arg(size_.height()), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp")});
    ASSERT_TRUE(xvfb_.waitForStarted(5000));
    QStringList serverArgs = {QStringLiteral("--data"), dir_.filePath(QStringLiteral("server")), QStringLiteral("--port"),
                              QStringLiteral("0")};
    if (!content_.isEmpty()) serverArgs << QStringLiteral("--content") << content_;
    server_.start(QStringLiteral(DEVSERVER_EXECUTABLE), serverArgs);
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
    // The app talks to the key store of the test's own bus, or finds none: never the user's.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               keyStore_.isEmpty() ? QStringLiteral("unix:path=/nonexistent/pelmora-bus") : keyStore_);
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
  // Canvas units (origin at the centre, y up) to window pixels: the canvas shows its whole
  // 1920 x 1080 reference area, scaled to fit the window.
  float Scale() const { return std::min(size_.width() / 1920.f, size_.height() / 1080.f); }
  void Click(float x, float y) {
    const QPoint p = Pixel(x, y);
    ASSERT_TRUE(Run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                                                QStringLiteral("click"), QStringLiteral("1")}));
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

  // Canvas units to window pixels, as Click maps them.
  QPoint Pixel(float x, float y) const {
    return {int(size_.width() / 2 + x * Scale()), int(size_.height() / 2 - y * Scale())};
  }
  // Presses at the first canvas point, moves through the others in small steps, releases at the last.
  void Drag(const std::vector<QPointF>& points) {
    QStringList args;
    const QPoint first = Pixel(float(points.front().x()), float(points.front().y()));
    args << QStringLiteral("mousemove") << QString::number(first.x()) << QString::number(first.y())
         << QStringLiteral("mousedown") << QStringLiteral("1");
    for (std::size_t i = 1; i < points.size(); ++i) {
      for (int s = 1; s <= 8; ++s) {
        const QPointF p = points[i - 1] + (points[i] - points[i - 1]) * (s / 8.0);
        const QPoint px = Pixel(float(p.x()), float(p.y()));
        args << QStringLiteral("mousemove") << QString::number(px.x()) << QString::number(px.y())
             << QStringLiteral("sleep") << QStringLiteral("0.03");
      }
    }
    args << QStringLiteral("mouseup") << QStringLiteral("1");
    ASSERT_TRUE(Run(QStringLiteral("xdotool"), args));
    QThread::msleep(900);
  }
  // Agrees to the terms in the data folder ahead, so the first start goes straight to signing in.
  QString AgreedDataDir() {
    const QString data = dir_.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    platform::Prefs prefs(data + QStringLiteral("/prefs.sqlite3"));
    prefs.SetInt(QStringLiteral("is_ok_agreement"), 1);
    EXPECT_TRUE(prefs.Save());
    return data;
  }
  void StartApp(const QString& data) {
    app_.setProcessEnvironment(Env());
    app_.setProcessChannelMode(QProcess::MergedChannels);
    // To a file, not a pipe: the test reads it only on a failure, and a full pipe would stop the app.
    appLog_ = dir_.filePath(QStringLiteral("app.log"));
    app_.setStandardOutputFile(appLog_);
    app_.start(QStringLiteral(PELMORA_BINARY), {QStringLiteral("--data-dir"), data, QStringLiteral("--server"), address_});
    ASSERT_TRUE(app_.waitForStarted(5000));
    if (size_ != QSize(kWidth, kHeight)) FitWindow();
  }
  // Gives the app's window the display's shape, at its top-left corner (there is no window
  // manager to place it).
  void FitWindow() {
    QByteArray ids;
    ASSERT_TRUE(Run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--pid"), QString::number(app_.processId())},
                    &ids));
    for (const QByteArray& id : ids.split('\n')) {
      if (id.trimmed().isEmpty()) continue;
      ASSERT_TRUE(Run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QString::fromLatin1(id.trimmed()),
                                                  QString::number(size_.width()), QString::number(size_.height())}));
      ASSERT_TRUE(Run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QString::fromLatin1(id.trimmed()),
                                                  QStringLiteral("0"), QStringLiteral("0")}));
    }
  }
  // The app's memory in KiB from /proc: field "VmRSS" for what it holds now, "VmHWM" for the most
  // it has held; 0 once it has gone.
  qint64 AppMemory(const char* field) const {
    QFile status(QStringLiteral("/proc/%1/status").arg(app_.processId()));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith(QByteArray(field) + ':')) return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLongLong();
    return 0;
  }
  // What the app has written so far.
  std::string AppLog() const {
    QFile f(appLog_);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
  }
  // A pixel of a devserver page's header band, right of its title: a page shows in the app.
  bool ShowingPage() {
    const QImage img = Screen();
    return !img.isNull() && img.pixelColor(size_.width() - 20, 30) == kPageHeader;
  }
  // The page's own "返回" button: the first of the row under the header. Window pixels.
  void TapPageBack(int y = kBackRowY) {
    ASSERT_TRUE(Run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("70"), QString::number(y),
                                                QStringLiteral("click"), QStringLiteral("1")}));
    QThread::msleep(900);
  }
  bool ShowingSignIn() {
    const QImage img = Screen();
    return !img.isNull() && img.pixelColor(size_.width() - 10, 10) == kSignInBackdrop;
  }
  // From the sign-in scene to Home: start, the phone page, the SMS code from the server's log, the
  // profile page saved. Gives the code it typed.
  QString SignIn(const QString& phone) {
    if (!Within(30000, [&] { return ShowingSignIn(); })) {
      ADD_FAILURE() << "no sign-in scene: " << AppLog();
      return {};
    }
    QThread::msleep(2000);  // the scene's fade-in
    Click(0, -150);  // start
    Click(0, 20);    // one-key: the desktop has no operator sign-in, so the phone page opens
    Click(0, 170);   // phone field
    Type(phone);
    Click(-330, -200);  // agreement toggle
    Click(0, -60);      // next
    Screen();
    QString code;
    const QRegularExpression sms(QStringLiteral("SMS code for %1: ([0-9]+)").arg(phone));
    if (!Within(10000, [&] {
          const auto m = sms.match(QString::fromUtf8(ServerLog()));
          code = m.hasMatch() ? m.captured(1) : QString();
          return !code.isEmpty();
        })) {
      ADD_FAILURE() << "no SMS code in the server's log";
      return {};
    }
    Click(0, 60);  // code field
    Type(code);
    Click(0, -110);  // sign in
    // On a loaded machine the code page may still be sliding in when the first click lands, and
    // the digits go nowhere; while the sign-in screen is still up, the code is typed once more.
    if (!Within(10000, [&] { return Posted("das/getClassProgress"); }) && ShowingSignIn()) {
      Click(0, 60);
      EXPECT_TRUE(Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--repeat"), QStringLiteral("8"),
                                                  QStringLiteral("BackSpace")}));
      Type(code);
      Click(0, -110);
      EXPECT_TRUE(Within(10000, [&] { return Posted("das/getClassProgress"); }));
    }
    QThread::msleep(1500);  // the panel changes pages
    Screen();
    Click(0, -250);  // save the profile
    EXPECT_TRUE(Within(10000, [&] { return Posted("user/updateUserInfo"); }));
    // Home's backdrop replaces the sign-in scene's.
    EXPECT_TRUE(Within(10000, [&] { return !ShowingSignIn(); }));
    return code;
  }

  // The sign-in scene's backdrop, at a corner nothing covers.
  static inline const QColor kSignInBackdrop{0xFF, 0xD2, 0x7F};
  // The header of every devserver page, and the row of message buttons right under it, in pixels
  // of the page whatever the window's size.
  static inline const QColor kPageHeader{0xFF, 0x9F, 0x43};
  static constexpr int kBackRowY = 160;

  QSize size_{kWidth, kHeight};  // the display's and the window's shape
  QString content_;  // the devserver's content folder; none when empty
  QString keyStore_;  // the bus of a Secret Service the app is to use; none when empty
  QTemporaryDir dir_;
  QString display_;
  QString address_;
  QProcess xvfb_, server_, app_;
  QString appLog_;
  QByteArray serverLog_;
  int shots_ = 0;
};

}  // namespace integration

#pragma once
// A private D-Bus session bus with a gnome-keyring-daemon serving the Secret Service on it, in a
// temporary folder: the key store tests use a real one and never touch the user's own keyring.
// The process's DBUS_SESSION_BUS_ADDRESS points at it from Start on (the key store client keeps
// the first bus it meets).
//
// Both daemons end with the test process, not with this object: the client's bus connection
// ends the process (SIGTERM) when its bus goes away under it, so the bus must outlive it.
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <memory>
#include <vector>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include <signal.h>
#include <sys/prctl.h>

class SecretServiceSession {
 public:
  SecretServiceSession() = default;
  SecretServiceSession(const SecretServiceSession&) = delete;
  SecretServiceSession& operator=(const SecretServiceSession&) = delete;
  ~SecretServiceSession() {
    // Left running on purpose (see above); the kernel ends them with this process. They stay
    // reachable until then, so the leak check does not take them for lost.
    static std::vector<std::unique_ptr<QProcess>> running;
    running.push_back(std::move(bus_));
    running.push_back(std::move(keyring_));
  }

  // Empty on success, else why the session could not start.
  QString Start() {
    for (const char* tool : {"dbus-daemon", "gnome-keyring-daemon", "dbus-send"})
      if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
        return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
    if (!dir_.isValid()) return QStringLiteral("no temporary folder");
    const QString run = dir_.filePath(QStringLiteral("run"));
    QDir().mkpath(run);
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(dir_.filePath(QStringLiteral("data")));
    address_ = QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("bus"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("HOME"), dir_.path());
    env.remove(QStringLiteral("DISPLAY"));

    bus_ = std::make_unique<QProcess>();
    bus_->setProcessEnvironment(env);
    bus_->setChildProcessModifier(EndWithParent);
    bus_->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                QStringLiteral("--address=") + address_});
    if (!bus_->waitForStarted(5000)) return QStringLiteral("dbus-daemon did not start");
    if (!WaitFor([&] { return QFileInfo::exists(dir_.filePath(QStringLiteral("bus"))); }))
      return QStringLiteral("dbus-daemon did not listen");

    keyring_ = std::make_unique<QProcess>();
    keyring_->setProcessEnvironment(env);
    keyring_->setChildProcessModifier(EndWithParent);
    keyring_->start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!keyring_->waitForStarted(5000)) return QStringLiteral("gnome-keyring-daemon did not start");
    // The login keyring's password on standard input: with one, the daemon makes and unlocks the
    // keyring that stores go to; without one it would ask through a prompt that cannot show here.
    keyring_->write("pelmora-test");
    keyring_->waitForBytesWritten(5000);
    keyring_->closeWriteChannel();
    if (!WaitFor([&] { return NameOwned(env, QStringLiteral("org.freedesktop.secrets")); }))
      return QStringLiteral("the Secret Service did not appear on the bus: ") +
             QString::fromLocal8Bit(keyring_->readAllStandardError());

    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    return {};
  }

  QString Address() const { return address_; }
  QProcess* Keyring() { return keyring_.get(); }

 private:
  template <typename F>
  static bool WaitFor(F done) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
      if (done()) return true;
      QThread::msleep(20);
    }
    return false;
  }
  static bool NameOwned(const QProcessEnvironment& env, const QString& name) {
    QProcess ask;
    ask.setProcessEnvironment(env);
    ask.start(QStringLiteral("dbus-send"),
              {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
               QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
               QStringLiteral("string:") + name});
    return ask.waitForFinished(5000) && ask.readAllStandardOutput().contains("boolean true");
  }
  static void EndWithParent() { ::prctl(PR_SET_PDEATHSIG, SIGTERM); }

  QTemporaryDir dir_;
  QString address_;
  std::unique_ptr<QProcess> bus_, keyring_;
};

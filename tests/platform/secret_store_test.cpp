// The secrets at rest: against a real Secret Service (gnome-keyring on a private D-Bus session),
// and without one. Each test runs in a process of its own, so each one's key store client meets
// the bus it was given.
#include "platform/secret_store.h"

#include "platform/prefs.h"
#include "tests/platform/log_capture.h"
#include "tests/platform/secret_service_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using platform::Prefs;
using platform::SecretStore;

namespace {

constexpr char kToken[] = "pelmora_token";
const QString kSecret = QStringLiteral("tok-8f2a-secret");

bool Pump(const std::function<bool()>& done, int ms = 8000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class SecretStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    Prefs::SetInstanceFile(dir_.filePath(QStringLiteral("prefs.sqlite3")));
    Prefs::Instance().DeleteAll();
    SecretStore::ResetInstance();
  }
  void TearDown() override {
    SecretStore::ResetInstance();
    Prefs::CloseInstance();
  }
  // What the next start of the app finds: a new read of the key store.
  void Restart() {
    ++restarts_;
    SecretStore::ResetInstance();
    Store().Load(QLatin1String(kToken));
    ASSERT_TRUE(Pump([&] { return Store().Known(QLatin1String(kToken)); }));
  }
  // Waits until the background writes are through: the key store's answer reaches a new read.
  bool KeyStoreHolds(const QString& value) {
    return Pump([&] {
      Restart();
      return Store().Value(QLatin1String(kToken)) == value;
    });
  }
  static SecretStore& Store() { return SecretStore::Instance(); }
  static QString Plain() { return Prefs::Instance().GetString(QLatin1String(kToken)); }

  QTemporaryDir dir_;
  int restarts_ = 0;
};

class KeyStoreTest : public SecretStoreTest {
 protected:
  void SetUp() override {
    const QString why = session_.Start();
    if (!why.isEmpty()) GTEST_FAIL() << why.toStdString();
    SecretStoreTest::SetUp();
  }
  SecretServiceSession session_;
};

TEST_F(KeyStoreTest, TheTokenRestsInTheKeyStoreAndNeverInTheFileOrTheLog) {
  LogCapture log;
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(Store().Where(), SecretStore::Place::KeyStore);
  EXPECT_EQ(Store().Value(QLatin1String(kToken)), QString());

  Store().Set(QLatin1String(kToken), kSecret);
  EXPECT_EQ(Store().Value(QLatin1String(kToken)), kSecret) << "counts at once";
  EXPECT_FALSE(Prefs::Instance().HasKey(QLatin1String(kToken)));
  ASSERT_TRUE(KeyStoreHolds(kSecret)) << log.Lines().join(u'\n').toStdString();
  EXPECT_FALSE(Prefs::Instance().HasKey(QLatin1String(kToken)));

  // A second data folder of the same user is another account.
  QTemporaryDir other;
  Prefs::SetInstanceFile(other.filePath(QStringLiteral("prefs.sqlite3")));
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(Store().Value(QLatin1String(kToken)), QString());
  Prefs::SetInstanceFile(dir_.filePath(QStringLiteral("prefs.sqlite3")));

  // Signing out deletes it there too.
  ASSERT_NO_FATAL_FAILURE(Restart());
  Store().Set(QLatin1String(kToken), QString());
  ASSERT_TRUE(KeyStoreHolds(QString()));

  int told = 0;
  for (const QString& line : log.Lines()) {
    EXPECT_FALSE(line.contains(kSecret)) << line.toStdString();
    if (line.contains(QLatin1String("secrets are kept in the system key store"))) ++told;
  }
  EXPECT_EQ(told, restarts_) << "once per start";
}

// A token that an earlier version kept in the preference file is moved into the key store.
TEST_F(KeyStoreTest, APlainTokenIsMovedIntoTheKeyStoreOnTheFirstStart) {
  Prefs::Instance().SetString(QLatin1String(kToken), kSecret);
  Prefs::Instance().Save();
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(Store().Value(QLatin1String(kToken)), kSecret);
  ASSERT_TRUE(Pump([] { return !Prefs::Instance().HasKey(QLatin1String(kToken)); }));
  Prefs::CloseInstance();
  Prefs::SetInstanceFile(dir_.filePath(QStringLiteral("prefs.sqlite3")));
  EXPECT_FALSE(Prefs::Instance().HasKey(QLatin1String(kToken))) << "gone from the file on disk";
  ASSERT_TRUE(KeyStoreHolds(kSecret));
}

// Whoever needs the token before the key store answered waits; a value stored meanwhile (a
// sign-in or a sign-out at once after start) wins over the answer.
TEST_F(KeyStoreTest, WhatIsStoredWhileTheFirstAnswerIsAwaitedWins) {
  ASSERT_NO_FATAL_FAILURE(Restart());
  Store().Set(QLatin1String(kToken), QStringLiteral("old"));
  ASSERT_TRUE(KeyStoreHolds(QStringLiteral("old")));

  for (const QString& stored : {QStringLiteral("new"), QString()}) {
    SCOPED_TRACE(stored.toStdString());
    SecretStore::ResetInstance();
    Store().Load(QLatin1String(kToken));
    ASSERT_FALSE(Store().Known(QLatin1String(kToken)));
    QStringList seen;
    Store().WhenKnown(QLatin1String(kToken), [&] { seen << Store().Value(QLatin1String(kToken)); });
    Store().Set(QLatin1String(kToken), stored);
    EXPECT_TRUE(seen.isEmpty());
    ASSERT_TRUE(Pump([&] { return Store().Known(QLatin1String(kToken)); }));
    EXPECT_EQ(seen, QStringList{stored});
    ASSERT_TRUE(KeyStoreHolds(stored));
    EXPECT_TRUE(Pump([] { return !Prefs::Instance().HasKey(QLatin1String(kToken)); }));
  }
}

// A key store that does not answer in time leaves the token in the file for this run, and the
// next start moves it in.
TEST_F(KeyStoreTest, AKeyStoreThatIsTooSlowLeavesTheFileInCharge) {
  Prefs::Instance().SetString(QLatin1String(kToken), kSecret);
  Store().Load(QLatin1String(kToken), std::chrono::milliseconds(0));
  ASSERT_TRUE(Pump([&] { return Store().Known(QLatin1String(kToken)); }));
  EXPECT_EQ(Store().Where(), SecretStore::Place::File);
  EXPECT_EQ(Store().Value(QLatin1String(kToken)), kSecret);
  QCoreApplication::processEvents();
  EXPECT_EQ(Plain(), kSecret);
  ASSERT_TRUE(KeyStoreHolds(kSecret));
}

// No key store on the bus, or no bus at all: the private preference file keeps the token, as
// the log says once.
TEST_F(SecretStoreTest, WithoutAKeyStoreThePreferenceFileKeepsTheToken) {
  for (const char* address : {"unix:path=/nonexistent/pelmora-bus", ""}) {
    SCOPED_TRACE(address);
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    LogCapture log;
    Prefs::Instance().SetString(QLatin1String(kToken), QStringLiteral("plain"));
    restarts_ = 0;
    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_EQ(Store().Where(), SecretStore::Place::File);
    EXPECT_EQ(Store().Value(QLatin1String(kToken)), QStringLiteral("plain"));
    Store().Set(QLatin1String(kToken), kSecret);
    EXPECT_EQ(Plain(), kSecret);
    Store().Set(QLatin1String(kToken), QString());
    EXPECT_FALSE(Prefs::Instance().HasKey(QLatin1String(kToken)));
    int told = 0;
    for (const QString& line : log.Lines()) {
      EXPECT_FALSE(line.contains(kSecret)) << line.toStdString();
      if (line.contains(QLatin1String("no system key store answered"))) ++told;
    }
    EXPECT_EQ(told, restarts_);
  }
}

// Keys the app never asked the key store for stay in the file, read and written at once.
TEST_F(SecretStoreTest, AKeyThatIsNotLoadedStaysInTheFile) {
  EXPECT_TRUE(Store().Known(QLatin1String(kToken)));
  Store().Set(QLatin1String(kToken), kSecret);
  EXPECT_EQ(Plain(), kSecret);
  EXPECT_EQ(Store().Value(QLatin1String(kToken)), kSecret);
  bool ran = false;
  Store().WhenKnown(QLatin1String(kToken), [&] { ran = true; });
  EXPECT_TRUE(ran);
}

}  // namespace

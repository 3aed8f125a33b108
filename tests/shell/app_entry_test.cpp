/*
 * Checks how an app identifier picks the login scene name, once with the identifier passed in and
 * once with the one the running application reports.
 */
#include "shell/app_entry.h"

#include <gtest/gtest.h>

#include "engine/core/application.h"

using com::vantrel::pelmora::AppEntry;

TEST(EditionTable, MapsEveryEditionAndSendsStrangersToTheDefault) {
  const std::pair<const char*, const char*> cases[] = {
      {"com.qov.shizi", "Login2"},  {"com.qov.pinyin", "LoginPy"}, {"com.qov.ss", "LoginSs"},
      {"com.qov.sw", "LoginSw"},    {"com.qov.yy", "LoginYy"},
      // Compared exactly: neighbours and other letter cases are strangers.
      {"com.qov.sw.debug", "Login2"}, {"COM.QOV.PINYIN", "Login2"}, {"", "Login2"}, {"org.example.app", "Login2"},
  };
  for (const auto& [identifier, scene] : cases) {
    SCOPED_TRACE(identifier);
    EXPECT_EQ(AppEntry::LoginSceneName(QString::fromLatin1(identifier)), QLatin1String(scene));
  }
}

TEST(EditionTable, ReadsTheRunningAppsIdentifier) {
  // The identifier is shared by the whole process, so it is saved here and put back at the end;
  // otherwise later tests would still see com.qov.yy.
  const QString before = engine::Application::identifier();
  engine::Application::setIdentifier(QStringLiteral("com.qov.yy"));
  EXPECT_EQ(AppEntry::LoginSceneName(), QStringLiteral("LoginYy"));
  engine::Application::setIdentifier(before);
}

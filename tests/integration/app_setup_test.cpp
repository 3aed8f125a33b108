// The binary's own start-up pieces that need no window.
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/app_setup.h"

namespace {

TEST(DeviceId, IsStableAndNeverTheMachinesOwnId) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString id = app::DeviceId(dir.path());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch()) << id.toStdString();
  EXPECT_EQ(app::DeviceId(dir.path()), id);
  // The machine id identifies the host to anyone who reads it; it must not travel as it is.
  const QString machine = QString::fromLatin1(QSysInfo::machineUniqueId());
  if (!machine.isEmpty()) {
    EXPECT_FALSE(id.contains(machine, Qt::CaseInsensitive));
  }
}

}  // namespace

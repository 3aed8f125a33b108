// A parent signs in through the real binary: a real window on a virtual X display, driven by
// pointer clicks and key presses, against the development server. The SMS code is read from the
// server's log, as a developer would.
#include <QRegularExpression>
#include <QSize>

#include <gtest/gtest.h>

#include "desktop_session.h"
#include "platform/prefs.h"

// Names a window shape in test output.
inline void PrintTo(const QSize& size, std::ostream* out) { *out << size.width() << "x" << size.height(); }

namespace {

using integration::kHeight;
using integration::kWidth;

class SignInIntegration : public integration::DesktopSession {};

TEST_F(SignInIntegration, AParentSignsInTheChildLandsInHomeAndAForcedSignOutLeadsBack) {
  const QString data = AgreedDataDir();
  StartApp(data);
  const QString code = SignIn(QStringLiteral("13800138000"));
  ASSERT_FALSE(code.isEmpty());

  app_.terminate();
  ASSERT_TRUE(app_.waitForFinished(20000));
  const QByteArray log = QByteArray::fromStdString(AppLog());
  platform::Prefs prefs(data + QStringLiteral("/prefs.sqlite3"));
  const QString uid = prefs.GetString(QStringLiteral("pelmora_userid"));
  const QString token = prefs.GetString(QStringLiteral("pelmora_token"));
  ASSERT_FALSE(uid.isEmpty());
  ASSERT_FALSE(token.isEmpty());
  EXPECT_EQ(prefs.GetInt(uid + QStringLiteral("#SyncCPStatus")), 1);

  // One line per event by default: no reply bodies, no analytics events.
  EXPECT_FALSE(log.contains("<<返回")) << log.toStdString();
  EXPECT_FALSE(log.contains("analytics event")) << log.toStdString();
  EXPECT_TRUE(log.contains("request to /user/vcode/loginOrRegister answered")) << log.toStdString();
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
  ASSERT_TRUE(Within(30000, [&] { return ShowingSignIn(); }));
  app_.terminate();
  ASSERT_TRUE(app_.waitForFinished(20000));
  platform::Prefs after(data + QStringLiteral("/prefs.sqlite3"));
  EXPECT_TRUE(after.GetString(QStringLiteral("pelmora_token")).isEmpty());
  EXPECT_TRUE(after.GetString(QStringLiteral("pelmora_userid")).isEmpty());
}

// The same road in the window of a wide phone and of a tall tablet: every button the parent taps
// is where the canvas, which always shows its whole reference area, puts it.
class SignInShapes : public SignInIntegration, public ::testing::WithParamInterface<QSize> {
 protected:
  void SetUp() override {
    size_ = GetParam();
    SignInIntegration::SetUp();
  }
};

TEST_P(SignInShapes, AParentSignsInAndTheChildLandsInHome) {
  StartApp(AgreedDataDir());
  EXPECT_FALSE(SignIn(QStringLiteral("13800138001")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Windows, SignInShapes, ::testing::Values(QSize(2400, 1080), QSize(1200, 1600)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                           return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

}  // namespace

// The grown-ups' pages through the real binary against the development server: from Home the
// activity and customer-service pages open inside the app and their back button lands on Home
// again; the agreements open inside the app from the consent dialog and from the sign-in screen;
// a server notice shows once and not again within its interval.
#include "tests/integration/desktop_session.h"

#include <QFile>

namespace integration {
namespace {

class ParentPagesIntegration : public DesktopSession {
 protected:
  // Home's sky, at the top-right corner, and the header of every devserver page.
  static inline const QColor kHomeSky{0x5E, 0xC4, 0xFF};
  static constexpr QPointF kActivity{-850, 430};
  static constexpr QPointF kCustomer{670, 430};

  bool ShowingHome() {
    const QImage img = Screen();
    return !img.isNull() && img.pixelColor(kWidth - 10, 10) == kHomeSky;
  }
  void PostSetting(const QByteArray& json) {
    QByteArray out;
    ASSERT_TRUE(Run(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-X"), QStringLiteral("POST"),
                                             QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"),
                                             QStringLiteral("--data"), QString::fromUtf8(json),
                                             address_ + QStringLiteral("__control/settings")},
                    &out));
  }
  int NoticeRequests() {
    QByteArray out;
    Run(QStringLiteral("curl"), {QStringLiteral("-s"), address_ + QStringLiteral("__control/records?path=common/popup/getPopupWindow")},
        &out);
    return int(out.count("getPopupWindow"));
  }
};

TEST_F(ParentPagesIntegration, FromHomeTheActivityAndCustomerPagesOpenInTheAppAndTheirBackLandsOnHome) {
  StartApp(AgreedDataDir());
  ASSERT_FALSE(SignIn(QStringLiteral("13800138001")).isEmpty());
  ASSERT_TRUE(Within(15000, [&] { return ShowingHome(); })) << AppLog();
  QThread::msleep(1500);
  for (const QPointF& button : {kActivity, kCustomer}) {
    SCOPED_TRACE(button.x());
    Click(float(button.x()), float(button.y()));
    ASSERT_TRUE(Within(30000, [&] { return ShowingPage(); })) << AppLog();
    QThread::msleep(1000);
    Screen();
    TapPageBack(kBackRowY);
    ASSERT_TRUE(Within(10000, [&] { return ShowingHome(); })) << AppLog();
  }
  // The screen under the page answers again: the activity button opens its page once more.
  Click(float(kActivity.x()), float(kActivity.y()));
  ASSERT_TRUE(Within(30000, [&] { return ShowingPage(); })) << AppLog();
  // The back key closes a page as its own back does, though the page has the keyboard.
  QThread::msleep(1000);
  ASSERT_TRUE(Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}));
  EXPECT_TRUE(Within(10000, [&] { return ShowingHome(); })) << AppLog();
}


TEST_F(ParentPagesIntegration, TheAgreementsOpenInTheAppFromTheConsentDialogAndFromTheSignInScreen) {
  StartApp(dir_.filePath(QStringLiteral("fresh")));
  QThread::msleep(5000);  // the consent dialog comes up
  Screen();
  Click(-480, -20);  // the user agreement's link
  ASSERT_TRUE(Within(30000, [&] { return ShowingPage(); })) << AppLog();
  QThread::msleep(1000);
  Screen();
  TapPageBack(kBackRowY);
  ASSERT_TRUE(Within(10000, [&] { return !ShowingPage(); })) << AppLog();
  Click(240, -250);  // agree
  ASSERT_TRUE(Within(30000, [&] { return ShowingSignIn(); })) << AppLog();
  QThread::msleep(2000);  // the scene's fade-in
  Click(0, -310);  // the agreement under the start button
  ASSERT_TRUE(Within(30000, [&] { return ShowingPage(); })) << AppLog();
  QThread::msleep(1000);
  Screen();
  TapPageBack(kBackRowY);
  EXPECT_TRUE(Within(10000, [&] { return ShowingSignIn(); })) << AppLog();
}

TEST_F(ParentPagesIntegration, ANoticeShowsOnceAndNotAgainWithinItsInterval) {
  PostSetting(R"({"popup.4": {"id": 41, "url": "sales/index.html", "openMode": 2, "intervalTime": 60}})");
  const QString data = AgreedDataDir();
  StartApp(data);
  ASSERT_FALSE(SignIn(QStringLiteral("13800138002")).isEmpty());
  // Home asks as it starts, and the notice opens its page over it.
  ASSERT_TRUE(Within(30000, [&] { return ShowingPage(); })) << AppLog();
  EXPECT_EQ(NoticeRequests(), 1);
  QThread::msleep(1000);
  TapPageBack(kBackRowY);
  ASSERT_TRUE(Within(10000, [&] { return ShowingHome(); })) << AppLog();

  // Signed in again on the next start (the desktop without a key store keeps no token), Home
  // asks again within the hour: nothing shows.
  app_.terminate();
  ASSERT_TRUE(app_.waitForFinished(15000));
  StartApp(data);
  ASSERT_FALSE(SignIn(QStringLiteral("13800138002")).isEmpty());
  ASSERT_TRUE(Within(30000, [&] { return NoticeRequests() == 2; })) << AppLog();
  // (A returning user lands on Home at once, so the sign-in's last tap may have entered an island.)
  EXPECT_FALSE(Within(5000, [&] { return ShowingPage(); })) << AppLog();
}

}  // namespace
}  // namespace integration

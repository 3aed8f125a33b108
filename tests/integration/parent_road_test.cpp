// The grown-ups' road through the real binary against the development server: from the main menu
// and from the pinyin map into the parent centre, every tab, a new nickname and a quieter music,
// back where the centre was opened; then log-out and signing in again.
#include <QColor>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include "desktop_session.h"
#include "platform/prefs.h"

namespace {

using integration::kHeight;
using integration::kWidth;

// Places on the canvas (reference 1080 high, origin at the centre, y up).
constexpr float kLeft = -0.5f * kWidth * 1080 / kHeight;
constexpr float kRight = -kLeft;
const QPointF kHomeSettings{kRight - 110, 430};
const QPointF kMapSettings{kRight - 110, 430};
const QPointF kIslandLabel{-100, -74};
const QPointF kBack{kLeft + 110, 450};
QPointF Tab(int i) { return {-740, 250 - 170.0 * i}; }
const QPointF kEditProfile{560, 160};
const QPointF kNicknameField{220, 180};
const QPointF kSave{360, -320};
const QPointF kMusicLow{190, 80};  // a fifth of the way along the music slider
const QPointF kLogOut{160, -350};
const QPointF kLogOutConfirm{200, -150};

class ParentRoadIntegration : public integration::DesktopSession {
 protected:
  void Keep(const QString& name) {
    const QString dir = QStringLiteral(ROAD_SHOTS_DIR);
    QDir().mkpath(dir);
    EXPECT_TRUE(Screen().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
  }
  void Tap(QPointF p) { Click(float(p.x()), float(p.y())); }
  QColor Corner() { return Screen().pixelColor(kWidth - 10, 10); }
  bool InTheCentre() { return Corner() == kParentWall; }
  QByteArray Records(const char* path) {
    QByteArray out;
    Run(QStringLiteral("curl"), {QStringLiteral("-s"), address_ + QStringLiteral("__control/records?path=") + QLatin1String(path)}, &out);
    return out;
  }
  platform::Prefs AppPrefs() { return platform::Prefs(data_ + QStringLiteral("/prefs.sqlite3")); }

  // Every tab of the centre, kept as a picture; the centre is showing its first tab.
  void ShowEveryTab(const QString& prefix) {
    for (int i : {1, 2, 3, 0}) {
      Tap(Tab(i));
      QThread::msleep(400);
      Keep(prefix + QStringLiteral("_tab%1").arg(i));
    }
  }

  static inline const QColor kHomeSky{0x5E, 0xC4, 0xFF};
  static inline const QColor kMapSky{0x4F, 0xB8, 0xFF};
  static inline const QColor kParentWall{0xFF, 0xF3, 0xDC};
  QString data_;
};

TEST_F(ParentRoadIntegration, FromHomeAndFromTheMapIntoTheCentreAndBackThenLogOutAndSignInAgain) {
  data_ = AgreedDataDir();
  StartApp(data_);
  ASSERT_FALSE(SignIn(QStringLiteral("13800138001")).isEmpty());
  ASSERT_TRUE(Within(10000, [&] { return Corner() == kHomeSky; })) << AppLog();
  QThread::msleep(1500);

  // From Home: every tab, a nickname and the music, back to Home.
  Tap(kHomeSettings);
  ASSERT_TRUE(Within(15000, [&] { return InTheCentre(); })) << AppLog();
  QThread::msleep(800);
  ShowEveryTab(QStringLiteral("parent_from_home"));

  Tap(kMusicLow);
  EXPECT_TRUE(Within(3000, [&] {
    const float v = AppPrefs().GetFloat(QStringLiteral("prefs_bm"), -1);
    return v > 0.1f && v < 0.3f;
  })) << AppPrefs().GetFloat(QStringLiteral("prefs_bm"), -1);

  Tap(Tab(1));
  Tap(kEditProfile);
  Tap(kNicknameField);
  Type(QStringLiteral("Doudou"));
  Keep(QStringLiteral("parent_edit_panel"));
  Tap(kSave);
  EXPECT_TRUE(Within(10000, [&] { return Records("user/updateUserInfo").contains("Doudou"); }));
  QThread::msleep(800);
  Keep(QStringLiteral("parent_after_save"));

  Tap(kBack);
  ASSERT_TRUE(Within(15000, [&] { return Corner() == kHomeSky; })) << AppLog();
  QThread::msleep(1500);

  // From the pinyin map (Home opens on the pinyin island): the centre, back to the map.
  Tap(kIslandLabel);
  ASSERT_TRUE(Within(15000, [&] { return Corner() == kMapSky; })) << AppLog();
  QThread::msleep(1500);
  const QImage before = Screen();
  Keep(QStringLiteral("map_before_centre"));
  Tap(kMapSettings);
  ASSERT_TRUE(Within(15000, [&] { return InTheCentre(); })) << AppLog();
  QThread::msleep(800);
  Tap(Tab(1));
  Keep(QStringLiteral("parent_from_map_user"));
  Tap(kBack);
  ASSERT_TRUE(Within(15000, [&] { return Corner() == kMapSky; })) << AppLog();
  QThread::msleep(1500);
  Keep(QStringLiteral("map_after_centre"));
  // The same place of the map: its lesson discs where they were.
  const QImage after = Screen();
  int differing = 0;
  for (int y = kHeight / 3; y < kHeight * 2 / 3; y += 8)
    for (int x = 0; x < kWidth; x += 8) differing += before.pixelColor(x, y) != after.pixelColor(x, y);
  EXPECT_LT(differing, (kWidth / 8) * (kHeight / 24) / 5) << "the map scrolled away";

  // Log-out from the centre lands on the sign-in screen; signing in again leads Home.
  Tap(kMapSettings);
  ASSERT_TRUE(Within(15000, [&] { return InTheCentre(); })) << AppLog();
  QThread::msleep(800);
  Tap(Tab(1));
  Tap(kLogOut);
  QThread::msleep(600);
  Keep(QStringLiteral("parent_log_out"));
  Tap(kLogOutConfirm);
  EXPECT_TRUE(AppPrefs().GetString(QStringLiteral("pelmora_userid")).isEmpty());
  // Another account, so that no code of the first sign-in is still waiting to be used up; the
  // server forgets the first road's requests, so that the sign-in waits for its own.
  ASSERT_TRUE(Run(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-X"), QStringLiteral("DELETE"),
                                           address_ + QStringLiteral("__control/records")}));
  ASSERT_FALSE(SignIn(QStringLiteral("13800138002")).isEmpty());
  EXPECT_TRUE(Within(10000, [&] { return Corner() == kHomeSky; })) << AppLog();
}

}  // namespace

// The literacy map's textbook table, and its word-card dialog on the shipped scene: the units of a
// volume, the cards of a unit lit by the unlock position with their voices, and the treasures.
#include <gtest/gtest.h>

#include <QSet>
#include <QThread>

#include "engine/ui/engine_components.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "parent/parent_components.h"
#include "maps/lesson_rz_c.h"
#include "maps/map_components.h"
#include "maps/menu.h"
#include "maps/word_cards.h"
#include "net/http_utils.h"
#include "platform/prefs.h"
#include "shell/shell_components.h"
#include "shell/user_prefs.h"
#include "tests/maps/shipped_assets_fixture.h"

namespace maps {
namespace {

// The item's data is UTF-16 units read with an explicit length. The '#' marks are kept, so an
// index into this text is also an offset into the unit's positions.
QString Text(const MenuItem& item) { return QString::fromUtf16(item.Data().data(), qsizetype(item.Data().size())); }

// Positions run on through both volumes and the marks count too. The first unit, "天地人你我他#", has 7
// and ends at 7. Volume 1 ends at 356, and the 16 entries of volume 2's first unit take it to 372.
// Inserting or dropping one character shifts every later end, and with it the unlock position of
// every later card.
TEST(MenuTest, TheTableHasTheTextbooksShapes) {
  // Each unit's end position, volume 1 then volume 2.
  const std::vector<int> ends = {
      7,   15,  23,  33,  41,  47,  49,  53,  55,  57,  63,  66,  72,  77,  80,  83,  86,  91,  103, 115,
      126, 137, 144, 156, 170, 183, 196, 209, 215, 228, 241, 254, 266, 279, 292, 305, 311, 323, 336, 350,
      356, 372, 392, 410, 430, 438, 458, 476, 492, 512, 520, 541, 555, 576, 588, 608, 627, 647, 657, 671,
      686, 704, 722, 732, 751, 771, 792, 802, 822, 838, 857, 872, 882, 901, 917, 936, 946};
  ASSERT_EQ(Menu::Volume1().size(), 41);
  ASSERT_EQ(Menu::Volume2().size(), 36);
  std::vector<int> got;
  int positions = 0, marks = 0;
  QSet<QChar> distinct;
  QStringList units;
  for (const QList<MenuItem>* volume : {&Menu::Volume1(), &Menu::Volume2()}) {
    for (const MenuItem& item : *volume) {
      got.push_back(item.EndPosition());
      positions += int(item.Data().size());
      const QString text = Text(item);
      marks += int(text.count(QLatin1Char('#')));
      QSet<QChar> inUnit;
      for (QChar c : text) {
        if (c == QLatin1Char('#')) continue;
        // Characters must be unique only within a unit. They do recur across units, which is why
        // 800 characters come down to 700 distinct ones.
        EXPECT_FALSE(inUnit.contains(c)) << item.Name().toStdString() << " has " << QString(c).toStdString() << " twice";
        inUnit.insert(c);
        distinct.insert(c);
      }
      units << text;
    }
  }
  EXPECT_EQ(got, ends);
  EXPECT_EQ(positions, 946);
  EXPECT_EQ(marks, 146);
  EXPECT_EQ(positions - marks, 800);
  EXPECT_EQ(distinct.size(), 700);
  EXPECT_EQ(Menu::Volume1End(), 356);
  struct Written {
    int volume, unit;
    const char* name;
    const char* data;
  };
  for (const Written& w : {Written{1, 1, "识字.1", "天地人你我他#"}, Written{1, 4, "识字.4", "日月水火#山石田禾#"},
                           Written{1, 7, "拼音.3", "爸妈"}, Written{1, 11, "拼音.7", "子#字词语句"},
                           Written{1, 41, "语文园地.8", "工厂医院生#"},
                           Written{2, 1, "识字.1", "春冬风雪花飞入#霜吹落降飘游池#"},
                           Written{2, 36, "语文园地.8", "卫刷梳巾#擦皂澡盆#"}}) {
    // The rows above number volumes and units from 1, while the lists start at 0.
    const MenuItem& item = (w.volume == 1 ? Menu::Volume1() : Menu::Volume2())[w.unit - 1];
    EXPECT_EQ(item.Name(), QString::fromUtf8(w.name));
    EXPECT_EQ(Text(item), QString::fromUtf8(w.data));
  }
  // At counts from 0. Unit 3 ends at 23, so index 23 is the first character of unit 4, "日月水火#",
  // and index 27 is the mark after 火. The last valid index is 945, and 946 yields a mark instead
  // of reading past the end.
  EXPECT_EQ(Menu::At(23), u'日');
  EXPECT_EQ(Menu::At(27), Menu::kMark);
  EXPECT_EQ(Menu::At(946), Menu::kMark) << "outside the table";
}

TEST(MenuTest, VolumeTwoReviewsAHundredCharactersOfVolumeOneAndWritesNoneOfThemOut) {
  QSet<QChar> first, second;
  for (const MenuItem& item : Menu::Volume1())
    for (QChar c : Text(item)) first.insert(c);
  for (const MenuItem& item : Menu::Volume2())
    for (QChar c : Text(item)) second.insert(c);
  first.remove(QLatin1Char('#'));
  second.remove(QLatin1Char('#'));
  EXPECT_EQ(first.size(), 300);
  // The operator & intersects the two sets. The 100 shared characters account for the gap between
  // 800 characters and 700 distinct ones in the test above.
  EXPECT_EQ((first & second).size(), 100);
  // The first and last units of volume 2 share no character with volume 1, unlike the review units
  // checked below.
  for (QChar c : Text(Menu::Volume2()[0]) + Text(Menu::Volume2()[35])) {
    if (c == QLatin1Char('#')) continue;
    EXPECT_FALSE(first.contains(c)) << QString(c).toStdString();
  }
  // The 语文园地 units of volume 2 are reviews, as far as they are not written out.
  for (int unit : {4, 9, 17, 22, 26, 31}) {
    const MenuItem& item = Menu::Volume2()[unit];
    // The list holds indexes from 0, so the name is checked first to make sure each one really
    // points at a review unit. Index 35 bears such a name too but is left out, being one of the
    // two units tested above.
    ASSERT_TRUE(item.Name().startsWith(QStringLiteral("语文园地"))) << unit;
    for (QChar c : Text(item)) {
      if (c == QLatin1Char('#')) continue;
      EXPECT_TRUE(first.contains(c)) << item.Name().toStdString();
    }
  }
}

using com::vantrel::pelmora::UserPrefs;

// Loads the literacy map's scene and takes the dialog with its three parts: the unit menu, the
// card grid and the treasures. The tests call the click handlers directly and judge the result by
// colours, sizes and the clips that are playing.
class WordCardsTest : public test::ShippedAssetsTest {
 protected:
  void SetUp() override {
    ShippedAssetsTest::SetUp();
    engine::RegisterEngineComponents();
    com::vantrel::pelmora::RegisterShellComponents();
    RegisterMapComponents();
    parent::RegisterParentComponents();  // the gate and the page view the map holds
    UserPrefs::SetUserId("u1");
    net::HttpUtils::SetHeads("http://127.0.0.1:9/", "http://127.0.0.1:9/");
    engine_->scenes().DontDestroyOnLoad(sound_->node());
    // The preference and the static position are set before the scene loads, so every test starts
    // from the same state.
    platform::Prefs::Instance().SetInt(QLatin1String(LessonRzC::kGuideHandKey), 1);
    LessonRzC::LocalPosition = {0, 0, 0};
    ASSERT_EQ(engine_->scenes().LoadScene(LessonRzC::kSceneName), "");
    Frames(2);
    // The plain search may miss an inactive node, and the dialog can be hidden until Show is
    // called.
    engine::Node* d = engine_->scenes().FindIncludingInactive(QStringLiteral("SzDialog"));
    ASSERT_NE(d, nullptr);
    dialog_ = d->GetComponent<SzDialogC>();
    menu_ = d->Find(u"MenuScrollView")->GetComponent<LeftMenuC>();
    grid_ = d->Find(u"SinogramCard")->GetComponent<SinogramCardC>();
    treasures_ = dialog_->treasure();
  }
  void TearDown() override {
    // LocalPosition is static and outlives the scene, so it is put back for the tests that follow.
    LessonRzC::LocalPosition = {0, 0, 0};
    ShippedAssetsTest::TearDown();
  }
  // Frames with a moment of real time each, for the clips loaded on the workers.
  void Seconds(float s, float dt = 0.05f) {
    for (int i = 0; i < int(std::lround(s / dt)); ++i) {
      Frames(1, dt);
      QThread::msleep(1);
    }
  }
  // Half a second lets the opening finish and the grid fill before a test looks at the cards.
  void ShowAt(int unlock) {
    dialog_->Show(unlock);
    Seconds(0.5f);
  }
  QStringList PlayingEffects() const {
    QStringList out;
    for (engine::AudioSource* s : sound_->node()->GetComponents<engine::AudioSource>())
      if (s != sound_->BgmAudio() && s->isPlaying() && s->clip()) out << s->clip()->name();
    return out;
  }
  bool Plays(const char* clip) {
    return FramesUntil([&] { return PlayingEffects().contains(QString::fromLatin1(clip)); });
  }
  // Looks among the active cards only, because the grid rounds its cards up to full rows and a
  // hidden one must not be found by its text. Gives null when the unit on display lacks the
  // character.
  engine::Button* Card(const QString& character) const {
    for (engine::Button* card : grid_->Cards()) {
      engine::Text* text = card->node()->GetComponentInChildren<engine::Text>(true);
      if (card->node()->activeSelf() && text && text->text() == character) return card;
    }
    return nullptr;
  }
  // A lit card has pure white text. The character must be in the unit on display, since the result
  // of Card is used without a null check.
  bool Lit(const QString& character) const {
    return Card(character)->node()->GetComponentInChildren<engine::Text>(true)->color() == engine::Color::White();
  }
  void ChooseUnit(const QList<MenuItem>& volume, int unit) {
    // Volumes are compared by address, so the argument has to be the list of Menu itself and not a
    // copy. The row is chosen after the tab change has settled, because changing the volume
    // selects its first row. The unit counts from 0.
    if (&volume != menu_->menuList()) {
      menu_->OnTabClick(&volume == &Menu::Volume1() ? 1 : 2);
      Seconds(0.3f);
    }
    menu_->SelectRow(unit);
  }

  SzDialogC* dialog_ = nullptr;
  LeftMenuC* menu_ = nullptr;
  SinogramCardC* grid_ = nullptr;
  TreasureC* treasures_ = nullptr;
};

TEST_F(WordCardsTest, TheFirstShowingListsVolumeOneAndItsFirstUnit) {
  ShowAt(0);
  EXPECT_TRUE(dialog_->wordSideShown());
  EXPECT_EQ(menu_->menuList(), &Menu::Volume1());
  // The content is as high as its rows: one row of 78.3 for each of the 41 units, and 36 of them
  // for volume 2.
  EXPECT_FLOAT_EQ(menu_->contentTransform()->sizeDelta().y, 41 * 78.3f);
  EXPECT_EQ(grid_->menuItem(), &Menu::Volume1()[0]);
  for (const char* c : {"天", "地", "人", "你", "我", "他"}) EXPECT_FALSE(Lit(QString::fromUtf8(c))) << c;
  menu_->OnTabClick(2);
  Seconds(0.3f);
  EXPECT_EQ(menu_->menuList(), &Menu::Volume2());
  EXPECT_FLOAT_EQ(menu_->contentTransform()->sizeDelta().y, 36 * 78.3f);
  EXPECT_EQ(grid_->menuItem(), &Menu::Volume2()[0]) << "row 1 of the volume";
}

TEST_F(WordCardsTest, AUnitIsLaidOutInRowsOfThreeCards) {
  ShowAt(0);
  struct Case {
    // A reference, so that ChooseUnit receives the address of the real list; a copied list would
    // never match the one the menu holds.
    const QList<MenuItem>& volume;
    int unit;
    int cards;
    float height;
  };
  const std::vector<Case> cases = {{Menu::Volume1(), 6, 2, 150},    // 爸妈: one row, its third card hidden
                                   {Menu::Volume2(), 10, 18, 900},  // 课文.5
                                   {Menu::Volume1(), 3, 8, 450}};   // 日月水火 山石田禾
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    ChooseUnit(c.volume, c.unit);
    Frames(1);
    int shown = 0;
    for (engine::Button* card : grid_->Cards()) shown += card->node()->activeSelf();
    EXPECT_EQ(shown, c.cards);
    // The grid keeps full rows of three, 150 high each. For 8 cards, (8 + 2) / 3 * 3 = 9, so one
    // is hidden and the height is 3 * 150 = 450. The marks in the unit's data get no card. The
    // cases go from 2 to 18 to 8 cards, so the grid has to shrink as well as grow.
    EXPECT_EQ(int(grid_->Cards().size()), (c.cards + 2) / 3 * 3);
    EXPECT_FLOAT_EQ(grid_->contentTransform()->sizeDelta().y, c.height);
  }
}

TEST_F(WordCardsTest, ACardIsLitOnceItsLessonIsDoneAndADimOneSaysSo) {
  // A card is lit when its position, counted from 0, is below the unlock position. 日 is at 23 and
  // lit at 24, while 月 at 24 would need 25. The voice clips are named by position plus one, hence
  // "24" for 日 and "25" for 月.
  ShowAt(24);
  ChooseUnit(Menu::Volume1(), 3);
  Frames(1);
  EXPECT_TRUE(Lit("日")) << "position 23, lesson 24 done";
  EXPECT_FALSE(Lit("月"));
  grid_->OnCardClick(Card("月"));
  ASSERT_TRUE(Plays("25"));
  ASSERT_TRUE(Plays("noword")) << "after the voice, the voice of a card not yet earned";
  grid_->OnCardClick(Card("日"));
  ASSERT_TRUE(Plays("24"));
  EXPECT_FALSE(PlayingEffects().contains("noword")) << "the last voice stopped";
  // Three seconds leave time for the character's voice to end and for a second voice to follow, if
  // one were queued.
  Seconds(3);
  EXPECT_FALSE(PlayingEffects().contains("noword")) << "a lit card says only its character";
}

// A card's lock is read from its colour, so the unit on display must follow every new position.
TEST_F(WordCardsTest, ASecondShowingRecoloursTheUnitOnDisplay) {
  ShowAt(0);
  EXPECT_FALSE(Lit("天"));
  dialog_->Hide();
  Seconds(0.3f);
  // The first unit's characters have positions 0 to 5 and its mark has 6, so unlock position 7
  // covers the whole unit.
  ShowAt(7);
  for (const char* c : {"天", "地", "人", "你", "我", "他"}) EXPECT_TRUE(Lit(QString::fromUtf8(c))) << c;
  grid_->OnCardClick(Card("天"));
  ASSERT_TRUE(Plays("1"));
  Seconds(3);
  EXPECT_FALSE(PlayingEffects().contains("noword"));
}

TEST_F(WordCardsTest, HidingTheDialogStopsEveryVoice) {
  ShowAt(0);
  // At unlock 0 this card is dim, so "noword" is due after its voice. Hiding must cancel that
  // follow-up as well as stop the clip now playing.
  grid_->OnCardClick(Card("天"));
  ASSERT_TRUE(Plays("1"));
  dialog_->Hide();
  Frames(1);
  EXPECT_TRUE(PlayingEffects().isEmpty());
  Seconds(0.3f);
  EXPECT_FALSE(dialog_->node()->activeSelf());
  EXPECT_TRUE(PlayingEffects().isEmpty()) << "the voice that was still to follow does not come";
}

TEST_F(WordCardsTest, TreasuresAreWonAtTheirThresholds) {
  ShowAt(0);
  ASSERT_EQ(treasures_->treasures().size(), 50u);
  struct Case {
    int treasure;
    int unlock;
    bool won;
  };
  // Each treasure is tried just below its threshold and exactly at it. Thresholds are not the
  // treasure numbers: 7 is won at 9, 30 at 133 and 50 at 268.
  const std::vector<Case> cases = {{1, 0, false}, {1, 1, true},    {7, 8, false},    {7, 9, true},
                                   {30, 132, false}, {30, 133, true}, {50, 267, false}, {50, 268, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.treasure) + " at " + std::to_string(c.unlock));
    // Show is called again on the open dialog and no frame is run, so it has to recolour the
    // treasures before it returns.
    dialog_->Show(c.unlock);
    const auto& item = treasures_->treasures()[size_t(c.treasure - 1)];
    EXPECT_EQ(item.Position, c.treasure);
    EXPECT_EQ(item.TreasureImage->color() == engine::Color::White(), c.won);
    EXPECT_EQ(item.BackgroundImage->sprite(), c.won ? treasures_->backgroundEnableSprite : treasures_->backgroundDisableSprite);
  }
  // At 268, the threshold of treasure 50, all fifty are won, so none asks for more than that.
  dialog_->Show(268);
  int won = 0;
  for (const auto& item : treasures_->treasures()) won += item.TreasureImage->color() == engine::Color::White();
  EXPECT_EQ(won, 50);
}

TEST_F(WordCardsTest, ATreasureSaysItsNameAndWhetherItIsWon) {
  ShowAt(5);
  dialog_->OnTab2Click();
  Seconds(0.3f);
  // The click takes an index from 0, while the clip is named by the treasure's number: index 4
  // plays "5".
  treasures_->OnTreasureClick(4);  // treasure 5, won at 5
  ASSERT_TRUE(Plays("5"));
  Seconds(3);
  EXPECT_FALSE(PlayingEffects().contains("notreasure"));
  treasures_->OnTreasureClick(5);  // treasure 6 needs 6
  ASSERT_TRUE(Plays("6"));
  ASSERT_TRUE(Plays("notreasure"));
}

TEST_F(WordCardsTest, TheTabsSwitchSidesAndOnlyTheTreasureTabClicksOnItsOwnSide) {
  ShowAt(0);
  engine::Node* tab1 = dialog_->node()->Find(u"Tab1");
  engine::Node* tab2 = dialog_->node()->Find(u"Tab2");
  // A tab's place shows which side is open: Tab1 stands at -400 when chosen, and Tab2 moves from
  // -375 to -420.
  EXPECT_FLOAT_EQ(tab1->localPosition().x, -400);
  EXPECT_FLOAT_EQ(tab2->localPosition().x, -375);
  dialog_->OnTab1Click();
  Frames(1);
  EXPECT_FALSE(PlayingEffects().contains("btnClick")) << "the word cards are open: no sound";
  dialog_->OnTab2Click();
  ASSERT_TRUE(Plays("btnClick"));
  Seconds(0.2f);
  EXPECT_FALSE(dialog_->wordSideShown());
  EXPECT_FLOAT_EQ(tab2->localPosition().x, -420);
  EXPECT_TRUE(dialog_->node()->Find(u"FrameBackground/Scroll View")->activeSelf());
  EXPECT_FALSE(dialog_->node()->Find(u"SinogramCard")->activeSelf());
  // Lets the first click sound run out. Otherwise the next check could be met by the old
  // "btnClick" still playing.
  Seconds(0.5f);
  dialog_->OnTab2Click();
  ASSERT_TRUE(Plays("btnClick")) << "the treasure tab clicks on its own side too";
  EXPECT_FALSE(dialog_->wordSideShown());
  dialog_->OnTab1Click();
  Seconds(0.2f);
  EXPECT_TRUE(dialog_->wordSideShown());
  EXPECT_FLOAT_EQ(tab1->localPosition().x, -400);
}

}  // namespace
}  // namespace maps

#pragma once
// The literacy map's word-card dialog: the units of a textbook volume on the left, the characters
// of the chosen unit as cards on the right (lit once the lesson that teaches them is done, each
// with its voice), and on the second tab the treasures that light up as the course goes on.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "engine/media/audio_source.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "maps/menu.h"

namespace maps {

// Starts `voice` after `then` when given: a voice of a card or a treasure, then the voice that says
// it is not yet won. Both are effect clips by resource path.
class VoicePair {
 public:
  void Play(engine::Component* owner, const QString& voice, const QString& then);
  void Stop(engine::Component* owner);
  engine::AudioSource* source() const { return _audio; }

 private:
  static engine::Routine Run(QPointer<engine::Component> owner, VoicePair* self, QString voice, QString then);
  engine::RoutineHandle routine_;
  QPointer<engine::AudioSource> _audio;
};

class SinogramCardC : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(engine::Node* line READ line WRITE setLine)

 public:
  static constexpr float kRowHeight = 150;
  static constexpr char kWordVoice[] = "Audio/word/";
  static constexpr char kNoWord[] = "Audio/word/noword";

  void SetMenuItem(const MenuItem* menuItem, int unLockPosition, bool isForceUpdate);
  // The unit on display takes the new position's colours at once: a tap reads a card's lock from
  // its colour.
  void Refresh(int unlockPosition);
  void OnCardClick(engine::Button* card);

  const MenuItem* menuItem() const { return _menuItem; }
  int unlockPosition() const { return _unlockPosition; }
  engine::Node* contentTransform() const { return _contentTransform; }
  // The card buttons laid out, in row order; hidden ones included.
  std::vector<engine::Button*> Cards() const;
  const VoicePair& voice() const { return voice_; }

  engine::Node* line() const { return line_; }
  void setLine(engine::Node* n) { line_ = n; }

 protected:
  void Start() override;

 private:
  void Colour();

  int _unlockPosition = 0;
  QPointer<engine::Node> _contentTransform;
  QPointer<engine::Node> line_;
  std::vector<char16_t> _chinese;
  const MenuItem* _menuItem = nullptr;
  QPointer<engine::Scrollbar> _verticalScrollbar;
  QPointer<engine::ScrollRect> scroll_;
  QHash<char16_t, int> _cache;
  VoicePair voice_;
};

class LeftMenuC : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(QString starEnableSprite MEMBER starEnableSprite)
  Q_PROPERTY(QString starDisableSprite MEMBER starDisableSprite)
  Q_PROPERTY(engine::Node* menuItem READ menuItemTemplate WRITE setMenuItemTemplate)
  Q_PROPERTY(maps::SinogramCardC* sinogramCardC READ sinogramCard WRITE setSinogramCard)

 public:
  static constexpr float kRowHeight = 78.3f;
  static constexpr float kTabRest = 225;
  static constexpr float kTabRaised = 240;
  static constexpr float kTabMove = 0.2f;

  void Refresh(int unlockPosition);
  void SetMenu(const QList<MenuItem>* menuList);
  void SelectRow(int index);
  void OnTabClick(int tab);

  const QList<MenuItem>* menuList() const { return _cMenuList; }
  int selectPosition() const { return _cSelectPosition; }
  engine::Node* contentTransform() const { return _contentRectTransform; }

  QString starEnableSprite, starDisableSprite;
  engine::Node* menuItemTemplate() const { return menuItem_; }
  void setMenuItemTemplate(engine::Node* n) { menuItem_ = n; }
  SinogramCardC* sinogramCard() const { return sinogramCardC_; }
  void setSinogramCard(SinogramCardC* c) { sinogramCardC_ = c; }

 protected:
  void Start() override;

 private:
  void LayOut();
  void Stars();
  void SetTabs(bool enabled);
  void ChooseVolume(int tab, bool sound);

  QPointer<engine::Node> menuItem_;
  QPointer<SinogramCardC> sinogramCardC_;
  QPointer<engine::Node> _contentRectTransform;
  const QList<MenuItem>* _cMenuList = nullptr;
  QPointer<engine::Node> _tab1Transform, _tab2Transform;
  int _unlockPosition = 0;
  int _cSelectPosition = 0;
  std::vector<QPointer<engine::Node>> rows_;
};

class TreasureC : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(QString backgroundEnableSprite MEMBER backgroundEnableSprite)
  Q_PROPERTY(QString backgroundDisableSprite MEMBER backgroundDisableSprite)

 public:
  struct TreasureItem {
    QPointer<engine::Image> BackgroundImage;
    QPointer<engine::Image> TreasureImage;
    int Position = 0;
  };
  // The unlock position each treasure needs, by its number from 1.
  static const QHash<int, int>& TreasuresPositionDictionary();
  static constexpr engine::Color Color{80 / 255.f, 90 / 255.f, 80 / 255.f, 1};
  static constexpr char kPrizeVoice[] = "Audio/prize/";
  static constexpr char kNoTreasure[] = "Audio/prize/notreasure";

  void UpdateUnLockPosition(int unlockPosition);
  void OnTreasureClick(int index);
  const std::vector<TreasureItem>& treasures() const { return _treasures; }
  const VoicePair& voice() const { return voice_; }

  QString backgroundEnableSprite, backgroundDisableSprite;

 protected:
  void Awake() override;
  void Start() override;

 private:
  std::vector<TreasureItem> _treasures;
  int _unlockPosition = 0;
  VoicePair voice_;
};

class SzDialogC : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(maps::TreasureC* treasureC READ treasure WRITE setTreasure)

 public:
  static constexpr float kScaleSeconds = 0.2f;
  static constexpr float kTabSeconds = 0.1f;

  void Show(int unlockPosition);
  void Refresh(int unlockPosition);
  void Hide();
  void OnTab1Click();
  void OnTab2Click();
  bool wordSideShown() const { return wordSide_; }

  TreasureC* treasure() const { return treasureC_; }
  void setTreasure(TreasureC* t) { treasureC_ = t; }

 protected:
  void Start() override;

 private:
  void ShowSide(bool words);
  LeftMenuC* Menu() const;

  int _unlockPosition = 0;
  bool wordSide_ = true;
  QPointer<TreasureC> treasureC_;
};

// A single-character button.
class Kanji : public engine::Component {
  Q_OBJECT

 public:
  void SetChinese(char16_t chinese);
  char16_t chinese() const { return _chinese; }

 protected:
  void Awake() override;

 private:
  char16_t _chinese = 0;
};

// The click of the dialog's buttons and tabs, an effect clip by resource path.
void PlayDialogClick();

}  // namespace maps

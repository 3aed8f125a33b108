/*
 * Runs a dialog with two sides, word cards and treasures, that light up as an unlock position
 * grows. SzDialogC passes the position to LeftMenuC and TreasureC; LeftMenuC passes it on to
 * SinogramCardC and hands that grid the chosen unit. Whether a card or treasure is lit is kept in
 * its colour, which the tap handlers read back to decide if a second voice follows the first. A
 * position may arrive before the parts are found, so it is stored and applied again in Start.
 */
#include "maps/word_cards.h"

#include <cmath>

#include "engine/anim/tween.h"
#include "engine/core/engine.h"
#include "engine/core/resources.h"
#include "engine/media/audio_source.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "shell/externs.h"
#include "shell/sound_manager.h"

namespace maps {

using com::vantrel::pelmora::Externs;
using com::vantrel::pelmora::SoundManager;

namespace {
constexpr char kClick[] = "Audio/btnClick";

// Adds a Button when the node has none, so a plain node becomes tappable; a null node gives null.
engine::Button* ButtonOn(engine::Node* n) {
  if (!n) return nullptr;
  auto* button = n->GetComponent<engine::Button>();
  return button ? button : n->AddComponent<engine::Button>();
}

// Accepts null, so the result of a failed Find can be passed straight in. The true argument
// includes inactive children.
engine::Text* TextIn(engine::Node* n) { return n ? n->GetComponentInChildren<engine::Text>(true) : nullptr; }

// The bound is inclusive. Tabs are compared with a tolerance because their resting place is
// reached by a tween on floats.
bool Near(float a, float b, float within) { return std::abs(a - b) <= within; }

// A path that is not found is ignored; root itself must not be null.
void SetActive(engine::Node* root, const char16_t* path, bool on) {
  if (engine::Node* n = root->Find(QStringView(path))) n->SetActive(on);
}
}  // namespace

void PlayDialogClick() {
  if (!SoundManager::Instance()) return;
  auto request = engine::Resources::LoadAsync<engine::AudioClip>(QString::fromLatin1(kClick));
  // Loading finishes later, so the sound manager is fetched again here instead of being kept from
  // the check above.
  request->OnCompleted([request](engine::AsyncOperation&) {
    SoundManager* sound = SoundManager::Instance();
    if (sound && request->asset()) sound->PlaySound(request->asset(), 1, false);
  });
}

// ---- Voices -------------------------------------------------------------------------------------

void VoicePair::Play(engine::Component* owner, const QString& voice, const QString& then) {
  // The previous pair is ended first, so a new tap replaces the running voices rather than
  // overlapping them.
  Stop(owner);
  routine_ = owner->StartRoutine(Run(owner, this, voice, then));
}

// Ends the routine before the sound; otherwise the routine could see the first clip end and go on
// to the second.
void VoicePair::Stop(engine::Component* owner) {
  owner->StopRoutine(routine_);
  routine_ = {};
  if (_audio && _audio->isPlaying()) _audio->Stop();
  _audio.clear();
}

// The strings are taken by value because the coroutine outlives the call that started it, and
// references to the caller's temporaries would dangle.
engine::Routine VoicePair::Run(QPointer<engine::Component> owner, VoicePair* self, QString voice, QString then) {
  // The pair belongs to the owner that runs this routine: while the routine runs, it is alive.
  for (const QString& path : {voice, then}) {
    // An empty second path is the normal end for something already won. An empty first path ends
    // the routine as well, without trying the second.
    if (path.isEmpty()) break;
    auto clip = engine::Resources::LoadAsync<engine::AudioClip>(path);
    co_await clip;
    if (!owner) co_return;
    SoundManager* sound = SoundManager::Instance();
    // A clip that fails to load is passed over, so the second voice can still play after a missing
    // first one.
    if (!sound || !clip->asset()) continue;
    self->_audio = sound->PlaySound(clip->asset(), 1, false);
    auto end = Externs::WaitForSoundsEnd(self->_audio);
    co_await end;
    // Each wait may outlast the owner, and self lives inside it, so the owner is checked before
    // self is touched again.
    if (!owner) co_return;
  }
}

// ---- Card grid ----------------------------------------------------------------------------------

void SinogramCardC::Start() {
  // The content node becomes known only here. A unit set earlier was stored without being drawn,
  // so it is drawn now, forced because SetMenuItem would otherwise take it for the unit already
  // shown.
  scroll_ = node()->GetComponentInChildren<engine::ScrollRect>(true);
  if (scroll_) {
    _contentTransform = scroll_->content();
    _verticalScrollbar = scroll_->verticalScrollbar();
  }
  if (_menuItem) SetMenuItem(_menuItem, _unlockPosition, true);
}

// Rebuilds the grid for a unit: old rows out, characters and their positions collected, then three
// cards to a row, coloured at the end. Only the item's address is kept, so the item must outlive
// its display.
void SinogramCardC::SetMenuItem(const MenuItem* item, int unLockPosition, bool isForceUpdate) {
  _unlockPosition = unLockPosition;
  if (item == nullptr) return;
  // Units are compared by the address of their data, not by content. Choosing the shown unit again
  // keeps the cards and the scroll position.
  if (!isForceUpdate && _menuItem && &item->Data() == &_menuItem->Data()) return;
  _menuItem = item;
  if (!_contentTransform) return;
  _cache.clear();
  engine::Engine* e = engine::Engine::Instance();
  // The children are copied into a local list, so destroying rows cannot disturb the loop.
  const std::vector<engine::Node*> laidOut = _contentTransform->children();
  for (engine::Node* row : laidOut) e->Destroy(row);
  if (scroll_) scroll_->setVerticalNormalizedPosition(1);
  _chinese.clear();
  const std::vector<char16_t>& data = item->Data();
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == Menu::kMark) continue;
    _chinese.push_back(data[i]);
    // The position counts marks too, although marks get no card. With a first position of 10 and
    // data A, mark, B, the cards are A and B at positions 10 and 12. A character that occurs twice
    // keeps its later position.
    _cache.insert(data[i], int(i) + item->FirstPosition());
  }
  // Rounds up to whole rows: 7 characters give (7 + 2) / 3 = 3 rows and a content height of 450;
  // none give 0 rows.
  const int rows = int((_chinese.size() + 2) / 3);
  _contentTransform->setSizeDelta({_contentTransform->sizeDelta().x, rows * kRowHeight});
  if (!line_) return;
  for (int r = 0; r < rows; ++r) {
    engine::Node* row = e->Instantiate(line_, _contentTransform);
    row->SetActive(true);
    // Places each row by its middle: -75, -225, -375 and so on for a height of 150.
    row->setAnchoredPosition({0, -kRowHeight * (r + 0.5f)});
    std::vector<engine::Button*> cards = row->GetComponentsInChildren<engine::Button>(true);
    for (int k = 0; k < int(cards.size()) && k < 3; ++k) {
      engine::Button* card = cards[size_t(k)];
      const size_t at = size_t(3 * r + k);
      // The last row may be part empty. With 7 characters, row 2 shows index 6 and hides the cards
      // for 7 and 8.
      if (at >= _chinese.size()) {
        card->node()->SetActive(false);
        continue;
      }
      card->node()->SetActive(true);
      if (engine::Text* text = TextIn(card->node())) text->setText(QStringLiteral("%1").arg(QChar(_chinese[at])));
      // Locked cards stay tappable too, since a tap on one plays its voice followed by the "no
      // word" voice.
      card->setInteractable(true);
      QPointer<SinogramCardC> self(this);
      QPointer<engine::Button> pressed(card);
      card->onClick.RemoveAllListeners();
      card->onClick.AddListener([self, pressed] {
        if (self && pressed) self->OnCardClick(pressed);
      });
    }
  }
  Colour();
}

// Walks the content's current children instead of keeping a list. Rows already destroyed are
// skipped, so a colouring right after a rebuild does not touch the old ones.
std::vector<engine::Button*> SinogramCardC::Cards() const {
  std::vector<engine::Button*> out;
  if (!_contentTransform) return out;
  for (engine::Node* row : _contentTransform->children()) {
    if (row->destroyed()) continue;
    for (engine::Button* b : row->GetComponentsInChildren<engine::Button>(true)) out.push_back(b);
  }
  return out;
}

void SinogramCardC::Colour() {
  for (engine::Button* card : Cards()) {
    engine::Text* text = TextIn(card->node());
    if (!text || text->text().isEmpty()) continue;
    // The card's own text is the key to its position; a character missing from the cache gives -1
    // and is coloured as locked.
    const int position = _cache.value(text->text().at(0).unicode(), -1);
    // Positions count from 0 and the unlock position is exclusive: at 5, positions 0 to 4 turn
    // white and 5 stays in the disabled colour.
    text->setColor(position >= 0 && position < _unlockPosition ? engine::Color::White() : card->disabledColor);
  }
}

void SinogramCardC::Refresh(int unlockPosition) {
  _unlockPosition = unlockPosition;
  Colour();
}

void SinogramCardC::OnCardClick(engine::Button* card) {
  PlayDialogClick();
  engine::Text* text = TextIn(card->node());
  if (!text || text->text().isEmpty()) return;
  const int position = _cache.value(text->text().at(0).unicode(), -1);
  if (position < 0) return;
  // Reads the lock from the colour that Colour() set, so the voice agrees with what the card
  // shows.
  const bool locked = text->color() != engine::Color::White();
  // Voice files are numbered from 1, so position 0 plays "Audio/word/1".
  voice_.Play(this, QLatin1String(kWordVoice) + QString::number(position + 1),
              locked ? QString::fromLatin1(kNoWord) : QString());
}

// ---- Unit list ----------------------------------------------------------------------------------

void LeftMenuC::Start() {
  if (auto* scroll = node()->GetComponent<engine::ScrollRect>()) _contentRectTransform = scroll->content();
  _tab1Transform = node()->Find(u"tab1");
  _tab2Transform = node()->Find(u"tab2");
  QPointer<LeftMenuC> self(this);
  if (engine::Button* b = ButtonOn(_tab1Transform)) b->onClick.AddListener([self] {
      if (self) self->OnTabClick(1);
    });
  if (engine::Button* b = ButtonOn(_tab2Transform)) b->onClick.AddListener([self] {
      if (self) self->OnTabClick(2);
    });
  // A tab at the rest height belongs to the volume not shown. When tab1 starts there, volume 1 is
  // chosen, which raises the tab and loads the first list.
  if (_tab1Transform && Near(_tab1Transform->localPosition().y, kTabRest, 1)) ChooseVolume(1, false);
}

// Stored as well as passed on, because later unit choices hand this value to the card grid.
void LeftMenuC::Refresh(int unlockPosition) {
  _unlockPosition = unlockPosition;
  if (sinogramCardC_) sinogramCardC_->Refresh(unlockPosition);
}

// Only switches buttons that exist; Start is what adds them.
void LeftMenuC::SetTabs(bool enabled) {
  for (engine::Node* tab : {_tab1Transform.data(), _tab2Transform.data()})
    if (engine::Button* b = tab ? tab->GetComponent<engine::Button>() : nullptr) b->setEnabled(enabled);
}

void LeftMenuC::OnTabClick(int tab) {
  engine::Node* mine = tab == 1 ? _tab1Transform : _tab2Transform;
  // The raised tab stands at 240, 15 above rest, so a tolerance of 1 tells the two states apart. A
  // tap on the raised tab changes nothing.
  const bool rests = mine && Near(mine->localPosition().y, kTabRest, 1);
  // The first volume's tab always clicks; the second only when it acts.
  if (tab == 1 || rests) PlayDialogClick();
  if (rests) ChooseVolume(tab, false);
}

// Swaps the tabs' heights and loads the list when the raised one arrives. OnTabClick passes false
// for sound because it has already played the click.
void LeftMenuC::ChooseVolume(int tab, bool sound) {
  if (sound) PlayDialogClick();
  engine::Node* raised = tab == 1 ? _tab1Transform : _tab2Transform;
  engine::Node* lowered = tab == 1 ? _tab2Transform : _tab1Transform;
  if (!raised) return;
  // Both tabs stay disabled until the move completes, so a second choice cannot start while the
  // tabs are between their two heights.
  SetTabs(false);
  if (lowered) engine::DOLocalMoveY(lowered, kTabRest, kTabMove)->SetTarget(lowered);
  QPointer<LeftMenuC> self(this);
  engine::DOLocalMoveY(raised, kTabRaised, kTabMove)->SetTarget(raised)->OnComplete([self, tab] {
    if (!self) return;
    self->SetMenu(tab == 1 ? &Menu::Volume1() : &Menu::Volume2());
    self->SetTabs(true);
  });
}

void LeftMenuC::SetMenu(const QList<MenuItem>* list) {
  // Lists are told apart by address, so each volume must keep one lasting list. Choosing the shown
  // list again keeps its selection and scroll.
  if (list == _cMenuList) return;
  engine::Engine* e = engine::Engine::Instance();
  for (const QPointer<engine::Node>& row : rows_)
    if (row) e->Destroy(row);
  rows_.clear();
  _cMenuList = list;
  if (!_contentRectTransform) return;
  _contentRectTransform->setSizeDelta({_contentRectTransform->sizeDelta().x, float(list->size()) * kRowHeight});
  if (auto* scroll = node()->GetComponent<engine::ScrollRect>()) scroll->setVerticalNormalizedPosition(1);
  LayOut();
}

// Builds one row per unit and selects the first. It adds to rows_ without clearing it, so SetMenu
// has to empty it beforehand.
void LeftMenuC::LayOut() {
  _cSelectPosition = 0;
  if (!menuItem_ || !_cMenuList) return;
  engine::Engine* e = engine::Engine::Instance();
  for (int i = 0; i < _cMenuList->size(); ++i) {
    engine::Node* row = e->Instantiate(menuItem_, _contentRectTransform);
    row->SetActive(true);
    // Rows are placed by their middle: with a height of 78.3, row 0 lies at -39.15 and row 1 at
    // -117.45.
    row->setAnchoredPosition({row->anchoredPosition().x, -kRowHeight * (i + 0.5f)});
    if (engine::Text* num = TextIn(row->Find(u"Star/Num"))) num->setText(QString::number(i + 1));
    if (engine::Text* title = TextIn(row->Find(u"Background/Title"))) title->setText(_cMenuList->at(i).Name());
    QPointer<LeftMenuC> self(this);
    // The index is captured by value, so each row keeps its own place in the list after the loop
    // moves on.
    if (engine::Button* b = ButtonOn(row->Find(u"Background"))) b->onClick.AddListener([self, i] {
        if (self) self->SelectRow(i);
      });
    rows_.push_back(row);
  }
  if (rows_.empty() || !sinogramCardC_) return;
  sinogramCardC_->SetMenuItem(&_cMenuList->front(), _unlockPosition, false);
  Stars();
}

// Redraws every star instead of only the two that changed, so exactly the selected row has the
// enabled picture.
void LeftMenuC::Stars() {
  for (int i = 0; i < int(rows_.size()); ++i) {
    engine::Node* star = rows_[size_t(i)] ? rows_[size_t(i)]->Find(u"Star") : nullptr;
    if (auto* image = star ? star->GetComponent<engine::Image>() : nullptr)
      image->setSprite(i == _cSelectPosition ? starEnableSprite : starDisableSprite);
  }
}

void LeftMenuC::SelectRow(int index) {
  // The index is checked before the click plays, so a refused choice is silent and leaves the
  // selection alone.
  if (!sinogramCardC_ || !_cMenuList || index < 0 || index >= _cMenuList->size()) return;
  PlayDialogClick();
  _cSelectPosition = index;
  sinogramCardC_->SetMenuItem(&_cMenuList->at(index), _unlockPosition, false);
  Stars();
}

// ---- Treasures ----------------------------------------------------------------------------------

const QHash<int, int>& TreasureC::TreasuresPositionDictionary() {
  static const QHash<int, int> table = [] {
    const int needs[50] = {1,   2,   3,   4,   5,   6,   9,   12,  16,  19,  22,  26,  30,  34,  38,  43,  49,
                           56,  62,  68,  75,  81,  87,  94,  100, 106, 112, 118, 124, 133, 141, 148, 154, 160,
                           167, 173, 180, 187, 193, 199, 206, 213, 219, 225, 231, 237, 244, 250, 257, 268};
    QHash<int, int> t;
    // Array slots count from 0 and treasures from 1: treasure 7 takes needs[6], which is 9.
    for (int n = 1; n <= 50; ++n) t.insert(n, needs[n - 1]);
    return t;
  }();
  return table;
}

// Collects the tiles of all groups in child order and numbers them in one run: if the first group
// has 3 tiles, the second starts at 4. Each picture starts in the unlit colour, so it counts as
// not won until a position is applied.
void TreasureC::Awake() {
  _treasures.reserve(40);
  int n = 0;
  for (engine::Node* group : node()->children()) {
    for (engine::Node* tile : group->children()) {
      TreasureItem item;
      item.BackgroundImage = tile->GetComponent<engine::Image>();
      if (engine::Node* t = tile->Find(u"Treasure")) item.TreasureImage = t->GetComponent<engine::Image>();
      item.Position = ++n;
      if (item.TreasureImage) item.TreasureImage->setColor(Color);
      // The listener keeps an index, not a pointer, because the vector may move its items as it
      // grows; 40 is only the reserved room.
      const int index = int(_treasures.size());
      _treasures.push_back(item);
      QPointer<TreasureC> self(this);
      if (engine::Button* b = ButtonOn(tile)) b->onClick.AddListener([self, index] {
          if (self) self->OnTreasureClick(index);
        });
    }
  }
}

// Applies a position that was set before Awake had filled the list.
void TreasureC::Start() { UpdateUnLockPosition(_unlockPosition); }

void TreasureC::UpdateUnLockPosition(int unlockPosition) {
  _unlockPosition = unlockPosition;
  const QHash<int, int>& needs = TreasuresPositionDictionary();
  for (const TreasureItem& item : _treasures) {
    // The need is inclusive. At position 10, treasures 1 to 7 are won, since 7 needs 9 and 8 needs
    // 12. A tile whose number is not in the table stays unwon.
    const bool won = needs.contains(item.Position) && unlockPosition >= needs.value(item.Position);
    if (item.BackgroundImage) item.BackgroundImage->setSprite(won ? backgroundEnableSprite : backgroundDisableSprite);
    if (item.TreasureImage) item.TreasureImage->setColor(won ? engine::Color::White() : Color);
  }
}

void TreasureC::OnTreasureClick(int index) {
  if (index < 0 || index >= int(_treasures.size())) return;
  PlayDialogClick();
  const TreasureItem& item = _treasures[size_t(index)];
  // Reads the state back from the picture's colour; a tile without a picture counts as not won.
  const bool won = item.TreasureImage && item.TreasureImage->color() != Color;
  voice_.Play(this, QLatin1String(kPrizeVoice) + QString::number(item.Position),
              won ? QString() : QString::fromLatin1(kNoTreasure));
}

// ---- Dialog -------------------------------------------------------------------------------------

LeftMenuC* SzDialogC::Menu() const {
  // Looked up on each call rather than kept, so a missing menu simply gives null.
  engine::Node* n = node()->Find(u"MenuScrollView");
  return n ? n->GetComponent<LeftMenuC>() : nullptr;
}

void SzDialogC::Refresh(int unlockPosition) {
  _unlockPosition = unlockPosition;
  if (LeftMenuC* menu = Menu()) menu->Refresh(unlockPosition);
  if (treasureC_) treasureC_->UpdateUnLockPosition(unlockPosition);
}

void SzDialogC::Show(int unlockPosition) {
  // Runs before activation, so the position is already stored in the children when the dialog
  // appears.
  Refresh(unlockPosition);
  node()->SetActive(true);
  // A Hide still shrinking has to be ended, or its completion would deactivate the dialog just
  // shown.
  engine::DOTween::Kill(node());
  node()->setLocalScale({0, 0, 0});
  engine::DOScale(node(), 1, kScaleSeconds)->SetTarget(node());
}

void SzDialogC::Hide() {
  if (SoundManager* sound = SoundManager::Instance()) sound->StopAllSound();
  engine::DOTween::Kill(node());
  QPointer<SzDialogC> self(this);
  engine::DOScale(node(), 0, kScaleSeconds)->SetTarget(node())->OnComplete([self] {
    // Stops the sounds again to catch one that began during the 0.2 second shrink. This happens
    // even when the dialog itself is gone by then.
    if (SoundManager* sound = SoundManager::Instance()) sound->StopAllSound();
    if (self) self->node()->SetActive(false);
  });
}

void SzDialogC::Start() {
  QPointer<SzDialogC> self(this);
  if (engine::Button* b = ButtonOn(node()->Find(u"BackButton"))) b->onClick.AddListener([self] {
      if (self) self->Hide();
    });
  if (engine::Button* b = ButtonOn(node()->Find(u"Tab1"))) b->onClick.AddListener([self] {
      if (self) self->OnTab1Click();
    });
  if (engine::Button* b = ButtonOn(node()->Find(u"Tab2"))) b->onClick.AddListener([self] {
      if (self) self->OnTab2Click();
    });
  // These are the places OnTab1Click also moves to, so the dialog opens on the word side with Tab2
  // at -375, where OnTab2Click accepts a tap.
  if (engine::Node* tab1 = node()->Find(u"Tab1")) engine::DOLocalMoveX(tab1, -400, kTabSeconds)->SetTarget(tab1);
  if (engine::Node* tab2 = node()->Find(u"Tab2")) engine::DOLocalMoveX(tab2, -375, kTabSeconds)->SetTarget(tab2);
  ShowSide(true);
}

// Shows the nodes of one side and hides those of the other, so the two are not shown together;
// wordSide_ keeps the choice for callers.
void SzDialogC::ShowSide(bool words) {
  wordSide_ = words;
  SetActive(node(), u"FrameBackground/Scroll View", !words);
  SetActive(node(), u"MenuScrollView", words);
  SetActive(node(), u"SinogramCard", words);
  SetActive(node(), u"Title1", words);
  SetActive(node(), u"Title2", !words);
}

// Goes back to the word cards. The tab's x tells which side is open: Tab1 is at -370 only after
// OnTab2Click has moved it there, and at -400 when the words are shown.
void SzDialogC::OnTab1Click() {
  engine::Node* tab1 = node()->Find(u"Tab1");
  engine::Node* tab2 = node()->Find(u"Tab2");
  // Silent while the word cards are open already.
  if (!tab1 || !Near(tab1->localPosition().x, -370, 0.5f)) return;
  PlayDialogClick();
  engine::DOLocalMoveX(tab1, -400, kTabSeconds)->SetTarget(tab1);
  if (tab2) engine::DOLocalMoveX(tab2, -375, kTabSeconds)->SetTarget(tab2);
  ShowSide(true);
}

void SzDialogC::OnTab2Click() {
  // The click comes before the position check, so this tab sounds even when the treasures are
  // already open.
  PlayDialogClick();
  engine::Node* tab1 = node()->Find(u"Tab1");
  engine::Node* tab2 = node()->Find(u"Tab2");
  // Tab2 rests at -375 on the word side and moves to -420 here, so a further tap is refused until
  // OnTab1Click brings it back.
  if (!tab2 || !Near(tab2->localPosition().x, -375, 0.5f)) return;
  engine::DOLocalMoveX(tab2, -420, kTabSeconds)->SetTarget(tab2);
  if (tab1) engine::DOLocalMoveX(tab1, -370, kTabSeconds)->SetTarget(tab1);
  ShowSide(false);
}

// ---- Kanji --------------------------------------------------------------------------------------

void Kanji::Awake() { ButtonOn(node()); }

// The character is stored even when there is no Text to show it. It is one UTF-16 unit, so a
// character that needs a surrogate pair does not fit.
void Kanji::SetChinese(char16_t chinese) {
  _chinese = chinese;
  if (engine::Text* text = TextIn(node())) text->setText(QStringLiteral("%1").arg(QChar(chinese)));
}

}  // namespace maps

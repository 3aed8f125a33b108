/*
 * Fills the panel's tables of cards and tabs, lights or locks the cards by lesson position and
 * plays the voices. Start collects the images by node name, and Refresh, SelectImgClick and
 * SetTouchable work from those tables. The voices share one source and one request number:
 * starting a load or calling StopCardSound raises the number, so a late load finds itself outdated
 * and drops its clip.
 */
#include "maps/py_card_manager.h"

#include "engine/anim/skeleton_graphic.h"
#include "engine/anim/tween.h"
#include "engine/core/resources.h"
#include "platform/prefs.h"
#include "shell/sound_manager.h"

namespace maps {

using com::vantrel::pelmora::SoundManager;

namespace {
constexpr char kColorData[] = "Anim/color_SkeletonData";
constexpr char kGlowData[] = "Anim/texiao_SkeletonData";
constexpr char kCardBack[] = "cardback_color";

engine::Button* ButtonOn(engine::Node* n) {
  auto* button = n->GetComponent<engine::Button>();
  return button ? button : n->AddComponent<engine::Button>();
}

// Gives `graphic` the figure at `path` (the figures are cached once loaded), then plays its clip.
void ShowFigure(engine::SkeletonGraphic* graphic, const QString& path, const QString& skin) {
  graphic->setInitialSkinName(skin);
  graphic->setSkeletonDataAsset(path);
  graphic->Initialize(true);
  if (graphic->animationState())
    graphic->animationState()->SetAnimation(0, QString::fromLatin1(PyCardManager::kAnimation), true);
}
}  // namespace

// A name's index is its lesson position minus one: "a" is lesson 1, "o" is 2, "e" is 3 and the
// first test is 4. Adding or dropping an entry, tests included, shifts the position at which every
// later card lights.
const QStringList& PyCardManager::LessonNames() {
  static const QStringList names = QStringLiteral(
      "a o e ce i u v ce y w yi wu yu ce b p m f ce d t n l ce g k h ce j q x ce z c s zi ci si ce zh ch sh r zhi "
      "chi shi ri ce ai ei ui ce ao ou iu ce ie ve er ye yue ce an en in un vn yuan yin yun ce ang eng ing ong "
      "ying ce")
                                       .split(QLatin1Char(' '));
  return names;
}

void PyCardManager::Start() {
  started_ = true;
  if (_selectGroup) {
    for (int k = 0; k < _selectGroup->childCount(); ++k) {
      engine::Node* tab = _selectGroup->child(k);
      auto* image = tab->GetComponent<engine::Image>();
      if (!image || tab->childCount() == 0) continue;
      const QString name = tab->child(0)->name();
      // Tab and group are paired by child index, under the name of the tab's first child. k also
      // counts the tabs skipped above, so a skipped tab does not shift the pairs after it.
      if (_cardGroup && k < _cardGroup->childCount()) _cardGroupDics.insert(name, _cardGroup->child(k));
      _selectDics.insert(name, image);
      QPointer<PyCardManager> self(this);
      ButtonOn(tab)->onClick.AddListener([self, name] {
        if (self) self->SelectImgClick(name);
      });
    }
  }
  if (_cardGroup) {
    for (int k = 0; k < _cardGroup->childCount(); ++k) {
      // Every group but the first is hidden until its tab is chosen; its cards count all the same.
      for (engine::Image* image : _cardGroup->child(k)->GetComponentsInChildren<engine::Image>(true)) {
        const QString name = image->node()->name();
        // activeSelf looks at the node alone, so cards inside a hidden group still pass.
        if (!image->node()->activeSelf() || name.size() > kCardNameLength) continue;
        ButtonOn(image->node());
        (k == 0 ? _cards : _otherCards).insert(name, image);
      }
    }
  }
  // A Refresh that came before the tables were filled could only store the position; it is applied
  // here.
  Refresh(_unlockPosition);
  if (engine::Node* back = node()->Find(u"Return")) {
    QPointer<PyCardManager> self(this);
    ButtonOn(back)->onClick.AddListener([self] {
      if (self) self->Close();
    });
  }
}

void PyCardManager::Close() {
  StopCardSound();
  QPointer<PyCardManager> self(this);
  // The opening tween of OnEnable has the same target and would otherwise pull against this one.
  // The node is switched off only once the shrink completes, which then brings OnDisable and its
  // Tell(false).
  engine::DOTween::Kill(node());
  engine::DOScale(node(), 0, kScaleSeconds)->SetTarget(node())->OnComplete([self] {
    if (self) self->node()->SetActive(false);
  });
}

// With unlockPosition 5 the indices 0 to 4 are done: "a", "o", "e" and "i" are lit, the test at
// index 3 is skipped, and "u" at index 5 stays locked. Zero or less lights none. A name missing
// from the first group is passed over together with its twin in another group.
void PyCardManager::Refresh(int unlockPosition) {
  _unlockPosition = unlockPosition;
  const QStringList& names = LessonNames();
  const int done = std::min(unlockPosition, int(names.size()));
  for (int i = 0; i < names.size(); ++i) {
    const QString& name = names[i];
    if (name == QLatin1String(kTest)) continue;
    engine::Image* card = _cards.value(name);
    if (!card) continue;
    engine::Image* twin = _otherCards.value(name);
    // Each Refresh wires the taps anew. Without this, one tap would run several listeners, and a
    // card just lit would still start its locked routine.
    for (engine::Image* c : {card, twin})
      if (c) ButtonOn(c->node())->onClick.RemoveAllListeners();
    for (engine::Image* c : {card, twin}) {
      if (!c) continue;
      if (i < done) ColorCardShow(c, name);
      else GrayCardShow(c, name);
    }
  }
}

void PyCardManager::Wire(engine::Image* card, std::function<void()> tap) { ButtonOn(card->node())->onClick.AddListener(std::move(tap)); }

void PyCardManager::ColorCardShow(engine::Image* card, const QString& name) {
  lit_.insert(name, true);
  LoadImgAsync(card, QString::fromLatin1(kCardBack));
  engine::Node* n = card->node();
  if (n->childCount() > 0)
    if (auto* letters = n->child(0)->GetComponent<engine::SkeletonGraphic>())
      ShowFigure(letters, QString::fromLatin1(kColorData), name);
  if (n->childCount() > 1) {
    n->child(1)->SetActive(true);
    if (auto* glow = n->child(1)->GetComponent<engine::SkeletonGraphic>())
      ShowFigure(glow, QString::fromLatin1(kGlowData), QString());
  }
  QPointer<PyCardManager> self(this);
  Wire(card, [self, name] {
    if (!self) return;
    self->StopCardSound();
    self->PlayCardSound(name);
  });
}

void PyCardManager::GrayCardShow(engine::Image* card, const QString& name) {
  QPointer<PyCardManager> self(this);
  Wire(card, [self, name] {
    if (self) self->lockRoutine_ = self->StartRoutine(self->OnLockCardClick(name));
  });
}

// The name is taken by value so that the routine keeps its own copy across the waits.
// StopCardSound empties _source first, so the previous voice cannot satisfy the first wait;
// PlayCardSound resets voiceFailed_ and fills _source once its clip has loaded. The second wait
// also ends if the source is destroyed.
engine::Routine PyCardManager::OnLockCardClick(QString name) {
  lockRunning_ = true;
  StopCardSound();
  SetTouchable(false);
  PlayCardSound(name);
  // A voice that cannot be loaded never plays: the routine ends rather than keep every button off.
  auto ready = engine::Until([this] { return bool(_source) || voiceFailed_; });
  co_await ready;
  if (_source) {
    auto spoken = engine::Until([this] { return !_source || !_source->isPlaying(); });
    co_await spoken;
  }
  SetTouchable(true);
  lockRunning_ = false;
  PlayOtherSound(_lockSound, QStringLiteral("lock"));
}

// The Return button is in none of these tables, so the panel can still be closed while a locked
// card speaks.
void PyCardManager::SetTouchable(bool isTouchable) {
  for (const QHash<QString, engine::Image*>* table : {&_cards, &_otherCards, &_selectDics})
    for (engine::Image* image : *table)
      if (auto* button = image->node()->GetComponent<engine::Button>()) button->setInteractable(isTouchable);
}

void PyCardManager::PlayCardSound(const QString& cardName) {
  QString name = cardName;
  if (name == QLatin1String("o") && platform::Prefs::Instance().GetInt(QStringLiteral("ps_prefs"), 0) != 0)
    name = QStringLiteral("wo");
  voiceFailed_ = false;
  const int request = ++voiceRequest_;
  auto load = engine::Resources::LoadAsync<engine::AudioClip>(QLatin1String(kVoices) + name);
  QPointer<PyCardManager> self(this);
  load->OnCompleted([self, load, request](engine::AsyncOperation&) {
    // When requests 7 and 8 follow each other quickly, the clip of 7 may arrive last; 7 no longer
    // equals voiceRequest_, so it is dropped instead of replacing the source of 8.
    if (!self || request != self->voiceRequest_) return;
    if (!load->asset()) {
      self->voiceFailed_ = true;
      return;
    }
    self->_cardSound = load->asset();
    if (SoundManager* sound = SoundManager::Instance()) self->_source = sound->PlaySound(self->_cardSound, 1, false);
    else self->voiceFailed_ = true;
  });
}

// A clip already loaded plays at once; a null or unloaded one is fetched by clipName. A failed
// load stays silent and leaves voiceFailed_ alone, as no routine waits for these sounds.
void PyCardManager::PlayOtherSound(const engine::AudioClipPtr& clip, const QString& clipName) {
  SoundManager* sound = SoundManager::Instance();
  if (clip && clip->loadState() == engine::AudioDataLoadState::Loaded && sound) {
    _source = sound->PlaySound(clip, 1, false);
    return;
  }
  const int request = ++voiceRequest_;
  auto load = engine::Resources::LoadAsync<engine::AudioClip>(QLatin1String(kVoices) + clipName);
  QPointer<PyCardManager> self(this);
  load->OnCompleted([self, load, request](engine::AsyncOperation&) {
    if (!self || request != self->voiceRequest_ || !load->asset()) return;
    if (SoundManager* s = SoundManager::Instance()) self->_source = s->PlaySound(load->asset(), 1, false);
  });
}

void PyCardManager::StopCardSound() {
  // A voice still loading is not wanted any more either.
  ++voiceRequest_;
  if (!_source) return;
  if (_source->isPlaying()) _source->Stop();
  _source->setClip(nullptr);
  _source.clear();
  engine::Resources::UnloadUnused();
}

// _lastSelectName starts as "whole", so a first tap on that tab changes nothing. Leaving "whole"
// for a tab X gives the old label the picture "whole1" and the new one "X2". Choosing the whole
// tab plays no voice.
void PyCardManager::SelectImgClick(const QString& selectName) {
  if (selectName == _lastSelectName) return;
  const QString previous = _lastSelectName;
  _lastSelectName = selectName;
  StopCardSound();
  if (selectName != QLatin1String(kWhole)) PlayOtherSound(_selectSound, selectName);
  if (engine::Image* tab = _selectDics.value(previous)) {
    LoadImgAsync(tab, QStringLiteral("unselected"));
    if (tab->node()->childCount() > 0)
      if (auto* label = tab->node()->child(0)->GetComponent<engine::Image>()) LoadImgAsync(label, previous + QLatin1Char('1'));
  }
  if (engine::Node* group = _cardGroupDics.value(previous)) group->SetActive(false);
  if (engine::Image* tab = _selectDics.value(selectName)) {
    LoadImgAsync(tab, QStringLiteral("selected"));
    if (tab->node()->childCount() > 0)
      if (auto* label = tab->node()->child(0)->GetComponent<engine::Image>()) LoadImgAsync(label, selectName + QLatin1Char('2'));
  }
  if (engine::Node* group = _cardGroupDics.value(selectName)) group->SetActive(true);
}

void PyCardManager::LoadImgAsync(engine::Image* img, const QString& selectName) {
  // The picture is set by its path; the image shows it at the picture's own size.
  img->setSprite(QLatin1String(kCardImgs) + selectName);
  img->SetNativeSize();
}

void PyCardManager::Tell(bool shown) {
  for (const auto& listener : OnActiveAction)
    if (listener) listener(shown);
}

void PyCardManager::OnEnable() {
  Tell(true);
  // A shrink left over from Close is dropped before the panel grows from its present scale, 0
  // after a finished Close, to 0.8.
  engine::DOTween::Kill(node());
  engine::DOScale(node(), kShownScale, kScaleSeconds)->SetTarget(node());
}

void PyCardManager::OnDisable() {
  // A panel hidden mid-routine leaves no button resting.
  if (lockRunning_) {
    StopRoutine(lockRoutine_);
    lockRunning_ = false;
    SetTouchable(true);
  }
  Tell(false);
}

}  // namespace maps

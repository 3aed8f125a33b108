/*
 * Runs the literacy map: builds its content, gathers the lesson nodes, and scrolls to the next
 * lesson when the course list reports the unlock position. The vectors _buttons, nodes_ and
 * nodeXs_ share one index, which is also the lesson's position in the course. Scroll events and
 * position changes lead to ScrollUpdate, which sets the arrows and switches off what lies outside
 * the screen. For a first visit ShowHand lifts one node out of the map for a while, and the
 * position code then takes its place from the lifted fields. OnDisable keeps the content's
 * position, and Start returns to it.
 */
#include "maps/lesson_rz_c.h"

#include <QEasingCurve>
#include <algorithm>

#include "engine/anim/skeleton_graphic.h"
#include "engine/anim/tween.h"
#include "engine/core/engine.h"
#include "engine/core/resources.h"
#include "engine/core/scene_document.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/media/audio_source.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "maps/finger_hint.h"
#include "maps/i_button.h"
#include "maps/parental_gate.h"
#include "maps/word_cards.h"
#include "maps/sz_level_menu_c.h"
#include "net/global_info.h"
#include "net/server_address.h"
#include "platform/analytics.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "shell/externs.h"
#include "shell/loading_controller.h"
#include "shell/public.h"
#include "shell/sound_manager.h"
#include "shell/user_prefs.h"

namespace maps {

using com::vantrel::pelmora::Externs;
using com::vantrel::pelmora::LoadingController;
using com::vantrel::pelmora::Public;
using com::vantrel::pelmora::SoundManager;
using com::vantrel::pelmora::UserPrefs;

namespace {
constexpr float kLayerAlpha = 0.6f;
constexpr float kLayerFade = 0.2f;
constexpr float kCardWait = 1;
constexpr float kCardFlight = 0.5f;
constexpr float kCardScale = 0.1f;
constexpr float kDecelerationPause = 0.1f;

// Gives the object at the path a Button if it has none; a missing object gives null, and the
// caller then wires nothing.
engine::Button* ButtonAt(engine::Node* root, QStringView path) {
  engine::Node* n = root->Find(path);
  if (!n) return nullptr;
  auto* button = n->GetComponent<engine::Button>();
  return button ? button : n->AddComponent<engine::Button>();
}

// An effect clip by resource path, played once it has loaded.
void PlayEffect(const QString& path) {
  if (!SoundManager::Instance()) return;
  auto request = engine::Resources::LoadAsync<engine::AudioClip>(path);
  request->OnCompleted([request](engine::AsyncOperation&) {
    // Asked for again, since the manager may have gone while the clip was loading.
    SoundManager* sound = SoundManager::Instance();
    if (sound && request->asset()) sound->PlaySound(request->asset(), 1, false);
  });
}
}  // namespace

SzDialogC* LessonRzC::szDialog() const { return szDialogC_; }
void LessonRzC::setSzDialog(SzDialogC* d) { szDialogC_ = d; }

void LessonRzC::Awake() {
  _lessonType = kLiteracy.classType;
  // Passes each refresh on to the nodes. Before Start has gathered them the loop is empty, so an
  // early refresh would be lost; Start therefore asks for the class list only after gathering.
  list_ = std::make_unique<CourseList>(this, kLiteracy, [this](std::shared_ptr<LessonMap> lessons, int unlock) {
    for (IButton* button : _buttons) button->OnRefresh(lessons, unlock);
  });
  list_->SetCode(lessonTypeName);
  // Read back, so that the member holds the code the list has settled on.
  lessonTypeName = list_->code();
  list_->OnUnlockPosition([this](int unlock) { UnlockPositionMoved(unlock); });
  _canvasTransform = node();
  StartRoutine(SyncStudyData());
}

engine::Routine LessonRzC::SyncStudyData() {
  co_await engine::Seconds(1);
  CourseList::hooks.syncStudyData();
}

void LessonRzC::Start() {
  auto& prefs = platform::Prefs::Instance();
  // A missing entry counts as 0, so study data is fetched for a user with no recorded sync.
  if (prefs.GetInt(UserPrefs::UserId() + QStringLiteral("#SyncCPStatus"), 0) == 0) CourseList::hooks.getStudyData();
  BuildMap();
  WireButtons();
  if (net::GlobalInfo::IsAppVerify()) {
    for (const char16_t* path : {u"MenuGroup/Customer", u"MenuGroup/BackButton", u"MenuGroup/CardButton",
                                 u"MenuGroup/LevelButton"})
      if (engine::Node* n = node()->Find(QStringView(path))) n->SetActive(false);
  }
  if (engine::Node* content = Content()) {
    // Inactive nodes are included. The order in the prefab gives the index, and that index is
    // compared with the unlock position, so reordering nodes in the prefab changes which lesson
    // counts as next.
    for (IButton* button : content->GetComponentsInChildren<IButton>(true)) {
      _buttons.push_back(button);
      nodes_.push_back(button->node());
    }
    for (engine::SkeletonGraphic* graphic : content->GetComponentsInChildren<engine::SkeletonGraphic>(true))
      decorations_.push_back(graphic->node());
    // Measured once in the content's own frame. Scrolling moves the content and not these values,
    // so ScrollUpdate can place a node without asking its transform; a node moved inside the
    // content later would need measuring again.
    auto inContent = [content](engine::Node* n) {
      const engine::Vec3 world = n->position();
      return content->InverseTransformPoint({world.x, world.y}).x;
    };
    for (engine::Node* n : nodes_) nodeXs_.push_back(inContent(n));
    for (engine::Node* d : decorations_) decorationXs_.push_back(inContent(d));
    QPointer<LessonRzC> self(this);
    _scrollRect->onValueChanged.AddListener([self](engine::Vec2) {
      if (self) self->ScrollUpdate();
    });
    // Zero stands for no remembered place: the map then opens at the unlock position saved in the
    // preferences, before the list has answered. A map left exactly at its start is treated the
    // same way.
    if (LocalPosition.x == 0) {
      ScrollUnlockPosition(prefs.GetInt(UserPrefs::UserId() + QString::fromLatin1(kUnlockPositionKey), 0), false);
    } else {
      content->setLocalPosition(LocalPosition);
    }
  }
  ScrollUpdate();
  // Hidden after ScrollUpdate, which judged them by a position the list has not reported yet. The
  // next scroll or the list's report sets them again.
  if (_leftButton) _leftButton->SetActive(false);
  if (_rightButton) _rightButton->SetActive(false);
  // Comes after the nodes are gathered, because the answer is handed to them and scrolls to one of
  // them.
  list_->GetClassList();
  prefs.SetString(QStringLiteral("lessonId"), QStringLiteral("Py"));
  prefs.Save();
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayBgm(QString::fromLatin1(kMusic), 1, 0, 0, true);
}

// With an empty mapContent, or when the prefab fails to load, the scroll view keeps the content it
// already had.
void LessonRzC::BuildMap() {
  engine::Node* scroll = node()->Find(u"Scroll View");
  _scrollRect = scroll ? scroll->GetComponent<engine::ScrollRect>() : nullptr;
  engine::Node* viewport = node()->Find(u"Scroll View/Viewport");
  if (!_scrollRect || !viewport || mapContent.isEmpty()) return;
  engine::SceneError error;
  engine::Node* content = engine::SceneDocument::InstantiatePrefab(mapContent, viewport, &error);
  if (!content) {
    platform::Log::Error(QStringLiteral("the literacy map cannot be built: ") + error.text());
    return;
  }
  content->setName(QStringLiteral("Content"));
  _scrollRect->setContent(content);
}

engine::Node* LessonRzC::Content() const { return _scrollRect ? _scrollRect->content() : nullptr; }

void LessonRzC::WireButtons() {
  engine::Node* menu = node()->Find(u"MenuGroup");
  if (!menu) return;
  if (engine::Node* level = menu->Find(u"LevelMenu")) _szLevelMenuC = level->GetComponent<SzLevelMenuC>();
  _leftButton = menu->Find(u"LeftButton");
  _rightButton = menu->Find(u"RightButton");
  _parentWindow = menu->Find(u"ParentWindow");
  QPointer<LessonRzC> self(this);
  // Paths are relative to MenuGroup, and a button that is absent from the scene is skipped. The
  // actions hold a guarded pointer, since a click may outlive the map.
  auto wire = [&](const char16_t* path, std::function<void()> action) {
    if (engine::Button* button = ButtonAt(menu, QStringView(path))) button->onClick.AddListener(std::move(action));
  };
  wire(u"LevelButton", [self] {
    if (!self) return;
    self->PlayClick();
    engine::Node* content = self->Content();
    if (!self->_szLevelMenuC || !content) return;
    self->_szLevelMenuC->OpenMenu(
        [self](int level) {
          if (self) self->ScrollLevelPosition(level);
        },
        self->_unlockPosition, content->localPosition().x);
  });
  wire(u"LevelMenu/Close", [self] {
    if (!self) return;
    self->PlayClick();
    if (self->_szLevelMenuC) self->_szLevelMenuC->HideNow();
  });
  // Both arrows do the same: they bring the next lesson into view. Which of them is visible only
  // tells the side it lies on.
  for (const char16_t* arrow : {u"LeftButton", u"RightButton"}) {
    wire(arrow, [self] {
      if (!self) return;
      self->PlayClick();
      // A zero rate stops the glide of an earlier swipe, which would otherwise carry the content
      // away from the place set next.
      if (self->_scrollRect) self->_scrollRect->decelerationRate = 0;
      self->ScrollUnlockPosition(self->_unlockPosition, true);
      self->StopRoutine(self->restDeceleration_);
      self->restDeceleration_ = self->StartRoutine(self->RestDecelerationRate());
    });
  }
  wire(u"ActivityButton", [self] {
    if (self) self->LauncherActivity();
  });
  wire(u"SettingsButton", [self] {
    if (self) self->LauncherSettings();
  });
  wire(u"Customer", [self] {
    if (self) self->LauncherCustomer();
  });
  wire(u"BackButton", [self] {
    if (!self) return;
    self->PlayClick();
    LoadingController::LoadAsync(QString::fromLatin1(kHomeScene));
  });
  wire(u"CardButton", [self] {
    if (!self) return;
    self->PlayClick();
    if (self->szDialogC_) self->szDialogC_->Show(self->_unlockPosition);
  });
}

void LessonRzC::PlayClick() { PlayEffect(QString::fromLatin1(kClick)); }

// With a parent window the action waits for the gate; without one it runs at once.
void LessonRzC::PassGate(std::function<void()> next) {
  if (_parentWindow) ParentalGate::Then(_parentWindow, std::move(next));
  else next();
}

void LessonRzC::LauncherActivity() {
  PlayClick();
  // Logged before the gate, so the events count taps on the button, not pages opened.
  platform::Analytics::Session().Event(QString::fromLatin1(kActivityEvent));
  platform::Analytics::Events().Event(QString::fromLatin1(kActivityEvent), QString::fromUtf8(kActivityEventText));
  PassGate([] { Public::OpenWebPage(net::ServerAddress::PageAddress(QLatin1String(kActivityPage))); });
}

void LessonRzC::LauncherSettings() {
  PlayClick();
  PassGate([] {
    // Noted before the load starts, while this scene is still the active one.
    if (engine::Engine* e = engine::Engine::Instance()) Public::LauncherSettingsSceneName = e->scenes().activeSceneName();
    LoadingController::LoadAsync(QString::fromLatin1(kParentScene));
  });
}

void LessonRzC::LauncherCustomer() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayButton();
  PassGate([] { Public::OpenWebPage(net::ServerAddress::PageAddress(QLatin1String(kCustomerPage))); });
}

// Distance from the canvas's left edge. With a rect that runs from -500 to 500, a local x of -400
// gives 100.
float LessonRzC::ScreenX(const engine::Node* n) const {
  const engine::Vec3 world = n->position();
  return _canvasTransform->InverseTransformPoint({world.x, world.y}).x - _canvasTransform->rect().x;
}

// Adds the parent's x to the node's own: 120 in a group at 2000 gives 2120. A lifted node's local
// x refers to the canvas, so the x saved before the lift is used. The index is not checked here;
// the caller does that.
float LessonRzC::ContentX(int index) const {
  engine::Node* n = nodes_[size_t(index)];
  if (n == liftedNode_ && liftedParent_) return liftedX_ + liftedParent_->localPosition().x;
  return n->localPosition().x + (n->parent() ? n->parent()->localPosition().x : 0);
}

void LessonRzC::ScrollUpdate() {
  if (!_canvasTransform) return;
  const float width = _canvasTransform->rect().width;
  const int count = int(nodes_.size());
  // The content's left edge on the screen and the size of one of its units there.
  engine::Node* content = Content();
  float origin = 0, unit = 1;
  if (content) {
    // Two points fix the whole mapping, screen x = origin + unit * content x. With origin -1500
    // and unit 1, a node stored at 1600 stands at 100. This replaces a transform per node on each
    // scroll event.
    const engine::Vec2 a = content->TransformPoint({0, 0}), b = content->TransformPoint({1, 0});
    const float left = _canvasTransform->rect().x;
    origin = _canvasTransform->InverseTransformPoint(a).x - left;
    unit = _canvasTransform->InverseTransformPoint(b).x - left - origin;
  }
  auto nodeX = [&](int i) {
    // The node the guide hand holds stands above the map, not in it.
    return nodes_[size_t(i)] == liftedNode_ || size_t(i) >= nodeXs_.size() ? ScreenX(nodes_[size_t(i)])
                                                                            : origin + unit * nodeXs_[size_t(i)];
  };
  // An unlock position past the last node, with all lessons done, leaves the arrows as they are.
  // Otherwise an arrow shows only once the node is more than the margin outside, and never both at
  // once.
  if (_unlockPosition < count) {
    const float x = nodeX(_unlockPosition);
    const bool left = x < -kNodeMargin;
    if (_leftButton) _leftButton->SetActive(left);
    if (_rightButton) _rightButton->SetActive(!left && x > width + kNodeMargin);
  }
  // A node that is downloading or installing stays active off screen, because switching it off
  // would stop its progress. The margin wakes nodes shortly before they scroll into view.
  for (int i = 0; i < count && culling_; ++i) {
    const float x = nodeX(i);
    if (x >= -kNodeMargin && x <= width + kNodeMargin) nodes_[size_t(i)]->SetActive(true);
    else if (nodes_[size_t(i)]->activeSelf() && !_buttons[size_t(i)]->IsDownloadOrUnzip()) nodes_[size_t(i)]->SetActive(false);
  }
  for (size_t i = 0; i < decorations_.size() && culling_; ++i) {
    // A figure inside the lifted node has left the content along with it, so its stored x no
    // longer holds and its real place is asked for.
    const bool lifted = liftedNode_ && decorations_[i]->IsChildOf(liftedNode_);
    const float x = i < decorationXs_.size() && !lifted ? origin + unit * decorationXs_[i] : ScreenX(decorations_[i]);
    decorations_[i]->SetActive(x >= -kDecorationMargin && x <= width + kDecorationMargin);
  }
  if (_szLevelMenuC && content) _szLevelMenuC->Refresh(_unlockPosition, content->localPosition().x);
}

// Switching culling off activates everything at once, and it stays so while scrolling; the arrows
// and the level menu are still updated. Switching it on culls straight away.
void LessonRzC::SetCulling(bool on) {
  culling_ = on;
  if (on) {
    ScrollUpdate();
    return;
  }
  for (engine::Node* n : nodes_) n->SetActive(true);
  for (engine::Node* d : decorations_) d->SetActive(true);
}

void LessonRzC::SetContentX(float x) {
  engine::Node* content = Content();
  if (!content) return;
  const engine::Vec3 at = content->localPosition();
  content->setLocalPosition({x, at.y, at.z});
}

void LessonRzC::ScrollUnlockPosition(int unlockPosition, bool isForce) {
  // Unless forced, a remembered place wins over the unlock position. The content's x is capped at
  // 0, so the map is not pulled away from its left edge: with an inset of 300, a node at 2120
  // gives -1820, and one at 100 would give 200 and becomes 0.
  if ((isForce || LocalPosition.x == 0) && unlockPosition >= 0 && unlockPosition < int(nodes_.size()))
    SetContentX(std::min(kNextLessonInset - ContentX(unlockPosition), 0.f));
  ScrollUpdate();
}

void LessonRzC::ScrollLevelPosition(int level) { Jump(level != 0 ? kVolume2X : 0); }

void LessonRzC::Jump(float x) {
  if (_scrollRect) _scrollRect->decelerationRate = 0;
  SetContentX(x);
  // An earlier timer is ended first, or it would bring the deceleration back too soon after this
  // jump.
  StopRoutine(restDeceleration_);
  restDeceleration_ = StartRoutine(RestDecelerationRate());
}

engine::Routine LessonRzC::RestDecelerationRate() {
  co_await engine::Seconds(kDecelerationPause);
  if (_scrollRect) _scrollRect->decelerationRate = kJumpDeceleration;
}

void LessonRzC::UnlockPositionMoved(int unlockPosition) {
  // Stored before scrolling, because ScrollUpdate reads it for the arrows.
  _unlockPosition = unlockPosition;
  ScrollUnlockPosition(_unlockPosition, false);
  OnUnlockPositionCallback();
}

void LessonRzC::OnUnlockPositionCallback() {
  auto& prefs = platform::Prefs::Instance();
  // The hand comes only on a first visit: outside verify mode, with its preference unset, no
  // remembered place and no layer already up.
  if (!net::GlobalInfo::IsAppVerify() && prefs.GetInt(QLatin1String(kGuideHandKey), 0) == 0 && LocalPosition.x == 0 &&
      !_fingerBackground)
    StartRoutine(ShowHand());
  // -1, also the default, means that no game was just finished and no card flies.
  if (prefs.GetInt(QLatin1String(kLastGameKey), -1) != -1) {
    // Gone before the card flies, so that a later refresh of this visit does not fly it again.
    prefs.DeleteKey(QLatin1String(kLastGameKey));
    prefs.Save();
    StartRoutine(ShowWordCard());
  }
}

engine::Routine LessonRzC::ShowHand() {
  auto& prefs = platform::Prefs::Instance();
  // Written before the first wait, so a second report of the unlock position during the fade does
  // not start another hand.
  prefs.SetInt(QLatin1String(kGuideHandKey), 1);
  prefs.Save();
  if (_unlockPosition >= int(nodes_.size()) || _unlockPosition < 0) co_return;
  engine::Engine* e = engine::Engine::Instance();
  engine::Node* root = node();
  engine::Node* layer = e->CreateNode(QStringLiteral("FingerBackground"), root);
  layer->SetAsLastSibling();
  layer->setLocalScale({1, 1, 1});
  // Stretched over the whole root and placed last, the image covers the map. The lifted node and
  // the hand are put above it afterwards, so the order of the SetAsLastSibling calls matters.
  layer->setAnchors({0, 0}, {1, 1});
  layer->setOffsetMin({0, 0});
  layer->setOffsetMax({0, 0});
  auto* shade = layer->AddComponent<engine::Image>();
  shade->setColor({0, 0, 0, 0});
  _fingerBackground = layer;
  auto darken = engine::DOFade(shade, kLayerAlpha, kLayerFade);
  co_await darken;

  engine::Node* hand = fingerHint.isEmpty() ? nullptr : engine::SceneDocument::InstantiatePrefab(fingerHint, root);
  QPointer<Hint::FingerHint> hint = hand ? hand->GetComponent<Hint::FingerHint>() : nullptr;
  QPointer<engine::Node> lifted = nodes_[size_t(_unlockPosition)];
  QPointer<engine::Node> parent = lifted->parent();
  const int index = lifted->GetSiblingIndex();
  const engine::Vec3 home = lifted->localPosition();
  // Kept while the node is still in its parent: after SetParent its local x means something else,
  // and ContentX needs the old one.
  liftedX_ = home.x;
  liftedParent_ = parent;
  liftedNode_ = lifted;
  // True keeps the node where it stands on the screen while it changes parents.
  lifted->SetParent(root, true);
  lifted->SetAsLastSibling();
  if (hand) hand->SetAsLastSibling();
  auto* ball = lifted->GetComponentInChildren<engine::SkeletonGraphic>(true);
  QPointer<engine::SkeletonGraphic> touch = ball;
  // The figure's raycast flag is the signal: once it is off, or the figure is gone, the lesson
  // counts as pressed and the loop ends.
  auto accepts = [touch] { return touch && touch->raycastTarget(); };

  auto voice = engine::Resources::LoadAsync<engine::AudioClip>(QString::fromLatin1(kGuidance));
  co_await voice;
  while (accepts()) {
    if (hint) {
      // Given no voice, because the guidance is played below, after the hand has finished. When
      // the prompts are switched off this returns without showing the hand, and the voice still
      // plays.
      auto point = Hint::FingerHint::ShowHand(hint, lifted, {0, 0}, false, nullptr);
      co_await point;
    }
    if (SoundManager* sound = SoundManager::Instance(); sound && voice->asset()) sound->PlaySound(voice->asset(), 1, false);
    const float since = engine::Time::time();
    // Waits for the press or for kHandRepeat seconds since the voice began, whichever comes first;
    // then the hand points again.
    auto pressedOrDue = engine::Until([accepts, since] { return !accepts() || engine::Time::time() - since >= kHandRepeat; });
    co_await pressedOrDue;
    if (!accepts()) {
      if (SoundManager* sound = SoundManager::Instance()) sound->StopAllSound();
      break;
    }
  }
  auto lighten = engine::DOFade(shade, 0, kLayerFade);
  co_await lighten;
  // Turned back on, since the loop ended with it off and the node could not be tapped again
  // otherwise.
  if (touch) touch->setRaycastTarget(true);
  if (lifted && parent) {
    // Parent, position and sibling index are all put back, so the node stands in the map as
    // before. The lifted fields are cleared only after that, and ScrollUpdate then uses the stored
    // x again.
    lifted->SetParent(parent, false);
    lifted->setLocalPosition(home);
    lifted->SetSiblingIndex(index);
  }
  liftedNode_.clear();
  liftedParent_.clear();
  e->Destroy(layer);
  if (hand) e->Destroy(hand);
  _fingerBackground.clear();
}

engine::Routine LessonRzC::ShowWordCard() {
  engine::Node* button = node()->Find(u"MenuGroup/CardButton");
  QPointer<engine::Node> base = button ? button->Find(u"base") : nullptr;
  QPointer<engine::Node> card = base ? base->Find(u"card") : nullptr;
  if (!base || !card) co_return;
  base->SetActive(true);
  co_await engine::Seconds(kCardWait);
  if (!base || !card) co_return;
  PlayEffect(QString::fromLatin1(kCardSound));
  // Flight and shrinking start together and last equally long, so waiting for the shrinking covers
  // both.
  engine::DOLocalMove(base, {0, 0, 0}, kCardFlight);
  if (auto* graphic = button->GetComponent<engine::SkeletonGraphic>(); graphic && graphic->animationState())
    graphic->animationState()->SetAnimation(0, QStringLiteral("animation"), false);
  auto shrink = engine::DOScale(card, kCardScale, kCardFlight);
  co_await shrink;
  if (base) base->SetActive(false);
}

void LessonRzC::StopSound() {
  if (!_audioSource) return;
  if (_audioSource->isPlaying()) _audioSource->Stop();
  // The clip is detached as well as stopped, and the pointer cleared, so a second call does
  // nothing.
  _audioSource->setClip(nullptr);
  _audioSource.clear();
}

void LessonRzC::PlaySound(int status) {
  // value() returns a temporary, whose life the const reference extends; a status without an entry
  // gives a null clip.
  const engine::AudioClipPtr& held = _audioClips.value(status);
  if (held && held->loadState() != engine::AudioDataLoadState::Unloaded) {
    PlayLockClip(status);
    return;
  }
  // Taps made while the clip is loading are dropped, so the voice plays once on arrival rather
  // than once per tap.
  if (lockLoading_.value(status)) return;
  lockLoading_[status] = true;
  auto request = engine::Resources::LoadAsync<engine::AudioClip>(QString::fromLatin1(kLockVoice));
  QPointer<LessonRzC> self(this);
  request->OnCompleted([self, request, status](engine::AsyncOperation&) {
    if (!self) return;
    // Cleared before the result is tested, so a failed load can be tried again on the next tap.
    self->lockLoading_[status] = false;
    if (!request->asset()) return;
    self->_audioClips[status] = request->asset();
    self->PlayLockClip(status);
  });
}

void LessonRzC::PlayLockClip(int status) {
  // The source is remembered so that StopSound can end this voice.
  if (SoundManager* sound = SoundManager::Instance()) _audioSource = sound->PlaySound(_audioClips.value(status), 1, false);
}

void LessonRzC::OnDisable() {
  if (engine::Node* content = Content()) LocalPosition = content->localPosition();
  if (list_) list_->OnMapHidden();
}

// The list's callbacks hold a bare this, so the list is dropped here, before the members they use
// are gone.
void LessonRzC::OnDestroy() { list_.reset(); }

}  // namespace maps

/*
 * Runs the pinyin map's screen from one controller that outlives scene loads: Awake builds the
 * course list, and Start either registers its controller in live_ or wakes the one already
 * registered. The list request made in Start comes back through two callbacks, which refresh the
 * buttons gathered by FindButtons and an open card panel. SwitchStage sets currentStage_, which
 * the music follows, along with the pages and the sky. KeepCourseMap has to run before a scene
 * load that the controller should survive, and OnDisable sends walking goats home.
 */
#include "maps/base_lesson_controller.h"

#include <QEasingCurve>
#include <algorithm>

#include "engine/anim/tween.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/media/audio_clip.h"
#include "engine/media/audio_source.h"
#include "engine/ui/scroll_rect.h"
#include "maps/l_button.h"
#include "maps/parental_gate.h"
#include "net/server_address.h"
#include "platform/analytics.h"
#include "platform/prefs.h"
#include "shell/loading_controller.h"
#include "shell/public.h"
#include "shell/sound_manager.h"
#include "shell/user_prefs.h"

namespace maps {

using com::vantrel::pelmora::LoadingController;
using com::vantrel::pelmora::Public;
using com::vantrel::pelmora::SoundManager;
using com::vantrel::pelmora::UserPrefs;

namespace {
// "Page8" stands apart from the table of pages: only the last stage shows it.
struct Stage {
  const char* music;
  float width;
  std::initializer_list<int> pages;
  bool page8;
  bool nightSky;
};
// The row number is the stage number, so the range test in SwitchStage must grow with this table.
// Each width is the distance between two stage ends: 10227 - 5179 = 5048 for stage 1 and 14747 -
// 10227 = 4520 for stage 2.
const Stage kStages[] = {
    {"1bgm", BaseLessonController::Stage1Position, {1, 2, 3}, false, false},
    {"2bgm", BaseLessonController::Stage2Position - BaseLessonController::Stage1Position, {4, 5, 6}, false, false},
    {"3bgm", BaseLessonController::Stage3Position - BaseLessonController::Stage2Position, {7, 9}, true, true},
};
const QString kGoatWalk = QStringLiteral("zoulu");
const QString kGoatGraze = QStringLiteral("chicao");
const QString kGoatRest = QStringLiteral("daiji");

// A node without a button gets one, which makes a plain figure or picture tappable; a null node
// gives null.
engine::Button* ButtonOf(engine::Node* n) {
  if (!n) return nullptr;
  auto* button = n->GetComponent<engine::Button>();
  return button ? button : n->AddComponent<engine::Button>();
}

void PlayClick() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayButton();
}
// Page, arrow, the stage it leads to.
struct Arrow {
  const char* path;
  int stage;
};
// Stage numbers are rows of kStages: Page3 is the last page of stage 0, so its arrow leads to 1,
// and Page4 opens stage 1, so its arrow leads back to 0.
constexpr Arrow kArrows[] = {
    {"Page3/NextStage", 1}, {"Page4/BackStage", 0}, {"Page6/NextStage", 2}, {"Page7/BackStage", 1}};
}  // namespace

void BaseLessonController::Awake() {
  // A lesson keeps the screen awake; the map, and the menu after it, let it sleep again.
  engine::Application::setSleepTimeout(engine::Application::kSystemSetting);
  list_ = std::make_unique<CourseList>(this, kPinyin, [this](std::shared_ptr<LessonMap> lessons, int unlock) {
    Refreshed(lessons, unlock);
  });
  list_->OnListApplied([this](int unlock) { ListApplied(unlock); });
  list_->SetCode(ClassTypeName);
  // Read back because the list puts the course's own code in place of an empty one.
  ClassTypeName = list_->code();
  CourseList::hooks.syncStudyData();
}

void BaseLessonController::Start() {
  auto& prefs = platform::Prefs::Instance();
  // A key never stored reads as 0, so a user new to this device gets the fetch too.
  if (prefs.GetInt(UserPrefs::UserId() + QStringLiteral("#SyncCPStatus"), 0) == 0) CourseList::hooks.getStudyData();
  prefs.SetInt(QStringLiteral("pre_one"), 0);
  // live_ is a QPointer and empties itself when its controller is deleted, so the next map to
  // start can register.
  if (!live_) {
    live_ = this;
    // Must come before SwitchStage(0), which hides the pages of the other stages; FindButtons
    // skips buttons that are not active.
    FindButtons();
    engine::Node* content = Content();
    for (const Arrow& arrow : kArrows) {
      engine::Node* n = content ? content->Find(QString::fromLatin1(arrow.path)) : nullptr;
      if (!n) continue;
      n->SetActive(true);
      if (auto* button = n->GetComponent<engine::Button>()) {
        const int stage = arrow.stage;
        button->onClick.AddListener([this, stage] { SwitchStage(stage); });
      }
      AnimationButton(n);
    }
    // currentStage_ is still -1 here, so stage 0 does not count as already shown and gets its full
    // set-up.
    SwitchStage(0);
    PlayStageMusic();
    WireScreenButtons();
  } else {
    // The map is opened again: the kept controller takes this scene's place.
    engine::Engine* e = engine::Engine::Instance();
    BaseLessonController* kept = live_.data();
    if (e) e->Destroy(node());
    // The kept controller still has its currentStage_, so the music is that of the stage the child
    // left.
    kept->PlayStageMusic();
    // It belongs to this scene again, so that leaving the map takes it along.
    kept->node()->SetActive(true);
    if (e) e->scenes().MoveNodeToScene(kept->node(), e->scenes().GetActiveScene());
  }
  // live_ is this controller after the first branch and the kept one after the second, so the
  // request goes to the list of the controller that stays.
  live_->list_->GetClassList();
  WireGoats();
  prefs.SetString(QStringLiteral("lessonId"), QStringLiteral("Sz"));
  prefs.Save();
}

void BaseLessonController::WireScreenButtons() {
  if (SettingsButton) SettingsButton->onClick.AddListener([this] { OnSettingClick(); });
  if (ActivityButton) ActivityButton->onClick.AddListener([this] { OnActivityClick(); });
  if (CustomerButton) CustomerButton->onClick.AddListener([this] { LauncherCustomer(); });
  if (pyCardButton_) pyCardButton_->onClick.AddListener([this] { OnCardClick(); });
  if (engine::Button* head = ButtonOf(node()->Find(u"Canvas/HeadPortrait"))) {
    head->onClick.AddListener([] {
      PlayClick();
      LoadingController::LoadAsync(QString::fromLatin1(kHomeScene));
    });
  }
}

void BaseLessonController::WireGoats() {
  for (int i = 0; i < 2; ++i) {
    engine::SkeletonGraphic* goat = _goats[size_t(i)];
    engine::Button* button = goat ? ButtonOf(goat->node()) : nullptr;
    if (!button) continue;
    // Clearing first keeps one tap from starting two walks when the goats are wired again.
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([this, i] {
      // Tells OnDisable that corBtn holds a real handle for this goat and that its pose may need
      // resetting.
      goatStarted_[size_t(i)] = true;
      corBtn[size_t(i)] = StartRoutine(GoatMove(i));
    });
  }
}

void BaseLessonController::OnDestroy() {
  // Only the registered controller clears the entry; one that gave way to a kept controller must
  // leave it alone.
  if (live_ == this) live_.clear();
}

// Null when the engine, the scroll view or its ScrollRect is absent, so callers test the result
// before using it.
engine::Node* BaseLessonController::Content() const {
  engine::Engine* e = engine::Engine::Instance();
  engine::Node* scroll = e ? e->scenes().FindIncludingInactive(QStringLiteral("Scroll View")) : nullptr;
  auto* rect = scroll ? scroll->GetComponent<engine::ScrollRect>() : nullptr;
  return rect ? rect->content() : nullptr;
}

void BaseLessonController::FindButtons() {
  engine::Node* content = Content();
  if (!content) return;
  // Every page is active at this point (the scene keeps them so), so every node is found.
  for (engine::Node* page : content->children()) {
    for (LButton* button : page->GetComponentsInChildren<LButton>()) {
      if (!button->node()->activeInHierarchy()) continue;
      // Keyed by node name: if two buttons share a name, the later one replaces the earlier in the
      // table.
      buttons_.insert(button->node()->name(), button);
      // Borrowed: list_ keeps ownership, and the list goes when this controller does.
      button->Controller = list_.get();
    }
  }
}

void BaseLessonController::SwitchStage(int stage) {
  Cloud* backdrop = cloud_;
  if (backdrop) {
    // Hiding comes before the range test, so it also happens on a call with the current stage,
    // which changes nothing else.
    if (engine::SkeletonGraphic* train = backdrop->train()) train->node()->SetActive(false);
    if (engine::Node* hills = backdrop->bg()) hills->SetActive(false);
  }
  if (stage < 0 || stage > 2 || stage == currentStage_) return;
  if (stage == 1 && backdrop) {
    // The run is stopped through the component that started it, which is why the cloud stores the
    // owner beside the handle.
    if (engine::Component* owner = backdrop->corTrainOwner) owner->StopRoutine(backdrop->corTrain);
    backdrop->corTrain = StartRoutine(backdrop->TrainRun());
    backdrop->corTrainOwner = this;
  }
  const Stage& s = kStages[stage];
  if (bg_) bg_->setSprite(s.nightSky ? smsky : xdsky);
  // Set before PlayStageMusic, which picks its track by this field.
  currentStage_ = stage;
  PlayStageMusic();
  if (engine::Node* content = Content()) {
    for (int page = 1; page <= 9; ++page) {
      engine::Node* n = content->Find(QStringLiteral("Page%1").arg(page));
      if (!n) continue;
      // Page 8 is shown by its own flag: stage 2 lists {7, 9} and sets page8, so pages 7, 8 and 9
      // are on and 1 to 6 are off.
      bool shown = page == 8 && s.page8;
      for (int p : s.pages) shown = shown || p == page;
      n->SetActive(shown);
    }
    // Scrolling is limited to the new stage's width, and x = 0 puts the view at its start; height
    // and y stay as they were.
    content->setSizeDelta({s.width, content->sizeDelta().y});
    content->setAnchoredPosition({0, content->anchoredPosition().y});
  }
}

void BaseLessonController::AnimationButton(engine::Node* transform) {
  if (!transform) return;
  auto pulse = engine::DOTween::Sequence();
  // The steps run one after another, so a full pulse takes 4 x 0.3 = 1.2 seconds, and it ends at
  // scale 1 where the next begins.
  for (float scale : kPulseScales) pulse->Append(engine::DOScale(transform, scale, kPulseStep));
  pulse->SetLoops(-1)->SetTarget(transform);
}

void BaseLessonController::PlayStageMusic() const {
  SoundManager* sound = SoundManager::Instance();
  // Before the first SwitchStage the stage is -1, which must not index kStages.
  if (!sound || currentStage_ < 0) return;
  sound->StopBgm(0);
  sound->PlayBgm(QString::fromLatin1(kStages[currentStage_].music), 1, 0, 0, true);
}

void BaseLessonController::ListApplied(int unlockPosition) {
  if (engine::Node* content = Content()) {
    // Arrows of all stages are switched on, but each sits inside a page, so those on hidden pages
    // stay out of sight.
    for (const Arrow& arrow : kArrows)
      if (engine::Node* n = content->Find(QString::fromLatin1(arrow.path))) n->SetActive(true);
  }
  if (pyCardTransform_ && pyCardTransform_->activeSelf()) hooks.refreshCardPanel(pyCardTransform_, unlockPosition);
}

void BaseLessonController::Refreshed(const std::shared_ptr<LessonMap>& lessons, int unlockPosition) {
  for (LButton* button : std::as_const(buttons_)) button->Refresh(lessons, unlockPosition);
}

void BaseLessonController::StopAudio() {
  if (!_source) return;
  if (_source->isPlaying()) _source->Stop();
  // The source lets go of its clip before the unload, so it does not keep the clip in use.
  _source->setClip(nullptr);
  _source.clear();
  engine::Resources::UnloadUnused();
}

void BaseLessonController::PlayLockAudio() {
  if (_lockAudioClip && _lockAudioClip->loadState() != engine::AudioDataLoadState::Unloaded) {
    PlayLockClip();
    return;
  }
  // One load at a time; a tap while it runs is answered by the voice that load brings.
  if (lockLoading_) return;
  lockLoading_ = true;
  auto request = engine::Resources::LoadAsync<engine::AudioClip>(QString::fromLatin1(kLockVoice));
  // The load may finish after the map is gone, so the callback holds the controller weakly.
  QPointer<BaseLessonController> self(this);
  request->OnCompleted([self, request](engine::AsyncOperation&) {
    if (!self) return;
    self->lockLoading_ = false;
    // A missing voice leaves the clip empty, and the next tap asks for it again.
    self->_lockAudioClip = request->asset();
    if (self->_lockAudioClip) self->PlayLockClip();
  });
}

void BaseLessonController::PlayLockClip() {
  // The channel is remembered so that StopAudio can silence the voice.
  if (SoundManager* sound = SoundManager::Instance()) _source = sound->PlaySound(_lockAudioClip, 1, 0, false);
}

void BaseLessonController::SetActiveFalse() { node()->SetActive(false); }

void BaseLessonController::KeepCourseMap() {
  BaseLessonController* live = live_.data();
  engine::Engine* e = engine::Engine::Instance();
  if (!live || !e) return;
  e->scenes().DontDestroyOnLoad(live->node());
  // The method is named by a string, so renaming SetActiveFalse means changing this line and
  // keeping it invokable.
  live->Invoke(QStringLiteral("SetActiveFalse"), 0.1f);
}

void BaseLessonController::DestroyKept() {
  BaseLessonController* live = live_.data();
  engine::Engine* e = engine::Engine::Instance();
  if (!live || !e) return;
  // Cleared before the destroy, so Live() gives none at once and a map starting next registers
  // itself.
  live_.clear();
  e->Destroy(live->node()->root());
}

// A missing goat stays in the list as null, so positions keep matching the goat numbers.
QList<engine::Node*> BaseLessonController::goats() const {
  QList<engine::Node*> out;
  for (const auto& g : _goats) out << (g ? g->node() : nullptr);
  return out;
}

void BaseLessonController::setGoats(const QList<engine::Node*>& goats) {
  // Both slots are rewritten: a list of one sets goat 0 and empties slot 1, and entries past the
  // second are ignored.
  for (size_t i = 0; i < _goats.size(); ++i)
    _goats[i] = i < size_t(goats.size()) && goats[qsizetype(i)]
                    ? goats[qsizetype(i)]->GetComponent<engine::SkeletonGraphic>()
                    : nullptr;
}

Cloud* BaseLessonController::cloud() const { return cloud_; }
void BaseLessonController::setCloud(Cloud* c) { cloud_ = c; }
engine::Image* BaseLessonController::bg() const { return bg_; }
void BaseLessonController::setBg(engine::Image* image) { bg_ = image; }

void BaseLessonController::PassGate(std::function<void()> next) {
  // A map without a gate panel goes on at once.
  if (ParentWindow) ParentalGate::Then(ParentWindow, std::move(next));
  else next();
}

void BaseLessonController::OpenPage(const char* path) {
  Public::OpenWebPage(net::ServerAddress::PageAddress(QLatin1String(path)));
}

void BaseLessonController::OnSettingClick() {
  PlayClick();
  PassGate([] {
    // Kept inside the gate's continuation and ahead of the load, which would otherwise take the
    // controller away with its scene.
    KeepCourseMap();
    if (engine::Engine* e = engine::Engine::Instance()) Public::LauncherSettingsSceneName = e->scenes().activeSceneName();
    LoadingController::LoadAsync(QString::fromLatin1(kParentScene));
  });
}

void BaseLessonController::OnActivityClick() {
  PlayClick();
  // Counted before the gate, so a tap is recorded even if the page is never opened.
  platform::Analytics::Session().Event(QString::fromLatin1(kActivityEvent));
  platform::Analytics::Events().Event(QString::fromLatin1(kActivityEvent), QString::fromUtf8(kActivityEventText));
  PassGate([] { OpenPage(kActivityPage); });
}

void BaseLessonController::LauncherCustomer() {
  PlayClick();
  PassGate([] { OpenPage(kCustomerPage); });
}

void BaseLessonController::OnCardClick() {
  if (!pyCardTransform_) return;
  if (!cardPanelWired_) {
    // The flag lets later openings skip the wiring, so the panel's listener is added once. It is
    // added before SetActive(true), in time for the first showing.
    cardPanelWired_ = true;
    QPointer<BaseLessonController> self(this);
    hooks.addCardPanelListener(pyCardTransform_, [self](bool shown) {
      if (self) self->OnCardPanelActive(shown);
    });
  }
  pyCardTransform_->SetActive(true);
  // The records the class list read are the held ones; before any list came, the panel reads its own.
  const StudyRecords* records = &list_->records();
  if (records->isEmpty()) {
    // Read once and then reused for as long as the list has no records of its own.
    if (!cardRecords_) cardRecords_ = ReadStudyRecords(UserPrefs::UserId());
    records = &*cardRecords_;
  }
  hooks.refreshCardPanel(pyCardTransform_, ComputeUnlockPosition(records, list_->code()));
}

void BaseLessonController::OnCardPanelActive(bool shown) {
  SoundManager* sound = SoundManager::Instance();
  if (!sound) return;
  if (shown) {
    engine::AudioSource* music = sound->BgmAudio();
    // Remembered so that closing the panel restarts the stage music only if opening it had stopped
    // some.
    _isBgPlaying = music && music->isPlaying();
    if (_isBgPlaying) sound->StopBgm(0);
  } else if (_isBgPlaying) {
    PlayStageMusic();
  }
}

engine::Routine BaseLessonController::GoatMove(int i) {
  // The goat is held weakly: after every wait it may be gone, and then the walk simply ends.
  QPointer<engine::SkeletonGraphic> goat = _goats[size_t(i)];
  if (!goat) co_return;
  QPointer<engine::Button> button = goat->node()->GetComponent<engine::Button>();
  // Each goat's far point is the other's home: goat 0 goes from -350 to 400, 750 units at 80 a
  // second, or about 9.4 seconds each way.
  const float home = kGoatHome[size_t(i)], away = kGoatHome[size_t(1 - i)];
  // Capturing goat by reference holds across the waits because the coroutine frame keeps both the
  // pointer and these lambdas.
  auto walk = [&goat](float to) {
    PlayFigure(goat, kGoatWalk, true);
    return engine::DOLocalMoveX(goat->node(), to, kGoatSpeed)->SetSpeedBased()->SetEase(QEasingCurve::Linear);
  };
  auto play = [&goat](const QString& animation) {
    // Played without looping, since the wait ends when the track completes.
    return std::make_shared<engine::WaitForTrackComplete>(PlayFigure(goat, animation, false));
  };
  // No second walk can be started by a tap while this one runs.
  if (button) button->setInteractable(false);
  co_await walk(away);
  if (!goat) co_return;
  co_await play(kGoatGraze);
  if (!goat) co_return;
  co_await play(kGoatRest);
  if (!goat) co_return;
  ToggleMirror(goat->node());
  co_await walk(home);
  if (!goat) co_return;
  co_await play(kGoatGraze);
  if (!goat) co_return;
  PlayFigure(goat, kGoatRest, true);
  // The second toggle undoes the one made before the way back, so the goat ends facing as it
  // began.
  ToggleMirror(goat->node());
  if (button) button->setInteractable(true);
}

void BaseLessonController::OnDisable() {
  // A map hidden for the parent scene, or gone for the menu or the sign-in screen, leaves no wait
  // box up and no download holding the next tap.
  if (list_) list_->OnMapHidden();
  for (size_t i = 0; i < _goats.size(); ++i) {
    engine::SkeletonGraphic* goat = _goats[i];
    if (!goatStarted_[i] || !goat) continue;
    // With the routine stopped first, killing the tween has no walk left to resume.
    StopRoutine(corBtn[i]);
    engine::Node* n = goat->node();
    engine::DOTween::Kill(n);
    const engine::Vec3 at = n->localPosition();
    n->setLocalPosition({kGoatHome[i], at.y, at.z});
    // The facing is set outright, not toggled, because the walk may have been cut off before or
    // after its turn: goat 0 unmirrored, goat 1 mirrored.
    MirrorFigure(n, i == 1);
    PlayFigure(goat, kGoatRest, true);
    // A walk cut short never reaches its own last line, so the tap is given back here.
    if (auto* button = n->GetComponent<engine::Button>()) button->setInteractable(true);
  }
}

}  // namespace maps

#include "maps/base_lesson_controller.h"

#include "engine/core/engine.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/media/audio_clip.h"
#include "engine/media/audio_source.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "maps/l_button.h"
#include "platform/prefs.h"
#include "shell/loading_controller.h"
#include "shell/sound_manager.h"
#include "shell/user_prefs.h"

namespace maps {

using com::vantrel::pelmora::LoadingController;
using com::vantrel::pelmora::SoundManager;
using com::vantrel::pelmora::UserPrefs;

namespace {
struct Stage {
  const char* music;
  float width;
  std::initializer_list<int> pages;
};
const Stage kStages[] = {
    {"1bgm", BaseLessonController::Stage1Position, {1, 2, 3}},
    {"2bgm", BaseLessonController::Stage2Position - BaseLessonController::Stage1Position, {4, 5, 6}},
    {"3bgm", BaseLessonController::Stage3Position - BaseLessonController::Stage2Position, {7, 8, 9}},
};
// Page, arrow, the stage it leads to.
struct Arrow {
  const char* path;
  int stage;
};
constexpr Arrow kArrows[] = {
    {"Page3/NextStage", 1}, {"Page4/BackStage", 0}, {"Page6/NextStage", 2}, {"Page7/BackStage", 1}};
}  // namespace

void BaseLessonController::Awake() {
  list_ = std::make_unique<CourseList>(this, kPinyin, [this](std::shared_ptr<LessonMap> lessons, int unlock) {
    Refreshed(lessons, unlock);
  });
  CourseList::hooks.syncStudyData();
}

void BaseLessonController::Start() {
  auto& prefs = platform::Prefs::Instance();
  if (prefs.GetInt(UserPrefs::UserId() + QStringLiteral("#SyncCPStatus"), 0) == 0) CourseList::hooks.getStudyData();
  prefs.SetInt(QStringLiteral("pre_one"), 0);
  if (!live_) {
    live_ = this;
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
    }
    SwitchStage(0);
    if (engine::Node* head = node()->Find(u"Canvas/HeadPortrait")) {
      auto* button = head->GetComponent<engine::Button>();
      if (!button) button = head->AddComponent<engine::Button>();
      button->onClick.AddListener([] {
        if (SoundManager* sound = SoundManager::Instance()) sound->PlayButton();
        LoadingController::LoadAsync(QStringLiteral("Home"));
      });
    }
  } else {
    // The map is opened again: the kept controller takes this scene's place.
    engine::Engine* e = engine::Engine::Instance();
    BaseLessonController* kept = live_.data();
    if (e) e->Destroy(node());
    kept->PlayStageMusic();
    // It stays among the persistent objects (the engine offers no move into a scene); the main
    // menu and the sign-in scene drop it when the child leaves the map.
    kept->node()->SetActive(true);
  }
  live_->list_->GetClassList();
  prefs.SetString(QStringLiteral("lessonId"), QStringLiteral("Sz"));
  prefs.Save();
}

void BaseLessonController::OnDestroy() {
  if (live_ == this) live_.clear();
}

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
      buttons_.insert(button->node()->name(), button);
      button->Controller = list_.get();
    }
  }
}

void BaseLessonController::SwitchStage(int stage) {
  if (stage < 0 || stage > 2 || stage == currentStage_) return;
  const Stage& s = kStages[stage];
  engine::Node* content = Content();
  if (content) {
    for (int page = 1; page <= 9; ++page) {
      engine::Node* n = content->Find(QStringLiteral("Page%1").arg(page));
      if (!n) continue;
      bool shown = false;
      for (int p : s.pages) shown = shown || p == page;
      n->SetActive(shown);
    }
    content->setSizeDelta({s.width, content->sizeDelta().y});
    content->setAnchoredPosition({0, content->anchoredPosition().y});
  }
  currentStage_ = stage;
  PlayStageMusic();
}

void BaseLessonController::PlayStageMusic() const {
  SoundManager* sound = SoundManager::Instance();
  if (!sound || currentStage_ < 0) return;
  sound->StopBgm(0);
  sound->PlayBgm(QString::fromLatin1(kStages[currentStage_].music), 1, 0, 0, true);
}

void BaseLessonController::Refreshed(const std::shared_ptr<LessonMap>& lessons, int unlockPosition) {
  for (LButton* button : std::as_const(buttons_)) button->Refresh(lessons, unlockPosition);
}

void BaseLessonController::StopAudio() {
  if (!lockSource_) return;
  lockSource_->Stop();
  lockSource_.clear();
}

void BaseLessonController::PlayLockAudio() {
  SoundManager* sound = SoundManager::Instance();
  if (!sound) return;
  // Loaded once and kept by the resource cache; a missing clip plays nothing and is asked again.
  if (engine::AudioClipPtr clip = engine::Resources::Load<engine::AudioClip>(QString::fromLatin1(kLockVoice))) {
    lockSource_ = sound->PlaySound(clip, 1, 0, false);
  }
}

void BaseLessonController::SetActiveFalse() { node()->SetActive(false); }

void BaseLessonController::KeepCourseMap() {
  BaseLessonController* live = live_.data();
  engine::Engine* e = engine::Engine::Instance();
  if (!live || !e) return;
  e->scenes().DontDestroyOnLoad(live->node());
  live->Invoke(QStringLiteral("SetActiveFalse"), 0.1f);
}

void BaseLessonController::DestroyKept() {
  BaseLessonController* live = live_.data();
  engine::Engine* e = engine::Engine::Instance();
  if (!live || !e) return;
  live_.clear();
  e->Destroy(live->node()->root());
}

}  // namespace maps

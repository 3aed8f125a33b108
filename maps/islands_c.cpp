/*
 * Runs the idle animation of the menu islands and answers taps on them. OnEnable schedules the
 * first step; from then on the lively and the calm step schedule each other until OnDisable
 * cancels them. Taps on the rocket, worm and spaceman block the button, play the lively clip once
 * and free the button from a clip's Complete event. The loop and the rocket's tap handler share
 * the rocket's animation track, but mark their launches with different button flags.
 */
#include "maps/islands_c.h"

#include <memory>

#include "engine/anim/skeleton.h"
#include "engine/anim/skeleton_graphic.h"
#include "engine/core/node.h"
#include "engine/core/resources.h"
#include "engine/media/audio_clip.h"
#include "engine/ui/selectable.h"
#include "maps/ball_rotate.h"
#include "platform/log.h"
#include "shell/loading_controller.h"
#include "shell/sound_manager.h"

namespace maps {

using com::vantrel::pelmora::LoadingController;
using com::vantrel::pelmora::SoundManager;

namespace {

const char* const kPinyinFigures[] = {"a", "o", "e", "bear"};
const char* const kLiteracyFigures[] = {"ball", "missile", "zi", "shi"};
// Figure() finds only names listed here, so a figure added to one of the lists above must be added
// here too.
const char* const kAllFigures[] = {"a", "o", "e", "bear", "worm1", "rocket", "spaceman", "ball", "missile", "shi", "zi"};

const QString kLively = QStringLiteral("chufa");
const QString kCalm = QStringLiteral("idle");

void Click() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayButton();
}

// A short effect; a clip that does not load is not played.
void PlayEffect(const char* path, float delay) {
  auto request = engine::Resources::LoadAsync<engine::AudioClip>(QLatin1String(path));
  // Captures only the delay, since loading may finish after the island is gone. The sound manager
  // is fetched again at that moment for the same reason.
  request->OnCompleted([delay](engine::AsyncOperation& op) {
    engine::AudioClipPtr clip = static_cast<engine::ResourceRequest<engine::AudioClip>&>(op).asset();
    SoundManager* sound = SoundManager::Instance();
    if (clip && sound) sound->PlaySound(clip, 1, delay, false);
  });
}

// A figure that is not valid yet is initialized first, so it can be animated before it has set
// itself up. The result can be null, and callers test for that.
engine::AnimationState* State(engine::SkeletonGraphic* figure) {
  if (figure && !figure->IsValid()) figure->Initialize(false);
  return figure ? figure->animationState().get() : nullptr;
}

}  // namespace

void IslandsC::FindFigures() {
  if (found_) return;
  // Set before the search because the mix loop below calls Figure(), which comes back here; set
  // later, it would recurse without end. It also means that a figure missing now is not searched
  // for again.
  found_ = true;
  for (const char* name : kAllFigures) {
    engine::Node* n = node()->FindDeep(QString::fromLatin1(name));
    if (auto* figure = n ? n->GetComponent<engine::SkeletonGraphic>() : nullptr) figures_.insert(QLatin1String(name), figure);
  }
  // The rocket and the worm jump straight from one clip to the next.
  for (const char* name : {"rocket", "worm1"})
    if (engine::AnimationState* state = State(Figure(QLatin1String(name)))) state->setDefaultMix(0);
}

engine::SkeletonGraphic* IslandsC::Figure(const QString& name) {
  FindFigures();
  return figures_.value(name).data();
}

engine::Button* IslandsC::FigureButton(const char* name) const {
  engine::Node* n = node()->FindDeep(QString::fromLatin1(name));
  return n ? n->GetComponent<engine::Button>() : nullptr;
}

void IslandsC::Start() {
  if (engine::Node* islands = node()->Find(u"islands")) {
    auto* button = islands->GetComponent<engine::Button>();
    if (!button) button = islands->AddComponent<engine::Button>();
    button->pressedColor = engine::Color{1, 1, 1, 1};
    button->onClick.AddListener([this] { OnIslandTap(); });
  }
  // Only the literacy island has figures that react to taps; the pinyin figures just follow the
  // loop.
  if (lesson != QLatin1String("Sz")) return;
  if (engine::Button* rocket = FigureButton("rocket")) rocket->onClick.AddListener([this] { OnRocketClick(); });
  if (engine::Button* worm = FigureButton("worm1")) worm->onClick.AddListener([this] { OnWormClick(); });
  if (engine::Button* spaceman = FigureButton("spaceman"))
    spaceman->onClick.AddListener([this] { OnSpacemanClick(); });
}

void IslandsC::OnEnable() {
  // The figures below wake after this island; the first step waits for the next frame.
  if (lesson == QLatin1String("Py")) Schedule("LoopAnimationPy1", 0);
  else if (lesson == QLatin1String("Sz")) Schedule("LoopAnimationSz1", 0);
}

void IslandsC::OnDisable() { CancelInvoke(); }

// Cancels both steps of the pair before queuing one, so at most one is pending and hiding and
// showing the island cannot start a second loop. The step must be the name of an invokable method,
// as it is called by name.
void IslandsC::Schedule(const char* step, float seconds) {
  const bool pinyin = lesson == QLatin1String("Py");
  CancelInvoke(pinyin ? QStringLiteral("LoopAnimationPy1") : QStringLiteral("LoopAnimationSz1"));
  CancelInvoke(pinyin ? QStringLiteral("LoopAnimationPy2") : QStringLiteral("LoopAnimationSz2"));
  Invoke(QLatin1String(step), seconds);
}

// One cycle takes 6 seconds: lively at 0, calm queued at 2, lively again at 6. A missing figure is
// logged here and skipped quietly in the calm step.
void IslandsC::LoopAnimationPy1() {
  for (const char* name : kPinyinFigures) {
    if (engine::AnimationState* state = State(Figure(QLatin1String(name)))) state->SetAnimation(0, kLively, true);
    else platform::Log::Warning(QStringLiteral("pinyin island: no figure \"%1\"").arg(QLatin1String(name)));
  }
  Schedule("LoopAnimationPy2", kPyLively);
}

void IslandsC::LoopAnimationPy2() {
  // Queued rather than set, so the calm clip follows the running one instead of cutting it off.
  for (const char* name : kPinyinFigures)
    if (engine::AnimationState* state = State(Figure(QLatin1String(name)))) state->AddAnimation(0, kCalm, true, 0);
  Schedule("LoopAnimationPy1", kPyCalm);
}

void IslandsC::LoopAnimationSz1() {
  for (const char* name : kLiteracyFigures) {
    if (engine::AnimationState* state = State(Figure(QLatin1String(name)))) state->SetAnimation(0, kLively, true);
    else platform::Log::Warning(QStringLiteral("literacy island: no figure \"%1\"").arg(QLatin1String(name)));
  }
  engine::AnimationState* rocket = State(Figure(QStringLiteral("rocket")));
  engine::Button* button = FigureButton("rocket");
  const engine::TrackEntryPtr now = rocket ? rocket->GetCurrent(0) : nullptr;
  // The rocket is not in kLiteracyFigures because its launch plays once and has a sound. If the
  // lively clip is still running, say from a tap, the launch is skipped so that neither clip nor
  // sound starts over.
  if (rocket && button && !(now && now->animation() && now->animation()->name == kLively)) {
    PlayEffect("Audio/launch", kLaunchDelay);
    rocket->SetAnimation(0, kLively, false);
    // Blocks taps during the launch and also tells LoopAnimationSz2 that this loop started it.
    button->setInteractable(false);
  }
  Schedule("LoopAnimationSz2", kSzLively);
}

void IslandsC::LoopAnimationSz2() {
  for (const char* name : kLiteracyFigures)
    if (engine::AnimationState* state = State(Figure(QLatin1String(name)))) state->AddAnimation(0, kCalm, true, 0);
  engine::AnimationState* rocket = State(Figure(QStringLiteral("rocket")));
  // The listener below may run after the button is destroyed; the QPointer is then null and
  // nothing happens.
  QPointer<engine::Button> button = FigureButton("rocket");
  // Still interactable means that the loop did not launch the rocket in this cycle, so no rest is
  // queued for it.
  if (rocket && button && !button->interactable()) {
    if (engine::TrackEntryPtr rest = rocket->AddAnimation(0, kCalm, true, kRocketRestDelay))
      rest->Complete.AddListener([button](engine::TrackEntry*) {
        if (button) button->setInteractable(true);
      });
  }
  Schedule("LoopAnimationSz1", kSzCalm);
}

void IslandsC::OnRocketClick() {
  QPointer<engine::Button> button = FigureButton("rocket");
  engine::AnimationState* rocket = State(Figure(QStringLiteral("rocket")));
  if (!button || !rocket) return;
  // Uses the enabled flag and leaves interactable alone. Clearing interactable here would make
  // LoopAnimationSz2 take the tap for its own launch and queue a second rest.
  button->setEnabled(false);
  Click();
  PlayEffect("Audio/launch", kLaunchDelay);
  rocket->SetAnimation(0, kLively, false);
  // The button is freed when the calm clip completes a pass, not when the launch ends, so the
  // rocket is back at rest before the next tap.
  if (engine::TrackEntryPtr rest = rocket->AddAnimation(0, kCalm, true, kRocketTapRestDelay))
    rest->Complete.AddListener([button](engine::TrackEntry*) {
      if (button) button->setEnabled(true);
    });
}

void IslandsC::OnWormClick() { OnBouncerClick(FigureButton("worm1"), "worm1", "Audio/worm"); }

void IslandsC::OnSpacemanClick() { OnBouncerClick(FigureButton("spaceman"), "spaceman", nullptr); }

// Does nothing, not even the click sound, when the button or the figure is missing. The worm and
// the spaceman are not in kLiteracyFigures, so no loop step replaces their jump.
void IslandsC::OnBouncerClick(engine::Button* target, const char* figure, const char* voice) {
  QPointer<engine::Button> button = target;
  engine::AnimationState* state = State(Figure(QLatin1String(figure)));
  if (!button || !state) return;
  button->setInteractable(false);
  Click();
  if (voice) PlayEffect(voice, 0);
  // The listener sits on the jump itself, so the button is free as soon as the lively clip ends,
  // without the rocket's wait for the calm one.
  if (engine::TrackEntryPtr jump = state->SetAnimation(0, kLively, false))
    jump->Complete.AddListener([button](engine::TrackEntry*) {
      if (button) button->setInteractable(true);
    });
  state->AddAnimation(0, kCalm, true, 0);
}

// The parent's name picks the scene, not the lesson property; under any other parent the tap only
// clicks.
void IslandsC::OnIslandTap() {
  Click();
  engine::Node* island = node()->parent();
  if (!island) return;
  if (island->name() == QLatin1String("IslandsPy")) LoadingController::LoadAsync(QStringLiteral("Lesson"));
  if (island->name() == QLatin1String("IslandsRz")) {
    // Runs before the load is started, so the literacy map has forgotten its old place by the time
    // it opens.
    BallRotateC::hooks.freshLiteracyVisit();
    LoadingController::LoadAsync(QStringLiteral("LessonRz"));
  }
}

}  // namespace maps

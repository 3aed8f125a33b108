/*
 * Switches scenes by way of a loading screen and launches lessons. LoadAsync leaves the wanted
 * scene and the scene it came from in state that outlives the switch; Start on the loading screen
 * takes both over, and Run and Follow load the target while a counter climbs to 100. A failed load
 * ends in GoBack, which loads a scene directly. EnterLesson refills one kept configuration, whose
 * return callback goes through LoadAsync again when the lesson ends.
 */
#include "shell/loading_controller.h"

#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/core/application.h"
#include "platform/analytics.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "shell/agreement.h"
#include "shell/public.h"
#include "shell/sound_manager.h"
#include "shell/user_prefs.h"

#include <QDateTime>
#include <QLocale>
#include <QUuid>
#include <utility>

namespace com::vantrel::pelmora {

namespace {
// From this progress on, Follow counts the load as ready and lets the counter run to the end.
constexpr float kHeldProgress = 0.9f;
constexpr int kFull = 100;
}  // namespace

void LoadingController::LoadAsync(const QString& scene) {
  if (SoundManager* sound = SoundManager::Instance()) {
    sound->StopBgm(kMusicFade);
    sound->StopAllSound();
  }
  asyncLoadSceneName_ = scene;
  engine::SceneManager& scenes = engine::Engine::Instance()->scenes();
  // Read before the switch, because afterwards the active scene may already be the loading screen.
  const QString from = scenes.activeSceneName();
  const QString error = scenes.LoadScene(QString::fromUtf8(kSceneName));
  if (!error.isEmpty()) {
    platform::Log::Error(QStringLiteral("cannot show the loading screen: ") + error);
    return;
  }
  // Set only once the switch was accepted, and needed before the new screen's Start runs, which
  // consumes both values.
  switching_ = true;
  switchedFrom_ = from;
}

void LoadingController::Start() {
  // Opened without a switch (a start on this scene), there is nothing to load and nowhere to go
  // back to, whatever an earlier switch left behind.
  if (std::exchange(switching_, false)) target_ = asyncLoadSceneName_;
  returnScene_ = std::exchange(switchedFrom_, QString());
  // A switch begun on the loading screen itself gives no scene to return to, so GoBack then uses
  // the agreement scene.
  if (returnScene_ == QLatin1String(kSceneName)) returnScene_.clear();
  StartRoutine(Run());
}

engine::Routine LoadingController::Run() {
  co_await engine::Seconds(kStartDelay);
  load_ = engine::Engine::Instance()->scenes().LoadSceneAsync(target_);
  // Without this the target could replace the screen before the counter reaches 100; Follow allows
  // it at the end.
  load_->setAllowSceneActivation(false);
  co_await Follow(load_);
}

// Raises the counter by at most one a frame, so even an instant load takes 100 steps. At progress
// 0.5 the target is 50 and the count waits there; at 0.9 the target jumps to 100.
engine::Routine LoadingController::Follow(std::shared_ptr<engine::AsyncOperation> load) {
  count_ = 0;
  if (slider_) slider_->setValue(0);
  for (;;) {
    if (load->isDone() && !load->error().isEmpty()) {
      GoBack(load->error());
      co_return;
    }
    const bool held = load->progress() < kHeldProgress;
    const int target = held ? int(load->progress() * kFull) : kFull;
    if (count_ < target) {
      ++count_;
      // A bare number while the load is running, with a percent sign once it is ready.
      ShowCount(!held);
      // Lets the frame showing the new count finish, so 100 is seen before the scene is activated.
      co_await engine::EndOfFrame{};
      if (!held && count_ >= kFull) break;
      co_await engine::NextFrame{};
    } else if (!held) {
      break;
    } else {
      co_await engine::NextFrame{};
    }
  }
  load->setAllowSceneActivation(true);
}

void LoadingController::GoBack(const QString& error) {
  // Back by a direct load: a second trip through this screen could fail the same way for ever.
  const bool canReturn = !returnScene_.isEmpty() && returnScene_ != target_;
  const QString back = canReturn ? returnScene_ : QString::fromUtf8(Agreement::kSceneName);
  const QString what = target_.isEmpty() ? QStringLiteral("the loading screen has no scene to load")
                                         : QStringLiteral("scene \"%1\" cannot be loaded (%2)").arg(target_, error);
  // The two-argument form fills both places in one pass, so a "%1" inside the error text is left
  // as it is.
  platform::Log::Error(QStringLiteral("%1; going back to \"%2\"").arg(what, back));
  Public::ShowToast(QString::fromUtf8(kLoadFailedText));
  const QString failed = engine::Engine::Instance()->scenes().LoadScene(back);
  if (!failed.isEmpty()) platform::Log::Error(QStringLiteral("cannot go back to \"%1\": %2").arg(back, failed));
}

void LoadingController::ShowCount(bool percent) {
  // The cast keeps the division from being an integer one: 45 gives 0.45, not 0.
  if (slider_) slider_->setValue(float(count_) / kFull);
  if (progressText_) progressText_->setText(percent ? QStringLiteral("%1%").arg(count_) : QString::number(count_));
}

// ---- Lesson launch ------------------------------------------------------------------------------------

namespace {

using com::vantrel::starter::StartConfig;

constexpr char kPinyinMark[] = "py";
constexpr char kPinyinMap[] = "Lesson";
constexpr char kLiteracyMap[] = "LessonRz";

StartConfig& KeptConfig() {
  // Made on the first launch with the fields that never change, then refilled per launch.
  static StartConfig config = [] {
    StartConfig c;
    c.isDebug = false;
    c.isMX20 = false;
    c.needCommon = true;
    c.isFromQ4e = true;
    c.pathRoot = engine::Application::persistentDataPath() + QStringLiteral("/lessons");
    return c;
  }();
  return config;
}

}  // namespace

// Gives the id back only if the current list holds exactly that text; with no list source set, no
// lesson is found.
std::optional<QString> LoadingController::FindLesson(const QString& classId) {
  if (!Lessons.lessonIds.IsSet()) return std::nullopt;
  if (Lessons.lessonIds().contains(classId)) return classId;
  return std::nullopt;
}

// Returns the shared configuration, so the next call overwrites what an earlier caller still
// refers to. The mark may stand anywhere in the id and in either case: "L1PY03" returns to
// "Lesson", "L103" to "LessonRz".
StartConfig& LoadingController::GetConfig(const QString& classId) {
  StartConfig& config = KeptConfig();
  const QString returnScene =
      QLatin1String(classId.toLower().contains(QLatin1String(kPinyinMark)) ? kPinyinMap : kLiteracyMap);
  config.onReturn = [returnScene] { LoadAsync(returnScene); };
  config.returnScene = returnScene;
  config.classId = classId;
  config.Uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
  config.userId = UserPrefs::UserId();
  config.others.insert(QStringLiteral("isEnglishMode"), UserPrefs::IsEnglish() ? QStringLiteral("true") : QStringLiteral("false"));
  const std::optional<QString> key = FindLesson(classId);
  if (key && Lessons.lessonJson.IsSet())
    config.others.insert(QStringLiteral("classInfo"), Lessons.lessonJson(*key));
  else
    config.others.remove(QStringLiteral("classInfo"));
  // The map is kept between launches, so the previous lesson's entry has to be removed when this
  // one has none.
  return config;
}

// The lesson is checked before anything changes, so a refusal leaves sound, preferences and the
// study class untouched. True means startLesson was called.
bool LoadingController::EnterLesson(const QString& classId) {
  if (!FindLesson(classId)) {
    platform::Log::Error(QStringLiteral("lesson %1 is not in the current class list; not launched").arg(classId));
    Public::ShowToast(QString::fromUtf8(kMissingLessonText));
    return false;
  }
  platform::Prefs& prefs = platform::Prefs::Instance();
  prefs.SetInt(QLatin1String(kIsShowKey), 0);
  if (SoundManager* sound = SoundManager::Instance()) {
    sound->StopBgm(kMusicFade);
    sound->StopAllSound();
  }
  Lessons.setStudyClass(classId);
  engine::Application::setSleepTimeout(engine::Application::kNeverSleep);
  Lessons.keepCourseMap();

  StartConfig& config = GetConfig(classId);
  Lessons.startLesson(config);

  platform::Analytics::Session().Event(QStringLiteral("entry_lesson"), {{QStringLiteral("classId"), classId}});
  platform::Analytics::Events().Event(QStringLiteral("entry_lesson"), QStringLiteral("进入课程") + classId);
  // The C locale keeps the digits and format the same whatever the device's language; the time
  // itself is local.
  const QString time = QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("MM/dd/yyyy HH:mm:ss"));
  // Carries the same Uuid the lesson was started with, so the event can be matched to that launch.
  platform::Analytics::Session().Event(QStringLiteral("launcher_lesson"), {{QStringLiteral("classId"), classId},
                                                                           {QStringLiteral("uuid"), config.Uuid},
                                                                           {QStringLiteral("time"), time},
                                                                           {QStringLiteral("uid"), UserPrefs::UserId()}});
  return true;
}

}  // namespace com::vantrel::pelmora

#pragma once
// Scene switches through the transition scene "Loading": the current scene is left at once, and
// "Loading" loads the target in the background behind a count from 0 to 100 that rises by at most
// one a frame, so a switch always lasts at least 0.2 s plus 100 frames. A target that cannot be
// loaded is reported, in the log and to the user, and the switch goes back where it came from.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "engine/core/async_operation.h"
#include "engine/core/component.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "platform/hook.h"
#include "shell/start_config.h"

namespace com::vantrel::pelmora {

class LoadingController : public engine::Component {
  Q_OBJECT
  // Set in the scene; a destroyed one reads as null.
  Q_PROPERTY(engine::Slider* slider READ slider WRITE setSlider)
  Q_PROPERTY(engine::Text* progressText READ progressText WRITE setProgressText)

 public:
  static constexpr const char* kSceneName = "Loading";
  static constexpr float kStartDelay = 0.2f;
  static constexpr float kMusicFade = 0.5f;
  static constexpr const char* kLoadFailedText = "页面没能打开，请稍后再试";

  // Stops the music (fading out) and the effects, then replaces the current scene by "Loading",
  // which goes on to `scene`, or back to the current scene when `scene` cannot be loaded.
  static void LoadAsync(const QString& scene);
  static QString asyncLoadSceneName() { return asyncLoadSceneName_; }

  // ---- Lesson launch ----------------------------------------------------------------------------
  static constexpr const char* kIsShowKey = "isShow";
  static constexpr const char* kMissingLessonText = "没有找到这节课，请刷新课程列表后再试";

  // What a launch needs from the layers above the shell; an empty hook is skipped.
  struct LessonHooks {
    // The class ids of the current class list, and the JSON of one entry.
    platform::Hook<QStringList()> lessonIds;
    platform::Hook<QString(const QString& classId)> lessonJson;
    // The study database's current class.
    platform::Hook<void(const QString& classId)> setStudyClass;
    // Keeps the pinyin course map alive (hidden) for the child's return.
    platform::Hook<void()> keepCourseMap;
    // Hands the configuration to the lesson host, which loads its scene.
    platform::Hook<void(com::vantrel::starter::StartConfig& config)> startLesson;
  };
  static inline LessonHooks Lessons;

  // Launches the installed lesson `classId`. A class id without an entry in the current class
  // list changes nothing: it is logged, a toast tells the user, and false comes back.
  static bool EnterLesson(const QString& classId);
  // The app's one launch configuration, refilled for `classId`.
  static com::vantrel::starter::StartConfig& GetConfig(const QString& classId);
  // The key of the class list's entry for `classId`, which is the class id exactly.
  static std::optional<QString> FindLesson(const QString& classId);

  // Counts up to the progress of a held scene load, one step a frame: the whole percentage as a
  // bare number while the load is below 0.9, then on to 100 with "%". At 100 the load may
  // activate. A load that fails is logged, a toast tells the user, and the scene the switch came
  // from comes back; without one (this scene opened directly) the consent scene, which starts the
  // app over and so wakes the services every later scene needs.
  engine::Routine Follow(std::shared_ptr<engine::AsyncOperation> load);
  int count() const { return count_; }

  engine::Slider* slider() const { return slider_; }
  void setSlider(engine::Slider* slider) { slider_ = slider; }
  engine::Text* progressText() const { return progressText_; }
  void setProgressText(engine::Text* text) { progressText_ = text; }

 protected:
  void Start() override;

 private:
  engine::Routine Run();
  void ShowCount(bool percent);
  void GoBack(const QString& error);

  static inline QString asyncLoadSceneName_;
  // Set by LoadAsync for the next "Loading" to take: whether a switch leads there, and from where.
  static inline bool switching_ = false;
  static inline QString switchedFrom_;
  QString target_;
  QString returnScene_;
  QPointer<engine::Slider> slider_;
  QPointer<engine::Text> progressText_;
  std::shared_ptr<engine::AsyncOperation> load_;
  int count_ = 0;
};

}  // namespace com::vantrel::pelmora

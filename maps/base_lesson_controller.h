#pragma once
// The pinyin course map's controller, on the scene object "LessonController". The first one to
// start stays alive across lessons (hidden while a lesson or the parent scene shows); the
// controller that every later load of the map brings hands over to it and destroys itself.
#include <QHash>
#include <QPointer>
#include <QString>
#include <memory>

#include "engine/core/component.h"
#include "engine/media/audio_source.h"
#include "maps/course_list.h"

namespace maps {

class LButton;

class BaseLessonController : public engine::Component {
  Q_OBJECT

 public:
  static constexpr char kSceneName[] = "Lesson";
  static constexpr float Stage1Position = 5179;
  static constexpr float Stage2Position = 10227;
  static constexpr float Stage3Position = 14747;
  static constexpr char kLockVoice[] = "Audio/qov_lock";

  // The controller kept across a lesson; none before the map first starts and after it left.
  static BaseLessonController* Live() { return live_.data(); }
  // The lesson launch keeps the live controller across the switch and hides it shortly after.
  static void KeepCourseMap();
  // The main menu and the sign-in scene drop a kept controller.
  static void DestroyKept();

  CourseList& courseList() { return *list_; }
  int currentStage() const { return currentStage_; }
  const QHash<QString, LButton*>& buttons() const { return buttons_; }

  void FindButtons();
  void SwitchStage(int stage);
  void UpdateLessons() { list_->UpdateLessons(); }

  Q_INVOKABLE void StopAudio();
  Q_INVOKABLE void PlayLockAudio();
  Q_INVOKABLE void RefreshCache() { list_->RefreshCache(); }
  Q_INVOKABLE void OnSaveClassProgressOk() { list_->OnSaveClassProgressOk(); }
  Q_INVOKABLE void SetActiveFalse();

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void Refreshed(const std::shared_ptr<LessonMap>& lessons, int unlockPosition);
  void PlayStageMusic() const;
  engine::Node* Content() const;

  static inline QPointer<BaseLessonController> live_;
  std::unique_ptr<CourseList> list_;
  QHash<QString, LButton*> buttons_;
  int currentStage_ = -1;
  QPointer<engine::AudioSource> lockSource_;
};

}  // namespace maps

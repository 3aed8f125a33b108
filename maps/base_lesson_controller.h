#pragma once
// The pinyin course map's controller, on the scene object "LessonController". The first one to
// start stays alive across lessons (hidden while a lesson or the parent scene shows); the
// controller that every later load of the map brings hands over to it and destroys itself.
//
// It also runs the map's screen: the three stages with their pages, sky and music, the pulsing
// stage arrows, the buttons to the grown-ups' pages, the parent scene and the card panel, the two
// goats that walk and graze when tapped, and the lock voice of the nodes not yet open.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "engine/anim/skeleton_graphic.h"
#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/media/audio_clip.h"
#include "engine/media/audio_source.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "maps/cloud.h"
#include "maps/course_list.h"
#include "platform/hook.h"

namespace maps {

class LButton;

class BaseLessonController : public engine::Component {
  Q_OBJECT
  // The course code matched inside class ids; the scene may set it, empty takes the course's own.
  Q_PROPERTY(QString ClassTypeName MEMBER ClassTypeName)
  Q_PROPERTY(engine::Button* SettingsButton READ settingsButton WRITE setSettingsButton)
  Q_PROPERTY(engine::Button* ActivityButton READ activityButton WRITE setActivityButton)
  Q_PROPERTY(engine::Button* CustomerButton READ customerButton WRITE setCustomerButton)
  Q_PROPERTY(engine::Node* ParentWindow READ parentWindow WRITE setParentWindow)
  Q_PROPERTY(QList<engine::Node*> goats READ goats WRITE setGoats)
  Q_PROPERTY(maps::Cloud* cloud READ cloud WRITE setCloud)
  Q_PROPERTY(QString smsky MEMBER smsky)
  Q_PROPERTY(QString xdsky MEMBER xdsky)
  Q_PROPERTY(engine::Image* bg READ bg WRITE setBg)
  Q_PROPERTY(engine::Node* pyCardTransform READ pyCardTransform WRITE setPyCardTransform)
  Q_PROPERTY(engine::Button* pyCardButton READ pyCardButton WRITE setPyCardButton)

 public:
  // Calls into subsystems that come later than the map. Each one does nothing while unset.
  struct Hooks {
    // The card panel on `panel`: tells `onActive` true when it shows and false when it hides.
    platform::Hook<void(engine::Node* panel, std::function<void(bool shown)> onActive)> addCardPanelListener;
    // Lights the panel's cards up to the unlock position.
    platform::Hook<void(engine::Node* panel, int unlockPosition)> refreshCardPanel;
  };
  static inline Hooks hooks;

  static constexpr char kParentScene[] = "Parent";
  static constexpr char kHomeScene[] = "Home";
  static constexpr char kActivityPage[] = "sales/index.html";
  static constexpr char kCustomerPage[] = "cs/index.html";
  static constexpr char kActivityEvent[] = "activity_click";
  static constexpr char kActivityEventText[] = "点击活动按钮";
  // Goat 0 walks out to the right and back, goat 1 the other way; both at this speed.
  static constexpr std::array<float, 2> kGoatHome = {-350, 400};
  static constexpr float kGoatSpeed = 80;
  // The arrows pulse through these scales, each step this long, for ever.
  static constexpr std::array<float, 4> kPulseScales = {1.05f, 1, 0.95f, 1};
  static constexpr float kPulseStep = 0.3f;

  static constexpr char kSceneName[] = "Lesson";
  static constexpr float Stage1Position = 5179;
  static constexpr float Stage2Position = 10227;
  static constexpr float Stage3Position = 14747;
  static constexpr char kLockVoice[] = "Audio/qov_lock";

  // The controller kept across a lesson; none before the map first starts and after it left.
  static BaseLessonController* Live() { return live_.data(); }
  // The lesson launch and the settings button keep the live controller across the switch and
  // hide it shortly after.
  static void KeepCourseMap();
  // The main menu and the sign-in scene drop a kept controller.
  static void DestroyKept();

  CourseList& courseList() { return *list_; }
  int currentStage() const { return currentStage_; }
  const QHash<QString, LButton*>& buttons() const { return buttons_; }

  void FindButtons();
  void SwitchStage(int stage);
  static void AnimationButton(engine::Node* transform);
  void OnSettingClick();
  void OnActivityClick();
  void LauncherCustomer();
  void OnCardClick();
  engine::Routine GoatMove(int i);
  // The card panel's music handler.
  void OnCardPanelActive(bool shown);

  engine::Button* settingsButton() const { return SettingsButton; }
  void setSettingsButton(engine::Button* b) { SettingsButton = b; }
  engine::Button* activityButton() const { return ActivityButton; }
  void setActivityButton(engine::Button* b) { ActivityButton = b; }
  engine::Button* customerButton() const { return CustomerButton; }
  void setCustomerButton(engine::Button* b) { CustomerButton = b; }
  engine::Node* parentWindow() const { return ParentWindow; }
  void setParentWindow(engine::Node* n) { ParentWindow = n; }
  QList<engine::Node*> goats() const;
  void setGoats(const QList<engine::Node*>& goats);
  Cloud* cloud() const;
  void setCloud(Cloud* c);
  engine::Image* bg() const;
  void setBg(engine::Image* image);
  engine::Node* pyCardTransform() const { return pyCardTransform_; }
  void setPyCardTransform(engine::Node* n) { pyCardTransform_ = n; }
  engine::Button* pyCardButton() const { return pyCardButton_; }
  void setPyCardButton(engine::Button* b) { pyCardButton_ = b; }
  const engine::AudioClipPtr& lockAudioClip() const { return _lockAudioClip; }
  engine::AudioSource* lockSource() const { return _source; }

  QString ClassTypeName;
  QString smsky;
  QString xdsky;
  void UpdateLessons() { list_->UpdateLessons(); }

  Q_INVOKABLE void StopAudio();
  Q_INVOKABLE void PlayLockAudio();
  Q_INVOKABLE void RefreshCache() { list_->RefreshCache(); }
  Q_INVOKABLE void OnSaveClassProgressOk() { list_->OnSaveClassProgressOk(); }
  Q_INVOKABLE void SetActiveFalse();

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // A list applied: the stage arrows show and an open card panel follows the unlock position.
  void ListApplied(int unlockPosition);
  void Refreshed(const std::shared_ptr<LessonMap>& lessons, int unlockPosition);
  void PlayStageMusic() const;
  engine::Node* Content() const;
  void WireScreenButtons();
  void WireGoats();
  // Runs `next` at once, or behind the parental gate where the store's review asks for one.
  void PassGate(std::function<void()> next);
  static void OpenPage(const char* path);
  void PlayLockClip();

  static inline QPointer<BaseLessonController> live_;
  std::unique_ptr<CourseList> list_;
  QHash<QString, LButton*> buttons_;
  int currentStage_ = -1;
  bool _isBgPlaying = false;

  QPointer<engine::Button> SettingsButton, ActivityButton, CustomerButton;
  QPointer<engine::Node> ParentWindow;
  QPointer<Cloud> cloud_;
  QPointer<engine::Image> bg_;
  QPointer<engine::Node> pyCardTransform_;
  QPointer<engine::Button> pyCardButton_;
  bool cardPanelWired_ = false;
  std::optional<StudyRecords> cardRecords_;

  std::array<QPointer<engine::SkeletonGraphic>, 2> _goats;
  std::array<engine::RoutineHandle, 2> corBtn;
  std::array<bool, 2> goatStarted_{};

  engine::AudioClipPtr _lockAudioClip;
  QPointer<engine::AudioSource> _source;
  bool lockLoading_ = false;
};

}  // namespace maps

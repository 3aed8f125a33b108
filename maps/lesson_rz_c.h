#pragma once
// The literacy course map, on the root "Canvas" of scene "LessonRz": one long horizontal map of
// both textbook volumes, built anew on every visit from the map content template, with only the
// scroll position kept from one visit to the next. Nodes and decorations well off screen are
// switched off while the map scrolls; arrows lead back to the next lesson; the volume selector
// jumps between the volumes; the guide hand shows a first-time child the next lesson, and after a
// lesson the word card it earned flies into the card button.
#include <QHash>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "engine/media/audio_clip.h"
#include "engine/media/audio_source.h"
#include "engine/ui/scroll_rect.h"
#include "maps/course_list.h"
#include "maps/sz_level_menu_c.h"
#include "maps/word_cards.h"

namespace maps {

class IButton;

class LessonRzC : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(QString lessonTypeName MEMBER lessonTypeName)
  Q_PROPERTY(maps::SzDialogC* szDialogC READ szDialog WRITE setSzDialog)
  // Resource paths of the two templates.
  Q_PROPERTY(QString mapContent MEMBER mapContent)
  Q_PROPERTY(QString fingerHint MEMBER fingerHint)

 public:
  static constexpr char kSceneName[] = "LessonRz";
  static constexpr char kHomeScene[] = "Home";
  static constexpr char kParentScene[] = "Parent";
  static constexpr char kActivityPage[] = "sales/index.html";
  static constexpr char kCustomerPage[] = "cs/index.html";
  static constexpr char kActivityEvent[] = "activity_click";
  static constexpr char kActivityEventText[] = "点击活动";
  static constexpr char kClick[] = "Audio/btnClick2";
  static constexpr char kLockVoice[] = "Audio/qov_lock";
  static constexpr char kGuidance[] = "Audio/guidance/guidance2";
  static constexpr char kCardSound[] = "Audio/sfx_stardisappear";
  static constexpr char kMusic[] = "szbgm";
  static constexpr char kGuideHandKey[] = "greenhandsz";
  static constexpr char kLastGameKey[] = "lastGamePos";
  static constexpr float kNextLessonInset = 500;
  static constexpr float kNodeMargin = 60;
  static constexpr float kDecorationMargin = 120;
  static constexpr float kVolume2X = -54160;
  static constexpr float kJumpDeceleration = 0.3f;
  static constexpr float kHandRepeat = 5;

  // Where the map content stood when the screen was last left; x 0 is a fresh visit.
  static inline engine::Vec3 LocalPosition{0, 0, 0};

  CourseList& courseList() { return *list_; }
  int unlockPosition() const { return _unlockPosition; }
  const std::vector<IButton*>& buttons() const { return _buttons; }
  const std::vector<engine::Node*>& decorations() const { return decorations_; }
  engine::ScrollRect* scrollRect() const { return _scrollRect; }
  engine::Node* Content() const;
  SzLevelMenuC* levelMenu() const { return _szLevelMenuC; }
  bool guideHandShown() const { return bool(_fingerBackground); }

  void ScrollUpdate();
  // Culling is what keeps a fling across the whole map cheap; it is switched off only to measure
  // what it saves.
  void SetCulling(bool on);
  void ScrollUnlockPosition(int unlockPosition, bool isForce);
  void ScrollLevelPosition(int level);
  void OnUnlockPositionCallback();
  // A new unlock position from the class list or from merged progress: kept, the map scrolled to
  // it unless a saved place was restored, then the callback.
  void UnlockPositionMoved(int unlockPosition);
  // A node's distance from the left edge of the screen, in canvas units.
  float ScreenX(const engine::Node* n) const;
  // The lesson node at `index` and its x inside the map content, from its place in the map even
  // while the guide hand holds it above the map.
  float ContentX(int index) const;

  Q_INVOKABLE void StopSound();
  Q_INVOKABLE void PlaySound(int status);
  Q_INVOKABLE void RefreshCache() { list_->RefreshCache(); }
  Q_INVOKABLE void OnSaveClassProgressOk() { list_->OnSaveClassProgressOk(); }
  bool CheckCommon() { return list_->CheckCommonForNode(); }

  void LauncherActivity();
  void LauncherSettings();
  void LauncherCustomer();

  SzDialogC* szDialog() const;
  void setSzDialog(SzDialogC* d);

  QString lessonTypeName;
  QString mapContent;
  QString fingerHint;

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  engine::Routine SyncStudyData();
  engine::Routine RestDecelerationRate();
  engine::Routine ShowHand();
  engine::Routine ShowWordCard();
  void BuildMap();
  void WireButtons();
  void PlayClick();
  void PassGate(std::function<void()> next);
  void Jump(float x);
  void SetContentX(float x);
  void PlayLockClip(int status);

  std::unique_ptr<CourseList> list_;
  int _lessonType = 102;
  std::vector<IButton*> _buttons;
  std::vector<engine::Node*> nodes_;
  std::vector<engine::Node*> decorations_;
  // Where each node and decoration stands in the map content: the map only ever slides, so a
  // scroll measures them by these, not by their world transforms.
  std::vector<float> nodeXs_, decorationXs_;
  QHash<int, engine::AudioClipPtr> _audioClips;
  QHash<int, bool> lockLoading_;
  QPointer<engine::AudioSource> _audioSource;
  QPointer<engine::Node> _parentWindow;
  int _unlockPosition = 0;
  QPointer<engine::ScrollRect> _scrollRect;
  QPointer<engine::Node> _leftButton, _rightButton;
  QPointer<SzDialogC> szDialogC_;
  engine::Node* _canvasTransform = nullptr;
  QPointer<SzLevelMenuC> _szLevelMenuC;
  QPointer<engine::Node> _fingerBackground;
  // The node the guide hand holds above the map: where it sits in the map meanwhile.
  QPointer<engine::Node> liftedNode_;
  QPointer<engine::Node> liftedParent_;
  float liftedX_ = 0;
  engine::RoutineHandle restDeceleration_;
  bool culling_ = true;
};

}  // namespace maps

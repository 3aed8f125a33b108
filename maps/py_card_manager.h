#pragma once
// The pinyin map's card panel: one card per sound of the course (initials, finals, whole
// syllables), lit once the lesson that teaches it is done. A lit card says its sound; a card not
// yet lit says its sound and then that it is still locked, while every button of the panel rests.
// Tabs show all cards or one group of them.
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/media/audio_clip.h"
#include "engine/media/audio_source.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace maps {

class PyCardManager : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(engine::Node* _selectGroup READ selectGroup WRITE setSelectGroup)
  Q_PROPERTY(engine::Node* _cardGroup READ cardGroup WRITE setCardGroup)

 public:
  static constexpr char kWhole[] = "whole";
  static constexpr char kTest[] = "ce";
  static constexpr char kCardImgs[] = "CardImgs/";
  static constexpr char kVoices[] = "CardSound/svo_";
  static constexpr char kAnimation[] = "animation";
  static constexpr float kShownScale = 0.8f;
  static constexpr float kScaleSeconds = 0.3f;
  // A card's image is named by its card, in at most this many characters; every other image of a
  // card group has a longer name.
  static constexpr int kCardNameLength = 4;

  // The lesson position (from 1) of each entry, "ce" for a test.
  static const QStringList& LessonNames();

  void Refresh(int unlockPosition);
  // Told true when the panel shows and false when it hides.
  std::vector<std::function<void(bool)>> OnActiveAction;

  void SelectImgClick(const QString& selectName);
  void SetTouchable(bool isTouchable);
  void StopCardSound();
  // The panel's own "Return".
  void Close();

  int unlockPosition() const { return _unlockPosition; }
  const QString& lastSelectName() const { return _lastSelectName; }
  const QHash<QString, engine::Image*>& cards() const { return _cards; }
  const QHash<QString, engine::Image*>& otherCards() const { return _otherCards; }
  bool lit(const QString& name) const { return lit_.contains(name); }
  engine::AudioSource* source() const { return _source; }
  bool lockRoutineRunning() const { return lockRunning_; }

  engine::Node* selectGroup() const { return _selectGroup; }
  void setSelectGroup(engine::Node* n) { _selectGroup = n; }
  engine::Node* cardGroup() const { return _cardGroup; }
  void setCardGroup(engine::Node* n) { _cardGroup = n; }

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ColorCardShow(engine::Image* card, const QString& lessonName);
  void GrayCardShow(engine::Image* card, const QString& lessonName);
  engine::Routine OnLockCardClick(QString lessonName);
  void PlayCardSound(const QString& name);
  void PlayOtherSound(const engine::AudioClipPtr& audioClip, const QString& clipName);
  void LoadImgAsync(engine::Image* img, const QString& selectName);
  void Tell(bool shown);
  void Wire(engine::Image* card, std::function<void()> tap);

  QPointer<engine::Node> _selectGroup;
  QPointer<engine::Node> _cardGroup;
  QHash<QString, engine::Image*> _cards;
  QHash<QString, engine::Image*> _otherCards;
  QHash<QString, engine::Image*> _selectDics;
  QHash<QString, engine::Node*> _cardGroupDics;
  int _unlockPosition = 0;
  engine::AudioClipPtr _cardSound;
  engine::AudioClipPtr _lockSound;
  engine::AudioClipPtr _selectSound;
  QPointer<engine::AudioSource> _source;
  QString _lastSelectName = QString::fromLatin1(kWhole);
  QHash<QString, bool> lit_;
  bool started_ = false;
  bool lockRunning_ = false;
  // The voice asked for last could not be loaded: nothing will play.
  bool voiceFailed_ = false;
  int voiceRequest_ = 0;
  engine::RoutineHandle lockRoutine_;
};

}  // namespace maps

#pragma once
// The main menu's subject wheel ("Home"): one island per subject of the signed-in user, the current
// one upright at the top. The child turns the wheel by dragging it or by tapping the current
// island's sign, and taps an island to open its subject. The same object runs the menu's buttons,
// the app-version check and the request for the menu's server notice.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/media/audio_clip.h"
#include "engine/media/audio_source.h"
#include "engine/ui/selectable.h"
#include "maps/home_hooks.h"

namespace engine {
class Node;
struct PointerEventData;
}  // namespace engine

namespace maps {

class BallRotateC : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(engine::Button* buttonSx MEMBER buttonSx)
  Q_PROPERTY(engine::Button* buttonSw MEMBER buttonSw)
  Q_PROPERTY(engine::Button* buttonEn MEMBER buttonEn)

 public:
  static inline HomeHooks hooks;
  // The action id of the menu's server notice.
  static constexpr int kNoticeAction = 4;

  // The edu islands' buttons.
  engine::Button* buttonSx = nullptr;
  engine::Button* buttonSw = nullptr;
  engine::Button* buttonEn = nullptr;

  // The island that was current when the menu was left; the next visit opens on it.
  static QString CurrentIslandName() { return cIslandsName_; }
  static void ResetCurrentIsland() { cIslandsName_.clear(); }

  engine::Node* ballTransform() const { return ballTransform_; }
  const QStringList& infos() const { return infos_; }
  bool allowSlip() const { return allowSlip_; }
  bool turning() const { return turning_; }
  // The channel of the last island voice.
  engine::AudioSource* voice() const { return audio_; }

  void OnBeginDrag(engine::PointerEventData& e);
  void OnDrag(engine::PointerEventData& e);
  void OnEndDrag(engine::PointerEventData& e);
  // A tap of the current island's sign: one step on.
  void TurnOneStep();

  // The menu's buttons. On an iPhone in store review each asks the parental gate first.
  void LauncherActivity();
  void LauncherSettings();
  void LauncherJuBao();
  void LauncherCustomer();
  // The maths, thinking and English islands: "Sx", "Sw" or "En".
  void EnterEduSubject(const QString& lesson);
  // Whether the server notice may show now: the menu is up and no web page covers it.
  bool CouldShowPop() const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void WireMenu();
  void WireEduButtons();
  void SetUpWheel();
  void Step(const engine::PointerEventData& e);
  void AutoRotate(float target, float seconds);
  void Settled(float target);
  void PlaceIslands();
  void CheckActive();
  engine::Node* FindLesson(const QString& name) const;
  void ShowSign(engine::Node* island, bool shown) const;
  void PlayVoice(const QString& path);

  static inline QString cIslandsName_;
  std::optional<QStringList> stored_;
  QStringList infos_;
  bool allowSlip_ = false;
  bool isEnable_ = false;
  engine::Node* ballTransform_ = nullptr;
  std::optional<float> width_;
  engine::Vec2 previousDragPosition_;
  float time_ = 0;
  float v_ = 0;
  bool turning_ = false;
  QPointer<engine::AudioSource> audio_;
  engine::AudioClipPtr voiceClip_;
  // Counts voice requests; a load that finishes after a later request is dropped.
  int voiceRequest_ = 0;
};

}  // namespace maps

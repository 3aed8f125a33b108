#pragma once
// The main menu's subject wheel ("Home"): one island per subject of the signed-in user, the current
// one upright at the top. The child turns the wheel by dragging it or by tapping the current
// island's sign, and taps an island to open its subject.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Node;
struct PointerEventData;
}  // namespace engine

namespace maps {

class BallRotateC : public engine::Component {
  Q_OBJECT

 public:
  // The island that was current when the menu was left; the next visit opens on it.
  static QString CurrentIslandName() { return cIslandsName_; }
  static void ResetCurrentIsland() { cIslandsName_.clear(); }

  engine::Node* ballTransform() const { return ballTransform_; }
  const QStringList& infos() const { return infos_; }
  bool allowSlip() const { return allowSlip_; }
  bool turning() const { return turning_; }

  void OnBeginDrag(engine::PointerEventData& e);
  void OnDrag(engine::PointerEventData& e);
  void OnEndDrag(engine::PointerEventData& e);
  // A tap of the current island's sign: one step on.
  void TurnOneStep();

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;

 private:
  void Step(const engine::PointerEventData& e);
  void AutoRotate(float target, float seconds);
  void Settled(float target);
  void PlaceIslands();
  void CheckActive();
  engine::Node* FindLesson(const QString& name) const;
  void ShowSign(engine::Node* island, bool shown) const;

  static inline QString cIslandsName_;
  std::optional<QStringList> stored_;
  QStringList infos_;
  bool allowSlip_ = false;
  engine::Node* ballTransform_ = nullptr;
  std::optional<float> width_;
  engine::Vec2 previousDragPosition_;
  float time_ = 0;
  float v_ = 0;
  bool turning_ = false;
};

// The tap of the pinyin and literacy islands: the button "islands" on the island's "content".
class IslandsC : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(QString lesson MEMBER lesson)

 public:
  QString lesson;
  void OnIslandTap();

 protected:
  void Start() override;
};

}  // namespace maps

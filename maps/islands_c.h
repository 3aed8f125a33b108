#pragma once
// The pinyin and the literacy island of the main menu (on the island's "content"): its tap, which
// opens the subject's course map, and its figures' idle play. The figures run one cycle at a
// time: a lively clip, then a calm one, over and over, while the island is shown.
#include <QHash>
#include <QPointer>
#include <QString>

#include "engine/core/component.h"

namespace engine {
class Button;
class SkeletonGraphic;
}  // namespace engine

namespace maps {

class IslandsC : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(QString lesson MEMBER lesson)

 public:
  // "Py" (pinyin) or "Sz" (literacy).
  QString lesson;

  static constexpr float kPyLively = 2, kPyCalm = 4;
  static constexpr float kSzLively = 3, kSzCalm = 5;
  static constexpr float kLaunchDelay = 0.7f;
  static constexpr float kRocketRestDelay = 2, kRocketTapRestDelay = 6;

  void OnIslandTap();

  Q_INVOKABLE void LoopAnimationPy1();
  Q_INVOKABLE void LoopAnimationPy2();
  Q_INVOKABLE void LoopAnimationSz1();
  Q_INVOKABLE void LoopAnimationSz2();

  void OnRocketClick();
  void OnWormClick();
  void OnSpacemanClick();

  // A figure among the island's descendants; null when the island has none of that name.
  engine::SkeletonGraphic* Figure(const QString& name);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void FindFigures();
  void Schedule(const char* step, float seconds);
  engine::Button* FigureButton(const char* name) const;
  void OnBouncerClick(engine::Button* button, const char* figure, const char* voice);

  bool found_ = false;
  QHash<QString, QPointer<engine::SkeletonGraphic>> figures_;
};

}  // namespace maps

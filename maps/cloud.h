#pragma once
// The pinyin map's living backdrop: four clouds drifting right to left across the sky, the train
// that crosses the middle stage with its hills scrolling at a third of the map's speed, and the
// mummy that takes a walk each time it is tapped, turning back at the ends of its path.
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace engine {
class Node;
class RawImage;
class SkeletonGraphic;
class TrackEntry;
}  // namespace engine

namespace maps {

// Plays `animation` on track 0; nothing when the figure has no skeleton.
std::shared_ptr<engine::TrackEntry> PlayFigure(engine::SkeletonGraphic* figure, const QString& animation, bool loop);
// The figures are drawn facing right; a mirrored one faces left.
void MirrorFigure(engine::Node* figure, bool mirrored);
void ToggleMirror(engine::Node* figure);

class Cloud : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(engine::Node* cloudGroup READ cloudGroup WRITE setCloudGroup)
  Q_PROPERTY(engine::Node* viewport READ viewport WRITE setViewport)
  Q_PROPERTY(engine::Node* content READ content WRITE setContent)
  Q_PROPERTY(QString cloudTexture2D MEMBER cloudTexture2D)
  Q_PROPERTY(engine::SkeletonGraphic* train READ train WRITE setTrain)
  Q_PROPERTY(engine::SkeletonGraphic* mummy READ mummy WRITE setMummy)
  Q_PROPERTY(engine::Node* bg READ bg WRITE setBg)
  Q_PROPERTY(engine::Node* bgFollow READ bgFollow WRITE setBgFollow)

 public:
  static constexpr int kCloudCount = 4;
  static constexpr float kCloudMinScale = 0.4f, kCloudMaxScale = 0.8f;
  static constexpr int kCloudMinSpeed = 10, kCloudMaxSpeed = 19;
  static constexpr float kFirstCrossingStep = 300;
  static constexpr float kTrainStart = -1900, kTrainEnd = 3300, kTrainSpeed = 350;
  static constexpr float kTrainFirstWait = 0.8f, kTrainPause = 4;
  static constexpr float kMummyStep = 350, kMummySpeed = 100;
  static constexpr float kMummyRightEnd = 0, kMummyLeftEnd = -3000;

  // Uniform numbers in [0, 1); a test gives a fixed sequence.
  std::function<float()> random;

  Cloud();

  engine::Node* cloudGroup() const { return cloudGroup_; }
  void setCloudGroup(engine::Node* n) { cloudGroup_ = n; }
  engine::Node* viewport() const { return viewport_; }
  void setViewport(engine::Node* n) { viewport_ = n; }
  engine::Node* content() const { return content_; }
  void setContent(engine::Node* n) { content_ = n; }
  engine::SkeletonGraphic* train() const;
  void setTrain(engine::SkeletonGraphic* g);
  engine::SkeletonGraphic* mummy() const;
  void setMummy(engine::SkeletonGraphic* g);
  engine::Node* bg() const { return bg_; }
  void setBg(engine::Node* n) { bg_ = n; }
  engine::Node* bgFollow() const { return bgFollow_; }
  void setBgFollow(engine::Node* n) { bgFollow_ = n; }

  engine::RawImage* cloud(int index) const { return clouds[size_t(index)]; }
  bool firstCrossed(int index) const { return isFirst[size_t(index)]; }
  bool isBack() const { return _isBack; }

  engine::Routine CloudMove(int index);
  engine::Routine TrainRun();
  engine::Routine MummyMove();

  QString cloudTexture2D;
  // The train crossing runs on whichever component started it (the map controller on a stage
  // switch, this one when it is shown again); the handle lets the next switch stop it.
  engine::RoutineHandle corTrain;
  QPointer<engine::Component> corTrainOwner;

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  std::array<QPointer<engine::RawImage>, kCloudCount> clouds;
  std::array<bool, kCloudCount> isFirst{};
  QPointer<engine::Node> cloudGroup_, viewport_, content_, bg_, bgFollow_;
  QPointer<engine::SkeletonGraphic> train_, mummy_;
  engine::RoutineHandle corMummy;
  bool mummyStarted_ = false;
  bool _isBack = false;
};

}  // namespace maps

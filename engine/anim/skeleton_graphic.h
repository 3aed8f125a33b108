#pragma once
// A skeletal animation shown on a node, and a follower that keeps a node on one of its bones.
//
// The skeleton's origin sits at the node's pivot; one skeleton unit is kUnitsPerSkeletonUnit
// units of the node's local space. Every frame, in the tweens-and-animations phase, the graphic
// advances its animation state, poses the skeleton and rebuilds its draw list; the bone
// followers are placed after all graphics have moved.
//
// Drawing is left to the renderer: drawList() holds, back to front, each picture with its image
// (a resource path for Resources::Load<Texture>), the transform from the picture's unit square
// (-0.5..0.5 on both axes) into the node's local space, and its slot's colour, which the renderer
// multiplies with the graphic's drawColor(). visualVersion() changes whenever the list is rebuilt.
// As a graphic it takes pointer hits on its rectangle while raycastTarget holds.
#include <QString>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/anim/skeleton.h"
#include "engine/ui/graphic.h"

namespace engine {

struct SkeletonDrawItem {
  QString image;
  Affine2 transform;
  Color color;
};

class SkeletonGraphic : public Graphic {
  Q_OBJECT
  Q_PROPERTY(QString skeletonDataAsset READ skeletonDataAsset WRITE setSkeletonDataAsset)
  Q_PROPERTY(QString initialSkinName READ initialSkinName WRITE setInitialSkinName)
  Q_PROPERTY(QString startingAnimation READ startingAnimation WRITE setStartingAnimation)
  Q_PROPERTY(bool startingLoop READ startingLoop WRITE setStartingLoop)
  Q_PROPERTY(float timeScale READ timeScale WRITE setTimeScale)
  Q_PROPERTY(bool freeze READ freeze WRITE setFreeze)

 public:
  static constexpr float kUnitsPerSkeletonUnit = 100;

  // The data by resource path; it is loaded when the graphic wakes (or now, when awake).
  const QString& skeletonDataAsset() const { return dataPath_; }
  void setSkeletonDataAsset(const QString& path);
  const SkeletonDataPtr& skeletonData() const { return data_; }
  // Gives the graphic its data and builds a new skeleton from it (Initialize(true)).
  void setSkeletonData(SkeletonDataPtr data);

  const QString& initialSkinName() const { return initialSkin_; }
  void setInitialSkinName(const QString& s) { initialSkin_ = s; }
  const QString& startingAnimation() const { return startingAnimation_; }
  void setStartingAnimation(const QString& s) { startingAnimation_ = s; }
  bool startingLoop() const { return startingLoop_; }
  void setStartingLoop(bool l) { startingLoop_ = l; }
  float timeScale() const { return timeScale_; }
  void setTimeScale(float s) { timeScale_ = s; }
  bool freeze() const { return freeze_; }
  void setFreeze(bool f) { freeze_ = f; }

  // Builds the skeleton and animation state from the data: the initial skin, then the starting
  // animation. Without `overwrite` an existing skeleton is kept.
  void Initialize(bool overwrite);
  bool IsValid() const { return bool(skeleton_); }
  Skeleton* skeleton() const { return skeleton_.get(); }
  const std::shared_ptr<AnimationState>& animationState() const { return state_; }

  // Poses the skeleton from the animation state now and rebuilds the draw list.
  void UpdatePose();
  const std::vector<SkeletonDrawItem>& drawList() const { return draw_; }

  // Runs after each pose, once the bones have their world transforms.
  ::engine::Event<SkeletonGraphic*> UpdateComplete;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class SkeletonSystem;
  void Step(float dt);
  void RebuildDrawList();

  QString dataPath_;
  SkeletonDataPtr data_;
  QString initialSkin_;
  QString startingAnimation_;
  bool startingLoop_ = false;
  float timeScale_ = 1;
  bool freeze_ = false;
  std::unique_ptr<Skeleton> skeleton_;
  std::shared_ptr<AnimationState> state_;
  std::vector<SkeletonDrawItem> draw_;
};

// Keeps its node on a bone of a skeleton graphic (by default the nearest one among its node and
// the node's ancestors): at the bone's position, and turned with it when followBoneRotation holds.
class BoneFollower : public Component {
  Q_OBJECT
  Q_PROPERTY(engine::SkeletonGraphic* skeletonGraphic READ skeletonGraphic WRITE setSkeletonGraphic)
  Q_PROPERTY(QString boneName READ boneName WRITE setBoneName)
  Q_PROPERTY(bool followBoneRotation READ followBoneRotation WRITE setFollowBoneRotation)

 public:
  SkeletonGraphic* skeletonGraphic() const;
  void setSkeletonGraphic(SkeletonGraphic* g) { graphic_ = g; }
  const QString& boneName() const { return boneName_; }
  void setBoneName(const QString& name) { boneName_ = name; }
  // Follows `name` from now on; false, logged, and no change when the skeleton has no such bone.
  bool SetBone(const QString& name);
  bool followBoneRotation() const { return followRotation_; }
  void setFollowBoneRotation(bool f) { followRotation_ = f; }

  // Puts the node on the bone now.
  void Follow();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  mutable QPointer<SkeletonGraphic> graphic_;
  QString boneName_;
  bool followRotation_ = true;
};

}  // namespace engine

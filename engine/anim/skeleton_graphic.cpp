/*
 * Drives skeleton graphics once per frame and turns their posed slots into a draw list. A system
 * object owned by the engine hooks the tween phase and steps the registered graphics first and the
 * bone followers after them, so followers read this frame's bones. Components join and leave its
 * lists as they are enabled and disabled. A graphic's step advances its animation state, poses the
 * skeleton, rebuilds the draw list and then announces UpdateComplete.
 */
#include "engine/anim/skeleton_graphic.h"

#include <QLoggingCategory>
#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"

Q_DECLARE_LOGGING_CATEGORY(lcSkeleton)

namespace engine {

// Steps the enabled skeleton graphics of one engine, then their bone followers. A child of the
// engine, so it goes away with it.
class SkeletonSystem : public QObject {
 public:
  // The QPointer clears itself when the system is deleted along with its engine, and the parent
  // test catches a different engine; either way a new system is made.
  static SkeletonSystem* Get() {
    static QPointer<SkeletonSystem> current;
    Engine* e = Engine::Instance();
    if (!e) return nullptr;
    if (!current || current->parent() != e) current = new SkeletonSystem(e);
    return current;
  }

  explicit SkeletonSystem(Engine* e) : QObject(e) {
    e->AddPhaseHook(Phase::Tweens, [this] { Step(Time::deltaTime()); });
  }

  template <class T>
  static void Add(std::vector<QPointer<T>>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.emplace_back(item);
  }
  template <class T>
  static void Remove(std::vector<QPointer<T>>& list, T* item) {
    // Also sweeps out entries whose object has been deleted.
    std::erase_if(list, [item](const QPointer<T>& p) { return !p || p == item; });
  }

  std::vector<QPointer<SkeletonGraphic>> graphics;
  std::vector<QPointer<BoneFollower>> followers;

 private:
  void Step(float dt) {
    // Works on a copy, since callbacks run by a step may enable or disable components and so
    // change the live list. The copied QPointers still turn null if an object is deleted midway.
    const auto gs = graphics;
    for (const auto& g : gs)
      if (g && !g->destroyed()) g->Step(dt);
    const auto fs = followers;
    for (const auto& f : fs)
      if (f && !f->destroyed()) f->Follow();
  }
};

// ---- SkeletonGraphic ---------------------------------------------------------------------------

void SkeletonGraphic::setSkeletonDataAsset(const QString& path) {
  dataPath_ = path;
  // On an inactive node only the path is stored, and Awake loads it later if no data has been set
  // by then.
  if (node() && node()->activeInHierarchy() && !path.isEmpty()) {
    if (auto d = Resources::Load<SkeletonData>(path)) setSkeletonData(d);
  }
}

void SkeletonGraphic::setSkeletonData(SkeletonDataPtr data) {
  data_ = std::move(data);
  Initialize(true);
}

void SkeletonGraphic::Awake() {
  if (!data_ && !dataPath_.isEmpty()) {
    data_ = Resources::Load<SkeletonData>(dataPath_);
    if (!data_) qCCritical(lcSkeleton) << "no skeleton data" << dataPath_ << "for" << node()->path();
  }
  // Without overwrite, a skeleton already built by setSkeletonData before Awake is kept.
  Initialize(false);
}

void SkeletonGraphic::OnEnable() {
  if (auto* s = SkeletonSystem::Get()) SkeletonSystem::Add(s->graphics, this);
}

void SkeletonGraphic::OnDisable() {
  if (auto* s = SkeletonSystem::Get()) SkeletonSystem::Remove(s->graphics, this);
}

void SkeletonGraphic::Initialize(bool overwrite) {
  if (!data_ || (skeleton_ && !overwrite)) return;
  // Ends the old entries before their state is let go.
  if (state_) state_->ClearTracks();
  skeleton_ = std::make_unique<Skeleton>(data_);
  state_ = std::make_shared<AnimationState>(data_);
  // Skin and animation are set before the first pose, so the first draw list already shows them.
  if (!initialSkin_.isEmpty()) skeleton_->SetSkin(initialSkin_);
  if (!startingAnimation_.isEmpty()) state_->SetAnimation(0, startingAnimation_, startingLoop_);
  UpdatePose();
}

void SkeletonGraphic::Step(float dt) {
  if (!state_ || freeze_) return;
  const auto keep = state_;  // a callback may re-initialise the graphic
  keep->Update(dt * timeScale_);
  // If a callback replaced the state, Initialize has already posed the new one.
  if (state_ == keep) UpdatePose();
}

void SkeletonGraphic::UpdatePose() {
  if (!skeleton_) return;
  // The order matters: Apply sets local bone values, UpdateWorldTransform derives skeleton space
  // from them, and the draw list reads the result.
  state_->Apply(*skeleton_);
  skeleton_->UpdateWorldTransform();
  RebuildDrawList();
  UpdateComplete.Invoke(this);
}

void SkeletonGraphic::RebuildDrawList() {
  if (!skeleton_) return;
  draw_.clear();
  const Affine2 toNode{kUnitsPerSkeletonUnit, 0, 0, kUnitsPerSkeletonUnit, 0, 0};
  const auto& slotList = skeleton_->slotStates();
  // Slot order is draw order, back to front.
  for (int i = 0; i < int(slotList.size()); ++i) {
    const AttachmentData* a = skeleton_->Attachment(i);
    if (!a) continue;
    draw_.push_back({a->image, toNode * skeleton_->AttachmentTransform(i, *a), slotList[size_t(i)].color});
  }
  MarkVisualDirty();
}

// ---- BoneFollower ------------------------------------------------------------------------------

SkeletonGraphic* BoneFollower::skeletonGraphic() const {
  // A failed search is not remembered, so it is repeated on the next call.
  if (!graphic_ && node()) graphic_ = node()->GetComponentInParent<SkeletonGraphic>();
  return graphic_;
}

bool BoneFollower::SetBone(const QString& name) {
  SkeletonGraphic* g = skeletonGraphic();
  if (!g || !g->skeleton() || g->skeleton()->FindBone(name) < 0) {
    qCCritical(lcSkeleton).noquote() << QStringLiteral("no bone \"%1\" to follow").arg(name);
    return false;
  }
  // Reached only for a known bone; a failed call keeps the previous one.
  boneName_ = name;
  Follow();
  return true;
}

void BoneFollower::Follow() {
  SkeletonGraphic* g = skeletonGraphic();
  if (!g || !g->skeleton() || !g->node() || boneName_.isEmpty()) return;
  // Looked up by name each time, so the index stays right after the skeleton is rebuilt.
  const int bone = g->skeleton()->FindBone(boneName_);
  if (bone < 0) return;
  const Vec2 local = g->skeleton()->BonePosition(bone) * SkeletonGraphic::kUnitsPerSkeletonUnit;
  const Vec2 world = g->node()->TransformPoint(local);
  node()->setPosition({world, node()->position().z});
  if (followRotation_) {
    // Both angles are in world terms, so the parent's is taken off: graphic 30 plus bone 45 is 75,
    // and under a parent at 20 the local rotation is 55.
    const float want = g->node()->worldRotation() + g->skeleton()->BoneRotation(bone);
    const float parent = node()->parent() ? node()->parent()->worldRotation() : 0;
    node()->setLocalRotation(want - parent);
  }
}

void BoneFollower::OnEnable() {
  if (auto* s = SkeletonSystem::Get()) SkeletonSystem::Add(s->followers, this);
}

void BoneFollower::OnDisable() {
  if (auto* s = SkeletonSystem::Get()) SkeletonSystem::Remove(s->followers, this);
}

}  // namespace engine

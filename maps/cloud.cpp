/*
 * Moves the backdrop's figures with routines that start a linear tween and wait for it to end.
 * Showing the component creates missing clouds and starts their crossings, and the train's if its
 * node is active; a tap on the mummy starts one walk. Update ties the hills to the scrolled
 * content while the train shows. Hiding kills the clouds' tweens and returns a tapped mummy to
 * idle, but keeps the cloud nodes for the next showing.
 */
#include "maps/cloud.h"

#include <QRandomGenerator>
#include <algorithm>

#include "engine/anim/skeleton_graphic.h"
#include "engine/anim/tween.h"
#include "engine/core/engine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace maps {

namespace {
const QString kMummyWalk = QStringLiteral("xingzou");
const QString kMummyIdle = QStringLiteral("idle");
const QString kTrainRun = QStringLiteral("run");
const QString kTrainIdle = QStringLiteral("idle");

// Speed-based, so the last argument is units per second and not a duration: a mummy step of 350 at
// speed 100 takes 3.5 seconds.
engine::TweenPtr MoveAnchoredX(engine::Node* n, float x, float speed) {
  return engine::DOAnchorPosX(n, x, speed)->SetSpeedBased()->SetEase(QEasingCurve::Linear);
}
}  // namespace

engine::TrackEntryPtr PlayFigure(engine::SkeletonGraphic* figure, const QString& animation, bool loop) {
  if (!figure || !figure->animationState()) return nullptr;
  return figure->animationState()->SetAnimation(0, animation, loop);
}

void MirrorFigure(engine::Node* figure, bool mirrored) {
  const engine::Vec3 s = figure->localScale();
  const float x = std::abs(s.x);
  figure->setLocalScale({mirrored ? -x : x, s.y, s.z});
}

void ToggleMirror(engine::Node* figure) { MirrorFigure(figure, figure->localScale().x > 0); }

Cloud::Cloud() : random([] { return float(QRandomGenerator::global()->generateDouble()); }) {}

engine::SkeletonGraphic* Cloud::train() const { return train_; }
void Cloud::setTrain(engine::SkeletonGraphic* g) { train_ = g; }
engine::SkeletonGraphic* Cloud::mummy() const { return mummy_; }
void Cloud::setMummy(engine::SkeletonGraphic* g) { mummy_ = g; }

void Cloud::Start() {
  if (!mummy_) return;
  auto* button = mummy_->node()->GetComponent<engine::Button>();
  if (!button) button = mummy_->node()->AddComponent<engine::Button>();
  button->onClick.AddListener([this] {
    // Tells OnDisable that there may be a walk to undo. MummyMove keeps the button off while it
    // walks, so taps do not start overlapping walks.
    mummyStarted_ = true;
    corMummy = StartRoutine(MummyMove());
  });
}

void Cloud::OnEnable() {
  engine::Engine* e = engine::Engine::Instance();
  for (int i = 0; i < kCloudCount; ++i) {
    if (!clouds[size_t(i)] && e && cloudGroup_) {
      engine::Node* n = e->CreateNode(QStringLiteral("cloud%1").arg(i + 1), cloudGroup_);
      n->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
      auto* image = n->AddComponent<engine::RawImage>();
      image->setRaycastTarget(false);
      image->setTexturePath(cloudTexture2D);
      image->SetNativeSize();
      clouds[size_t(i)] = image;
    }
    if (clouds[size_t(i)]) StartRoutine(CloudMove(i));
  }
  if (bg_) bg_->SetAsLastSibling();
  if (train_ && train_->node()->activeSelf()) {
    corTrain = StartRoutine(TrainRun());
    corTrainOwner = this;
  }
}

void Cloud::OnDisable() {
  // Hiding ends the crossings' routines but not their tweens; the next showing starts afresh.
  for (const auto& c : clouds)
    if (c) engine::DOTween::Kill(c->node());
  if (!mummyStarted_ || !mummy_) return;
  StopRoutine(corMummy);
  engine::DOTween::Kill(mummy_->node());
  PlayFigure(mummy_, kMummyIdle, true);
  // A stopped walk never reaches the end of MummyMove, where the button is turned on again;
  // without this the mummy would ignore taps from then on.
  if (auto* button = mummy_->node()->GetComponent<engine::Button>()) button->setInteractable(true);
}

void Cloud::Update() {
  if (!train_ || !train_->node()->activeSelf() || !content_) return;
  const engine::Vec3 at = content_->position();
  // The hills first: the follower may be among their children.
  if (bg_) bg_->setPosition({at.x / 3, at.y, 0});
  if (bgFollow_) bgFollow_->setPosition(at);
}

engine::Routine Cloud::CloudMove(int index) {
  QPointer<engine::RawImage> image = clouds[size_t(index)];
  // Its first step runs while the backdrop is still being shown, so it asks the cloud's own flag.
  while (image && image->node()->activeSelf()) {
    engine::Node* n = image->node();
    const float r = kCloudMinScale + (kCloudMaxScale - kCloudMinScale) * random();
    const engine::Vec2 size = n->size();
    // Half the group plus half the scaled cloud: a group 2000 wide and a cloud of 500 at scale 0.6
    // give 1150, so a full crossing runs from 1150 to -1150.
    const float w = ((cloudGroup_ ? cloudGroup_->size().x : 0) + size.x * r) / 2;
    const float h = viewport_ ? viewport_->size().y : 0;
    // First crossings start spread over the sky, at -300, 0, 300 and 600 for indexes 0 to 3; later
    // ones start at w. The flag outlives hiding, so the next showing starts at w too.
    const float x = isFirst[size_t(index)] ? w : index * kFirstCrossingStep - kFirstCrossingStep;
    isFirst[size_t(index)] = true;
    const float low = h * 0.25f, high = (h - size.y * r) * 0.5f;
    const float y = low + (high - low) * random();
    n->setLocalPosition({x, y, n->localPosition().z});
    n->setLocalScale({r, r, 1});
    const int span = kCloudMaxSpeed - kCloudMinSpeed;
    // random() * 10 cut to a whole number adds 0 to 9, giving speeds 10 to 19; the min keeps that
    // top even if the random value rounds up to 1.
    const int speed = kCloudMinSpeed + std::min(span, int(random() * float(span + 1)));
    engine::TweenPtr move = MoveAnchoredX(n, -w, float(speed));
    co_await move;
  }
}

engine::Routine Cloud::TrainRun() {
  // This routine may run on the map controller, so it holds what it moves by weak handles.
  QPointer<engine::SkeletonGraphic> train = train_;
  if (!train) co_return;
  engine::Node* t = train->node();
  t->SetActive(true);
  if (bg_) bg_->SetActive(true);
  engine::DOTween::Kill(t);
  t->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  t->setPivot({0.5f, 0.5f});
  t->setAnchoredPosition({kTrainStart, 0});
  PlayFigure(train, kTrainIdle, true);
  while (train && train->node()->activeSelf()) {
    // This wait belongs to every round, so between crossings the train rests 4 + 0.8 = 4.8
    // seconds.
    co_await engine::Seconds(kTrainFirstWait);
    if (!train) co_return;
    PlayFigure(train, kTrainRun, true);
    engine::TweenPtr move = MoveAnchoredX(train->node(), kTrainEnd, kTrainSpeed);
    co_await move;
    if (!train) co_return;
    PlayFigure(train, kTrainIdle, true);
    train->node()->setAnchoredPosition({kTrainStart, 0});
    co_await engine::Seconds(kTrainPause);
  }
}

engine::Routine Cloud::MummyMove() {
  QPointer<engine::SkeletonGraphic> mummy = mummy_;
  if (!mummy) co_return;
  engine::Node* m = mummy->node();
  auto* button = m->GetComponent<engine::Button>();
  if (button) button->setInteractable(false);
  m->SetActive(true);
  MirrorFigure(m, _isBack);
  engine::DOTween::Kill(m);
  PlayFigure(mummy, kMummyWalk, true);
  engine::TweenPtr walk = MoveAnchoredX(m, m->anchoredPosition().x + (_isBack ? -kMummyStep : kMummyStep), kMummySpeed);
  co_await walk;
  if (!mummy) co_return;
  // A walk right from -200 ends at 150, past 0, so the next one is mirrored and returns to -200.
  // Between the two ends the direction stays as it was.
  const float x = m->anchoredPosition().x;
  // It turns back once it has passed either end of its path.
  if (x > kMummyRightEnd || x < kMummyLeftEnd) _isBack = x > kMummyRightEnd;
  PlayFigure(mummy, kMummyIdle, true);
  if (button) button->setInteractable(true);
}

}  // namespace maps

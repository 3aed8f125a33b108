/*
 * Runs tweens and sequences through frames of a fixed length and checks the values they write, the
 * order of their callbacks and whether they are still active. Each test builds tweens on a fresh
 * node or on local variables, then calls Frames(count, seconds), so elapsed time is the product of
 * the two. The first frame after a tween is made already counts in full, which is why the sums
 * below start from zero. Tweens over local variables hold references to them, so they must not run
 * once those variables are gone.
 */
#include <QStringList>

#include <cmath>
#include <limits>

#include "engine/anim/tween.h"
#include "tests/engine/engine_fixture.h"

namespace engine::test {
namespace {

// Something with a colour, as the graphics have.
class Tinted : public Component {
  Q_OBJECT
  Q_PROPERTY(engine::Color color READ color WRITE setColor)
 public:
  // Fades are checked by reading the colour back here, to see that alpha moved and red, green and
  // blue did not.
  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }

 private:
  Color color_;
};

// Logs the frame in which an awaited tween lets its routine go on. Q_OBJECT on a class defined in
// a source file is the reason tween_test.moc is included at the end; without it the meta-object
// code would not be linked.
class Waiter : public Component {
  Q_OBJECT
 public:
  QStringList log;
  // The handle is taken by value, so the coroutine frame keeps its own copy while suspended.
  Routine Await(TweenPtr t) {
    co_await t;
    log << QString("resumed at frame %1").arg(Time::frameCount());
  }
};

class TweenTest : public EngineTest {
 protected:
  Node* node = nullptr;
  void SetUp() override {
    EngineTest::SetUp();
    node = engine_->CreateNode("N");
  }
};

TEST_F(TweenTest, OutBackAtHalfTimeMatchesTheCurve) {
  node->setAnchoredPosition({0, 0});
  DOAnchorPosX(node, 100, 1.f)->SetEase(QEasingCurve::OutBack);
  Frames(1, 0.25f);
  Frames(1, 0.25f);
  // OutBack overshoots: at progress 0.5 the curve gives about 1.088, so x is near 108.8 and a
  // value clamped to the target would fail.
  EXPECT_NEAR(node->anchoredPosition().x, 100 * QEasingCurve(QEasingCurve::OutBack).valueForProgress(0.5), 1e-3);
  Frames(3, 0.25f);
  EXPECT_FLOAT_EQ(node->anchoredPosition().x, 100);
}

TEST_F(TweenTest, EasesFollowTheirCurves) {
  for (auto type : {QEasingCurve::Linear, QEasingCurve::InQuad, QEasingCurve::OutQuad, QEasingCurve::InBack,
                    QEasingCurve::InCirc, QEasingCurve::OutCirc, QEasingCurve::OutCubic}) {
    float v = 0;
    // The first frame brings progress to 0.3 / 2 = 0.15, where the curves are far enough apart to
    // tell from one another.
    DOTween::To([&] { return v; }, [&](float x) { v = x; }, 10.f, 2.f)->SetEase(type);
    Frames(1, 0.3f);
    EXPECT_NEAR(v, 10 * QEasingCurve(type).valueForProgress(0.15), 1e-4) << type;
    // The lambdas refer to this pass's v, so the unfinished tween has to go before v leaves scope.
    DOTween::KillAll();
  }
}

TEST_F(TweenTest, SequenceRunsItsPartsInOrderAndCompletesLast) {
  QStringList order;
  node->setAnchoredPosition({0, 0});
  auto seq = DOTween::Sequence();
  // Join starts with the part appended before it, and Insert uses an absolute time. The parts run:
  // move 0 to 1 s, scale 0 to 0.5 s, rotate 0.25 to 0.5 s, interval 1 to 1.5 s, second move 1.5 to
  // 2.5 s.
  seq->Append(DOAnchorPosX(node, 10, 1.f)->SetEase(QEasingCurve::Linear)->OnComplete([&] { order << "move x"; }))
      ->Join(DOScale(node, 2.f, 0.5f)->OnComplete([&] { order << "scale"; }))
      ->AppendInterval(0.5f)
      ->Append(DOAnchorPosX(node, 20, 1.f)->SetEase(QEasingCurve::Linear)->OnComplete([&] { order << "back"; }))
      ->Insert(0.25f, DOLocalRotate(node, 90, 0.25f)->OnComplete([&] { order << "rotate"; }))
      ->OnComplete([&] { order << "sequence"; });
  EXPECT_FLOAT_EQ(seq->Duration(), 2.5f);
  Frames(2, 0.25f);
  EXPECT_EQ(order, (QStringList{"scale", "rotate"}));  // equal ends keep the order of their starts
  EXPECT_FLOAT_EQ(node->anchoredPosition().x, 5);
  Frames(3, 0.25f);  // 1.25 s: first move done, interval running
  EXPECT_EQ(order, (QStringList{"scale", "rotate", "move x"}));
  EXPECT_FLOAT_EQ(node->anchoredPosition().x, 10);
  Frames(3, 0.25f);  // 2.0 s: the second move starts from where the first ended
  EXPECT_FLOAT_EQ(node->anchoredPosition().x, 15);
  Frames(2, 0.25f);
  EXPECT_EQ(order, (QStringList{"scale", "rotate", "move x", "back", "sequence"}));
  EXPECT_FALSE(seq->IsActive());
  EXPECT_FLOAT_EQ(node->localRotation(), 90);
}

TEST_F(TweenTest, ALongFrameCompletesPartsInTheOrderOfTheirEnds) {
  QStringList order;
  auto seq = DOTween::Sequence();
  float a = 0, b = 0;
  // Inserted first but running from 0.5 to 0.6 s, "late" ends after "early", which runs from 0 to
  // 0.2 s. Order of insertion and order of ends therefore disagree.
  seq->Insert(0.5f, DOTween::To([&] { return a; }, [&](float x) { a = x; }, 1.f, 0.1f)->OnComplete([&] { order << "late"; }))
      ->Insert(0.f, DOTween::To([&] { return b; }, [&](float x) { b = x; }, 1.f, 0.2f)->OnComplete([&] { order << "early"; }))
      ->OnComplete([&] { order << "sequence"; });
  Frames(1, 0.3f);
  Frames(1, 0.3f);
  EXPECT_EQ(order, (QStringList{"early", "late", "sequence"}));
}

TEST_F(TweenTest, KillByTargetStopsOnlyThatTargetsTweens) {
  Node* other = engine_->CreateNode("O");
  bool completed = false;
  DOScale(node, 3.f, 1.f)->OnComplete([&] { completed = true; });
  DOSizeDelta(node, {50, 50}, 1.f);
  DOScale(other, 3.f, 1.f);
  Frames(2, 0.25f);
  // The count covers the scale and size tweens on node, not the one on other.
  EXPECT_EQ(DOTween::Kill(node), 2);
  const Vec3 held = node->localScale();
  Frames(4, 0.25f);
  EXPECT_EQ(node->localScale(), held);
  EXPECT_FALSE(completed);
  EXPECT_EQ(other->localScale(), (Vec3{3, 3, 3}));

  DOScale(node, 5.f, 1.f)->OnComplete([&] { completed = true; });
  EXPECT_EQ(DOTween::Kill(node, true), 1);  // completing jumps to the end
  EXPECT_TRUE(completed);
  EXPECT_EQ(node->localScale(), (Vec3{5, 5, 5}));
}

TEST_F(TweenTest, ADestroyedTargetStopsSilently) {
  bool completed = false;
  auto t = DOAnchorPos(node, {100, 100}, 1.f)->OnComplete([&] { completed = true; });
  auto* tinted = engine_->CreateNode("T")->AddComponent<Tinted>();
  auto fade = DOFade(tinted, 0.f, 1.f);
  Frames(2, 0.25f);
  engine_->Destroy(node);
  engine_->Destroy(tinted->node());
  Frames(6, 0.25f);
  EXPECT_FALSE(completed);
  EXPECT_FALSE(t->IsActive());
  EXPECT_FALSE(fade->IsActive());
  EXPECT_EQ(DOTween::PlayingCount(), 0);

  // Completing by hand, or all at once, after the target went and before the tweens ran.
  for (bool all : {false, true}) {
    Node* gone = engine_->CreateNode("G");
    auto late = DOScale(gone, 2.f, 1.f)->OnComplete([&] { completed = true; });
    engine_->Destroy(gone);
    // Both arms of a conditional must be void if one is, hence the cast that drops KillAll's
    // result.
    all ? void(DOTween::KillAll(true)) : late->Complete();
    EXPECT_FALSE(completed) << all;
    EXPECT_FALSE(late->IsActive()) << all;
    Frames(1);
  }
}

TEST_F(TweenTest, TweensOnOneTargetRunSideBySide) {
  DOAnchorPosX(node, 100, 1.f)->SetEase(QEasingCurve::Linear);
  DOAnchorPosY(node, 50, 1.f)->SetEase(QEasingCurve::Linear);
  Frames(4, 0.25f);
  EXPECT_EQ(node->anchoredPosition(), (Vec2{100, 50}));
}

TEST_F(TweenTest, DelayLoopsAndYoyo) {
  float v = 0;
  int completions = 0;
  // The delay is spent once, before the first play. At 0.25 s v is still 0, at 1 s it is 5 going
  // out, at 2 s it is 5 coming back, and at 2.5 s it ends at 0 with a single completion for both
  // loops.
  DOTween::To([&] { return v; }, [&](float x) { v = x; }, 10.f, 1.f)
      ->SetEase(QEasingCurve::Linear)
      ->SetDelay(0.5f)
      ->SetLoops(2, LoopType::Yoyo)
      ->OnComplete([&] { ++completions; });
  Frames(1, 0.25f);
  EXPECT_EQ(v, 0);
  Frames(3, 0.25f);  // 0.5 s into the first play
  EXPECT_FLOAT_EQ(v, 5);
  Frames(4, 0.25f);  // 0.5 s into the way back
  EXPECT_FLOAT_EQ(v, 5);
  EXPECT_EQ(completions, 0);
  Frames(2, 0.25f);
  EXPECT_FLOAT_EQ(v, 0);
  EXPECT_EQ(completions, 1);

  float w = 0;
  auto endless = DOTween::To([&] { return w; }, [&](float x) { w = x; }, 1.f, 0.2f)
                     ->SetEase(QEasingCurve::Linear)
                     ->SetLoops(-1);
  // 2.5 s is 12.5 loops of 0.2 s, so the value stands half way. The tolerance absorbs the rounding
  // of 25 added steps.
  Frames(25, 0.1f);
  EXPECT_TRUE(endless->IsActive());
  EXPECT_NEAR(w, 0.5f, 1e-4);
  endless->Kill();
  Frames(1);
  EXPECT_EQ(DOTween::PlayingCount(), 0);
}

TEST_F(TweenTest, LoopingSequenceRestartsFromItsStartValues) {
  node->setAnchoredPosition({0, 0});
  int done = 0;
  auto seq = DOTween::Sequence();
  seq->Append(DOAnchorPosX(node, 10, 1.f)->SetEase(QEasingCurve::Linear)->OnComplete([&] { ++done; }))
      ->Append(DOAnchorPosY(node, 10, 1.f)->SetEase(QEasingCurve::Linear))
      ->SetLoops(2);
  Frames(10, 0.25f);  // 0.5 s into the second play
  // The second play has put y back to 0, though the first left it at 10.
  EXPECT_EQ(node->anchoredPosition(), (Vec2{5, 0}));
  Frames(6, 0.25f);
  EXPECT_EQ(node->anchoredPosition(), (Vec2{10, 10}));
  // A part's callback fires once per play, unlike the completion of a looping tween.
  EXPECT_EQ(done, 2);
  EXPECT_FALSE(seq->IsActive());
}

TEST_F(TweenTest, ALoopingSequenceOnOneValueReplaysItsStepsInOrder) {
  // A pulse: out and back on the same value. Once the timeline restarts, the step still ahead
  // must not hold the value at its own start while the first step plays.
  node->setAnchoredPosition({0, 0});
  auto seq = DOTween::Sequence();
  seq->Append(DOAnchorPosX(node, 10, 1.f)->SetEase(QEasingCurve::Linear))
      ->Append(DOAnchorPosX(node, 0, 1.f)->SetEase(QEasingCurve::Linear))
      ->SetLoops(-1);
  const float expected[] = {5, 10, 5, 0, 5, 10, 5, 0, 5};  // every half second
  for (float x : expected) {
    Frames(2, 0.25f);
    EXPECT_FLOAT_EQ(node->anchoredPosition().x, x) << "at " << Time::time();
  }
}

TEST_F(TweenTest, RotationTakesTheShortWay) {
  node->setLocalRotation(350);
  // Going from 350 to 10 is 20 degrees forward rather than 340 back, so the end value is 350 + 20
  // = 370 and is not wrapped.
  DOLocalRotate(node, 10, 1.f)->SetEase(QEasingCurve::Linear);
  Frames(2, 0.25f);
  EXPECT_NEAR(node->localRotation(), 360, 1e-3);
  Frames(2, 0.25f);
  EXPECT_NEAR(node->localRotation(), 370, 1e-3);  // the same angle as 10
}

TEST_F(TweenTest, SpeedBasedMoveTakesDistanceOverSpeed) {
  node->setLocalPosition({0, 0, 0});
  // With SetSpeedBased the 100 is units per second. The distance is 500 (a 3-4-5 triangle), giving
  // 5 s, and after 0.5 s a tenth of the way is done: x = 30.
  auto t = DOLocalMove(node, {300, 400, 0}, 100.f)->SetSpeedBased()->SetEase(QEasingCurve::Linear);
  Frames(1, 0.3f);
  Frames(1, 0.2f);
  EXPECT_FLOAT_EQ(t->Duration(), 5);
  EXPECT_NEAR(node->localPosition().x, 30, 1e-3);
}

TEST_F(TweenTest, FadeActsOnColourAlphaOrAlphaProperty) {
  auto* tinted = node->AddComponent<Tinted>();
  tinted->setColor({0.2f, 0.4f, 0.6f, 1});
  DOFade(tinted, 0.f, 1.f)->SetEase(QEasingCurve::Linear);
  Frames(1, 0.25f);
  EXPECT_EQ(tinted->color(), (Color{0.2f, 0.4f, 0.6f, 0.75f}));

  QObject plain;
  plain.setProperty("alpha", 1.0);  // a dynamic property is not a declared one
  auto none = DOFade(&plain, 0.f, 0.5f);
  // These 0.75 s outlast the 0.5 s fade, so it is the unchanged alpha below that shows nothing was
  // written.
  Frames(3, 0.25f);
  EXPECT_FALSE(none->IsActive());
  EXPECT_EQ(plain.property("alpha").toDouble(), 1.0);
}

TEST_F(TweenTest, RoutineAwaitsATween) {
  auto* w = node->AddComponent<Waiter>();
  Frames(1);
  auto seq = DOTween::Sequence();
  seq->Append(DOScale(node, 2.f, 0.1f));
  w->StartRoutine(w->Await(seq));
  Frames(1, 0.1f);  // the tween ends in this frame's tweens phase, after the routine step
  EXPECT_TRUE(w->log.isEmpty());
  Frames(1, 0.1f);
  EXPECT_EQ(w->log, QStringList{QString("resumed at frame %1").arg(Time::frameCount())});

  auto killed = DOScale(node, 3.f, 1.f);
  w->StartRoutine(w->Await(killed));
  // Killing a tween must release its waiter too, or the routine would stay suspended for good.
  killed->Kill();
  Frames(1);
  EXPECT_EQ(w->log.size(), 2);
}

TEST_F(TweenTest, TweenStartedInACallbackBeginsNextFrame) {
  float v = 0;
  TweenPtr second;
  DOTween::To([&] { return v; }, [&](float x) { v = x; }, 1.f, 0.1f)->OnComplete([&] {
    // The getter is read when this tween starts, so it runs from 1 to 3 and reaches 2 after 0.5 s.
    second = DOTween::To([&] { return v; }, [&](float x) { v = x; }, 3.f, 1.f)->SetEase(QEasingCurve::Linear);
  });
  Frames(1, 0.1f);
  EXPECT_FLOAT_EQ(v, 1);
  Frames(2, 0.25f);
  EXPECT_FLOAT_EQ(v, 2);
}

TEST_F(TweenTest, EndlessTimesAndEndlessTinyLoopsKeepEveryValueANumber) {
  std::vector<float> first, second, tiny;
  auto seq = DOTween::Sequence();
  seq->Append(DOTween::To([] { return 0.f; }, [&](float v) { first.push_back(v); }, 1.f, 0.5f)->SetEase(QEasingCurve::Linear));
  // An infinite length makes the whole timeline infinite, where inf - inf or inf / inf would give
  // NaN.
  seq->AppendInterval(std::numeric_limits<float>::infinity());
  seq->Append(DOTween::To([] { return 0.f; }, [&](float v) { second.push_back(v); }, 5.f, 0.5f));
  // One 0.25 s frame spans about 2.5e29 of these loops, far more than an integer loop counter can
  // hold.
  DOTween::To([] { return 0.f; }, [&](float v) { tiny.push_back(v); }, 1.f, 1e-30f)->SetLoops(-1, LoopType::Yoyo);
  Frames(4, 0.25f);
  ASSERT_FALSE(first.empty());
  for (float v : first) EXPECT_TRUE(std::isfinite(v)) << v;
  EXPECT_FLOAT_EQ(first.back(), 1.f);
  // The step after an endless interval never starts.
  EXPECT_TRUE(second.empty());
  EXPECT_TRUE(seq->IsActive());
  ASSERT_FALSE(tiny.empty());
  for (float v : tiny) EXPECT_TRUE(std::isfinite(v)) << v;
  // Completing jumps over the endless interval; whatever that writes to the last step must still
  // be finite.
  seq->Complete();
  for (float v : second) EXPECT_TRUE(std::isfinite(v)) << v;
}

}  // namespace
}  // namespace engine::test

#include "tween_test.moc"

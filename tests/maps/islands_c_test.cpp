// The pinyin and literacy islands on a real node tree with the shipped figures: one cycle of
// idle play at a time, the rocket's launch and rest, the figures' taps and the island's tap.
#include <gtest/gtest.h>


#include "engine/anim/skeleton.h"
#include "engine/anim/skeleton_graphic.h"
#include "engine/core/application.h"
#include "engine/core/resources.h"
#include "engine/media/audio_backend.h"
#include "engine/media/audio_source.h"
#include "engine/ui/selectable.h"
#include "maps/ball_rotate.h"
#include "maps/islands_c.h"
#include "platform/prefs.h"
#include "shell/loading_controller.h"
#include "shell/sound_manager.h"
#include "tests/maps/shipped_assets_fixture.h"

namespace maps {
namespace {

using com::vantrel::pelmora::LoadingController;
using com::vantrel::pelmora::SoundManager;

class IslandsCTest : public test::ShippedAssetsTest {
 protected:
  // An island with its figures; the rocket, the worm and the spaceman take taps.
  IslandsC* Build(const char* island, const char* lesson, std::initializer_list<const char*> figures) {
    engine::Node* root = engine_->CreateNode(island);
    engine::Node* content = engine_->CreateNode("content");
    content->SetParent(root);
    engine::Node* tap = engine_->CreateNode("islands");
    tap->SetParent(content);
    tap->AddComponent<engine::Button>();
    for (const char* name : figures) {
      engine::Node* n = engine_->CreateNode(name);
      n->SetParent(content);
      auto* figure = n->AddComponent<engine::SkeletonGraphic>();
      figure->setStartingAnimation(QStringLiteral("idle"));
      figure->setStartingLoop(true);
      figure->setSkeletonDataAsset(QStringLiteral("Anim/Home/") + name);
      if (QByteArray("rocket worm1 spaceman").contains(name)) n->AddComponent<engine::Button>();
    }
    // As a scene document does: the field is set before the island is shown.
    content->SetActive(false);
    auto* c = content->AddComponent<IslandsC>();
    c->lesson = QString::fromLatin1(lesson);
    content->SetActive(true);
    Frames(1);
    return c;
  }
  static QString Playing(IslandsC* c, const char* figure) {
    engine::SkeletonGraphic* g = c->Figure(QString::fromLatin1(figure));
    engine::TrackEntryPtr e = g && g->animationState() ? g->animationState()->GetCurrent(0) : nullptr;
    return e && e->animation() ? e->animation()->name : QString();
  }
  static engine::Button* ButtonOf(IslandsC* c, const char* figure) {
    return c->node()->FindDeep(QString::fromLatin1(figure))->GetComponent<engine::Button>();
  }
  bool EffectPlaying(const char* clip) const {
    for (engine::AudioSource* s : sound_->node()->GetComponents<engine::AudioSource>())
      if (s->isPlaying() && s->clip() && s->clip()->name() == QLatin1String(clip)) return true;
    return false;
  }
  // A delayed effect counts as playing from the moment it is scheduled (its clip may load within
  // the first frame); it sounds only from its start on.
  bool EffectSounding(const char* clip) const {
    for (engine::AudioSource* s : sound_->node()->GetComponents<engine::AudioSource>())
      if (s->isPlaying() && s->time() > 0 && s->clip() && s->clip()->name() == QLatin1String(clip)) return true;
    return false;
  }
  void Seconds(float s) { Frames(int(s * 60 + 0.5f)); }
};

TEST_F(IslandsCTest, ThePinyinFiguresRunOneCycleAtATimeAndStopWhenTheIslandGoes) {
  IslandsC* c = Build("IslandsPy", "Py", {"a", "o", "e", "bear"});
  int lively = 0;
  c->Figure("bear")->animationState()->Start.AddListener([&](engine::TrackEntry* e) {
    if (e->animation()->name == QLatin1String("chufa")) ++lively;
  });
  Frames(1);
  for (const char* f : {"a", "o", "e", "bear"}) EXPECT_EQ(Playing(c, f), "chufa") << f;
  EXPECT_TRUE(c->IsInvoking("LoopAnimationPy2"));
  EXPECT_FALSE(c->IsInvoking("LoopAnimationPy1"));
  Seconds(2.0f + 1.5f);
  for (const char* f : {"a", "o", "e", "bear"}) EXPECT_EQ(Playing(c, f), "idle") << f;
  EXPECT_TRUE(c->IsInvoking("LoopAnimationPy1"));
  EXPECT_FALSE(c->IsInvoking("LoopAnimationPy2"));

  // Extra starts restart the cycle rather than add a second one: 2 s lively + 4 s calm.
  lively = 0;
  c->LoopAnimationPy1();
  Seconds(0.5f);
  c->LoopAnimationPy1();
  Seconds(12.2f);
  EXPECT_EQ(lively, 2 + 2) << "the two calls, then the cycle at 6 s and 12 s";

  c->node()->SetActive(false);
  EXPECT_FALSE(c->IsInvoking("LoopAnimationPy1"));
  EXPECT_FALSE(c->IsInvoking("LoopAnimationPy2"));
  c->node()->SetActive(true);
  Frames(2);
  EXPECT_TRUE(c->IsInvoking("LoopAnimationPy2"));
  EXPECT_FALSE(c->IsInvoking("LoopAnimationPy1"));
}

TEST_F(IslandsCTest, TheRocketLaunchesOncePerCycleAndTakesTapsAgainOnlyAfterItsRest) {
  IslandsC* c = Build("IslandsRz", "Sz",
                      {"worm1", "rocket", "spaceman", "ball", "missile", "shi", "zi"});
  Frames(1);
  for (const char* f : {"ball", "missile", "shi", "zi", "rocket"}) EXPECT_EQ(Playing(c, f), "chufa") << f;
  EXPECT_FALSE(ButtonOf(c, "rocket")->interactable());
  EXPECT_FALSE(EffectSounding("launch"));
  ASSERT_TRUE(engine::test::EngineTest::FramesUntil([] { return engine::Resources::pendingCount() == 0; }));
  Seconds(0.8f);
  EXPECT_TRUE(EffectSounding("launch")) << "0.7 s after the lift-off";
  Seconds(2.0f);
  EXPECT_EQ(Playing(c, "rocket"), "chufa");
  EXPECT_FALSE(ButtonOf(c, "rocket")->interactable()) << "no taps before the calm step";
  // The rest is queued 2 s after the lift-off began, so it starts with the calm step at 3 s.
  Seconds(0.8f);
  EXPECT_EQ(Playing(c, "rocket"), "idle");
  EXPECT_TRUE(ButtonOf(c, "rocket")->interactable());
  Seconds(5.0f);
  EXPECT_EQ(Playing(c, "rocket"), "chufa") << "the next cycle, 8 s in, launches again";
  EXPECT_FALSE(ButtonOf(c, "rocket")->interactable());
  EXPECT_EQ(Playing(c, "worm1"), "idle") << "the worm only jumps when tapped";
}

TEST_F(IslandsCTest, TappedFiguresJumpOnceAndWaitUntilTheyAreDone) {
  IslandsC* c = Build("IslandsRz", "Sz", {"worm1", "rocket", "spaceman"});
  Seconds(4.0f);
  ASSERT_TRUE(ButtonOf(c, "rocket")->interactable()) << "the first launch is over";

  ButtonOf(c, "worm1")->onClick.Invoke();
  EXPECT_EQ(Playing(c, "worm1"), "chufa");
  EXPECT_FALSE(ButtonOf(c, "worm1")->interactable());
  ASSERT_TRUE(FramesUntil([&] { return EffectPlaying("worm"); }));
  Seconds(1.0f);
  EXPECT_TRUE(ButtonOf(c, "worm1")->interactable());
  EXPECT_EQ(Playing(c, "worm1"), "idle");

  ButtonOf(c, "spaceman")->onClick.Invoke();
  EXPECT_EQ(Playing(c, "spaceman"), "chufa");
  EXPECT_FALSE(ButtonOf(c, "spaceman")->interactable());
  Seconds(1.3f);
  EXPECT_TRUE(ButtonOf(c, "spaceman")->interactable());

  c->node()->SetActive(false);  // no idle cycle in the way of the rocket's own rest
  c->node()->SetActive(true);
  c->CancelInvoke();
  ButtonOf(c, "rocket")->onClick.Invoke();
  EXPECT_FALSE(ButtonOf(c, "rocket")->enabled());
  EXPECT_EQ(Playing(c, "rocket"), "chufa");
  Seconds(5.5f);
  EXPECT_FALSE(ButtonOf(c, "rocket")->enabled()) << "the rest comes 6 s after the tap";
  Seconds(1.2f);
  EXPECT_EQ(Playing(c, "rocket"), "idle");
  EXPECT_TRUE(ButtonOf(c, "rocket")->enabled());
}

TEST_F(IslandsCTest, AnIslandTapOpensItsCourseMapAndTheLiteracyMapAfresh) {
  int fresh = 0;
  platform::HookToken token = BallRotateC::hooks.freshLiteracyVisit.Set([&] { ++fresh; });
  struct Case {
    const char* island;
    const char* lesson;
    const char* scene;  // "" when the tap opens nothing
    int fresh;
  };
  for (const Case& k : {Case{"IslandsPy", "Py", "Lesson", 0}, Case{"IslandsRz", "Sz", "LessonRz", 1},
                        Case{"IslandsSx", "", "", 0}}) {
    SCOPED_TRACE(k.island);
    fresh = 0;
    IslandsC* c = Build(k.island, k.lesson, {});
    auto* tap = c->node()->Find(u"islands")->GetComponent<engine::Button>();
    EXPECT_EQ(tap->pressedColor, (engine::Color{1, 1, 1, 1}));
    const QString before = LoadingController::asyncLoadSceneName();
    tap->onClick.Invoke();
    EXPECT_EQ(LoadingController::asyncLoadSceneName(), *k.scene ? QString::fromLatin1(k.scene) : before);
    EXPECT_EQ(fresh, k.fresh);
    // Where the loading screen can be built (its components registered by an earlier test of the
    // same run), the switch to it takes this case's island along: the next case is built after it.
    Frames(1);
  }
}

}  // namespace
}  // namespace maps

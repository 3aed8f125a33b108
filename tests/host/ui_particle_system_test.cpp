/*
 * Checks a UI graphic that draws the particles of a particle system on the same node. The first
 * test calls the static sheet lookup on hand-built particles and needs no engine. The scene tests
 * emit a known number of still particles, then read the result at two stages: the quads, which a
 * direct rebuild or a frame fills, and the painted texture, which they read after a frame.
 * Emission over time is switched off there, so the quads come from explicit emits.
 */
#include "host/ui_particle_system.h"

#include <QDir>
#include <QFile>

#include <limits>

#include "engine/ui/engine_components.h"
#include "tests/engine/engine_fixture.h"

namespace com::vantrel::starter::test {
namespace {

using engine::Particle;
using engine::TextureSheetAnimation;
using Anim = TextureSheetAnimation::Animation;

TEST(UIParticleSystemTest, SheetFramesFollowTheLifeCurveCyclesAndRows) {
  auto sheet = [](Anim anim) {
    TextureSheetAnimation s;
    s.enabled = true;
    s.numTilesX = 4;
    s.numTilesY = 2;
    s.animation = anim;
    return s;
  };
  // With a lifetime of 1, the remaining time is also the fraction of life left, so the age is 1 -
  // remaining.
  auto particle = [](float remaining, std::uint32_t seed = 0) {
    Particle p;
    p.startLifetime = 1;
    p.remainingLifetime = remaining;
    p.randomSeed = seed;
    return p;
  };
  TextureSheetAnimation twice = sheet(Anim::WholeSheet);
  // At age 0.75 two cycles give 1.5, which wraps to 0.5 of the sheet: frame 4 of 8, the first of
  // the lower row.
  twice.cycleCount = 2;
  TextureSheetAnimation row1 = sheet(Anim::SingleRow);
  row1.rowIndex = 1;
  TextureSheetAnimation randomRow = sheet(Anim::SingleRow);
  randomRow.useRandomRow = true;
  TextureSheetAnimation curved = sheet(Anim::WholeSheet);
  // Halfway through life the curve reads 0.25, and 0.25 * 8 tiles is frame 2, so u starts at 0.5
  // in the top row.
  curved.frameOverTime = engine::ParticleCurve{{{0, 0}, {1, 0.5f}}};
  TextureSheetAnimation minFirst = curved;
  // This curve stays at 1, a full sheet, which comes round to frame 0; the other curve would have
  // given frame 2.
  minFirst.frameOverTimeMin = engine::ParticleCurve{{{0, 1}, {1, 1}}};
  TextureSheetAnimation constant = sheet(Anim::WholeSheet);
  // 0.9 less the 0.5 of life left is 0.4, and 0.4 * 8 = 3.2 falls in frame 3.
  constant.frameOverTimeConstant = 0.9f;
  const struct {
    const char* name;
    TextureSheetAnimation sheet;
    Particle particle;
    // x and y are the low corner, z and w the high one. A tile is 0.25 by 0.5 and v grows upward,
    // so the top row spans 0.5 to 1.
    UIParticleSystem::UvRect expected;
  } cases[] = {
      {"new particle: first frame, top row", sheet(Anim::WholeSheet), particle(1), {0, 0.5f, 0.25f, 1}},
      {"half its life: fifth frame", sheet(Anim::WholeSheet), particle(0.5f), {0, 0, 0.25f, 0.5f}},
      {"two cycles wrap", twice, particle(0.25f), {0, 0, 0.25f, 0.5f}},
      {"single configured row", row1, particle(0.5f), {0.5f, 0, 0.75f, 0.5f}},
      {"random row from the seed", randomRow, particle(0.5f, 7), {0.5f, 0, 0.75f, 0.5f}},
      {"frame over time curve", curved, particle(0.5f), {0.5f, 0.5f, 0.75f, 1}},
      {"the minimum curve wins", minFirst, particle(0.5f), {0, 0.5f, 0.25f, 1}},
      {"a constant less the life left", constant, particle(0.5f), {0.75f, 0.5f, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = UIParticleSystem::SheetFrame(c.sheet, c.particle);
    EXPECT_FLOAT_EQ(r.x, c.expected.x);
    EXPECT_FLOAT_EQ(r.y, c.expected.y);
    EXPECT_FLOAT_EQ(r.z, c.expected.z);
    EXPECT_FLOAT_EQ(r.w, c.expected.w);
  }
}

class UIParticleSystemSceneTest : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::RegisterEngineComponents();
  }
};

TEST_F(UIParticleSystemSceneTest, QuadsAreTurnedSizedAndPaintedAndAMissingSystemDisablesIt) {
  engine::Node* lonely = engine_->CreateNode("Lonely");
  auto* orphan = lonely->AddComponent<UIParticleSystem>();
  EXPECT_FALSE(orphan->enabled());

  engine::Node* node = engine_->CreateNode("Burst");
  node->setSizeDelta({40, 40});
  auto* system = node->AddComponent<engine::ParticleSystem>();
  system->startSpeed = 0;
  system->startSize = 4;
  system->startColor = engine::Color(1, 0, 0, 1);
  system->rateOverTime = 0;
  // The system has to be on the node already: the graphic added without one above came up
  // disabled.
  auto* graphic = node->AddComponent<UIParticleSystem>();
  ASSERT_TRUE(graphic->enabled());
  system->Emit(1);
  graphic->Rebuild();
  ASSERT_EQ(graphic->quads().size(), 1u);
  const engine::Vec2 straight[] = {{-2, -2}, {-2, 2}, {2, 2}, {2, -2}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(graphic->quads()[0].corners[i], straight[i]);

  // Without this the first particle would still be quad 0, and the turned corners would be
  // compared with the straight one.
  system->Clear();
  system->startRotation = 90;
  system->Emit(1);
  graphic->Rebuild();
  const engine::Vec2 turned[] = {{-2, 2}, {2, 2}, {2, -2}, {-2, -2}};
  for (int i = 0; i < 4; ++i) {
    // A quarter turn goes through floating-point trigonometry, so the corners are compared with a
    // tolerance.
    EXPECT_NEAR(graphic->quads()[0].corners[i].x, turned[i].x, 1e-5f);
    EXPECT_NEAR(graphic->quads()[0].corners[i].y, turned[i].y, 1e-5f);
  }
  Frames(1);
  ASSERT_TRUE(graphic->texture());
  // The node is 40 by 40 and the quad reaches 2 units from its centre, so pixel (20, 20) is
  // painted while (2, 2) stays transparent.
  EXPECT_EQ(graphic->texture()->image().pixelColor(20, 20), QColor(255, 0, 0));
  EXPECT_EQ(graphic->texture()->image().pixelColor(2, 2).alpha(), 0);
  // Particles that run out of life leave no quads.
  Frames(70);
  EXPECT_TRUE(graphic->quads().empty());
}

TEST_F(UIParticleSystemSceneTest, TheSpriteShowsWhenNoTextureIsSetAndCountsAndSizesAreBounded) {
  QImage star(4, 4, QImage::Format_RGBA8888);
  star.fill(QColor(0, 0, 255));
  ASSERT_TRUE(QDir().mkpath(assets_.path() + "/Sprites"));
  ASSERT_TRUE(star.save(assets_.path() + "/Sprites/star.png"));
  QImage dot(4, 4, QImage::Format_RGBA8888);
  dot.fill(QColor(0, 255, 0));
  ASSERT_TRUE(dot.save(assets_.path() + "/dot.png"));

  engine::Node* node = engine_->CreateNode("Burst");
  node->setSizeDelta({40, 40});
  auto* system = node->AddComponent<engine::ParticleSystem>();
  system->startSpeed = 0;
  system->startSize = 8;
  system->rateOverTime = 0;
  auto* graphic = node->AddComponent<UIParticleSystem>();
  graphic->setParticleSprite("Sprites/star");
  EXPECT_EQ(graphic->particleSprite(), "Sprites/star");
  system->Emit(1);
  Frames(1);
  ASSERT_TRUE(graphic->texture());
  EXPECT_EQ(graphic->texture()->image().pixelColor(20, 20), QColor(0, 0, 255));
  // A texture, when set, comes first.
  graphic->setParticleTexture("dot.png");
  Frames(1);
  EXPECT_EQ(graphic->texture()->image().pixelColor(20, 20), QColor(0, 255, 0));
  // A name that climbs out of the assets reads nothing, and the sprite shows again.
  ASSERT_TRUE(dot.save(assets_.path() + "/../outside.png"));
  // The green file does exist at that place, so a blue pixel means the name was refused, not that
  // nothing was found.
  graphic->setParticleTexture("../outside.png");
  EXPECT_EQ(graphic->shownImage().pixelColor(0, 0), QColor(0, 0, 255));
  QFile::remove(assets_.path() + "/../outside.png");

  // A lesson may ask for any count and any size: the graphic draws a bounded number of
  // particles into a texture no larger than a screen.
  system->maxParticles = std::numeric_limits<int>::max();
  // The system's own limit is out of the way here, so the count checked below is the graphic's
  // cap.
  system->Emit(UIParticleSystem::kMaxParticles + 50);
  node->setSizeDelta({1e6f, 400});
  Frames(1);
  EXPECT_EQ(int(graphic->quads().size()), UIParticleSystem::kMaxParticles);
  EXPECT_EQ(graphic->texture()->image().width(), UIParticleSystem::kMaxPaintSide);
  // NaN fails every ordered comparison, so a plain range check can let it through; the side must
  // still come out as 1 pixel.
  node->setSizeDelta({std::numeric_limits<float>::quiet_NaN(), 10});
  Frames(1);
  EXPECT_EQ(graphic->texture()->image().width(), 1);
}

}  // namespace
}  // namespace com::vantrel::starter::test

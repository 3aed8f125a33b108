#pragma once
// A small particle system: particles emitted at a rate up to a maximum count, each with a
// lifetime, a speed along a random direction, a size, a colour and a rotation, moved by the
// engine's frame or stepped by hand (Simulate). It draws nothing itself; a graphic reads the live
// particles (GetParticles) and draws them.
#include <QObject>
#include <cstdint>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// A curve of (time, value) keys over [0, 1], read by linear interpolation.
struct ParticleCurve {
  std::vector<std::pair<float, float>> keys;
  float Evaluate(float t) const;
};

struct Particle {
  Vec3 position;
  Vec3 velocity;
  float remainingLifetime = 0;
  float startLifetime = 1;
  float size = 1;
  Color color;
  float rotation = 0;  // degrees
  std::uint32_t randomSeed = 0;
};

struct TextureSheetAnimation {
  enum class Animation { WholeSheet, SingleRow };
  bool enabled = false;
  int numTilesX = 1;
  int numTilesY = 1;
  Animation animation = Animation::WholeSheet;
  // The frame over the particle's life: a minimum curve (of a two-curve setting), else a curve,
  // else a constant.
  std::optional<ParticleCurve> frameOverTimeMin;
  std::optional<ParticleCurve> frameOverTime;
  float frameOverTimeConstant = 0;
  float cycleCount = 1;
  bool useRandomRow = false;
  int rowIndex = 0;
};

class ParticleSystem : public Component {
  Q_OBJECT
  Q_PROPERTY(int maxParticles MEMBER maxParticles)
  Q_PROPERTY(float startLifetime MEMBER startLifetime)
  Q_PROPERTY(float startSpeed MEMBER startSpeed)
  Q_PROPERTY(float startSize MEMBER startSize)
  Q_PROPERTY(engine::Color startColor MEMBER startColor)
  Q_PROPERTY(float startRotation MEMBER startRotation)
  Q_PROPERTY(float rateOverTime MEMBER rateOverTime)
  Q_PROPERTY(bool playOnAwake MEMBER playOnAwake)

 public:
  enum class SimulationSpace { Local, World };
  enum class ScalingMode { Hierarchy, Local, Shape };

  int maxParticles = 100;
  float startLifetime = 1;
  float startSpeed = 100;
  float startSize = 20;
  Color startColor = Color::White();
  float startRotation = 0;
  float rateOverTime = 20;
  bool playOnAwake = true;
  SimulationSpace simulationSpace = SimulationSpace::Local;
  ScalingMode scalingMode = ScalingMode::Local;
  TextureSheetAnimation textureSheetAnimation;
  // False: the system is stepped only through Simulate (a UI graphic does that).
  bool simulateInUpdate = true;

  void Play() { playing_ = true; }
  void Stop() { playing_ = false; }
  bool isPlaying() const { return playing_; }
  void Clear() { particles_.clear(); }
  // Emits `count` particles now, up to the maximum.
  void Emit(int count);
  // Advances by `t` seconds.
  void Simulate(float t);
  int particleCount() const { return int(particles_.size()); }
  // Copies the live particles into `out` (at most its size); returns how many.
  int GetParticles(std::vector<Particle>& out) const;
  // Seeds the random directions and seeds, so a test sees the same particles every run.
  void SetSeed(std::uint32_t seed) { random_.seed(seed); }

 protected:
  void Awake() override;
  void Update() override;

 private:
  std::vector<Particle> particles_;
  std::mt19937 random_{12345};
  float emitCarry_ = 0;
  bool playing_ = false;
};

}  // namespace engine

/*
 * Steps a list of particles through time: each step moves and ages the live ones, drops the
 * expired and then emits what the rate has earned, so a new particle first moves on the next step.
 * Stopping halts only that emission, and live particles go on until they expire.
 */
#include "engine/anim/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/time.h"

namespace engine {

float ParticleCurve::Evaluate(float t) const {
  if (keys.empty()) return 0;
  if (t <= keys.front().first) return keys.front().second;
  // Uses the first key at or after t, so keys must be in time order: (0, 0) and (1, 10) give 2.5
  // at 0.25.
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const auto& [t1, v1] = keys[i];
    if (t > t1) continue;
    const auto& [t0, v0] = keys[i - 1];
    return t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
  }
  return keys.back().second;
}

void ParticleSystem::Awake() {
  if (playOnAwake) playing_ = true;
}

void ParticleSystem::Update() {
  if (simulateInUpdate) Simulate(Time::deltaTime());
}

void ParticleSystem::Emit(int count) {
  std::uniform_real_distribution<float> angle(0, 2 * std::numbers::pi_v<float>);
  for (int i = 0; i < count && int(particles_.size()) < maxParticles; ++i) {
    Particle p;
    const float a = angle(random_);
    p.velocity = {std::cos(a) * startSpeed, std::sin(a) * startSpeed, 0};
    p.remainingLifetime = p.startLifetime = startLifetime;
    p.size = startSize;
    p.color = startColor;
    p.rotation = startRotation;
    p.randomSeed = std::uint32_t(random_());
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float t) {
  if (t <= 0) return;
  for (Particle& p : particles_) {
    p.position.x += p.velocity.x * t;
    p.position.y += p.velocity.y * t;
    p.remainingLifetime -= t;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.remainingLifetime <= 0; });
  if (!playing_) return;
  // Carries the fraction over: rate 20 at 60 steps a second earns a third of a particle per step.
  // Whole particles above the maximum are lost, not carried.
  emitCarry_ += rateOverTime * t;
  const int due = int(emitCarry_);
  emitCarry_ -= float(due);
  Emit(due);
}

int ParticleSystem::GetParticles(std::vector<Particle>& out) const {
  const std::size_t n = std::min(out.size(), particles_.size());
  std::copy_n(particles_.begin(), n, out.begin());
  return int(n);
}

}  // namespace engine

#pragma once
// Frame time, as the engine's frame loop advances it. Main thread only.

namespace engine {

struct Time {
  static constexpr float fixedDeltaTime = 0.02f;
  // The largest frame time taken into account; a longer stall (a debugger, a suspended process)
  // counts as this much, so that fixed steps and animations do not try to catch up all at once.
  static constexpr float maximumDeltaTime = 0.3333f;

  static float time();          // seconds since the engine started, in frame steps
  static float deltaTime();     // this frame's duration (the fixed step inside FixedUpdate)
  static float unscaledDeltaTime();
  static int frameCount();      // frames ticked so far; the running frame's number
  static double realtimeSinceStartup();  // wall-clock seconds, not tied to frames

 private:
  friend class Engine;
  static inline double time_ = 0;
  static inline float delta_ = 0;
  static inline float unscaledDelta_ = 0;
  static inline int frame_ = 0;
};

}  // namespace engine

/*
 * Hands out the stored frame clock unchanged, while realtimeSinceStartup counts from its own first
 * call, which starts its timer and returns nearly zero.
 */
#include "engine/core/time.h"

#include <QElapsedTimer>

namespace engine {

float Time::time() { return float(time_); }
float Time::deltaTime() { return delta_; }
float Time::unscaledDeltaTime() { return unscaledDelta_; }
int Time::frameCount() { return frame_; }

double Time::realtimeSinceStartup() {
  static QElapsedTimer t = [] {
    QElapsedTimer e;
    e.start();
    return e;
  }();
  return double(t.nsecsElapsed()) / 1e9;
}

}  // namespace engine

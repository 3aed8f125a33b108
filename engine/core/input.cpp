/*
 * Collects presses between frames and turns them into one frame's down state, while held keys
 * persist until release.
 */
#include "engine/core/input.h"

namespace engine {

void Input::KeyPressed(Key k, bool autoRepeat) {
  if (autoRepeat || held_.contains(int(k))) return;
  held_.insert(int(k));
  pending_.insert(int(k));
}

void Input::KeyReleased(Key k) { held_.remove(int(k)); }

void Input::BeginFrame() {
  down_ = std::move(pending_);
  pending_.clear();
}

}  // namespace engine

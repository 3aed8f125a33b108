#pragma once
// The parental gate in front of the grown-ups' pages and the parent centre. Only the store's
// review of the iPhone app asks it; everywhere else the guarded step runs at once.
#include <functional>

#include "platform/hook.h"

namespace engine {
class Node;
}

namespace maps {

struct ParentalGate {
  // Shows the gate on the screen's gate panel (none when the screen has none). `done` gets true
  // once a grown-up has passed it and it has closed, false for a wrong answer (the gate stays
  // open) and for its close button. Filled by the gate's own subsystem; while unset it never opens.
  static inline platform::Hook<void(engine::Node* panel, std::function<void(bool passed)> done)> show;

  static bool Asked();
  // Runs `step` at once when the gate is not asked, else once a grown-up has passed it.
  static void Then(engine::Node* panel, std::function<void()> step);
};

}  // namespace maps

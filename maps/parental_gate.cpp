/*
 * Runs a guarded step at once unless the platform is iPhone and the review flag is on, in which
 * case it waits for show to report a pass.
 */
#include "maps/parental_gate.h"

#include "engine/core/application.h"
#include "net/global_info.h"

namespace maps {

bool ParentalGate::Asked() {
  return engine::Application::platform() == QLatin1String("iPhone") && net::GlobalInfo::IsAppVerify();
}

void ParentalGate::Then(engine::Node* panel, std::function<void()> step) {
  if (!Asked()) {
    step();
    return;
  }
  show(panel, [step = std::move(step)](bool passed) {
    if (passed) step();
  });
}

}  // namespace maps

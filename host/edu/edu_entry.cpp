/*
 * Opens the edu scene from a button, forwards loading progress to the display code in Launch, and
 * registers the runtime's component types.
 */
#include "host/edu/edu_entry.h"

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "host/edu/edu_ui.h"
#include "host/edu/launch.h"
#include "packages/edu/assets.h"

namespace com::vantrel::starter::edu {

// LoadScene reports failure as text, so an empty result means success.
bool EduEntry::OnEntryEduApp() {
  auto* e = engine::Engine::Instance();
  return e && e->scenes().LoadScene(QString::fromLatin1(Launch::kSceneName)).isEmpty();
}

// The listener captures nothing, so it does not depend on this component staying alive.
void EduEntry::Start() {
  if (entry_) entry_->onClick.AddListener([] { OnEntryEduApp(); });
}

void EduLoading::UpdateSlider(double value) { Launch::UpdateSlider(slider_, text_, float(value)); }

void RegisterEduComponents() {
  engine::ComponentRegistry::Ensure<Launch>();
  engine::ComponentRegistry::Ensure<EduEntry>();
  engine::ComponentRegistry::Ensure<EduLoading>();
  engine::ComponentRegistry::Ensure<Plugins::Tamsor::Assets>();
  RegisterEduUiComponents();
}

}  // namespace com::vantrel::starter::edu

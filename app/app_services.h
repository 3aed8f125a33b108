#pragma once
// Wires the app's services together before the first scene opens: the preference store in the
// data folder, the host layer, the component types of the scene documents, the server client and
// the hooks through which the shell reaches the layers above it.
#include "app/app_setup.h"

namespace app {

// Also makes the consent scene the first one unless another was asked for.
// False, with the reason in `error`, when an option cannot be used.
bool WireServices(Options& options, QString& error);

// Saves and closes what the services keep open for the app's life (the preferences and the study
// database), once the app has ended. Safe to call when `WireServices` never ran.
void CloseServices();

}  // namespace app

#pragma once
// Makes the settings screen's, the parent menu's and the parent centre's components known to
// scene documents by their names.

namespace parent {

void RegisterSettingsComponents();

}  // namespace parent

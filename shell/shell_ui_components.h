#pragma once
// Makes the shell's overlays, dialogs and widgets known to scene documents by their names.

namespace com::vantrel::pelmora {

void RegisterShellUiComponents();

}  // namespace com::vantrel::pelmora

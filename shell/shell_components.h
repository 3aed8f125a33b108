#pragma once
// Makes the shell's components known to scene documents by their names.

namespace com::vantrel::pelmora {

void RegisterShellComponents();

}  // namespace com::vantrel::pelmora

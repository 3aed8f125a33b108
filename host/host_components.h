#pragma once

namespace com::vantrel::starter {

// Makes the lesson host's component types known to scene documents ("MainMono" in "Starter").
void RegisterHostComponents();

}  // namespace com::vantrel::starter

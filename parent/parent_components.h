#pragma once
// Makes the parent pages' components known to scene documents by their names.

namespace parent {

void RegisterParentComponents();

}  // namespace parent

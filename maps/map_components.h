#pragma once
// Makes the course maps' components known to scene documents by their names.

namespace maps {

void RegisterMapComponents();

}  // namespace maps

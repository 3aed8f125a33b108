#pragma once

namespace engine {

// Registers the animation types: the resource loader of skeleton data, and the skeletal-animation
// components by name for scene documents. The app and the test fixtures call it at start-up;
// calling it again changes nothing.
void RegisterAnimTypes();

}  // namespace engine

#pragma once

namespace engine {

// Registers the resource loaders of the media types (audio clips, skeleton data). The engine
// calls it when it is made; calling it again changes nothing.
void RegisterMediaLoaders();

}  // namespace engine

#pragma once

namespace engine {

// Registers the media types: the resource loaders of audio clips and skeleton data, and the
// audio, video and skeletal-animation components by name for scene documents. The engine calls
// it when it is made; calling it again changes nothing.
void RegisterMediaTypes();

}  // namespace engine

#pragma once

namespace engine {

// Registers the media types: the resource loader of audio clips, and the audio and video
// components by name for scene documents. The app and the test fixtures call it at start-up;
// calling it again changes nothing.
void RegisterMediaTypes();

}  // namespace engine

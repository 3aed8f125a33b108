/*
 * Registers the audio clip loader once, however often it is called.
 */
#include "engine/media_loaders.h"

#include "engine/audio_clip.h"

namespace engine {

void RegisterMediaLoaders() {
  static const bool done = [] {
    AudioClip::RegisterLoader();
    return true;
  }();
  (void)done;
}

}  // namespace engine

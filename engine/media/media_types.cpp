/*
 * Registers the clip loader and both media components in a static's initialiser, which runs once;
 * later calls find it done and skip it.
 */
#include "engine/media/media_types.h"

#include "engine/core/component_registry.h"
#include "engine/media/audio_clip.h"
#include "engine/media/audio_source.h"
#include "engine/media/video_player.h"

namespace engine {

void RegisterMediaTypes() {
  static const bool done = [] {
    AudioClip::RegisterLoader();
    ComponentRegistry::Ensure<AudioSource>();
    ComponentRegistry::Ensure<VideoPlayer>();
    return true;
  }();
  (void)done;
}

}  // namespace engine

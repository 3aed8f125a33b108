/*
 * Registers the audio clip and skeleton data loaders, then the audio, video and skeleton
 * components. The initialiser of a function-local static holds the whole list, so it runs on the
 * first call only.
 */
#include "engine/media_types.h"

#include "engine/audio_clip.h"
#include "engine/audio_source.h"
#include "engine/component_registry.h"
#include "engine/skeleton_data.h"
#include "engine/skeleton_graphic.h"
#include "engine/video_player.h"

namespace engine {

void RegisterMediaTypes() {
  static const bool done = [] {
    AudioClip::RegisterLoader();
    SkeletonData::RegisterLoader();
    ComponentRegistry::Ensure<AudioSource>();
    ComponentRegistry::Ensure<VideoPlayer>();
    ComponentRegistry::Ensure<SkeletonGraphic>();
    ComponentRegistry::Ensure<BoneFollower>();
    return true;
  }();
  (void)done;
}

}  // namespace engine

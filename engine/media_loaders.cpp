#include "engine/media_loaders.h"

#include "engine/audio_clip.h"
#include "engine/skeleton_data.h"

namespace engine {

void RegisterMediaLoaders() {
  static const bool done = [] {
    AudioClip::RegisterLoader();
    SkeletonData::RegisterLoader();
    return true;
  }();
  (void)done;
}

}  // namespace engine

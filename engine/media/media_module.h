#pragma once
// Qt Multimedia lives in a module of its own (libpelmora_media.so), loaded at the first sound or
// video: linked into the binary, it and the audio libraries it brings would be loaded and
// relocated before the first frame of every start, while the first sound comes later.
//
// The module holds the device backends; it takes nothing from the engine but the inline bases
// of AudioVoice and VideoBackend, so it loads into the app and into any test program alike.
#include <QString>

namespace engine {

class AudioVoice;
class VideoBackend;

struct MediaModule {
  // Whether the machine has an audio output device.
  bool (*hasOutputDevice)();
  // A voice for the sound file at `path`: decoded as it plays when `streamed`, else kept ready.
  AudioVoice* (*createVoice)(const QString& path, bool streamed);
  // A media player rendering into a video sink, with its sound only `withSound`.
  VideoBackend* (*createVideo)(bool withSound);
};

// The module, loaded at the first call and kept; nullptr (logged once, with `why`) when it
// cannot be loaded. Looked for in PELMORA_MEDIA_MODULE, beside the binary, then where the build
// made it.
const MediaModule* LoadMediaModule(QString* why = nullptr);

}  // namespace engine

// The module's one entry point.
extern "C" const engine::MediaModule* pelmora_media_module();

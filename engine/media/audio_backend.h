#pragma once
// Where sound goes. One backend serves the whole process and is chosen once, at first use:
// Qt Multimedia when the machine has an audio output and PELMORA_AUDIO is not "silent", else the
// silent backend (logged once). Attaching an audio output to a media player with no output device
// crashes Qt 6.4, so nothing of Qt Multimedia's output side is touched in that case.
//
// Timing (what is playing, and until when) is kept by the audio sources on the engine clock, so
// that it is the same with either backend; a backend only makes the sound.
#include <memory>

#include "engine/media/audio_clip.h"

namespace engine {

// One sound being made for one source.
class AudioVoice {
 public:
  virtual ~AudioVoice() = default;
  virtual void Start(bool loop) = 0;
  virtual void Stop() = 0;
  virtual void setVolume(float volume) = 0;
  virtual void setLoop(bool loop) = 0;  // while it sounds
  // Whether the backend is making sound right now (a silent voice never is).
  virtual bool audible() const = 0;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual std::unique_ptr<AudioVoice> CreateVoice(const AudioClipPtr& clip) = 0;
  virtual bool silent() const = 0;

  static AudioBackend& Instance();
  // Replaces the chosen backend (tests, or a setting that turns sound off).
  static void SetInstance(std::unique_ptr<AudioBackend> backend);
  static std::unique_ptr<AudioBackend> CreateSilent();
  // Qt Multimedia, or nothing when there is no output device.
  static std::unique_ptr<AudioBackend> CreateDevice();

  // Chooses the FFmpeg media backend unless QT_MEDIA_BACKEND is set: the GStreamer one aborts on
  // this Qt; and quiets its probing for hardware decoders in the log. Must run before the first
  // Qt Multimedia object exists; the media classes call it.
  static void PrepareEnvironment();
  static bool HasOutputDevice();
};

}  // namespace engine

#pragma once
// A channel that plays one clip at a time.
//
// Its timing runs on the engine's frame clock whatever the backend: a clip put on with Play()
// plays for its length (forever when looping), PlayDelayed(s) starts it s seconds of frame time
// later, and isPlaying() holds from the Play call (the delay included) until the clip has played
// out or Stop() was called. Putting another clip on the source stops the one that plays.
// A source that is disabled or destroyed stops.
#include <memory>

#include "engine/media/audio_clip.h"
#include "engine/core/component.h"

namespace engine {

class AudioVoice;

class AudioSource : public Component {
  Q_OBJECT
  Q_PROPERTY(float volume READ volume WRITE setVolume)
  Q_PROPERTY(bool loop READ loop WRITE setLoop)

 public:
  AudioSource();
  ~AudioSource() override;

  const AudioClipPtr& clip() const { return clip_; }
  void setClip(AudioClipPtr clip);
  float volume() const { return volume_; }
  void setVolume(float v);  // 0..1
  bool loop() const { return loop_; }
  void setLoop(bool loop);

  Q_INVOKABLE void Play() { PlayDelayed(0); }
  Q_INVOKABLE void PlayDelayed(float seconds);
  Q_INVOKABLE void Stop();
  bool isPlaying() const;
  // Seconds into the clip (0 before a delayed start).
  float time() const;
  // The backend's voice for the current clip, once it has sounded.
  const AudioVoice* voice() const { return voice_.get(); }

 protected:
  void Update() override;
  void OnDisable() override { Stop(); }
  void OnDestroy() override;

 private:
  void StartVoice();
  double Now() const;

  AudioClipPtr clip_;
  std::unique_ptr<AudioVoice> voice_;
  float volume_ = 1;
  bool loop_ = false;
  bool scheduled_ = false;  // Play asked for and not stopped
  bool sounding_ = false;   // the voice was started
  double startAt_ = 0;
};

}  // namespace engine

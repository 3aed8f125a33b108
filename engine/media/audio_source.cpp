/*
 * Keeps playback as arithmetic on frame time: startAt_ marks where the clip began, and isPlaying
 * and time work from it without asking the voice. PlayDelayed sets the schedule, and StartVoice
 * runs from there or, after a delay, from the Update that reaches startAt_. Update also stops a
 * clip that has run out.
 */
#include "engine/media/audio_source.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cmath>

#include "engine/media/audio_backend.h"
#include "engine/core/time.h"

Q_DECLARE_LOGGING_CATEGORY(lcAudio)

namespace engine {

AudioSource::AudioSource() = default;
AudioSource::~AudioSource() = default;

double AudioSource::Now() const { return Time::time(); }

void AudioSource::setClip(AudioClipPtr clip) {
  if (clip == clip_) return;
  Stop();
  // StartVoice reuses an existing voice while the clip is loaded, so one kept from the old clip
  // would sound in place of the new one.
  voice_.reset();
  clip_ = std::move(clip);
}

void AudioSource::setVolume(float v) {
  volume_ = std::clamp(v, 0.f, 1.f);
  if (voice_) voice_->setVolume(volume_);
}

void AudioSource::setLoop(bool loop) {
  if (loop == loop_) return;
  loop_ = loop;
  if (!sounding_ || !voice_) return;
  voice_->setLoop(loop_);
  // A clip that stops looping plays its current pass to the end.
  if (!loop_) {
    const double length = clip_ ? clip_->length() : 0;
    // Moves the start to that of the current pass. A 4 s clip begun at 10 and now at 23 is 1 s
    // into its pass, so startAt_ becomes 22 and it ends at 26; left at 10, it would count as over
    // since 14.
    startAt_ = Now() - (length > 0 ? std::fmod(Now() - startAt_, length) : 0);
  }
}

void AudioSource::PlayDelayed(float seconds) {
  if (destroyed()) return;
  if (!isActiveAndEnabled()) {
    qCWarning(lcAudio) << "an audio source on an inactive object cannot play";
    return;
  }
  if (sounding_ && voice_) voice_->Stop();
  sounding_ = false;
  scheduled_ = clip_ != nullptr;
  if (!clip_) return;
  startAt_ = Now() + std::max(0.f, seconds);
  if (seconds <= 0) StartVoice();
}

void AudioSource::StartVoice() {
  if (!voice_ || clip_->loadState() != AudioDataLoadState::Loaded) {
    clip_->LoadAudioData();
    voice_ = AudioBackend::Instance().CreateVoice(clip_);
  }
  voice_->setVolume(volume_);
  voice_->Start(loop_);
  sounding_ = true;
}

void AudioSource::Stop() {
  if (sounding_ && voice_) voice_->Stop();
  sounding_ = false;
  scheduled_ = false;
}

bool AudioSource::isPlaying() const {
  if (!scheduled_ || !clip_) return false;
  return loop_ || Now() < startAt_ + clip_->length();
}

float AudioSource::time() const {
  if (!isPlaying()) return 0;
  const double t = std::max(0.0, Now() - startAt_);
  const double length = clip_->length();
  return float(loop_ && length > 0 ? std::fmod(t, length) : t);
}

void AudioSource::Update() {
  if (!scheduled_) return;
  if (!sounding_ && Now() >= startAt_) StartVoice();
  if (!isPlaying()) Stop();
}

void AudioSource::OnDestroy() {
  Stop();
  voice_.reset();
}

}  // namespace engine

/*
 * Plays music, effects and the button click through audio sources added to its own node. Music
 * asked for by name is loaded first and then joins music given as a clip in PlayClip(). Two
 * counters settle the races between loads, fades and new requests: one tells a finished load that
 * it was overtaken, the other tells a finished fade-out whether the channel has been given new
 * music. Awake() creates the music and click channels, so it must have run before anything is
 * played.
 */
#include "shell/sound_manager.h"

#include <QEasingCurve>

#include "engine/anim/tween.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "shell/user_prefs.h"

namespace com::vantrel::pelmora {

namespace {

constexpr int kPoolCapacity = 10;
constexpr char kMissingClipWarning[] = "播放声音失败：clip不能为空";

float MusicVolume() {
  return platform::Prefs::Instance().GetFloat(QLatin1String(SoundManager::kMusicVolumeKey), SoundManager::kDefaultVolume);
}

float EffectVolume() {
  return platform::Prefs::Instance().GetFloat(QLatin1String(SoundManager::kEffectVolumeKey), SoundManager::kDefaultVolume);
}

}  // namespace

void SoundManager::Awake() {
  // A copy that loses the claim leaves here without adding any audio source.
  if (!Persistent::Claim(this)) return;
  // Room, not a limit: with ten channels busy, PlaySound() adds an eleventh.
  _audios.reserve(kPoolCapacity);
  _bgmAudio = node()->AddComponent<engine::AudioSource>();
  _buttonAudio = node()->AddComponent<engine::AudioSource>();
  _musicEnable = UserPrefs::Music();
}

void SoundManager::OnDestroy() { Persistent::Release(this); }

void SoundManager::PlayButton() {
  // ReleaseButtonClip() empties the channel but keeps _buttonClip, so the load state decides here
  // whether the clip can be replayed or has to be loaded again.
  if (_buttonClip && _buttonClip->loadState() != engine::AudioDataLoadState::Unloaded && _buttonClipResourceRequest) {
    _buttonAudio->setClip(_buttonClip);
    _buttonAudio->Play();
  } else {
    LoadButtonClip();
  }
  // Cancelling first restarts the countdown: clicks at 0 s and 2 s lead to one release at 5 s, not
  // one at 3 s.
  CancelInvoke(QStringLiteral("ReleaseButtonClip"));
  Invoke(QStringLiteral("ReleaseButtonClip"), kButtonReleaseDelay);
}

void SoundManager::LoadButtonClip() {
  // Every click made while a load runs starts one of its own, and each plays once it is done.
  auto request = engine::Resources::LoadAsync<engine::AudioClip>(QLatin1String(kButtonClipPath));
  _buttonClipResourceRequest = request;
  QPointer<SoundManager> self(this);
  request->OnCompleted([self](engine::AsyncOperation& op) {
    if (!self || self->destroyed()) return;
    self->_buttonClip = static_cast<ClipRequest&>(op).asset();
    if (!self->_buttonClip) return;
    self->_buttonAudio->setClip(self->_buttonClip);
    self->_buttonAudio->Play();
  });
}

void SoundManager::ReleaseButtonClip() {
  _buttonAudio->setClip(nullptr);
  engine::Resources::UnloadUnused();
}

engine::AudioSource* SoundManager::PlaySound(engine::AudioClipPtr clip, float volume, bool loop) {
  return PlaySound(std::move(clip), volume, 0, loop);
}

engine::AudioSource* SoundManager::PlaySound(engine::AudioClipPtr clip, float /*volume*/, float delay, bool loop) {
  if (!clip) platform::Log::Warning(QString::fromUtf8(kMissingClipWarning));
  engine::AudioSource* channel = nullptr;
  // Channels are reused in the order they were created, so a caller that keeps the returned
  // pointer may later find another caller's sound on it.
  for (engine::AudioSource* source : _audios)
    if (!source->isPlaying()) {
      channel = source;
      break;
    }
  if (!channel) {
    channel = node()->AddComponent<engine::AudioSource>();
    _audios.push_back(channel);
  }
  channel->setClip(std::move(clip));
  channel->setVolume(EffectVolume());
  channel->setLoop(loop);
  if (delay <= 0)
    channel->Play();
  else
    channel->PlayDelayed(delay);
  return channel;
}

void SoundManager::PlayBgm(engine::AudioClipPtr clip, float /*volume*/, float delay, float fade, bool loop) {
  // Moving the counter makes a load by name that is still under way stale, so it cannot replace
  // this clip when it finishes.
  ++_musicRequest;
  PlayClip(std::move(clip), delay, fade, loop);
}

void SoundManager::PlayClip(engine::AudioClipPtr clip, float delay, float fade, bool loop) {
  const float volume = MusicVolume();
  if (volume <= 0) {
    engine::Resources::UnloadUnused();
    return;
  }
  ++_musicStarts;
  // A fade still running from an earlier start or stop would keep changing the volume that is set
  // below.
  engine::DOTween::Kill(_bgmAudio);
  _bgmAudio->setClip(std::move(clip));
  // With a preference of 0.6 and a fade of 2, the music starts at 0 and the tween below brings it
  // to 0.6 in 2 s; without a fade it starts at 0.6.
  _bgmAudio->setVolume(fade > 0 ? 0 : volume);
  _bgmAudio->setLoop(loop);
  if (delay <= 0)
    _bgmAudio->Play();
  else
    _bgmAudio->PlayDelayed(delay);
  if (fade > 0) {
    // The fade-in begins when the music does.
    engine::DOFade(_bgmAudio, volume, fade)->SetEase(QEasingCurve::Linear)->SetDelay(delay > 0 ? delay : 0);
  }
}

void SoundManager::PlayBgm(const QString& name, float /*volume*/, float delay, float fade, bool loop) {
  CBackgroundMusicName = name;
  // If this request gets ticket 5 and a stop then moves the counter to 6, the load finds 5 against
  // 6 and plays nothing.
  const std::uint64_t ticket = ++_musicRequest;
  auto request = engine::Resources::LoadAsync<engine::AudioClip>(QLatin1String(kMusicFolder) + name);
  QPointer<SoundManager> self(this);
  request->OnCompleted([self, name, ticket, delay, fade, loop](engine::AsyncOperation& op) {
    if (!self || self->destroyed()) return;
    engine::AudioClipPtr clip = static_cast<ClipRequest&>(op).asset();
    // The name is compared as well because CBackgroundMusicName is public and can change without a
    // new ticket.
    if (!clip || ticket != self->_musicRequest || self->CBackgroundMusicName != name) return;
    clip->setName(name);
    self->PlayClip(std::move(clip), delay, fade, loop);
  });
}

void SoundManager::StopBgm(float fade) {
  ++_musicRequest;
  // Taken before the fade: if it is 4 here and PlayClip() makes it 5 meanwhile, the completion
  // below leaves the new music alone.
  const std::uint64_t ticket = _musicStarts;
  engine::DOTween::Kill(_bgmAudio);
  if (fade <= 0) {
    StopMusicNow();
    return;
  }
  QPointer<SoundManager> self(this);
  engine::DOFade(_bgmAudio, 0, fade)->SetEase(QEasingCurve::Linear)->OnComplete([self, ticket] {
    if (self && ticket == self->_musicStarts) self->StopMusicNow();
  });
}

void SoundManager::StopMusicNow() {
  _bgmAudio->Stop();
  // The channel lets go of the clip before the unload, so that it no longer keeps the clip in use.
  _bgmAudio->setClip(nullptr);
  engine::Resources::UnloadUnused();
}

void SoundManager::StopAllSound() {
  for (engine::AudioSource* source : _audios) source->Stop();
}

void SoundManager::SetMusicEnable(bool on) {
  _musicEnable = on;
  UserPrefs::SetMusic(on);
  // Switching on only stores the choice; no music is started here.
  if (!on && _bgmAudio->isPlaying()) StopBgm(kMusicSwitchOffFade);
}

SoundYieldInstruction::SoundYieldInstruction(engine::AudioSource* source)
    : _source(source), _clip(source ? source->clip() : nullptr) {}

// The clip is compared because PlaySound() reuses idle channels, and a wait must not last through
// someone else's sound. A null source ends the wait at the first poll, while the same clip
// restarted between two polls prolongs it.
bool SoundYieldInstruction::KeepWaiting() {
  return _source && !_source->destroyed() && _source->isPlaying() && _source->clip() == _clip;
}

}  // namespace com::vantrel::pelmora

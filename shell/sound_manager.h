#pragma once
// The persistent sound service: one music channel, one button-click channel and a pool of effect
// channels that only grows. Volumes never come from the callers: music plays at the preference
// "prefs_bm" and every effect at "prefs_mm" (both written by the settings screen).
//
// It lives on a scene object of the first scenes, so it exists before the start-up video; the
// first copy to wake is the one instance and survives scene switches, later copies destroy
// themselves. Main thread only.
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/media/audio_clip.h"
#include "engine/media/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/persistent_instance.h"
#include "engine/core/resources.h"
#include "engine/core/routine.h"

namespace com::vantrel::pelmora {

class SoundManager : public engine::Component, public engine::PersistentInstance<SoundManager> {
  Q_OBJECT

 public:
  static constexpr char kMusicVolumeKey[] = "prefs_bm";
  static constexpr char kEffectVolumeKey[] = "prefs_mm";
  static constexpr float kDefaultVolume = 0.6f;
  static constexpr char kButtonClipPath[] = "Audio/2";
  static constexpr char kMusicFolder[] = "Audio/bgm/";
  static constexpr float kButtonReleaseDelay = 3.f;
  static constexpr float kMusicSwitchOffFade = 0.5f;

  // The music channel (the pinyin map reads it).
  engine::AudioSource* BgmAudio() const { return _bgmAudio; }
  // The last music asked for by name; the web view resumes it.
  QString CBackgroundMusicName;

  // The button click. The first click loads the clip in the background and plays when it is
  // there; the channel lets go of it 3 s after the last click.
  void PlayButton();

  // An effect on the first pooled channel that is not playing (a new one when all are); plays at
  // "prefs_mm" whatever `volume` says, after `delay` seconds when that is above 0. The channel is
  // returned so that the caller can stop it or wait for it.
  engine::AudioSource* PlaySound(engine::AudioClipPtr clip, float volume, float delay, bool loop);
  engine::AudioSource* PlaySound(engine::AudioClipPtr clip, float volume, bool loop);

  // Music at "prefs_bm" (none, and the playing music untouched, when that is 0 or below);
  // `volume` is not used; with `fade` above 0 it fades in from silence once it starts.
  void PlayBgm(engine::AudioClipPtr clip, float volume, float delay, float fade, bool loop);
  // Loads "Audio/bgm/" + name in the background, then plays it as above. The music asked for
  // last wins: a load that finishes after a later request (another music, or a stop) is dropped.
  void PlayBgm(const QString& name, float volume, float delay, float fade, bool loop);
  // Stops the music, fading out over `fade` seconds when that is above 0.
  void StopBgm(float fade);
  // Stops every effect channel; the music and the click go on.
  void StopAllSound();

  bool MusicEnable() const { return _musicEnable; }
  // Stored for the signed-in user too; switching it off fades out the music that plays.
  void SetMusicEnable(bool on);

  // Lets the click channel go of its clip and hands unused resources back.
  Q_INVOKABLE void ReleaseButtonClip();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  using Persistent = engine::PersistentInstance<SoundManager>;
  using ClipRequest = engine::ResourceRequest<engine::AudioClip>;

  void LoadButtonClip();
  void PlayClip(engine::AudioClipPtr clip, float delay, float fade, bool loop);
  void StopMusicNow();

  engine::AudioSource* _bgmAudio = nullptr;
  engine::AudioSource* _buttonAudio = nullptr;
  std::vector<engine::AudioSource*> _audios;
  engine::AudioClipPtr _buttonClip;
  std::shared_ptr<ClipRequest> _buttonClipResourceRequest;
  bool _musicEnable = true;
  // Counts music requests (play by clip or by name, stop). A background load plays only while no
  // later request has been made.
  std::uint64_t _musicRequest = 0;
  // Counts the times music was put on the channel. A fade-out stops the channel only while nothing
  // started after it: a later request that plays nothing leaves the fade-out to finish its stop.
  std::uint64_t _musicStarts = 0;
};

// Keeps a routine waiting while `source` plays the clip it held when the wait began; ends as soon
// as the channel stops or another clip is put on it.
class SoundYieldInstruction : public engine::YieldInstruction {
 public:
  explicit SoundYieldInstruction(engine::AudioSource* source);
  bool KeepWaiting() override;

 private:
  QPointer<engine::AudioSource> _source;
  engine::AudioClipPtr _clip;
};

}  // namespace com::vantrel::pelmora

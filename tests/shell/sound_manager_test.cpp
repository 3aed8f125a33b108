/*
 * Checks how the sound service shares out its channels: one source for music, one for the click
 * and a pool for effects that grows on demand. The tests ask it to play or stop, advance the clock
 * by fixed frames, then read volume, clip and playing state off the sources. Volumes come from the
 * preference store, not from the arguments. Music asked for by name is loaded in the background,
 * so those tests run frames until no load is pending before they judge the result.
 */
#include "shell/sound_manager.h"

#include <QTemporaryDir>

#include "engine/core/application.h"
#include "engine/media/audio_backend.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "platform/prefs.h"
#include "shell/shell_components.h"
#include "shell/user_prefs.h"
#include "tests/engine/engine_fixture.h"

namespace com::vantrel::pelmora {
namespace {

using engine::AudioClip;
using engine::AudioClipPtr;
using engine::AudioSource;
using engine::Resources;

// The shipped clips, played through the silent backend on the manual clock.
class SoundManagerTest : public engine::test::EngineTest {
 protected:
  // The preference file, the backend and the assets path are all in place before the service is
  // created. The unload drops clips that an earlier test left in the shared cache, so that each
  // test starts with its loads still to do.
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(prefsDir_.isValid());
    platform::Prefs::SetInstanceFile(prefsDir_.filePath(QStringLiteral("prefs.sqlite3")));
    engine::AudioBackend::SetInstance(engine::AudioBackend::CreateSilent());
    engine::Application::setAssetsPath(QStringLiteral(PELMORA_ASSETS_DIR));
    Resources::UnloadUnused();
    RegisterShellComponents();
    sound = engine_->CreateNode("SoundManager")->AddComponent<SoundManager>();
    ASSERT_EQ(SoundManager::Instance(), sound);
  }
  // The backend is taken away last, after the base teardown and the unloading of clips, so neither
  // of them runs without it.
  void TearDown() override {
    EngineTest::TearDown();
    Resources::UnloadUnused();
    engine::AudioBackend::SetInstance(nullptr);
  }
  // Loads on the spot, unlike the service's requests by name. Holding the returned pointer keeps
  // the clip from being unloaded as unused.
  static AudioClipPtr Clip(const char* path) { return Resources::Load<AudioClip>(QString::fromLatin1(path)); }
  // Writes the keys the service reads: "prefs_bm" for music and "prefs_mm" for effects. A change
  // made while music plays counts for the next request.
  static void SetVolumes(float music, float effects) {
    platform::Prefs::Instance().SetFloat(QStringLiteral("prefs_bm"), music);
    platform::Prefs::Instance().SetFloat(QStringLiteral("prefs_mm"), effects);
  }
  // Gives the clip's name only while the music source is really playing, and an empty string when
  // it is stopped or has no clip.
  QString Playing() const {
    AudioSource* bgm = sound->BgmAudio();
    return bgm->isPlaying() && bgm->clip() ? bgm->clip()->name() : QString();
  }
  // The click channel is the second source the service adds to its object.
  AudioSource* ButtonChannel() const { return sound->node()->GetComponents<AudioSource>().at(1); }
  // Waits for the loads only; the tests run a few more frames afterwards so that the service can
  // act on what has arrived.
  bool LoadsSettled() {
    return FramesUntil([] { return Resources::pendingCount() == 0; });
  }

  QTemporaryDir prefsDir_;
  SoundManager* sound = nullptr;
};

TEST_F(SoundManagerTest, EffectsPlayAtTheEffectVolumeWhateverTheCallerPasses) {
  SetVolumes(0.6f, 0.3f);
  AudioClipPtr click = Clip("Audio/2");
  ASSERT_TRUE(click);
  for (float asked : {1.0f, 0.0f, 0.75f}) {
    AudioSource* channel = sound->PlaySound(click, asked, 0, false);
    EXPECT_FLOAT_EQ(channel->volume(), 0.3f);
    EXPECT_TRUE(channel->isPlaying());
    channel->Stop();
  }
  // The delay is 0.5 s: after 6 frames of 0.05 s, at 0.3 s, the clip has not moved; after 12, at
  // 0.6 s, it has.
  AudioSource* delayed = sound->PlaySound(Clip("Audio/bgm/bgm"), 1.0f, 0.5f, false);
  Frames(6, 0.05f);
  EXPECT_FLOAT_EQ(delayed->time(), 0) << "still waiting for its delay";
  Frames(6, 0.05f);
  EXPECT_GT(delayed->time(), 0);

  AudioSource* none = sound->PlaySound(nullptr, 1.0f, false);
  ASSERT_TRUE(none) << "a missing clip still gets a channel back";
  EXPECT_FALSE(none->isPlaying());
}

TEST_F(SoundManagerTest, ThePoolGrowsForOverlappingEffectsAndReusesStoppedChannels) {
  AudioClipPtr click = Clip("Audio/2");
  AudioClipPtr longer = Clip("Audio/bgm/bgm");
  AudioSource* a = sound->PlaySound(click, 1, 0, false);
  AudioSource* b = sound->PlaySound(longer, 1, 0, false);
  AudioSource* c = sound->PlaySound(longer, 1, 0, false);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_NE(a, c);
  Frames(10, 0.05f);  // the click has played out, the others go on
  ASSERT_FALSE(a->isPlaying());
  ASSERT_TRUE(b->isPlaying());
  EXPECT_EQ(sound->PlaySound(longer, 1, 0, false), a);
  // The music and click sources plus three pool channels. The fourth effect took over the stopped
  // one, so the count did not grow.
  EXPECT_EQ(sound->node()->GetComponents<AudioSource>().size(), 2u + 3u);
}

// The fade takes 2 s up to the stored 0.8: after 10 frames of 0.1 s it is half way, at 0.4, and
// after 21 it has arrived.
TEST_F(SoundManagerTest, MusicFadesInFromSilenceToTheMusicVolume) {
  SetVolumes(0.8f, 0.6f);
  sound->PlayBgm(Clip("Audio/bgm/homebgm"), 1.0f, 0, 2.0f, true);
  AudioSource* bgm = sound->BgmAudio();
  EXPECT_TRUE(bgm->isPlaying());
  EXPECT_FLOAT_EQ(bgm->volume(), 0);
  Frames(10, 0.1f);
  EXPECT_NEAR(bgm->volume(), 0.4f, 0.05f);
  Frames(11, 0.1f);
  EXPECT_FLOAT_EQ(bgm->volume(), 0.8f);

  // Asks for 0.1 and still gets 0.8: the argument has no say in the music volume either.
  sound->PlayBgm(Clip("Audio/bgm/1bgm"), 0.1f, 0, 0, true);
  EXPECT_FLOAT_EQ(bgm->volume(), 0.8f) << "without a fade it starts at the music volume";
}

TEST_F(SoundManagerTest, WithTheMusicVolumeAtZeroNothingStartsAndPlayingMusicGoesOn) {
  SetVolumes(0.6f, 0.6f);
  AudioClipPtr bgm = Clip("Audio/bgm/bgm");
  sound->PlayBgm(bgm, 1, 0, 0, true);
  // Set to zero only after the first music has started, because at zero that request would start
  // nothing.
  SetVolumes(0.f, 0.6f);
  sound->PlayBgm(QStringLiteral("homebgm"), 1, 0, 0, true);
  ASSERT_TRUE(LoadsSettled());
  Frames(2);
  EXPECT_EQ(sound->BgmAudio()->clip(), bgm);
  EXPECT_TRUE(sound->BgmAudio()->isPlaying());
}

TEST_F(SoundManagerTest, TheMusicAskedForLastWinsWhicheverLoadFinishesFirst) {
  struct Case {
    const char* name;
    const char* cached;  // loads of this one finish at once, the other's on a worker later
  };
  for (const Case& c : {Case{"later request loads first", "Audio/bgm/szbgm"},
                        Case{"earlier request loads first", "Audio/bgm/bgm"}}) {
    SCOPED_TRACE(c.name);
    // Stopping and unloading removes what the previous case left in the cache; otherwise both
    // names would load at once and the order under test would be lost.
    sound->StopBgm(0);
    Resources::UnloadUnused();
    // Held until the end of the pass, so this clip stays cached. With "szbgm" cached, the later
    // request is served first and the late arrival of "bgm" must not replace it.
    AudioClipPtr held = Clip(c.cached);
    sound->PlayBgm(QStringLiteral("bgm"), 1, 0, 0, true);
    sound->PlayBgm(QStringLiteral("szbgm"), 1, 0, 0, true);
    ASSERT_TRUE(LoadsSettled());
    Frames(3);
    EXPECT_EQ(Playing(), QStringLiteral("szbgm"));
    EXPECT_EQ(sound->CBackgroundMusicName, QStringLiteral("szbgm"));
  }

  // A stop asked for after the request is later still.
  sound->StopBgm(0);
  Resources::UnloadUnused();
  // The load is still under way when the stop comes, and its arrival must not start the music
  // after all.
  sound->PlayBgm(QStringLiteral("2bgm"), 1, 0, 0, true);
  sound->StopBgm(0);
  ASSERT_TRUE(LoadsSettled());
  Frames(3);
  EXPECT_EQ(Playing(), QString());

  // An unknown name plays nothing and leaves the music as it was.
  sound->PlayBgm(QStringLiteral("3bgm"), 1, 0, 0, true);
  ASSERT_TRUE(FramesUntil([&] { return Playing() == QStringLiteral("3bgm"); }));
  sound->PlayBgm(QStringLiteral("no-such-music"), 1, 0, 0, true);
  ASSERT_TRUE(LoadsSettled());
  Frames(2);
  EXPECT_EQ(Playing(), QStringLiteral("3bgm"));
}

TEST_F(SoundManagerTest, AFadeOutStillRunningDoesNotStopMusicStartedAfterIt) {
  SetVolumes(0.5f, 0.6f);
  sound->PlayBgm(Clip("Audio/bgm/bgm"), 1, 0, 0, true);
  sound->StopBgm(1.0f);
  Frames(5, 0.1f);
  // Half of the 1 s fade has passed, so the volume has gone from 0.5 to about 0.25.
  EXPECT_NEAR(sound->BgmAudio()->volume(), 0.25f, 0.05f);
  AudioClipPtr next = Clip("Audio/bgm/homebgm");
  sound->PlayBgm(next, 1, 0, 0, true);
  // These 2 s reach well past the end of the old fade-out, which would have silenced the new music
  // if it were still in force.
  Frames(20, 0.1f);
  EXPECT_EQ(sound->BgmAudio()->clip(), next);
  EXPECT_TRUE(sound->BgmAudio()->isPlaying());
  EXPECT_FLOAT_EQ(sound->BgmAudio()->volume(), 0.5f);

  sound->StopBgm(1.0f);
  Frames(11, 0.1f);
  EXPECT_FALSE(sound->BgmAudio()->isPlaying());
  EXPECT_EQ(sound->BgmAudio()->clip(), nullptr);
}

// The counterpart of the test above: only music that really starts may call off a running
// fade-out. A request that comes to nothing must leave it to finish and release the clip.
TEST_F(SoundManagerTest, AFadeOutStillStopsTheMusicWhenWhatWasAskedForAfterItPlaysNothing) {
  struct Case {
    const char* name;
    float musicVolume;
    const char* request;  // a music name, or a clip path when it starts with "Audio/"
  };
  for (const Case& c : {Case{"an unknown music name", 0.5f, "no-such-music"},
                        Case{"a clip with the music volume at zero", 0.f, "Audio/bgm/homebgm"},
                        Case{"a name with the music volume at zero", 0.f, "homebgm"}}) {
    SCOPED_TRACE(c.name);
    // Back above zero for each case, since the one before may have left the music volume at zero,
    // and then there would be no music to fade.
    SetVolumes(0.5f, 0.6f);
    sound->PlayBgm(Clip("Audio/bgm/bgm"), 1, 0, 0, true);
    sound->StopBgm(1.0f);
    Frames(3, 0.1f);
    SetVolumes(c.musicVolume, 0.6f);
    const QString request = QString::fromLatin1(c.request);
    if (request.startsWith(QStringLiteral("Audio/")))
      sound->PlayBgm(Clip(c.request), 1, 0, 0, true);
    else
      sound->PlayBgm(request, 1, 0, 0, true);
    ASSERT_TRUE(LoadsSettled());
    // With the 3 frames before the request this makes at least 1.5 s, enough for the 1 s fade to
    // end.
    Frames(12, 0.1f);
    EXPECT_FALSE(sound->BgmAudio()->isPlaying());
    EXPECT_EQ(sound->BgmAudio()->clip(), nullptr);
  }
}

TEST_F(SoundManagerTest, TheClickLoadsOncePlaysAtOnceLaterAndIsLetGoAfterThreeSeconds) {
  sound->PlayButton();
  AudioSource* button = ButtonChannel();
  EXPECT_FALSE(button->isPlaying()) << "the first click waits for its load";
  ASSERT_TRUE(FramesUntil([&] { return button->isPlaying(); }));
  AudioClipPtr clip = button->clip();
  ASSERT_TRUE(clip);

  Frames(31, 0.1f);
  EXPECT_EQ(button->clip(), nullptr) << "released 3 s after the click";
  sound->PlayButton();
  EXPECT_TRUE(button->isPlaying()) << "the service keeps the clip, so later clicks play at once";
  EXPECT_EQ(button->clip(), clip);
  // Clicks at 0 s and 2.5 s, then a check at 5 s: more than 3 s after the first click but only 2.5
  // s after the second, so the clip must still be there.
  Frames(25, 0.1f);
  sound->PlayButton();
  Frames(25, 0.1f);
  EXPECT_EQ(button->clip(), clip) << "each click moves the release 3 s on";
}

TEST_F(SoundManagerTest, StopAllSoundSparesTheMusicAndTheClick) {
  sound->PlayBgm(Clip("Audio/bgm/bgm"), 1, 0, 0, true);
  sound->PlayButton();
  AudioSource* button = ButtonChannel();
  // No frame runs between this wait and the checks below, so the short click cannot end by itself
  // before they look at it.
  ASSERT_TRUE(FramesUntil([&] { return button->isPlaying(); }));
  // The two sounds differ in their last argument, and the stop has to reach both kinds.
  AudioSource* effect = sound->PlaySound(Clip("Audio/bgm/szbgm"), 1, 0, true);
  AudioSource* voice = sound->PlaySound(Clip("Audio/bgm/2bgm"), 1, 0, false);

  sound->StopAllSound();

  EXPECT_FALSE(effect->isPlaying());
  EXPECT_FALSE(voice->isPlaying());
  EXPECT_TRUE(sound->BgmAudio()->isPlaying());
  EXPECT_TRUE(button->isPlaying());
}

TEST_F(SoundManagerTest, SwitchingMusicOffStoresItAndFadesTheMusicOut) {
  EXPECT_TRUE(sound->MusicEnable());
  sound->PlayBgm(Clip("Audio/bgm/bgm"), 1, 0, 0, true);
  sound->SetMusicEnable(false);
  EXPECT_FALSE(UserPrefs::Music());
  EXPECT_TRUE(sound->BgmAudio()->isPlaying());
  // The setting is stored at once, but the music is still playing right after the call and is gone
  // within 0.6 s.
  Frames(6, 0.1f);
  EXPECT_FALSE(sound->BgmAudio()->isPlaying());
}

TEST_F(SoundManagerTest, AVoiceWaitEndsWhenTheChannelStopsOrGetsAnotherClip) {
  AudioClipPtr voiceClip = Clip("Audio/bgm/bgm");
  AudioSource* channel = sound->PlaySound(voiceClip, 1, 0, true);
  SoundYieldInstruction wait(channel);
  Frames(3);
  EXPECT_TRUE(wait.KeepWaiting());
  // The channel goes on playing, but with another clip. The wait has to notice the change of clip,
  // or whoever waits for the voice would sit through the next sound as well.
  channel->setClip(Clip("Audio/bgm/homebgm"));
  channel->Play();
  EXPECT_TRUE(channel->isPlaying());
  EXPECT_FALSE(wait.KeepWaiting());

  // A wait made now belongs to the new clip, so it holds until the channel stops.
  SoundYieldInstruction second(channel);
  EXPECT_TRUE(second.KeepWaiting());
  channel->Stop();
  EXPECT_FALSE(second.KeepWaiting());
}

TEST_F(SoundManagerTest, ALaterCopyOfTheServiceDestroysItself) {
  // SetUp pointed the engine at the shipped assets; this goes back to the test's own folder, where
  // the scene written next is to be found.
  engine::Application::setAssetsPath(assets_.path());
  WriteScene("Logo", R"({"nodes": [{"name": "Audio", "components": [{"type": "SoundManager"}]}]})");
  ASSERT_EQ(engine_->scenes().LoadScene("Logo"), "");
  Frames(1);
  EXPECT_EQ(SoundManager::Instance(), sound);
  // The later copy removes its whole node, while the first service stays the instance.
  EXPECT_EQ(engine_->scenes().Find("Audio"), nullptr);
}

}  // namespace
}  // namespace com::vantrel::pelmora

#include "engine/media/audio_backend.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QLibrary>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/version.h>
}

Q_LOGGING_CATEGORY(lcAudio, "pelmora.audio")

namespace engine {
namespace {

// Stands in for an audio device where there is none (and in tests): it makes no sound. The
// sources still keep their timing on the engine clock.
class SilentBackend final : public AudioBackend {
  class Voice final : public AudioVoice {
   public:
    void Start(bool) override {}
    void Stop() override {}
    void setVolume(float) override {}
    void setLoop(bool) override {}
    bool audible() const override { return false; }
  };

 public:
  std::unique_ptr<AudioVoice> CreateVoice(const AudioClipPtr&) override { return std::make_unique<Voice>(); }
  bool silent() const override { return true; }
};

// Short effects: the low-latency player keeps the decoded samples ready.
class EffectVoice final : public AudioVoice {
 public:
  explicit EffectVoice(const AudioClipPtr& clip) : effect_(QMediaDevices::defaultAudioOutput()) {
    effect_.setSource(QUrl::fromLocalFile(clip->filePath()));
  }
  void Start(bool loop) override {
    effect_.stop();
    effect_.setLoopCount(loop ? int(QSoundEffect::Infinite) : 1);
    effect_.play();  // queued until the samples are loaded
  }
  void Stop() override { effect_.stop(); }
  void setVolume(float v) override { effect_.setVolume(v); }
  void setLoop(bool loop) override { effect_.setLoopCount(loop ? int(QSoundEffect::Infinite) : 1); }
  bool audible() const override { return effect_.isPlaying(); }

 private:
  QSoundEffect effect_;
};

// Music and long sounds: decoded as they play.
class StreamVoice final : public AudioVoice {
 public:
  explicit StreamVoice(const AudioClipPtr& clip) {
    player_.setAudioOutput(&output_);
    player_.setSource(QUrl::fromLocalFile(clip->filePath()));
    QObject::connect(&player_, &QMediaPlayer::errorOccurred, &player_,
                     [](QMediaPlayer::Error, const QString& text) { qCWarning(lcAudio) << "playback:" << text; });
  }
  ~StreamVoice() override { player_.stop(); }
  void Start(bool loop) override {
    player_.setLoops(loop ? int(QMediaPlayer::Infinite) : 1);
    player_.setPosition(0);
    player_.play();
  }
  void Stop() override { player_.stop(); }
  void setVolume(float v) override { output_.setVolume(v); }
  void setLoop(bool loop) override { player_.setLoops(loop ? int(QMediaPlayer::Infinite) : 1); }
  bool audible() const override { return player_.playbackState() == QMediaPlayer::PlayingState; }

 private:
  QAudioOutput output_;
  QMediaPlayer player_;
};

class DeviceBackend final : public AudioBackend {
 public:
  std::unique_ptr<AudioVoice> CreateVoice(const AudioClipPtr& clip) override {
    if (clip->streamed()) return std::make_unique<StreamVoice>(clip);
    return std::make_unique<EffectVoice>(clip);
  }
  bool silent() const override { return false; }
};

std::unique_ptr<AudioBackend>& Current() {
  static std::unique_ptr<AudioBackend> backend;
  return backend;
}

}  // namespace

void AudioBackend::PrepareEnvironment() {
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
  static std::once_flag quiet;
  std::call_once(quiet, [] {
    // Every decoder opened probes for hardware decoding (VAAPI, VDPAU, CUDA), which fails on most
    // machines and says so at length: FFmpeg on stderr, and the media plugin through Qt's
    // uncategorised debug channel, which none of this app's own logging uses. A failure that
    // matters still reaches the player as an error. QT_LOGGING_RULES can turn the lines back on.
    // FFmpeg is looked up here rather than linked: it and the hardware-decoding libraries it
    // brings would otherwise be loaded and relocated before the first frame of every start,
    // while only the media plugin, loaded after this, decodes with it.
    QLibrary avutil(QStringLiteral("avutil"), LIBAVUTIL_VERSION_MAJOR);
    using SetLevel = void (*)(int);
    if (auto setLevel = reinterpret_cast<SetLevel>(avutil.resolve("av_log_set_level"))) setLevel(AV_LOG_FATAL);
    else qCInfo(lcAudio).noquote() << "FFmpeg's log level stays as it is:" << avutil.errorString();
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
  });
}

bool AudioBackend::HasOutputDevice() {
  if (!QCoreApplication::instance()) return false;
  PrepareEnvironment();
  return !QMediaDevices::audioOutputs().isEmpty();
}

std::unique_ptr<AudioBackend> AudioBackend::CreateSilent() { return std::make_unique<SilentBackend>(); }

std::unique_ptr<AudioBackend> AudioBackend::CreateDevice() {
  if (!HasOutputDevice()) return {};
  return std::make_unique<DeviceBackend>();
}

AudioBackend& AudioBackend::Instance() {
  auto& backend = Current();
  if (!backend) {
    if (qEnvironmentVariable("PELMORA_AUDIO") == QLatin1String("silent")) {
      qCInfo(lcAudio) << "sound is off (PELMORA_AUDIO=silent)";
    } else {
      backend = CreateDevice();
      if (!backend) qCInfo(lcAudio) << "no audio output device: sound is silent";
    }
    if (!backend) backend = CreateSilent();
  }
  return *backend;
}

void AudioBackend::SetInstance(std::unique_ptr<AudioBackend> backend) { Current() = std::move(backend); }

}  // namespace engine

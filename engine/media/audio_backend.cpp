#include "engine/media/audio_backend.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <mutex>

#include "engine/media/media_module.h"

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

class DeviceBackend final : public AudioBackend {
 public:
  explicit DeviceBackend(const MediaModule& module) : module_(module) {}
  std::unique_ptr<AudioVoice> CreateVoice(const AudioClipPtr& clip) override {
    return std::unique_ptr<AudioVoice>(module_.createVoice(clip->filePath(), clip->streamed()));
  }
  bool silent() const override { return false; }

 private:
  const MediaModule& module_;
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
    // The media plugin says at length, through Qt's uncategorised debug channel (which none of
    // this app's own logging uses), how its probing for hardware decoders failed; the media
    // module quiets FFmpeg's own lines. A failure that matters still reaches the player as an
    // error. QT_LOGGING_RULES can turn the lines back on.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
  });
}

bool AudioBackend::HasOutputDevice() {
  if (!QCoreApplication::instance()) return false;
  PrepareEnvironment();
  const MediaModule* module = LoadMediaModule();
  return module && module->hasOutputDevice();
}

std::unique_ptr<AudioBackend> AudioBackend::CreateSilent() { return std::make_unique<SilentBackend>(); }

std::unique_ptr<AudioBackend> AudioBackend::CreateDevice() {
  if (!HasOutputDevice()) return {};
  return std::make_unique<DeviceBackend>(*LoadMediaModule());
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

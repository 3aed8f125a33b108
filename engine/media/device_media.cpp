// The media module: sound and video made by Qt Multimedia (see media_module.h).
#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

#include "engine/media/audio_backend.h"
#include "engine/media/media_module.h"
#include "engine/media/video_backend.h"

Q_LOGGING_CATEGORY(lcMediaModule, "pelmora.audio")

namespace engine {
namespace {

// Every decoder opened probes for hardware decoding (VAAPI, VDPAU, CUDA), which fails on most
// machines and says so at length on stderr. A failure that matters still reaches the player as an
// error. Before the first Qt Multimedia object.
void QuietDecoders() {
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
}

// Short effects: the low-latency player keeps the decoded samples ready.
class EffectVoice final : public AudioVoice {
 public:
  explicit EffectVoice(const QString& path) : effect_(QMediaDevices::defaultAudioOutput()) {
    effect_.setSource(QUrl::fromLocalFile(path));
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
  explicit StreamVoice(const QString& path) {
    player_.setAudioOutput(&output_);
    player_.setSource(QUrl::fromLocalFile(path));
    QObject::connect(&player_, &QMediaPlayer::errorOccurred, &player_,
                     [](QMediaPlayer::Error, const QString& text) { qCWarning(lcMediaModule) << "playback:" << text; });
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

class DeviceVideoBackend final : public VideoBackend {
 public:
  explicit DeviceVideoBackend(bool withSound) {
    player_.setVideoSink(&sink_);
    if (withSound) {
      audio_ = std::make_unique<QAudioOutput>();
      player_.setAudioOutput(audio_.get());
    }
    QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, &player_, [this](QMediaPlayer::MediaStatus s) {
      if (s == QMediaPlayer::LoadedMedia && !prepared_) {
        prepared_ = true;
        if (callbacks_.prepared) callbacks_.prepared(double(player_.duration()) / 1000.0);
      } else if (s == QMediaPlayer::EndOfMedia) {
        if (callbacks_.finished) callbacks_.finished();
      } else if (s == QMediaPlayer::InvalidMedia) {
        if (callbacks_.error) callbacks_.error(player_.errorString());
      }
    });
    QObject::connect(&player_, &QMediaPlayer::errorOccurred, &player_, [this](QMediaPlayer::Error, const QString& text) {
      if (callbacks_.error) callbacks_.error(text);
    });
    QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &sink_, [this](const QVideoFrame& f) {
      if (!f.isValid() || !callbacks_.frame) return;
      const QImage image = f.toImage();
      if (!image.isNull()) callbacks_.frame(image);
    });
  }
  ~DeviceVideoBackend() override {
    QObject::disconnect(&player_, nullptr, nullptr, nullptr);
    QObject::disconnect(&sink_, nullptr, nullptr, nullptr);
    player_.stop();
  }

  void Open(const QString& url) override {
    prepared_ = false;
    // Videos are the app's and the lessons' own files. A source that names another scheme is
    // refused: lesson code may set it, and lesson code reaches no network.
    const QUrl asUrl(url);
    const bool path = asUrl.scheme().isEmpty() || QFileInfo(url).isAbsolute() || QFileInfo::exists(url);
    if (!path && !asUrl.isLocalFile()) {
      if (callbacks_.error) callbacks_.error(QStringLiteral("only local video files play"));
      return;
    }
    player_.setSource(path ? QUrl::fromLocalFile(url) : asUrl);
  }
  void Play() override { player_.play(); }
  void Pause() override { player_.pause(); }
  void Stop() override {
    player_.pause();
    player_.setPosition(0);
  }
  double position() const override { return double(player_.position()) / 1000.0; }

 private:
  std::unique_ptr<QAudioOutput> audio_;  // before the player: it must outlive the player's use of it
  QMediaPlayer player_;
  QVideoSink sink_;
  bool prepared_ = false;
};

bool HasOutputDevice() {
  QuietDecoders();
  return !QMediaDevices::audioOutputs().isEmpty();
}

AudioVoice* CreateVoice(const QString& path, bool streamed) {
  QuietDecoders();
  if (streamed) return new StreamVoice(path);
  return new EffectVoice(path);
}

VideoBackend* CreateVideo(bool withSound) {
  QuietDecoders();
  return new DeviceVideoBackend(withSound);
}

}  // namespace
}  // namespace engine

extern "C" Q_DECL_EXPORT const engine::MediaModule* pelmora_media_module() {
  static const engine::MediaModule module{&engine::HasOutputDevice, &engine::CreateVoice, &engine::CreateVideo};
  return &module;
}

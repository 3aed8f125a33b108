/*
 * Puts two players behind one interface that answers through callbacks_. One drives Qt's media
 * player and turns its signals into those callbacks, with times changed from milliseconds to
 * seconds. The other imitates playback from a fixed length: its callbacks come only from Advance,
 * which reports it prepared on the first call after Open and then, while playing, moves the
 * position and hands out plain grey frames.
 */
#include "engine/media/video_backend.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include "engine/media/audio_backend.h"

namespace engine {
namespace {

class DeviceVideoBackend final : public VideoBackend {
 public:
  DeviceVideoBackend() {
    player_.setVideoSink(&sink_);
    if (!AudioBackend::Instance().silent()) {
      audio_ = std::make_unique<QAudioOutput>();
      player_.setAudioOutput(audio_.get());
    }
    QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, &player_, [this](QMediaPlayer::MediaStatus s) {
      // The flag lets this through once per Open, even if the player reports LoadedMedia again.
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
    // The handlers use callbacks_ through this, so they are cut off first; stopping the player
    // could otherwise call into an owner that is dropping this backend.
    QObject::disconnect(&player_, nullptr, nullptr, nullptr);
    QObject::disconnect(&sink_, nullptr, nullptr, nullptr);
    player_.stop();
  }

  void Open(const QString& url) override {
    prepared_ = false;
    // Videos are the app's and the lessons' own files. A source that names another scheme is
    // refused: lesson code may set it, and lesson code reaches no network.
    const QUrl asUrl(url);
    // A name such as "a:b.mp4" parses as a URL with scheme "a", so an existing file counts as a
    // path whatever its scheme; an http address is neither a path nor a local file and is refused.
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

}  // namespace

std::unique_ptr<VideoBackend> VideoBackend::CreateDevice() {
  AudioBackend::PrepareEnvironment();
  return std::make_unique<DeviceVideoBackend>();
}

VideoBackend::Factory VideoBackend::ClockFactory(double seconds, QSize frameSize) {
  return [seconds, frameSize] { return std::make_unique<ClockVideoBackend>(seconds, frameSize); };
}

void ClockVideoBackend::Open(const QString&) {
  opening_ = true;
  prepared_ = playing_ = false;
  position_ = 0;
}

void ClockVideoBackend::Play() {
  if (position_ >= length_) position_ = 0;
  playing_ = prepared_;
  wantPlay_ = !prepared_;
}

void ClockVideoBackend::Advance(float dt) {
  if (opening_) {
    opening_ = false;
    // Set before the callback, so that a Play made inside it starts at once. This call's dt is not
    // played; the position first moves on the next Advance.
    prepared_ = true;
    if (callbacks_.prepared) callbacks_.prepared(length_);
    if (wantPlay_) {
      wantPlay_ = false;
      playing_ = true;
    }
    return;
  }
  if (!playing_) return;
  position_ = std::min(length_, position_ + dt);
  if (callbacks_.frame) {
    QImage frame(size_, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(128, 128, 128));
    callbacks_.frame(frame);
  }
  if (position_ >= length_) {
    // Cleared before the callback, so that a Play made inside it rewinds to 0 and stays in force;
    // clearing it afterwards would cancel that restart.
    playing_ = false;
    if (callbacks_.finished) callbacks_.finished();
  }
}

}  // namespace engine

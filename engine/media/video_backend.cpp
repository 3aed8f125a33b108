#include "engine/media/video_backend.h"

#include <utility>

#include "engine/media/audio_backend.h"
#include "engine/media/media_module.h"

namespace engine {
namespace {

// Where the media module cannot be loaded: every source fails to open, so that a scene waiting
// for its video goes on.
class MissingVideoBackend final : public VideoBackend {
 public:
  explicit MissingVideoBackend(QString why) : why_(std::move(why)) {}
  void Open(const QString&) override {
    if (callbacks_.error) callbacks_.error(QStringLiteral("videos cannot play: ") + why_);
  }
  void Play() override {}
  void Pause() override {}
  void Stop() override {}
  double position() const override { return 0; }

 private:
  QString why_;
};

}  // namespace

std::unique_ptr<VideoBackend> VideoBackend::CreateDevice() {
  AudioBackend::PrepareEnvironment();
  QString why;
  const MediaModule* module = LoadMediaModule(&why);
  if (!module) return std::make_unique<MissingVideoBackend>(why);
  return std::unique_ptr<VideoBackend>(module->createVideo(!AudioBackend::Instance().silent()));
}

VideoBackend::Factory VideoBackend::ClockFactory(double seconds, QSize frameSize) {
  return [seconds, frameSize] { return std::make_unique<ClockVideoBackend>(seconds, frameSize); };
}

void ClockVideoBackend::Open(const QString&) {
  opening_ = true;
  prepared_ = playing_ = false;
  position_ = 0;
}

// Before preparation the request is only remembered, and Advance honours it; Pause or Stop in
// between cancels it.
void ClockVideoBackend::Play() {
  if (position_ >= length_) position_ = 0;
  playing_ = prepared_;
  wantPlay_ = !prepared_;
}

void ClockVideoBackend::Advance(float dt) {
  if (opening_) {
    opening_ = false;
    prepared_ = true;
    // `prepared_` is already set here, so a listener calling Play starts playback directly.
    if (callbacks_.prepared) callbacks_.prepared(length_);
    if (wantPlay_) {
      wantPlay_ = false;
      playing_ = true;
    }
    // The preparing call uses up its `dt`: the position stays 0 and no frame is delivered.
    return;
  }
  if (!playing_) return;
  // Clamped to the length: 1.25 seconds in steps of 0.5 gives 0.5, 1.0, 1.25, and the third step
  // delivers its frame before `finished`.
  position_ = std::min(length_, position_ + dt);
  if (callbacks_.frame) {
    QImage frame(size_, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(128, 128, 128));
    callbacks_.frame(frame);
  }
  if (position_ >= length_) {
    playing_ = false;
    if (callbacks_.finished) callbacks_.finished();
  }
}

}  // namespace engine

#pragma once
// What decodes a video for a VideoPlayer. The player owns one backend per source and hears from
// it through the callbacks, always on the main thread.
#include <QImage>
#include <QString>
#include <functional>
#include <memory>

namespace engine {

class VideoBackend {
 public:
  struct Callbacks {
    std::function<void(double seconds)> prepared;  // the length; 0 when the source does not say
    std::function<void(const QImage&)> frame;
    std::function<void()> finished;                // the end of the media was reached
    std::function<void(const QString&)> error;
  };

  virtual ~VideoBackend() = default;
  void setCallbacks(Callbacks c) { callbacks_ = std::move(c); }

  // Starts preparing `url` (a local file path or a URL); `prepared` follows.
  virtual void Open(const QString& url) = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;  // back to the start
  virtual double position() const = 0;
  // Called every frame with the frame time; backends with a clock of their own ignore it.
  virtual void Advance(float dt) { (void)dt; }

  using Factory = std::function<std::unique_ptr<VideoBackend>()>;
  // Qt Multimedia: a media player that renders into a video sink, with sound only when the audio
  // backend has a device.
  static std::unique_ptr<VideoBackend> CreateDevice();
  // A backend that decodes nothing: see ClockVideoBackend.
  static Factory ClockFactory(double seconds, QSize frameSize = {16, 9});

 protected:
  Callbacks callbacks_;
};

// Stands in for a decoder in tests: every source is `seconds` long, it is prepared on the first
// frame after Open, and while playing it delivers one grey frame per engine frame and finishes
// once `seconds` of frame time have passed; playing again after the end starts over.
class ClockVideoBackend final : public VideoBackend {
 public:
  ClockVideoBackend(double seconds, QSize frameSize) : length_(seconds), size_(frameSize) {}
  void Open(const QString& url) override;
  void Play() override;
  void Pause() override { playing_ = wantPlay_ = false; }
  void Stop() override { playing_ = wantPlay_ = false; position_ = 0; }
  double position() const override { return position_; }
  void Advance(float dt) override;

 private:
  double length_;
  QSize size_;
  double position_ = 0;
  bool opening_ = false, prepared_ = false, playing_ = false, wantPlay_ = false;
};

}  // namespace engine

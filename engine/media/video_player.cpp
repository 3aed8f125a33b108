#include "engine/media/video_player.h"

#include <QLoggingCategory>

#include "engine/core/node.h"
#include "engine/core/time.h"

Q_LOGGING_CATEGORY(lcVideo, "pelmora.video")

namespace engine {
namespace {

VideoBackend::Factory& Factory() {
  static VideoBackend::Factory f;
  return f;
}

VideoPlayer::SourceCheck& Check() {
  static VideoPlayer::SourceCheck check;
  return check;
}

}  // namespace

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::setBackendFactory(VideoBackend::Factory factory) { Factory() = std::move(factory); }

void VideoPlayer::setSourceCheck(SourceCheck check) { Check() = std::move(check); }

void VideoPlayer::setUrl(const QString& url) {
  if (url == url_) return;
  Stop();
  backend_.reset();
  waiting_.reset();
  pending_.reset();
  prepared_ = false;
  length_ = 0;
  url_ = url;
}

RawImage* VideoPlayer::targetImage() const {
  if (target_) return target_;
  return GetComponent<RawImage>();
}

void VideoPlayer::Open() {
  if (backend_ || waiting_ || url_.isEmpty()) return;
  QString source = url_;
  if (const SourceCheck& check = Check()) {
    const std::optional<QString> allowed = check(*this, url_);
    if (!allowed) {
      qCWarning(lcVideo).noquote() << "refused to open" << url_.left(300);
      errorReceived.Invoke(this, QStringLiteral("this video may not be opened"));
      return;
    }
    source = *allowed;
  }
  waiting_ = source;
  askedAt_ = Time::frameCount();
  // Making Qt Multimedia's player loads its decoding backend, which takes longer than a frame: it
  // is made once the frame that asked for it is on screen, so that a scene opening with a video
  // (the first ones the app shows) appears at once. Update makes it two frames on, when that frame
  // has been drawn whether the player was asked during a tick or before the first.
  if (Factory()) MakeBackend();
}

void VideoPlayer::MakeBackend() {
  const QString source = *std::exchange(waiting_, std::nullopt);
  backend_ = Factory() ? Factory()() : VideoBackend::CreateDevice();
  pending_ = std::make_shared<Pending>();
  // The backend writes into a record that Update reads; a record the player dropped takes nothing.
  std::weak_ptr<Pending> p = pending_;
  backend_->setCallbacks({
      [p](double seconds) {
        if (auto s = p.lock()) {
          s->prepared = true;
          s->length = seconds;
        }
      },
      [p](const QImage& image) {
        if (auto s = p.lock()) s->frame = image;
      },
      [p] {
        if (auto s = p.lock()) s->finished = true;
      },
      [p](const QString& text) {
        if (auto s = p.lock()) s->errors << text;
      },
  });
  frameIndex_ = -1;
  backend_->Open(source);
  if (playing_) backend_->Play();
}

void VideoPlayer::Prepare() {
  if (url_.isEmpty()) {
    qCWarning(lcVideo) << "a video player without a url cannot prepare";
    return;
  }
  Open();
}

void VideoPlayer::Play() {
  if (url_.isEmpty()) {
    qCWarning(lcVideo) << "a video player without a url cannot play";
    return;
  }
  Open();
  if (!backend_ && !waiting_) return;  // refused
  playing_ = true;
  if (backend_) backend_->Play();
}

void VideoPlayer::Pause() {
  playing_ = false;
  if (backend_) backend_->Pause();
}

void VideoPlayer::Stop() {
  playing_ = false;
  if (backend_) backend_->Stop();
}

void VideoPlayer::Awake() {
  if (playOnAwake_ && !url_.isEmpty()) Play();
}

void VideoPlayer::Update() {
  if (waiting_ && Time::frameCount() >= askedAt_ + 2) MakeBackend();
  if (!backend_) return;
  backend_->Advance(Time::deltaTime());
  Dispatch();
}

void VideoPlayer::Dispatch() {
  const std::shared_ptr<Pending> p = pending_;
  if (!p) return;
  // Each step checks that a listener did not change the source meanwhile.
  for (const QString& e : std::exchange(p->errors, {})) {
    qCWarning(lcVideo).noquote() << url_ << ":" << e;
    // The media players stop at an error; so does the player, or it would claim to play on.
    playing_ = false;
    errorReceived.Invoke(this, e);
    if (pending_ != p) return;
  }
  if (std::exchange(p->prepared, false)) {
    prepared_ = true;
    length_ = p->length;
    prepareCompleted.Invoke(this);
    if (pending_ != p) return;
  }
  if (!p->frame.isNull()) {
    QImage image = std::exchange(p->frame, QImage());
    if (image.hasAlphaChannel() && image.format() != QImage::Format_ARGB32_Premultiplied)
      image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // One texture for the whole video, its pixels replaced frame by frame, so that the renderer
    // renews one upload instead of keeping a new picture for every frame.
    if (texture_) texture_->Replace(std::move(image));
    else texture_ = std::make_shared<Texture>(std::move(image));
    if (RawImage* target = targetImage()) {
      // A video is never stretched: it fits its image, and what lies behind shows as bars.
      target->setPreserveAspect(true);
      target->setTexture(texture_);
    }
    frameReady.Invoke(this, ++frameIndex_);
    if (pending_ != p) return;
  }
  if (std::exchange(p->finished, false)) {
    if (looping_ && playing_) {
      backend_->Stop();
      backend_->Play();
    } else {
      playing_ = false;
    }
    loopPointReached.Invoke(this);
  }
}

void VideoPlayer::OnDestroy() {
  Stop();
  backend_.reset();
  waiting_.reset();
  pending_.reset();
}

}  // namespace engine

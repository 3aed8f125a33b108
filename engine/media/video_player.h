#pragma once
// Plays a video file onto a node: the RawImage it targets (by default the RawImage on its own
// node) shows the player's one texture, whose pixels each decoded frame replaces.
//
//   player->setUrl(Application::streamingAssetsPath() + "/startup.mp4");
//   player->prepareCompleted.AddListener([](VideoPlayer* p) { p->Play(); });
//   player->loopPointReached.AddListener([](VideoPlayer*) { ... });
//   player->Prepare();
//
// What the backend reports between frames is handed on in the player's Update, so every
// callback runs inside the frame loop. A looping player reports each pass through its end with
// loopPointReached and starts again; one that does not loop stops there. An error stops it too.
#include <QImage>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <QStringList>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/resources.h"
#include "engine/ui/graphic.h"
#include "engine/media/video_backend.h"

namespace engine {

class VideoPlayer : public Component {
  Q_OBJECT
  Q_PROPERTY(QString url READ url WRITE setUrl)
  Q_PROPERTY(bool isLooping READ isLooping WRITE setLooping)
  Q_PROPERTY(bool playOnAwake READ playOnAwake WRITE setPlayOnAwake)
  Q_PROPERTY(engine::RawImage* targetImage READ targetImage WRITE setTargetImage)

 public:
  VideoPlayer();
  ~VideoPlayer() override;

  // A local file path or a URL. Setting another one stops what plays and unprepares.
  const QString& url() const { return url_; }
  void setUrl(const QString& url);
  bool isLooping() const { return looping_; }
  void setLooping(bool l) { looping_ = l; }
  bool playOnAwake() const { return playOnAwake_; }
  void setPlayOnAwake(bool p) { playOnAwake_ = p; }
  RawImage* targetImage() const;
  void setTargetImage(RawImage* image) { target_ = image; }

  Q_INVOKABLE void Prepare();
  bool isPrepared() const { return prepared_; }
  // Prepares first when needed, then plays.
  Q_INVOKABLE void Play();
  Q_INVOKABLE void Pause();
  Q_INVOKABLE void Stop();
  bool isPlaying() const { return playing_; }
  double length() const { return length_; }  // seconds, once prepared
  double time() const { return backend_ ? backend_->position() : 0; }
  qint64 frame() const { return frameIndex_; }  // index of the frame shown; -1 before the first
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  // Whether the player has made its backend; Qt Multimedia's waits for a frame to be drawn.
  bool isOpen() const { return bool(backend_); }

  ::engine::Event<VideoPlayer*> prepareCompleted;
  ::engine::Event<VideoPlayer*> loopPointReached;
  ::engine::Event<VideoPlayer*, qint64> frameReady;
  ::engine::Event<VideoPlayer*, const QString&> errorReceived;

  // Makes the backends of players opened from now on; an empty factory restores Qt Multimedia.
  static void setBackendFactory(VideoBackend::Factory factory);
  // Decides what a player may open: the source to open for `url`, or none to refuse it (reported
  // as the player's error). Unset, every url opens as it is.
  using SourceCheck = std::function<std::optional<QString>(VideoPlayer& player, const QString& url)>;
  static void setSourceCheck(SourceCheck check);

 protected:
  void Awake() override;
  void Update() override;
  void OnDisable() override { Stop(); }
  void OnDestroy() override;

 private:
  void Open();
  void MakeBackend();
  void Dispatch();

  QString url_;
  bool looping_ = false;
  bool playOnAwake_ = false;
  QPointer<RawImage> target_;
  std::unique_ptr<VideoBackend> backend_;
  // A Qt Multimedia player asked for and not made yet: the source it opens and the frame that
  // asked.
  std::optional<QString> waiting_;
  int askedAt_ = 0;
  bool prepared_ = false;
  bool playing_ = false;
  double length_ = 0;
  qint64 frameIndex_ = -1;
  std::shared_ptr<Texture> texture_;

  // Reported by the backend, handed on in Update.
  struct Pending {
    bool prepared = false;
    double length = 0;
    bool finished = false;
    QImage frame;
    QStringList errors;
  };
  std::shared_ptr<Pending> pending_;
};

}  // namespace engine

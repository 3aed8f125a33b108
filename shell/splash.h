#pragma once
// Scene "Splash": the frame rate, the server mode, the study database, the splash video, and
// "Logo" loaded behind the video. "Logo" replaces "Splash" when the video has ended or 0.1 s into
// the scene, whichever is later, once it is loaded.
//
// The scene also holds the persistent services (the shell object, the sound service, the
// main-thread queue and the lesson-message receiver), so that they wake only after consent.
#include <QString>
#include <memory>

#include "engine/core/async_operation.h"
#include "engine/core/component.h"
#include "platform/hook.h"

namespace engine {
class VideoPlayer;
}

namespace com::vantrel::pelmora {

class Splash : public engine::Component {
  Q_OBJECT
  // The splash video, relative to the assets folder.
  Q_PROPERTY(QString video MEMBER video)

 public:
  static constexpr const char* kNextScene = "Logo";
  static constexpr float kPreloadDelay = 0.1f;
  static constexpr int kFrameRate = 60;
  static constexpr const char* kLessonIdKey = "lessonId";
  static constexpr const char* kLessonIdValue = "Sz";

  // Registered by the layers above the shell: the server mode from the host layer, and the study
  // database of that mode opened in a folder. What they throw is logged; start-up goes on.
  static inline platform::Hook<void()> SetServerMode;
  static inline platform::Hook<void(const QString& folder)> OnWakeStudyDatabase;

  // Sets the server mode. The study database and the requests the shell sends while it wakes
  // both depend on it, and the shell's object may wake before this one, so each calls this
  // before it needs the mode; the host's answer is kept, so every call gives the same mode.
  static void ApplyServerMode();

  QString video = QStringLiteral("Video/splash.mp4");

  bool isSplashFinish() const { return _isSplashFinish; }
  const std::shared_ptr<engine::AsyncOperation>& heldLoad() const { return held_; }

  Q_INVOKABLE void PreloadLogo();
  // The host's copy-finished callback on this object.
  Q_INVOKABLE void OnAndroidPresetCopyFinish();

 protected:
  void Awake() override;
  void Start() override;

 private:
  void VideoFinished();

  bool _isSplashFinish = false;
  std::shared_ptr<engine::AsyncOperation> held_;
};

}  // namespace com::vantrel::pelmora

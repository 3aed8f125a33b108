#pragma once
// Scene "Logo": the start-up video with the edition's sign-in scene loaded behind it, a skip button
// after 2 s, and the edition table that maps the application identifier to its sign-in scene.
//
// The sign-in scene replaces "Logo" once it is loaded and the video has ended, or once the skip
// button was pressed. The skip button ("Canvas/Skip") fades in first and reacts only after that,
// and only once.
#include <QString>
#include "engine/core/async_operation.h"
#include "engine/core/component.h"
#include "platform/hook.h"
#include <QStringList>
#include <functional>
#include <memory>

namespace com::vantrel::pelmora {

class AppEntry : public engine::Component {
  Q_OBJECT
  // The start-up video, relative to the assets folder.
  Q_PROPERTY(QString video MEMBER video)

 public:
  // The edition whose sign-in scene an unknown identifier gets, as the server client's default.
  static constexpr const char* kDefaultIdentifier = "com.qov.shizi";
  static constexpr const char* kReviewEdition = "com.qov.sw";
  static constexpr const char* kReviewScene = "LoginSw";
  static constexpr float kSkipDelay = 2.f;
  static constexpr float kSkipFade = 0.3f;
  static constexpr float kPreloadDelay = 0.3f;

  // The store-review flag, which the request client's layer supplies; unset reads as off.
  static inline platform::Hook<bool()> IsAppVerify;

  // The sign-in scene of the edition `identifier` (compared exactly). An identifier outside the
  // table gets the default edition's scene, so start-up never waits on a scene without a name.
  static QString LoginSceneName(const QString& identifier);
  // Every edition's identifier, the default one first.
  static QStringList EditionIds();
  // The running app's sign-in scene.
  static QString LoginSceneName();

  QString video = QStringLiteral("Video/startup.mp4");

  bool videoFinished() const { return _videoFinished; }
  bool skipReady() const { return skipReady_; }
  const std::shared_ptr<engine::AsyncOperation>& heldLoad() const { return held_; }

  Q_INVOKABLE void ShowSkip();
  Q_INVOKABLE void PreloadLogin();

 protected:
  void Start() override;

 private:
  engine::Node* SkipButton() const;
  void VideoFinished();
  void Skip();
  void Release();

  bool _videoFinished = false;
  bool released_ = false;
  bool skipReady_ = false;
  std::shared_ptr<engine::AsyncOperation> held_;
};

}  // namespace com::vantrel::pelmora

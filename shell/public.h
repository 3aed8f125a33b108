#pragma once
// The persistent shell: the global overlays every screen uses (toast, wait box, confirm dialog,
// image pop-up, input blocker), the back key (for the overlay on top first, then for the scenes
// without a handler of their own), the analytics session's pause and resume, and the host of step
// routines started from static code.
//
// One instance lives on an object of the first scene and survives every scene change; a later
// copy destroys itself while waking. Its overlay children are found by their fixed names.
//
// Subsystems built on top of the shell register on the hooks below at start-up; an empty hook is
// skipped.
#include <QImage>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "engine/anim/tween.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/persistent_instance.h"
#include "platform/hook.h"
#include "shell/host_callbacks.h"

namespace engine {
class Graphic;
class Image;
class RawImage;
class Text;
class Texture;
}  // namespace engine

namespace platform {
class HostObject;
}

namespace com::vantrel::pelmora {

class BaseDialog;

class Public : public engine::Component, public engine::PersistentInstance<Public>, public HostCallbacks {
  Q_OBJECT

 public:
  using Action = std::function<void()>;
  using ResultAction = std::function<void(bool)>;
  using WakeHook = platform::Hook<void(Public&)>;

  // ---- Shared state ---------------------------------------------------------------------------
  // Scene to return to from "Parent" ("Home" when empty).
  static inline QString LauncherSettingsSceneName;

  // ---- Hooks of later subsystems, run in this order while the shell wakes ----------------------
  // Before them, on Android, the host layer is started and its sign-in manager kept (what that
  // throws is logged and start-up goes on without the manager), and the shell object gets the
  // host's callback receiver.
  static inline WakeHook OnWakePresetPass;
  // Only when a user id is stored.
  static inline WakeHook OnWakeSubjectList;
  static inline WakeHook OnWakeContacts;
  // Opens an address in the in-app web view.
  static inline platform::Hook<void(const QString& url)> OpenWebPage;
  // The back key for a web page that lies under the overlays: back one page, or close it.
  static inline platform::Hook<void()> PageBackKey;

  // The display whose view draws the overlays. The app sets it before the shell wakes when it
  // lays the overlays in a view of their own above the web pages.
  static inline int OverlayDisplay = 0;

  // ---- Overlays -------------------------------------------------------------------------------
  static void ShowToast(const QString& text);
  // With `onCancel` the box offers a cancel button: a press hides the box and then runs it. Shown
  // again without one, or hidden, the box forgets it.
  static void ShowWait(const QString& text, Action onCancel = {});
  static void HideWait();
  // `title`, `close` and `confirmSprite` are accepted and not used.
  static void ShowWindow(const QString& title, const QString& info, ResultAction callback, Action close = {},
                         const QString& detailInfo = {}, const QString& confirmSprite = {});
  static void ShowPopWindow(const QString& imgUrl, const QString& url, Action onClick = {}, Action onClose = {});
  static void ShowPopWindow(std::shared_ptr<engine::Texture> texture, const QString& url, Action onClick = {},
                            Action onClose = {});
  // False blocks all input with the transparent full-screen mask.
  static bool Clickable();
  static void SetClickable(bool clickable);
  // A web page lies between the screens and the overlays. The input blocker then keeps off the
  // page, which covers the screen it blocks, and the back key goes to the page once no overlay
  // above it takes it.
  static void SetPageUnderOverlays(bool page);
  static bool PageUnderOverlays();
  // Hands an action to the main-thread queue.
  static void PostTask(Action action);

  // ---- Rules of the overlays, in reference-canvas units ---------------------------------------
  static constexpr const char* kBackAgainText = "再按一次返回键退出";
  static constexpr float kBackWindow = 3;
  static constexpr float kToastHeight = 60;
  static constexpr float kToastAlpha = 200.f / 255;
  static constexpr float kToastFade = 0.3f;
  static constexpr float kToastHold = 3;
  static constexpr engine::Vec2 kPopWindowBox{1000, 600};
  static constexpr int kPopWindowTimeoutMs = 2000;
  // min(characters × font size, 300) + 80 wide, 60 high; the text wraps inside that width, and a
  // text of more than one line makes the box as high as its lines.
  static engine::Vec2 ToastSize(int characters, int fontSize);
  // The image's size, scaled down to fit 1000 × 600 when it is larger.
  static engine::Vec2 PopWindowSize(engine::Vec2 image);

  float backCountdown() const { return backCountdown_; }
  std::shared_ptr<platform::HostObject> signInManager() const { return signInManager_; }
  bool popWindowBusy() const { return popWindowBusy_; }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  using Persistent = engine::PersistentInstance<Public>;
  static Public* Live(const char* what);

  void FindOverlays();
  void RunWakeHooks();
  void HandleBackKey();
  bool BackKeyTakenByOverlay();

  void Toast(const QString& text);
  void Wait(const QString& text, Action onCancel);
  void WaitCancelled();
  void Window(const QString& info, const QString& detailInfo, ResultAction callback);
  void PopWindow(const QString& imgUrl, const QString& url, Action onClick, Action onClose);
  void PopWindow(std::shared_ptr<engine::Texture> texture, const QString& url, Action onClick, Action onClose);
  void StopPopRoutine();
  engine::Routine DownloadPopWindow(QString imgUrl);
  engine::Routine OpenPopWindow(std::shared_ptr<engine::Texture> texture, engine::Vec2 size);
  void PopWindowTapped();
  void PopWindowCloseTapped();
  void ClosePopWindow();
  void SetMask(bool blocking);

  QPointer<engine::RawImage> cover_, clickMask_, popWindow_;
  QPointer<engine::Image> dialogBackground_;
  QPointer<BaseDialog> dialog_;
  QPointer<engine::Node> loadingDialog_, loadingAnimation_;
  QPointer<engine::Text> loadingMessage_;
  QPointer<engine::Node> waitCancel_;
  Action onWaitCancel_;
  QPointer<engine::Node> toast_;
  QPointer<engine::Image> toastImage_;
  QPointer<engine::Text> toastText_;

  float backCountdown_ = 0;
  engine::SequencePtr toastSequence_;
  engine::TweenPtr waitSpin_;
  int windowShow_ = 0;
  engine::RoutineHandle popRoutine_;
  bool downloadBlocks_ = false;  // the running download holds the input block
  QString targetUrl_;
  Action onWindowClick_, onCloseClick_;
  bool popWindowBusy_ = false;
  bool pageUnder_ = false;
  std::shared_ptr<platform::HostObject> signInManager_;
};

}  // namespace com::vantrel::pelmora

/*
 * Runs the overlays that lie above the app's scenes (input blocker, toast, wait box, confirm
 * dialog, image pop-up) and decides what the back key does. The static calls look up the one live
 * instance through Live or Instance and pass the work to its members, which work on the nodes that
 * FindOverlays found at waking. A missing overlay is logged once there, and later calls that need
 * it do nothing. The click mask is shared by callers and the pop-up's download and animations, so
 * each path that turns it on must also reach a point that turns it off. The pop-up runs as a
 * routine: download, decode, wait for a closing one to end, then open.
 */
#include "shell/public.h"

#include <QFuture>
#include <QUrl>
#include <algorithm>
#include <exception>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/worker_pool.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "platform/analytics.h"
#include "platform/http.h"
#include "platform/log.h"
#include "shell/base_dialog.h"
#include "shell/handler.h"
#include "shell/loading_controller.h"
#include "shell/sound_manager.h"
#include "shell/splash.h"
#include "shell/user_prefs.h"

namespace com::vantrel::pelmora {

using engine::Node;
using engine::Vec2;

namespace {

constexpr float kDialogDim = 0.65f;
constexpr float kCoverDim = 0.6f;
constexpr float kCoverFade = 0.35f;
// Duration of the pop-up's scale tweens, not a scale factor. It must stay longer than kCoverFade,
// because the end of the closing tween switches the cover off: 0.35 is over before 0.4, so the
// cover has finished fading by then.
constexpr float kPopScale = 0.4f;
constexpr float kToastMaxTextWidth = 300;
constexpr float kToastPadding = 80;
constexpr float kToastLinePadding = 20;
constexpr float kWaitSpinSeconds = 1;

// Null when the root, the node at the path or the component on it is missing, so a scene without
// one of the overlays still wakes.
template <class T>
T* Child(Node* root, const char* path) {
  Node* n = root ? root->Find(QString::fromUtf8(path)) : nullptr;
  return n ? n->GetComponent<T>() : nullptr;
}

void KillTweens(QObject* target) {
  if (target) engine::DOTween::Kill(target);
}

void PlayClick() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayButton();
}

// The home and login scenes, where there is nothing to go back to inside the app; HandleBackKey
// asks for a second press there before it quits.
bool QuitsOnSecondPress(const QString& scene) {
  static const QStringList kScenes{"Home", "LoginPy", "Login2", "LoginSs", "LoginSw", "LoginYy"};
  return kScenes.contains(scene);
}

}  // namespace

// ---- Waking --------------------------------------------------------------------------------------

void Public::Awake() {
  // Set before the claim, so an instance whose claim is refused sets it as well; such an instance
  // then looks up no overlays and runs no hooks.
  IsAndroidCopyFinish = true;
  if (!Persistent::Claim(this)) return;
  FindOverlays();
  RunWakeHooks();
}

void Public::OnDestroy() { Persistent::Release(this); }

void Public::FindOverlays() {
  Node* root = node();
  if (auto* canvas = GetComponent<engine::Canvas>()) canvas->setTargetDisplay(OverlayDisplay);
  cover_ = Child<engine::RawImage>(root, "Cover");
  clickMask_ = Child<engine::RawImage>(root, "ClickMask");
  // Both start fully transparent, so the mask blocks input without being seen and the cover's
  // first fade begins at nothing.
  for (engine::RawImage* mask : {cover_.data(), clickMask_.data()})
    if (mask) mask->setColor(engine::Color::Clear());
  if (cover_) cover_->node()->SetActive(false);
  // Has to follow the lookup of clickMask_, since SetMask does nothing while that is null.
  SetMask(false);

  dialogBackground_ = Child<engine::Image>(root, "DialogBackground");
  if (dialogBackground_) dialogBackground_->node()->SetActive(false);
  dialog_ = Child<BaseDialog>(root, "Dialog");

  popWindow_ = Child<engine::RawImage>(root, "PopWindow");
  // The listeners hold a guarded pointer rather than `this`, so a click that arrives after this
  // object is destroyed is ignored.
  QPointer<Public> self(this);
  if (auto* button = Child<engine::Button>(root, "PopWindow"))
    button->onClick.AddListener([self] { if (self) self->PopWindowTapped(); });
  if (auto* close = Child<engine::Button>(root, "PopWindow/BtnClose"))
    close->onClick.AddListener([self] { if (self) self->PopWindowCloseTapped(); });
  if (popWindow_) popWindow_->node()->SetActive(false);

  loadingDialog_ = root->Find(u"LoadingDialog");
  loadingAnimation_ = root->Find(u"LoadingDialog/Content/Loading");
  loadingMessage_ = Child<engine::Text>(root, "LoadingDialog/Content/Message");
  if (auto* cancel = Child<engine::Button>(root, "LoadingDialog/ButtonCancel")) {
    waitCancel_ = cancel->node();
    cancel->onClick.AddListener([self] { if (self) self->WaitCancelled(); });
    // The button stays hidden until Wait is given a cancel action.
    waitCancel_->SetActive(false);
  }
  if (loadingDialog_) loadingDialog_->SetActive(false);

  toast_ = root->Find(u"Toast");
  if (toast_) {
    toastImage_ = toast_->GetComponent<engine::Image>();
    toastText_ = toast_->GetComponentInChildren<engine::Text>(true);
    toast_->SetActive(false);
  }
  if (!cover_ || !clickMask_ || !dialogBackground_ || !dialog_ || !popWindow_ || !loadingDialog_ || !toast_)
    platform::Log::Warning(QStringLiteral("Public: an overlay of the shell is missing"));
}

void Public::RunWakeHooks() {
  if (engine::Application::platform() == QStringLiteral("Android")) {
    // A failure in the host layer is logged and goes no further, so the hooks below still run;
    // signInManager_ then keeps the value it had.
    try {
      InitAndroidHost();
      signInManager_ = AuthSDKManager();
    } catch (const std::exception& e) {
      platform::Log::Error(QStringLiteral("host layer initialisation failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
      platform::Log::Error(QStringLiteral("host layer initialisation failed"));
    }
  }
  // Added on every platform, but not a second time when the scene already carries one.
  if (!GetComponent<HostCallbackReceiver>()) node()->AddComponent<HostCallbackReceiver>();
  Splash::ApplyServerMode();
  OnWakePresetPass(*this);
  // The subject list is skipped while no user id is stored.
  if (!UserPrefs::UserId().isEmpty()) OnWakeSubjectList(*this);
  OnWakeContacts(*this);
}

// The running shell, or null with a warning that names the call in `what`. Callers must test the
// result, because a static call can come before the shell wakes or after it is gone.
Public* Public::Live(const char* what) {
  Public* p = Instance();
  if (!p) platform::Log::Warning(QStringLiteral("Public.%1: the shell is not running").arg(QString::fromUtf8(what)));
  return p;
}

void Public::PostTask(Action action) { utils::Handler::SendAction(std::move(action)); }

// ---- Application events -------------------------------------------------------------------------

void Public::OnApplicationPause(bool paused) {
  if (paused) platform::Analytics::Session().Pause();
  else platform::Analytics::Session().Resume();
}

void Public::OnApplicationQuit() { platform::Analytics::Session().Quit(); }

// ---- The back key -------------------------------------------------------------------------------

void Public::Update() {
  engine::Engine* e = engine::Engine::Instance();
  // The countdown rests on the frame of a press, so HandleBackKey sees the time that was left at
  // the end of the previous frame.
  if (e->input().BackPressed()) HandleBackKey();
  else if (backCountdown_ > 0) backCountdown_ -= engine::Time::deltaTime();
}

// Phones give the back key to what is on top: an open dialog or pop-up closes as its own cancel
// or close button would, a wait box that offers a cancel is cancelled, and a box that blocks input
// otherwise (a wait box without a cancel, the input blocker) takes the key and stays, since the
// work behind it must finish. Only with nothing open does the scene act. The overlays are tested
// from the top of their drawing order down.
bool Public::BackKeyTakenByOverlay() {
  // The blocker that an open page turned on lies under the page; the page takes the key.
  const bool masked = clickMask_ && clickMask_->node()->activeSelf();
  // Without an open page the mask covers everything, so the key is swallowed before any overlay is
  // asked.
  if (masked && !pageUnder_) return true;
  if (loadingDialog_ && loadingDialog_->activeSelf()) {
    if (onWaitCancel_) WaitCancelled();
    return true;
  }
  if (popWindow_ && popWindow_->node()->activeSelf()) {
    // During the closing animation the key is still taken but starts no second close, which would
    // run the close action twice.
    if (!popWindowBusy_) PopWindowCloseTapped();
    return true;
  }
  if (dialog_ && dialog_->node()->activeSelf()) {
    dialog_->Dismiss(false);
    return true;
  }
  if (pageUnder_) {
    PageBackKey();
    return true;
  }
  return masked;
}

void Public::HandleBackKey() {
  if (BackKeyTakenByOverlay()) return;
  const QString scene = engine::Engine::Instance()->scenes().activeSceneName();
  if (QuitsOnSecondPress(scene)) {
    // A running countdown means that the warning toast was shown less than kBackWindow ago, so
    // this is the second press. Once it has run out, the next press counts as a first one again.
    if (backCountdown_ > 0) {
      engine::Application::Quit();
      return;
    }
    PlayClick();
    Toast(QString::fromUtf8(kBackAgainText));
    backCountdown_ = kBackWindow;
  } else if (scene == QStringLiteral("Lesson") || scene == QStringLiteral("LessonRz")) {
    PlayClick();
    LoadingController::LoadAsync(QStringLiteral("Home"));
  } else if (scene == QStringLiteral("Parent")) {
    PlayClick();
    LoadingController::LoadAsync(LauncherSettingsSceneName.isEmpty() ? QStringLiteral("Home")
                                                                     : LauncherSettingsSceneName);
  }
}

// ---- Input blocker ------------------------------------------------------------------------------

bool Public::Clickable() {
  Public* p = Instance();
  return !p || !p->clickMask_ || !p->clickMask_->node()->activeSelf();
}

void Public::SetClickable(bool clickable) {
  if (Public* p = Live("Clickable")) p->SetMask(!clickable);
}

// The block is a plain flag, not a count: a single false lifts it, whoever set it and however
// often.
void Public::SetMask(bool blocking) {
  if (clickMask_) clickMask_->node()->SetActive(blocking);
}

void Public::SetPageUnderOverlays(bool page) {
  Public* p = Instance();
  if (!p) return;
  p->pageUnder_ = page;
  // With a page open the mask stops catching touches, so they reach the page, but its active state
  // is left alone and Clickable goes on reporting it.
  if (p->clickMask_) p->clickMask_->setRaycastTarget(!page);
}

bool Public::PageUnderOverlays() {
  Public* p = Instance();
  return p && p->pageUnder_;
}

// ---- Toast --------------------------------------------------------------------------------------

Vec2 Public::ToastSize(int characters, int fontSize) {
  // The width is estimated from the character count, as if each character were as wide as the font
  // size. At size 30, 5 characters give 150 + 80 = 230, while 20 characters give 600, capped to
  // 300, and so 380.
  return {std::min(float(characters) * float(fontSize), kToastMaxTextWidth) + kToastPadding, kToastHeight};
}

void Public::ShowToast(const QString& text) {
  if (Public* p = Live("ShowToast")) p->Toast(text);
}

void Public::Toast(const QString& text) {
  if (!toast_ || !toastText_) return;
  const Vec2 size = ToastSize(int(text.size()), toastText_->fontSize());
  toast_->SetSizeWithCurrentAnchors(0, size.x);
  toastText_->setText(text);
  // A text wider than the box wraps inside it; the box grows to hold every line.
  toast_->SetSizeWithCurrentAnchors(1, std::max(size.y, toastText_->preferredHeight() + kToastLinePadding));

  // The previous toast's sequence is stopped first; left running, its fades and its final hide
  // would act on the new text.
  if (toastSequence_) toastSequence_->Kill();
  toast_->SetActive(true);
  std::vector<engine::Graphic*> faded{toastText_.data()};
  if (toastImage_) faded.push_back(toastImage_.data());
  auto seq = engine::DOTween::Sequence()->SetTarget(toast_.data());
  for (engine::Graphic* g : faded) {
    g->setAlpha(0);
    seq->Insert(0, engine::DOFade(g, kToastAlpha, kToastFade));
    // The fade-out is placed at kToastHold counted from the start of the sequence, so the hold
    // time includes the fade-in.
    seq->Insert(kToastHold, engine::DOFade(g, 0, kToastFade));
  }
  QPointer<Node> toast(toast_.data());
  seq->OnComplete([toast] { if (toast) toast->SetActive(false); });
  toastSequence_ = seq;
}

// ---- Wait box -----------------------------------------------------------------------------------

void Public::ShowWait(const QString& text, Action onCancel) {
  if (Public* p = Live("ShowWait")) p->Wait(text, std::move(onCancel));
}

void Public::HideWait() {
  Public* p = Live("HideWait");
  if (!p || !p->loadingDialog_) return;
  // Dropping the action also releases whatever it captured, and a later wait box cannot inherit
  // it.
  p->onWaitCancel_ = {};
  if (p->waitCancel_) p->waitCancel_->SetActive(false);
  if (p->waitSpin_) p->waitSpin_->Kill();
  p->waitSpin_.reset();
  p->loadingDialog_->SetActive(false);
}

void Public::WaitCancelled() {
  // The action is moved out first because HideWait clears the stored one. It runs after the box is
  // hidden, so an action that opens another wait box does not see it closed again.
  Action cancel = std::move(onWaitCancel_);
  HideWait();
  if (cancel) cancel();
}

void Public::Wait(const QString& text, Action onCancel) {
  if (!loadingDialog_) return;
  if (loadingMessage_) loadingMessage_->setText(text);
  onWaitCancel_ = std::move(onCancel);
  // Without an action the button is hidden, and BackKeyTakenByOverlay then swallows the back key
  // instead of cancelling.
  if (waitCancel_) waitCancel_->SetActive(static_cast<bool>(onWaitCancel_));
  loadingDialog_->SetActive(true);
  // A box that is already spinning just gets its new text and action; restarting the tween would
  // make the spinner jump back to 0.
  if (loadingAnimation_ && !(waitSpin_ && waitSpin_->IsActive())) {
    QPointer<Node> spinner(loadingAnimation_.data());
    spinner->setLocalRotation(0);
    // One linear turn of -360 degrees ends where it began, so the endless loop shows no seam.
    waitSpin_ = engine::DOTween::To([spinner] { return spinner ? spinner->localRotation() : 0.f; },
                                    [spinner](float r) { if (spinner) spinner->setLocalRotation(r); }, -360.f,
                                    kWaitSpinSeconds)
                    ->SetEase(QEasingCurve::Linear)
                    ->SetLoops(-1)
                    ->SetTarget(spinner.data());
  }
}

// ---- Confirm dialog -----------------------------------------------------------------------------

void Public::ShowWindow(const QString& /*title*/, const QString& info, ResultAction callback, Action /*close*/,
                        const QString& detailInfo, const QString& /*confirmSprite*/) {
  if (Public* p = Live("ShowWindow")) p->Window(info, detailInfo, std::move(callback));
}

void Public::Window(const QString& info, const QString& detailInfo, ResultAction callback) {
  if (!dialog_) return;
  // Numbers this showing so that the result handler can tell whether it is still the latest. If
  // dialog 1's callback opens dialog 2, windowShow_ is 2 when dialog 1's handler goes on, 1 != 2,
  // and the background stays for dialog 2.
  const int show = ++windowShow_;
  if (dialogBackground_) {
    KillTweens(dialogBackground_);
    dialogBackground_->setAlpha(0);
    dialogBackground_->node()->SetActive(true);
    engine::DOFade(dialogBackground_, kDialogDim, BaseDialog::kDuration);
  }
  QPointer<Public> self(this);
  // A non-empty detail text replaces the info text; the two are not shown together.
  dialog_->Show({}, detailInfo.isEmpty() ? info : detailInfo, [self, show, callback](bool confirm) {
    if (callback) callback(confirm);
    // A dialog opened meanwhile (also from inside the callback) keeps its background.
    if (!self || show != self->windowShow_ || !self->dialogBackground_) return;
    KillTweens(self->dialogBackground_);
    self->dialogBackground_->node()->SetActive(false);
  });
}

// ---- Image pop-up -------------------------------------------------------------------------------

Vec2 Public::PopWindowSize(Vec2 image) {
  // An image that fits the box is returned unchanged and never enlarged. Otherwise the smaller of
  // the two ratios scales both sides, which keeps the proportions: twice the box's width and half
  // its height gives 0.5 and 1, so the image is halved.
  if (!(image.y > kPopWindowBox.y || image.x > kPopWindowBox.x)) return image;
  const float byHeight = image.y >= kPopWindowBox.y ? kPopWindowBox.y / image.y : 1.f;
  const float byWidth = image.x >= kPopWindowBox.x ? kPopWindowBox.x / image.x : 1.f;
  const float factor = std::min(byHeight, byWidth);
  return image * factor;
}

void Public::ShowPopWindow(const QString& imgUrl, const QString& url, Action onClick, Action onClose) {
  if (Public* p = Live("ShowPopWindow")) p->PopWindow(imgUrl, url, std::move(onClick), std::move(onClose));
}

void Public::ShowPopWindow(std::shared_ptr<engine::Texture> texture, const QString& url, Action onClick,
                           Action onClose) {
  if (Public* p = Live("ShowPopWindow"))
    p->PopWindow(std::move(texture), url, std::move(onClick), std::move(onClose));
}

void Public::PopWindow(const QString& imgUrl, const QString& url, Action onClick, Action onClose) {
  targetUrl_ = url;
  onWindowClick_ = std::move(onClick);
  onCloseClick_ = std::move(onClose);
  StopPopRoutine();
  popRoutine_ = StartRoutine(DownloadPopWindow(imgUrl));
}

void Public::PopWindow(std::shared_ptr<engine::Texture> texture, const QString& url, Action onClick,
                       Action onClose) {
  targetUrl_ = url;
  onWindowClick_ = std::move(onClick);
  onCloseClick_ = std::move(onClose);
  StopPopRoutine();
  if (!popWindow_ || !texture) return;
  // A texture handed in by the caller opens at its own pixel size; PopWindowSize is applied to
  // downloaded images alone.
  const Vec2 native{float(texture->image().width()), float(texture->image().height())};
  popRoutine_ = StartRoutine(OpenPopWindow(std::move(texture), native));
}

void Public::StopPopRoutine() {
  StopRoutine(popRoutine_);
  // A download stopped on its way holds the input block that only its own end would lift.
  if (downloadBlocks_) {
    // The flag tells the download's own block from one set by somebody else, which must stay.
    downloadBlocks_ = false;
    SetMask(false);
  }
}

engine::Routine Public::DownloadPopWindow(QString imgUrl) {
  SetMask(true);
  downloadBlocks_ = true;
  struct Download {
    bool done = false;
    platform::HttpReply reply;
  };
  // Shared with the reply handler, so a reply that comes after the routine was stopped still
  // writes to live memory.
  auto download = std::make_shared<Download>();
  platform::GetOptions options;
  options.timeout = std::chrono::milliseconds(kPopWindowTimeoutMs);
  platform::HttpRequest request = platform::Http::Instance().Get(
      this, QUrl(imgUrl),
      [download](const platform::HttpReply& reply) {
        download->reply = reply;
        download->done = true;
      },
      options);
  // Awaitables that hold a callable stay named: a temporary one in a co_await expression is
  // destroyed twice by this compiler.
  engine::Until arrived([download] { return download->done; });
  co_await arrived;
  // A failed or empty download lifts the block and ends quietly: the user sees no message, and
  // neither stored action runs.
  if (!download->reply.Ok() || download->reply.body.isEmpty()) {
    platform::Log::Debug(QStringLiteral("pop-up image not shown: ") + download->reply.errorText);
    downloadBlocks_ = false;
    SetMask(false);
    co_return;
  }
  // Decoding a large picture would stall a frame; the worker only turns bytes into pixels.
  QFuture<QImage> decoded = engine::WorkerPool::Run([body = download->reply.body] { return QImage::fromData(body); });
  engine::Until finished([decoded] { return decoded.isFinished(); });
  co_await finished;
  const QImage image = decoded.result();
  // From here StopPopRoutine no longer lifts the block. On success the mask stays on without a
  // gap, and OpenPopWindow takes it over and releases it when its animation ends.
  downloadBlocks_ = false;
  if (image.isNull() || !popWindow_) {
    platform::Log::Debug(QStringLiteral("pop-up image not shown: the body is not an image"));
    SetMask(false);
    co_return;
  }
  engine::Routine open = OpenPopWindow(std::make_shared<engine::Texture>(image),
                                       PopWindowSize({float(image.width()), float(image.height())}));
  co_await open;
}

// Ends once the opening tween has started, not when it is over; the tween's completion lifts the
// input block.
engine::Routine Public::OpenPopWindow(std::shared_ptr<engine::Texture> texture, Vec2 size) {
  // The pop-up that is closing still owns the picture until its close has ended.
  while (popWindowBusy_) co_await engine::NextFrame{};
  if (!popWindow_) co_return;
  popWindow_->setTexture(std::move(texture));
  popWindow_->node()->SetSizeWithCurrentAnchors(0, size.x);
  popWindow_->node()->SetSizeWithCurrentAnchors(1, size.y);
  PlayClick();
  SetMask(true);
  if (cover_) {
    KillTweens(cover_);
    cover_->node()->SetActive(true);
    engine::DOFade(cover_, kCoverDim, kCoverFade);
  }
  Node* pop = popWindow_->node();
  KillTweens(pop);
  pop->SetActive(true);
  pop->setLocalScale({0, 0, 1});
  QPointer<Public> self(this);
  engine::DOScale(pop, 1.f, kPopScale)->SetEase(QEasingCurve::OutBack)->OnComplete([self] {
    if (self) self->SetMask(false);
  });
}

// The actions run from copies: one that asks for the next pop-up replaces the stored ones while
// it is still running.
void Public::PopWindowTapped() {
  // Closing comes first and sets popWindowBusy_, so a pop-up requested by the action waits in
  // OpenPopWindow until this one has gone.
  ClosePopWindow();
  const Action onClick = onWindowClick_;
  if (onClick) onClick();
  else OpenWebPage(QString(targetUrl_));
}

void Public::PopWindowCloseTapped() {
  const Action onClose = onCloseClick_;
  if (onClose) onClose();
  ClosePopWindow();
}

void Public::ClosePopWindow() {
  if (!popWindow_) return;
  PlayClick();
  // Stays set until the closing tween completes, holding back the next pop-up, whose texture would
  // otherwise be cleared and its node switched off by that completion.
  popWindowBusy_ = true;
  SetMask(true);
  if (cover_) {
    KillTweens(cover_);
    engine::DOFade(cover_, 0, kCoverFade);
  }
  Node* pop = popWindow_->node();
  KillTweens(pop);
  QPointer<Public> self(this);
  engine::DOScale(pop, 0.f, kPopScale)->SetEase(QEasingCurve::InBack)->OnComplete([self] {
    if (!self) return;
    if (self->cover_) self->cover_->node()->SetActive(false);
    if (self->popWindow_) {
      self->popWindow_->node()->SetActive(false);
      // The pop-up gives up its reference to the picture as soon as it is hidden.
      self->popWindow_->setTexture(nullptr);
    }
    // The block is lifted before the busy flag falls, so a pop-up waiting in OpenPopWindow sets
    // its own block afterwards and does not lose it here.
    self->SetMask(false);
    self->popWindowBusy_ = false;
  });
}

}  // namespace com::vantrel::pelmora

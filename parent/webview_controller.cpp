/*
 * Open checks the network and the browser, builds an address from the caller's fields and the
 * app's own, and loads it into a view that follows the controller's rectangle each frame. Messages
 * from the page pass an origin check against the list LoadInto fills, then reach the listeners
 * registered for their path. Back requests walk the page's history and end in ClosePage, which
 * undoes what Open changed: music, input blocker and overlay order. Most methods test the view
 * pointer first, since a null view means that no page is open.
 */
#include "parent/webview_controller.h"

#include <QUrlQuery>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/scene_manager.h"
#include "engine/media/audio_source.h"
#include "net/global_info.h"
#include "net/http_utils.h"
#include "net/server_address.h"
#include "platform/host_bridge.h"
#include "platform/log.h"
#include "platform/masker.h"
#include "platform/os_services.h"
#include "platform/prefs.h"
#include "platform/reachability.h"
#include "platform/webview.h"
#include "shell/app_entry.h"
#include "shell/loading_controller.h"
#include "shell/public.h"
#include "shell/sound_manager.h"
#include "shell/user_prefs.h"

namespace com::vantrel::pelmora {

using parent::PageAddress;

namespace {

// Every live controller in the order they woke; the last one serves. When it goes, the one that
// woke before it serves again (a scene added over another and removed again).
std::vector<QPointer<WebviewController>>& Woken() {
  static std::vector<QPointer<WebviewController>> woken;
  return woken;
}

void PlayClick() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayButton();
}

// The edu runtime's subject, as its pages know it.
QString EduSceneName() {
  // An unset lesson counts as "Sx" and so gives "t01"; a lesson outside the three gives a null
  // string.
  const QString lesson = platform::Prefs::Instance().GetString(QStringLiteral("prefs_Lesson"), QStringLiteral("Sx"));
  if (lesson == QLatin1String("Sx")) return QStringLiteral("t01");
  if (lesson == QLatin1String("Sw")) return QStringLiteral("sw");
  if (lesson == QLatin1String("En")) return QStringLiteral("yy");
  return {};
}

}  // namespace

PageMessage PageMessage::From(const QUrl& url) {
  PageMessage m;
  m.scheme = url.scheme().toLower();
  m.path = url.host();
  if (m.path.isEmpty()) m.path = url.path();
  while (m.path.startsWith(QLatin1Char('/'))) m.path.remove(0, 1);
  while (m.path.endsWith(QLatin1Char('/'))) m.path.chop(1);
  m.path = m.path.toLower();
  for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) m.args[key] = value;
  m.raw = url.toString();
  return m;
}

// Entries that are null or already marked destroyed are swept out first, so the last one left can
// serve. The sweep also covers a component whose object still exists after its destruction has
// begun.
WebviewController* WebviewController::Instance() {
  auto& woken = Woken();
  std::erase_if(woken, [](const QPointer<WebviewController>& c) { return !c || c->destroyed(); });
  return woken.empty() ? nullptr : woken.back().data();
}

// ---- Lifecycle ---------------------------------------------------------------------------------------

void WebviewController::Awake() {
  Woken().push_back(this);
  AddDefaultListeners();
  platform::HostBridge& host = platform::HostBridge::Current();
  // The weak pointer keeps a host call that arrives after this component has gone from reaching
  // it.
  host.RegisterCallback(QLatin1String(kHostObject), QStringLiteral("OnBackClick"), this,
                        [self = QPointer(this)](const QString& text) {
                          if (self) self->OnBackClick(text);
                        });
  host.RegisterCallback(QLatin1String(kHostObject), QStringLiteral("OnWindowClick"), this,
                        [self = QPointer(this)](const QString& text) {
                          if (self) self->OnWindowClick(text);
                        });
}

// The frame is set anew on every update because the native view does not follow the object by
// itself when it moves or changes size.
void WebviewController::Update() {
  if (webview_) PlaceView();
}

void WebviewController::OnDestroy() {
  // A page that outlives its screen would keep the blocker on and the music off for good.
  if (webview_) ClosePage();
  std::erase_if(Woken(), [this](const QPointer<WebviewController>& c) { return !c || c == this; });
}

// These are registered in Awake, so for the same path they run before any listener that is added
// later.
void WebviewController::AddDefaultListeners() {
  AddListener(QStringLiteral("openwx"), [](const PageMessage&) {
    net::HttpUtils::LauncherOtherApp(QLatin1String(kWeChatId));
  });
  AddListener(QStringLiteral("tel"), [](const PageMessage& m) {
    const auto phone = m.args.find(QStringLiteral("phone"));
    if (phone == m.args.end()) {
      platform::Log::Warning(QStringLiteral("web page: a call without a number"));
      return;
    }
    platform::OsServices::OpenTelephone(phone->second);
  });
  AddListener(QStringLiteral("logout"), [this](const PageMessage&) {
    // The page goes first, so its blocker and its music do not follow the user to the sign-in.
    ClosePage();
    // AppFields reads the id and the token afresh for each address, so addresses built from here
    // on no longer carry the old account.
    UserPrefs::SetUserId(QString());
    UserPrefs::SetToken(QString());
    LoadingController::LoadAsync(AppEntry::LoginSceneName());
  });
  AddListener(QStringLiteral("getposition"), [this](const PageMessage&) {
    if (!webview_) return;
    // The object is dumped to text, and that text is dumped again as a JSON string, which adds the
    // quotes and escapes. The script becomes
    // iosSetCourseInfo("{\"stayPosition\":\"pe\",\"courseLevel\":\"\"}"), one string literal
    // rather than an object.
    const nlohmann::ordered_json info = {{"stayPosition", "pe"}, {"courseLevel", ""}};
    // The page takes the JSON as one text argument.
    const std::string argument = nlohmann::json(info.dump()).dump();
    webview_->RunJavaScript(QStringLiteral("iosSetCourseInfo(%1)").arg(QString::fromStdString(argument)));
  });
}

// The key is lower-cased because PageMessage::From lower-cases the path that OnMessage looks up; a
// key with capitals would never match.
void WebviewController::AddListener(const QString& path, Listener listener) {
  listeners_[path.toLower()].push_back(std::move(listener));
}

// ---- Addresses --------------------------------------------------------------------------------------

QueryFields WebviewController::AppFields(const QString& activeScene) {
  QueryFields f;
  f.emplace_back(QStringLiteral("uid"), UserPrefs::UserId());
  f.emplace_back(QStringLiteral("token"), UserPrefs::Token());
  f.emplace_back(QStringLiteral("client_version"), net::HttpUtils::Version());
  f.emplace_back(QStringLiteral("package_name"), net::HttpUtils::PkgName());
  f.emplace_back(QStringLiteral("channel"), net::HttpUtils::Channel());
  f.emplace_back(QStringLiteral("isFrom"), QStringLiteral("q4e"));
  // A null scene leaves the field out, while an empty one still adds it with an empty value. The
  // scene "t01" is replaced by the subject of the stored lesson, so lesson "En" sends "yy"; other
  // scene names go out unchanged.
  if (!activeScene.isNull())
    f.emplace_back(QStringLiteral("activeSceneName"),
                   activeScene == QLatin1String("t01") ? EduSceneName() : activeScene);
  if (net::GlobalInfo::IsAppVerify()) {
    f.emplace_back(QStringLiteral("isInReview"), QStringLiteral("1"));
    f.emplace_back(QStringLiteral("showTab"), QStringLiteral("py"));
  }
  return f;
}

// BuildAddress passes this list along with the fields because "uid" and "token" are among them.
PageAddress::Trust WebviewController::AccountHosts() {
  return {{net::ServerAddress::ReleasePageHead(), net::ServerAddress::PageHead(), net::ServerAddress::SiteHead()}};
}

QString WebviewController::BuildAddress(const QString& action, const QueryFields& data) {
  // Without an engine there is no scene to name, and the field is left out.
  QString scene;
  if (engine::Engine* e = engine::Engine::Instance()) {
    scene = e->scenes().activeSceneName();
    // An engine without a named scene must still send the field, so null is turned into empty
    // here; null is kept for the case without an engine.
    if (scene.isNull()) scene = QStringLiteral("");
  }
  // The caller's fields are copied first, which keeps them ahead of the app's in the query.
  QueryFields fields = data;
  for (auto& f : AppFields(scene)) fields.push_back(std::move(f));
  QString address = PageAddress::WithQuery(PageAddress::Base(action, net::ServerAddress::PageHead()), fields,
                                           AccountHosts());
  if (net::GlobalInfo::IsAppVerify()) address = PageAddress::ForReview(address);
  return address;
}

// ---- Opening ----------------------------------------------------------------------------------------

bool WebviewController::Open(const QString& action, const QueryFields& data, bool ifSpec) {
  // Both checks that can fail come before the music, the blocker or the overlays are touched, so a
  // false return leaves nothing to undo.
  if (!platform::Reachability::Current().IsReachable()) {
    Public::ShowWindow(QLatin1String(kNoNetworkTitle), QString::fromUtf8(kNoNetworkText), {});
    return false;
  }
  if (!EnsureView()) return false;
  SoundManager* sound = SoundManager::Instance();
  // Remembers whether music was playing, so that ClosePage does not start music over a screen that
  // was silent.
  playBgm_ = sound && sound->BgmAudio() && sound->BgmAudio()->isPlaying();
  if (playBgm_) sound->StopBgm(kMusicFade);
  const QString address = BuildAddress(action, data);
  // With ifSpec the screen below stays clickable. blocking_ records that the blocker was set here,
  // and ClosePage lifts it only then.
  if (!ifSpec) {
    Public::SetClickable(false);
    blocking_ = true;
  }
  Public::SetPageUnderOverlays(true);
  Show(address);
  return true;
}

bool WebviewController::EnsureView() {
  // An existing view is reused and returns before the connects below; connecting it again would
  // deliver each message twice.
  if (webview_) return true;
  webview_ = platform::WebViews::Create();
  if (!webview_) {
    platform::Log::Error(QStringLiteral("web view: this program has no browser; the page stays shut"));
    return false;
  }
  connect(webview_.get(), &platform::WebView::Message, this,
          [this](const QUrl& url, const QUrl& from) { OnMessage(url, from); });
  connect(webview_.get(), &platform::WebView::BackKey, this, [this] { OnBackClick(QString()); });
  return true;
}

void WebviewController::Show(const QString& address) {
  // The view is placed before it is made visible, so it does not appear for a moment in an old
  // frame.
  LoadInto(address);
  PlaceView();
  webview_->SetVisible(true);
}

void WebviewController::LoadInto(const QString& address) {
  // The address can carry the account fields, so it is logged only in a nonzero mode, and then
  // masked.
  if (net::HttpUtils::Mode() != 0)
    platform::Log::Info(QString::fromUtf8(kOpenLogPrefix) + PageAddress::Masked(address));
  const QUrl url(address, QUrl::TolerantMode);
  const QString origin = PageAddress::Origin(url);
  // The origin is noted before the load starts, so that a message the page sends early is already
  // accepted. An origin already listed is not added twice, and an empty one is not stored.
  if (!origin.isEmpty() && std::find(openedOrigins_.begin(), openedOrigins_.end(), origin) == openedOrigins_.end())
    openedOrigins_.push_back(origin);
  webview_->Load(url);
}

// Needs an open view. Two opposite corners are transformed, and min and abs turn them into a frame
// of positive size even if the transform flips an axis: corners (10, 300) and (210, 100) give x
// 10, y 100, width 200, height 200.
void WebviewController::PlaceView() {
  engine::Node* n = node();
  const engine::Rect r = n->rect();
  const engine::Vec2 a = n->TransformPoint({r.xMin(), r.yMin()});
  const engine::Vec2 b = n->TransformPoint({r.xMax(), r.yMax()});
  const QRectF frame(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
  webview_->SetFrame(frame);
}

void WebviewController::LoadPage(const QString& url) {
  // Without a page this takes the whole path through Open, with network check, blocker and music.
  // With one, only the address changes and the state that Open saved stays as it is.
  if (!webview_) {
    Open(url, {}, false);
    return;
  }
  LoadInto(BuildAddress(url, {}));
  webview_->ClearCache();
  webview_->ClearCookies();
}

bool WebviewController::Visible() const { return webview_ && webview_->IsVisible() && isActiveAndEnabled(); }

// Only the address is kept, and nothing loads until the host calls OnWindowClick. An empty address
// makes that call do nothing.
void WebviewController::ShowPopWindow(const QString&, const QString& url) { popWindowUrl_ = url; }

// ---- Host callbacks and messages --------------------------------------------------------------------

void WebviewController::OnBackClick(const QString&) {
  if (!webview_) return;
  PlayClick();
  BackOrClose();
}

void WebviewController::OnWindowClick(const QString&) {
  // The address is not cleared after use, so a further window click loads the same page again.
  if (popWindowUrl_.isEmpty() || !webview_) return;
  LoadInto(BuildAddress(popWindowUrl_, {}));
  webview_->ClearCache();
  webview_->ClearCookies();
}

// The origin check comes before the scheme is looked at, so even a "back" message needs a listed
// origin. The list holds what LoadInto was given; a page on another origin, reached by a link, is
// not listened to.
void WebviewController::OnMessage(const QUrl& url, const QUrl& from) {
  const PageMessage message = PageMessage::From(url);
  platform::Log::Info(QString::fromUtf8(kPageLogPrefix) + platform::Masker::Mask(message.raw));
  const QString origin = PageAddress::Origin(from);
  // A sender without an origin is refused outright, since it cannot be matched to a page that was
  // loaded.
  if (origin.isEmpty() || std::find(openedOrigins_.begin(), openedOrigins_.end(), origin) == openedOrigins_.end()) {
    platform::Log::Warning(QStringLiteral("web view: a message from a page the app did not open is ignored"));
    return;
  }
  if (message.scheme == QLatin1String(platform::WebView::kBackScheme)) {
    BackOrClose();
    return;
  }
  if (message.scheme != QLatin1String(platform::WebView::kMessageScheme)) return;
  const auto it = listeners_.find(message.path);
  if (it == listeners_.end()) return;
  // A listener may close the page or replace the table; run what was there when the message came.
  const std::vector<Listener> run = it->second;
  // A listener may also destroy this controller. The loop walks a local copy and tests this
  // pointer before each call, so the remaining listeners are then skipped.
  QPointer<WebviewController> self(this);
  for (const Listener& l : run) {
    if (!self) return;
    l(message);
  }
}

// The host's back call, the view's back key and the page's own "back" message all end here; the
// first two play the click before. While the page has history, one step back is taken and it stays
// open.
void WebviewController::BackOrClose() {
  if (!webview_) return;
  if (webview_->CanGoBack()) webview_->GoBack();
  else ClosePage();
}

// ---- Closing ----------------------------------------------------------------------------------------

void WebviewController::ClosePage() {
  // Makes a second call harmless, for instance from OnDestroy after the page was already closed by
  // the user.
  if (!webview_) return;
  webview_->Stop();
  webview_->ClearCache();
  webview_->ClearCookies();
  platform::Prefs& prefs = platform::Prefs::Instance();
  // Transfers sets this mark once its page is open; without it the hand-off scene and the
  // "Shopping" flag are left alone. Deleting the mark keeps a later page from ending the same
  // hand-off again.
  if (prefs.GetInt(QLatin1String(kOpenUrlKey), 0) != 0) {
    prefs.DeleteKey(QLatin1String(kOpenUrlKey));
    if (engine::Engine* e = engine::Engine::Instance()) {
      if (e->scenes().GetSceneByName(QLatin1String(kHandOffScene))) e->scenes().UnloadSceneAsync(QLatin1String(kHandOffScene));
    }
    prefs.SetInt(QLatin1String(kShoppingKey), 1);
    prefs.Save();
  }
  if (playBgm_) {
    if (SoundManager* sound = SoundManager::Instance())
      sound->PlayBgm(sound->CBackgroundMusicName, 1, 0, 0, true);
    playBgm_ = false;
  }
  Public::SetPageUnderOverlays(false);
  // The blocker is lifted only if Open put it on, so a page opened with ifSpec does not release
  // one set elsewhere.
  if (blocking_) Public::SetClickable(true);
  blocking_ = false;
  // The next page starts with an empty list, so origins from this one no longer count.
  openedOrigins_.clear();
  // The view goes now, which frees the page and its renderer.
  std::unique_ptr<platform::WebView> gone = std::move(webview_);
  // The member is already null while the view is torn down, so a call that comes back in during
  // that time finds no open page and returns.
  gone.reset();
}

}  // namespace com::vantrel::pelmora

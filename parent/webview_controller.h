#pragma once
// The maker's pages inside the app. One controller per screen that can open them; the live one
// that woke last serves every caller. It builds the page address, shows the page over the screen with
// the input blocker on and the music paused, and acts on the messages that the page sends back
// through the two message schemes. Closing a page wipes the view's cache and cookies, ends a
// hand-off from the edu runtime that opened it, and gives the screen and the music back.
//
// The page lies in the rectangle of the controller's object, under the shell's overlays. Only the
// pages of hosts that this controller opened may send messages; the account fields go only to the
// page hosts and the product site.
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "parent/page_address.h"
#include "platform/webview.h"

namespace com::vantrel::pelmora {

using parent::PageAddress;
using parent::QueryFields;

// One message of a page: scheme "q4escheme" or "back", the path (its host part, lower-cased on
// the way), the query arguments and the address as the page sent it.
struct PageMessage {
  QString scheme;
  QString path;
  std::map<QString, QString> args;
  QString raw;
  static PageMessage From(const QUrl& url);
};

class WebviewController : public engine::Component {
  Q_OBJECT

 public:
  using Listener = std::function<void(const PageMessage&)>;

  static constexpr const char* kHostObject = "WebviewController";
  static constexpr const char* kOpenUrlKey = "OpenUrl";
  static constexpr const char* kShoppingKey = "Shopping";
  static constexpr const char* kHandOffScene = "interim";
  static constexpr const char* kNoNetworkTitle = "网络连接";
  static constexpr const char* kNoNetworkText = "网络还没有连接哦~ 请在设置里打开网络";
  static constexpr const char* kPageLogPrefix = "来自网页：";
  static constexpr const char* kOpenLogPrefix = "打开url:";
  static constexpr const char* kWeChatId = "com.tencent.mm";
  static constexpr float kMusicFade = 0.5f;

  // The live controller that woke last; null when none lives.
  static WebviewController* Instance();

  // Opens `action` (a page path or a full address) with the caller's `data` and the app's query
  // fields. True when a page is showing now; false when there is no network (the dialog says so)
  // or no browser in this program.
  bool Open(const QString& action, const QueryFields& data = {}, bool ifSpec = false);
  // Into the open page (then cache and cookies are cleared), or as a new page.
  void LoadPage(const QString& url);
  // A page is open and showing.
  bool Visible() const;
  // A notice's address, kept for the host's window hook while a page is open.
  void ShowPopWindow(const QString& imgUrl, const QString& url);
  // Called by name by the host layer; the text is ignored.
  Q_INVOKABLE void OnBackClick(const QString& text);
  Q_INVOKABLE void OnWindowClick(const QString& text);
  // A second listener for a path runs after the first. Paths compare without regard to case.
  void AddListener(const QString& path, Listener listener);

  // The query fields every page gets after the caller's, in order.
  static QueryFields AppFields(const QString& activeScene);
  // The whole address of a page, as Open loads it.
  static QString BuildAddress(const QString& action, const QueryFields& data);
  // Who may be given "uid" and "token".
  static PageAddress::Trust AccountHosts();

  QString popWindowUrl() const { return popWindowUrl_; }
  platform::WebView* webview() const { return webview_.get(); }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void AddDefaultListeners();
  bool EnsureView();
  void Show(const QString& address);
  void LoadInto(const QString& address);
  void OnMessage(const QUrl& url, const QUrl& from);
  void BackOrClose();
  void ClosePage();
  void PlaceView();

  std::unique_ptr<platform::WebView> webview_;
  std::map<QString, std::vector<Listener>> listeners_;
  // The hosts of the pages this controller loaded: the only ones whose messages count.
  std::vector<QString> openedOrigins_;
  QString popWindowUrl_;
  bool playBgm_ = false;
  bool blocking_ = false;
};

}  // namespace com::vantrel::pelmora

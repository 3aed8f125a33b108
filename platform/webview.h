#pragma once
// The in-app web view: one page view over the scenes, between the scene view and the overlay view.
//
// Pages talk back by navigating to addresses of the two extra schemes "q4escheme" and "back". The
// view refuses such a navigation and reports it as a message instead, with the address of the page
// that was showing when it asked, so that the receiver can tell who sent it.
//
// The app installs the Qt WebEngine backend (platform/webview_qt.h), a module of its own that is
// loaded when the first page opens; tests that need no browser install a scripted one. Main thread
// only.
#include <QObject>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

#include "platform/hook.h"

class QQuickItem;

namespace platform {

class WebView : public QObject {
  Q_OBJECT

 public:
  // The schemes whose navigations are messages.
  static constexpr const char* kMessageScheme = "q4escheme";
  static constexpr const char* kBackScheme = "back";
  static bool IsMessageScheme(const QUrl& url);

  ~WebView() override = default;

  virtual void Load(const QUrl& url) = 0;
  virtual QUrl Url() const = 0;
  virtual bool CanGoBack() const = 0;
  virtual void GoBack() = 0;
  virtual void Stop() = 0;
  virtual void RunJavaScript(const QString& script) = 0;
  // Empties the HTTP cache and deletes every cookie of the pages' profile.
  virtual void ClearCache() = 0;
  virtual void ClearCookies() = 0;
  // The page's frame in screen units of the scenes (origin bottom-left, y up).
  virtual void SetFrame(const QRectF& screenRect) = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool IsVisible() const = 0;

 signals:
  // A navigation to one of the schemes, refused; `from` is the page that was showing.
  void Message(const QUrl& url, const QUrl& from);
  // A load of a page ended; a refused message navigation may be followed by a failed one.
  void LoadFinished(const QUrl& url, bool ok);
  // The page painted for the first time since the last Load.
  void FirstPaint();
  // The back key was pressed while the page had the keyboard.
  void BackKey();
};

// Makes the views. Empty in a program that has no browser: no page can open there.
struct WebViews {
  static inline Hook<std::unique_ptr<WebView>()> Create;
};

// A maker of views over one window.
class WebViewHost {
 public:
  virtual ~WebViewHost() = default;
  // Null, with the reason logged, when the browser cannot make a view.
  virtual std::unique_ptr<WebView> Create() = 0;
};

// The browser module, loaded on first use from `modulePath`. The browser's library is not linked
// into the app: loaded at start-up, it keeps a window whose event loop runs off the process's first
// thread from ever hearing that it was resized. Null, with the reason in *error, when the module
// cannot be loaded. `container` holds the pages and fills the window; `focusBack` gets the
// keyboard back when a page goes.
std::unique_ptr<WebViewHost> LoadWebViewHost(const QString& modulePath, QQuickItem* container, QQuickItem* focusBack,
                                             QString* error);

// What the browser needs before the application object exists, none of it the browser's own
// library: contexts shared between windows, and no sandbox for root, where it cannot start.
void PrepareWebViews();

// The name the module's entry point is exported under.
inline constexpr char kWebViewHostEntry[] = "pelmora_webview_host";

}  // namespace platform

#pragma once
// The web view on Qt WebEngine: a Qt Quick WebEngineView laid into a container item that sits
// between the scene view and the overlay view of the window, so the shell's toasts and dialogs stay
// on top of a page. Built as a module of its own (see LoadWebViewHost); tests link it directly.
//
// Pages share one profile that keeps nothing on disk and no HTTP cache. Navigations to the message schemes are
// refused before they leave the page and reported as messages; a handler for the schemes is
// installed on the profile only because the engine lets no navigation to an unhandled scheme reach
// the view at all.
#include <QPointer>
#include <QQuickItem>

#include <memory>

#include "platform/webview.h"

class QQmlEngine;
class QQuickWebEngineProfile;
class QWebEngineUrlSchemeHandler;

namespace platform {

class QtWebViewHost : public WebViewHost {
 public:
  // `container` holds the pages and fills the window; `focusBack` gets the keyboard back when a
  // page goes. Neither is owned. The message schemes are registered with the first host, before
  // the browser starts.
  QtWebViewHost(QQuickItem* container, QQuickItem* focusBack);
  ~QtWebViewHost() override;
  QtWebViewHost(const QtWebViewHost&) = delete;
  QtWebViewHost& operator=(const QtWebViewHost&) = delete;

  std::unique_ptr<WebView> Create() override;

 private:
  QPointer<QQuickItem> container_;
  QPointer<QQuickItem> focusBack_;
  std::unique_ptr<QQmlEngine> qml_;
  QQuickWebEngineProfile* profile_ = nullptr;  // owned by qml_
  std::unique_ptr<QWebEngineUrlSchemeHandler> refuser_;
};

}  // namespace platform

extern "C" Q_DECL_EXPORT platform::WebViewHost* pelmora_webview_host(QQuickItem* container, QQuickItem* focusBack);

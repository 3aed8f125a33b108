#include "platform/webview_qt.h"

#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QWebEngineCookieStore>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QtWebEngineQuick/QQuickWebEngineProfile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWebView, "pelmora.webview")

namespace platform {

namespace {

// The page reports the message navigations it asks for and the end of every load; the address of
// the page that asked is the view's own while the navigation has not happened.
constexpr char kViewQml[] = R"(
import QtQuick
import QtWebEngine
WebEngineView {
  signal message(url target, url from)
  signal loaded(url address, bool ok)
  onNavigationRequested: function(request) {
    if (/^(q4escheme|back):/i.test(request.url.toString())) {
      message(request.url, url)
      request.reject()
    }
  }
  onLoadingChanged: function(info) {
    if (info.status === WebEngineView.LoadSucceededStatus) loaded(info.url, true)
    else if (info.status === WebEngineView.LoadFailedStatus) loaded(info.url, false)
  }
}
)";

class Refuser : public QWebEngineUrlSchemeHandler {
 public:
  void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

class QtWebView : public WebView {
  Q_OBJECT

 public:
  QtWebView(QQuickItem* item, QQuickItem* container, QQuickItem* focusBack, QQuickWebEngineProfile* profile)
      : item_(item), container_(container), focusBack_(focusBack), profile_(profile) {
    item_->setParentItem(container);
    item_->setVisible(false);
    connect(item_, SIGNAL(message(QUrl, QUrl)), this, SLOT(OnMessage(QUrl, QUrl)));
    connect(item_, SIGNAL(loaded(QUrl, bool)), this, SLOT(OnLoaded(QUrl, bool)));
    if (QQuickWindow* w = container->window()) {
      connect(w, &QQuickWindow::frameSwapped, this, &QtWebView::OnFrame);
      // The page's keys go to the browser's own focus item inside the view, never to the view
      // item: the back key is taken at the window, before it reaches either.
      w->installEventFilter(this);
    }
  }
  ~QtWebView() override {
    if (!item_) return;
    const bool hadFocus = item_->hasActiveFocus();
    // The view may go from inside one of the page's own signal handlers; the item is freed once
    // that handler has returned.
    item_->setVisible(false);
    item_->setParentItem(nullptr);
    item_->deleteLater();
    if (hadFocus && focusBack_) focusBack_->forceActiveFocus();
  }

  void Load(const QUrl& url) override {
    waitingPaint_ = true;
    loadedOnce_ = false;
    item_->setProperty("url", url);
  }
  QUrl Url() const override { return item_->property("url").toUrl(); }
  bool CanGoBack() const override { return item_->property("canGoBack").toBool(); }
  void GoBack() override { QMetaObject::invokeMethod(item_, "goBack"); }
  void Stop() override { QMetaObject::invokeMethod(item_, "stop"); }
  void RunJavaScript(const QString& script) override {
    QMetaObject::invokeMethod(item_, "runJavaScript", Q_ARG(QString, script));
  }
  // The profile keeps no HTTP cache at all (see Create), so there is nothing to empty. Asking the
  // browser to clear it anyway leaves the next page's load hanging for good.
  void ClearCache() override {}
  void ClearCookies() override { profile_->cookieStore()->deleteAllCookies(); }
  void SetFrame(const QRectF& r) override {
    // Screen units are the window's pixels with y up; items count y down.
    const qreal h = container_ ? container_->height() : 0;
    item_->setPosition({r.x(), h - r.y() - r.height()});
    item_->setSize(r.size());
  }
  void SetVisible(bool visible) override {
    const bool hadFocus = item_->hasActiveFocus();
    item_->setVisible(visible);
    if (visible) item_->forceActiveFocus();
    else if (hadFocus && focusBack_) focusBack_->forceActiveFocus();
  }
  bool IsVisible() const override { return item_->isVisible(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) && item_ && item_->isVisible()) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Escape || key == Qt::Key_Back) {
        if (e->type() == QEvent::KeyPress) emit BackKey();
        e->accept();
        return true;
      }
    }
    return WebView::eventFilter(watched, e);
  }

 private slots:
  void OnMessage(const QUrl& target, const QUrl& from) { emit Message(target, from); }
  void OnLoaded(const QUrl& url, bool ok) {
    loadedOnce_ = loadedOnce_ || ok;
    // A page that drew before its load was reported asks for no further frame; one more is drawn
    // so that the first paint is still told.
    if (ok && waitingPaint_ && item_ && item_->window()) item_->window()->update();
    emit LoadFinished(url, ok);
  }

 private:
  void OnFrame() {
    // The first frame the window shows after the page's load ended holds the page.
    if (!waitingPaint_ || !loadedOnce_ || !item_->isVisible()) return;
    waitingPaint_ = false;
    emit FirstPaint();
  }

  QPointer<QQuickItem> item_;
  QPointer<QQuickItem> container_;
  QPointer<QQuickItem> focusBack_;
  QQuickWebEngineProfile* profile_;
  bool waitingPaint_ = false;
  bool loadedOnce_ = false;
};

}  // namespace

static void RegisterSchemes() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const char* name : {WebView::kMessageScheme, WebView::kBackScheme}) {
    QWebEngineUrlScheme scheme(name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    QWebEngineUrlScheme::registerScheme(scheme);
  }
}

QtWebViewHost::QtWebViewHost(QQuickItem* container, QQuickItem* focusBack)
    : container_(container), focusBack_(focusBack) {
  RegisterSchemes();
}

QtWebViewHost::~QtWebViewHost() {
  if (profile_) profile_->removeAllUrlSchemeHandlers();
}

std::unique_ptr<WebView> QtWebViewHost::Create() {
  if (!container_) return nullptr;
  // The browser starts with the first page, so a run that opens none never pays for it.
  if (!qml_) {
    qml_ = std::make_unique<QQmlEngine>();
    refuser_ = std::make_unique<Refuser>();
    // No storage name: the profile keeps its cache and cookies in memory only.
    profile_ = new QQuickWebEngineProfile(qml_.get());
    // Nothing a page fetched outlives it: no HTTP cache, in memory or on disk.
    profile_->setHttpCacheType(QQuickWebEngineProfile::NoCache);
    for (const char* name : {WebView::kMessageScheme, WebView::kBackScheme})
      profile_->installUrlSchemeHandler(QByteArray(name), refuser_.get());
  }
  QQmlComponent component(qml_.get());
  component.setData(QByteArray(kViewQml), QUrl());
  QObject* made = component.beginCreate(qml_->rootContext());
  auto* item = qobject_cast<QQuickItem*>(made);
  if (!item) {
    delete made;
    qCCritical(lcWebView).noquote() << "web view:" << component.errorString().trimmed();
    return nullptr;
  }
  item->setProperty("profile", QVariant::fromValue(profile_));
  component.completeCreate();
  return std::make_unique<QtWebView>(item, container_, focusBack_, profile_);
}

}  // namespace platform

platform::WebViewHost* pelmora_webview_host(QQuickItem* container, QQuickItem* focusBack) {
  return new platform::QtWebViewHost(container, focusBack);
}

#include "webview_qt.moc"

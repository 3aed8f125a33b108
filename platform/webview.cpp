/*
 * Turns a browser module found at run time into a host that makes views, and holds the
 * process-wide setup that has to precede the application object.
 */
#include "platform/webview.h"

#include <QCoreApplication>
#include <QLibrary>
#include <unistd.h>

namespace platform {

bool WebView::IsMessageScheme(const QUrl& url) {
  const QString scheme = url.scheme();
  return scheme.compare(QLatin1String(kMessageScheme), Qt::CaseInsensitive) == 0 ||
         scheme.compare(QLatin1String(kBackScheme), Qt::CaseInsensitive) == 0;
}

void PrepareWebViews() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // A value already in the environment wins, even "0"; only an unset or empty variable is filled
  // in.
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

std::unique_ptr<WebViewHost> LoadWebViewHost(const QString& modulePath, QQuickItem* container, QQuickItem* focusBack,
                                             QString* error) {
  using Entry = WebViewHost* (*)(QQuickItem*, QQuickItem*);
  // Kept loaded for the rest of the run: the browser's threads outlive any one view.
  static QLibrary* module = nullptr;
  if (!module) {
    auto* library = new QLibrary(modulePath);
    if (!library->load()) {
      if (error) *error = library->errorString();
      delete library;
      return nullptr;
    }
    // Stored only after a successful load, so a failure is retried by the next call; from here on
    // modulePath no longer selects the library.
    module = library;
  }
  const auto entry = reinterpret_cast<Entry>(module->resolve(kWebViewHostEntry));
  if (!entry) {
    if (error) *error = QStringLiteral("%1 has no %2").arg(modulePath, QLatin1String(kWebViewHostEntry));
    return nullptr;
  }
  // The module allocates the host; the caller's pointer deletes it through the virtual destructor.
  return std::unique_ptr<WebViewHost>(entry(container, focusBack));
}

}  // namespace platform

/*
 * Hands text, web addresses, telephone numbers and app launches to the desktop or the host layer.
 * Input is checked before anything reaches the system, and a failed action ends in Refuse, which
 * logs the text and returns it as the caller's error. An empty string therefore means success,
 * except from ClipboardText, where it means no text or no clipboard.
 */
#include "platform/os_services.h"

#include "platform/host_bridge.h"
#include "platform/log.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QUrl>

namespace platform {

namespace {

QString Refuse(const QString& error) {
  Log::Warning(error);
  return error;
}

// Null when the application object is missing or is not a QGuiApplication, as in a console
// program; callers check for that.
QClipboard* Clipboard() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

QString OsServices::CopyToClipboard(const QString& text) {
  QClipboard* clipboard = Clipboard();
  if (!clipboard) return Refuse(QStringLiteral("no clipboard without a graphical application"));
  clipboard->setText(text);
  return {};
}

QString OsServices::ClipboardText() {
  QClipboard* clipboard = Clipboard();
  return clipboard ? clipboard->text() : QString();
}

QString OsServices::OpenInBrowser(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
    return Refuse(QStringLiteral("refused to open \"%1\": only http and https addresses open in the browser")
                      .arg(Masker::Mask(address)));
  if (!QDesktopServices::openUrl(url))
    return Refuse(QStringLiteral("the system browser did not open %1").arg(Masker::Mask(url.toString())));
  return {};
}

QString OsServices::OpenTelephone(const QString& number) {
  // The first character after an optional plus must be a digit, and at most 30 more characters may
  // follow it.
  static const QRegularExpression kNumber(QStringLiteral(R"(^\+?[0-9][0-9 ()\-]{0,30}$)"));
  const QString trimmed = number.trimmed();
  if (!kNumber.match(trimmed).hasMatch())
    return Refuse(QStringLiteral("refused to dial \"%1\": not a telephone number").arg(Masker::MaskValue(u"phone", trimmed)));
  // Separators are dropped for the link: "+12 (34) 5-6" becomes "tel:+123456".
  QString digits = trimmed;
  digits.remove(QRegularExpression(QStringLiteral("[ ()\\-]")));
  if (!QDesktopServices::openUrl(QUrl(QStringLiteral("tel:") + digits)))
    return Refuse(QStringLiteral("no application dials telephone links here"));
  return {};
}

QString OsServices::LaunchApp(const QString& appId, QString* answer) {
  const HostResult result =
      HostBridge::Current().CallStatic(QLatin1String(HostBridge::kSystemInfoBridge), QStringLiteral("launchOtherApp"), {appId});
  if (!result.ok) return Refuse(QStringLiteral("launching %1 failed: %2").arg(appId, result.error));
  // Written on success only; after a failure the caller's string is unchanged.
  if (answer) *answer = result.value;
  return {};
}

}  // namespace platform

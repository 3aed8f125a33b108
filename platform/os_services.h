#pragma once

#include <QString>

namespace platform {

// The operating system's small services. Each reports a failure as an error text (empty on
// success) and never throws.
class OsServices {
 public:
  static QString CopyToClipboard(const QString& text);
  static QString ClipboardText();
  // http and https addresses only; any other scheme is refused and logged.
  static QString OpenInBrowser(const QString& address);
  // Digits with an optional leading "+", and the blanks, dashes and brackets people write.
  static QString OpenTelephone(const QString& number);
  // Through the host layer; the host's answer text in answer.
  static QString LaunchApp(const QString& appId, QString* answer = nullptr);
};

}  // namespace platform

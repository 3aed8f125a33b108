#pragma once

#include "platform/masker.h"

#include <QByteArrayView>
#include <QString>

namespace platform {

// The app's one logger: plain lines through Qt's message system under the "pelmora" category.
// Lines that can carry account values go through the masked writers, which run every part of the
// line through `Masker` first.
class Log {
 public:
  static void Debug(const QString& line);
  static void Info(const QString& line);
  static void Warning(const QString& line);
  static void Error(const QString& line);

  // A debug line that may hold credentials anywhere (JSON, form fields, addresses).
  static void Masked(const QString& line);
  // "<<返回:" + address + "\r\n" + body, for every reply of the API server; the body as it came,
  // UTF-8, masked on its bytes.
  static void Reply(const QString& address, QByteArrayView body);
  // ">>请求" + address + ":\r\n" + one "key:value\r\n" line per form field, in field order.
  static void Request(const QString& address, const Masker::Fields& fields);
};

}  // namespace platform

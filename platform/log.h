#pragma once

#include <QString>

namespace platform {

// The app's one logger: plain lines through Qt's message system under the "pelmora" category.
class Log {
 public:
  static void Debug(const QString& line);
  static void Info(const QString& line);
  static void Warning(const QString& line);
  static void Error(const QString& line);
};

}  // namespace platform

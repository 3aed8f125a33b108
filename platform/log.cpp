#include "platform/log.h"

#include <QLoggingCategory>

namespace platform {

Q_LOGGING_CATEGORY(lcPelmora, "pelmora")

void Log::Debug(const QString& line) { qCDebug(lcPelmora).noquote() << line; }
// Writes the line as given, so a caller masks account values beforehand.
void Log::Info(const QString& line) { qCInfo(lcPelmora).noquote() << line; }
void Log::Warning(const QString& line) { qCWarning(lcPelmora).noquote() << line; }
void Log::Error(const QString& line) { qCCritical(lcPelmora).noquote() << line; }

void Log::Masked(const QString& line) { Debug(Masker::Mask(line)); }

void Log::Reply(const QString& address, QByteArrayView body) {
  Debug(QStringLiteral("<<返回:") + Masker::Mask(address) + QStringLiteral("\r\n") + QString::fromUtf8(Masker::MaskUtf8(body)));
}

void Log::Request(const QString& address, const Masker::Fields& fields) {
  QString line = QStringLiteral(">>请求") + Masker::Mask(address) + QStringLiteral(":\r\n");
  for (const auto& [key, value] : Masker::MaskFields(fields))
    line += key + u':' + value + QStringLiteral("\r\n");
  Debug(line);
}

}  // namespace platform

#include "platform/log.h"

#include <QLoggingCategory>

namespace platform {

Q_LOGGING_CATEGORY(lcPelmora, "pelmora")

void Log::Debug(const QString& line) { qCDebug(lcPelmora).noquote() << line; }
void Log::Info(const QString& line) { qCInfo(lcPelmora).noquote() << line; }
void Log::Warning(const QString& line) { qCWarning(lcPelmora).noquote() << line; }
void Log::Error(const QString& line) { qCCritical(lcPelmora).noquote() << line; }

}  // namespace platform

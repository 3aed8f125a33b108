/*
 * Throttles error lines by engine time, with one limit kept per source and one shared by the whole
 * lesson.
 */
#include "host/lesson_log.h"

#include "engine/core/time.h"
#include "platform/log.h"

namespace com::vantrel::starter::Hotfix {

void LessonLog::Error(Source& source, const QString& line) {
  const float now = engine::Time::time();
  if (now - windowStart_ >= 1.0f) {
    windowStart_ = now;
    inWindow_ = 0;
  }
  // Holding a line leaves last_ unchanged, so steady failures cannot keep pushing their next
  // report further away.
  if (now - source.last_ < kInterval || inWindow_ >= kPerSecond) {
    ++source.held_;
    return;
  }
  ++inWindow_;
  QString text = line;
  if (source.held_ > 0) text += QStringLiteral("\n(%1 more since the last report)").arg(source.held_);
  platform::Log::Error(text);
  source.last_ = now;
  source.held_ = 0;
}

void LessonLog::Reset() {
  windowStart_ = -1e9f;
  inWindow_ = 0;
}

}  // namespace com::vantrel::starter::Hotfix

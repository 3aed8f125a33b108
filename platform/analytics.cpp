/*
 * Routes usage events to whichever clients are installed and falls back to clients that write each
 * call as one debug log line. `Analytics` looks the client up on each call, so an installed one
 * takes effect at once, while a reference fetched earlier still points to the old one.
 */
#include "platform/analytics.h"

#include "platform/log.h"

#include <QStringList>

namespace platform {

namespace {

// Not owned: whoever installs a client must set null again before destroying it, or the next
// lookup returns a dangling reference.
SessionAnalytics* g_session = nullptr;
EventAnalytics* g_events = nullptr;

}  // namespace

void LogSessionAnalytics::Pause() { Log::Debug(QStringLiteral("analytics: pause")); }
void LogSessionAnalytics::Resume() { Log::Debug(QStringLiteral("analytics: resume")); }
void LogSessionAnalytics::Quit() { Log::Debug(QStringLiteral("analytics: quit")); }

void LogSessionAnalytics::Event(const QString& name, const AnalyticsAttributes& attributes) {
  QStringList pairs;
  // `QMap` iterates in key order, so the same attributes give the same line whatever order they
  // were added in.
  for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
    pairs << it.key() + u'=' + Masker::MaskValue(it.key(), it.value());
  Log::Debug(QStringLiteral("analytics event %1 {%2}").arg(name, pairs.join(QStringLiteral(", "))));
}

void LogEventAnalytics::Event(const QString& id, const QString& description) {
  Log::Debug(QStringLiteral("analytics event %1: %2").arg(id, Masker::Mask(description)));
}

void AnalyticsRecorder::Pause() { records_.push_back({Record::Client::Session, QStringLiteral("pause"), {}, {}}); }
void AnalyticsRecorder::Resume() { records_.push_back({Record::Client::Session, QStringLiteral("resume"), {}, {}}); }
void AnalyticsRecorder::Quit() { records_.push_back({Record::Client::Session, QStringLiteral("quit"), {}, {}}); }

void AnalyticsRecorder::Event(const QString& name, const AnalyticsAttributes& attributes) {
  // Session events leave `description` empty and the other overload leaves `attributes` empty;
  // `client` tells the two apart.
  records_.push_back({Record::Client::Session, name, attributes, {}});
}

void AnalyticsRecorder::Event(const QString& id, const QString& description) {
  records_.push_back({Record::Client::Event, id, {}, description});
}

SessionAnalytics& Analytics::Session() {
  if (g_session) return *g_session;
  static LogSessionAnalytics log;
  return log;
}

EventAnalytics& Analytics::Events() {
  if (g_events) return *g_events;
  static LogEventAnalytics log;
  return log;
}

void Analytics::SetSession(SessionAnalytics* client) { g_session = client; }
void Analytics::SetEvents(EventAnalytics* client) { g_events = client; }

}  // namespace platform

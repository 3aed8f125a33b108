#pragma once

#include <QMap>
#include <QString>

#include <vector>

namespace platform {

using AnalyticsAttributes = QMap<QString, QString>;

// The first usage-analytics client: told of pause, resume and the end of the process, and given
// named events with attribute maps.
class SessionAnalytics {
 public:
  virtual ~SessionAnalytics() = default;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual void Quit() = 0;
  virtual void Event(const QString& name, const AnalyticsAttributes& attributes = {}) = 0;
};

// The second usage-analytics client: an event id with one description text.
class EventAnalytics {
 public:
  virtual ~EventAnalytics() = default;
  virtual void Event(const QString& id, const QString& description) = 0;
};

// The desktop clients: no analytics service is reachable from here, so each event becomes one log
// line (attribute values masked like every other line).
class LogSessionAnalytics : public SessionAnalytics {
 public:
  void Pause() override;
  void Resume() override;
  void Quit() override;
  void Event(const QString& name, const AnalyticsAttributes& attributes = {}) override;
};

class LogEventAnalytics : public EventAnalytics {
 public:
  void Event(const QString& id, const QString& description) override;
};

// Stands in for both clients in tests: keeps every call in order.
class AnalyticsRecorder : public SessionAnalytics, public EventAnalytics {
 public:
  struct Record {
    enum class Client { Session, Event };
    Client client;
    QString name;  // "pause", "resume" and "quit" for the session calls
    AnalyticsAttributes attributes;
    QString description;

    bool operator==(const Record&) const = default;
  };

  void Pause() override;
  void Resume() override;
  void Quit() override;
  void Event(const QString& name, const AnalyticsAttributes& attributes = {}) override;
  void Event(const QString& id, const QString& description) override;

  const std::vector<Record>& Records() const { return records_; }
  void Clear() { records_.clear(); }

 private:
  std::vector<Record> records_;
};

// Where the app sends its events: the log clients unless the app or a test installed others.
class Analytics {
 public:
  static SessionAnalytics& Session();
  static EventAnalytics& Events();
  // Installs clients (not owned); null brings back the log client.
  static void SetSession(SessionAnalytics* client);
  static void SetEvents(EventAnalytics* client);
};

}  // namespace platform

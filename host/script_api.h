#pragma once
// The host objects that lesson code reaches by name: IPlatform (and IPlatform.Instance),
// Starter.config with the StartConfig fields, and the log redirections. Each call that can fail
// on the C++ side runs through Script::Guard, so the lesson sees a catchable error.
#include <QJSValue>
#include <QObject>
#include <QVariantMap>

#include "platform/script.h"

namespace com::vantrel::starter {

struct StartConfig;

class PlatformObject : public QObject {
  Q_OBJECT
 public:
  explicit PlatformObject(platform::Script& script) : script_(script) {}
  Q_INVOKABLE QString GetStartParam(const QString& key);
  // The reply text, or null; a failed command is thrown in the caller.
  Q_INVOKABLE QJSValue SendMessage(const QString& msg);
  Q_INVOKABLE void Exit();
  Q_INVOKABLE bool isMX20();
  Q_INVOKABLE void Dispose();

 private:
  platform::Script& script_;
};

class IPlatformObject : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* Instance READ Instance CONSTANT)
 public:
  explicit IPlatformObject(platform::Script& script) : platform_(script), script_(script) {}
  QObject* Instance() { return &platform_; }
  // `attributes` is a map of texts: its own properties are taken as text, one level deep, so no
  // nesting crosses into the host.
  Q_INVOKABLE void Analytics(const QString& eventId, const QJSValue& attributes = QJSValue());

 private:
  PlatformObject platform_;
  platform::Script& script_;
};

// Starter.config: the fields read and written through the current configuration.
class StartConfigObject : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString classId READ classId WRITE setClassId)
  Q_PROPERTY(QString userId READ userId WRITE setUserId)
  Q_PROPERTY(QString pathRoot READ pathRoot CONSTANT)
  Q_PROPERTY(bool needCommon READ needCommon CONSTANT)
  Q_PROPERTY(bool isDebug READ isDebug CONSTANT)
  Q_PROPERTY(bool isFromQ4e READ isFromQ4e CONSTANT)
  Q_PROPERTY(bool isMX20 READ isMX20 CONSTANT)
  Q_PROPERTY(QString Uuid READ Uuid CONSTANT)
  Q_PROPERTY(QVariantMap others READ others CONSTANT)
 public:
  QString classId() const;
  void setClassId(const QString& v);
  QString userId() const;
  void setUserId(const QString& v);
  QString pathRoot() const;
  bool needCommon() const;
  bool isDebug() const;
  bool isFromQ4e() const;
  bool isMX20() const;
  QString Uuid() const;
  QVariantMap others() const;
};

class StarterObject : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* config READ config CONSTANT)
 public:
  QObject* config() { return &config_; }

 private:
  StartConfigObject config_;
};

// The native end of the log redirections; the script side adds the stack (see Bindings).
class LogObject : public QObject {
  Q_OBJECT
 public:
  Q_INVOKABLE void Write(int level, const QString& message, const QString& stack);
};

}  // namespace com::vantrel::starter

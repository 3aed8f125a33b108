#pragma once
// The bridge between a running lesson and whoever launched it. The first use of
// IPlatform::Instance() picks the platform for this launch and keeps it until Dispose().
//
// Only two platforms exist on this build: VexilPlatform inside the app (the launch came from the
// course maps) and EmptyPlatform everywhere else. The stand-alone lesson activity and the phone
// hosts need their SDKs and are not part of it.
#include <QHash>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <stdexcept>

namespace com::vantrel::starter {

// A lesson command that failed: its text is the bus's error text. Script callers receive it as a
// catchable error, so a failed write never looks like an empty reply.
class SendMessageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IPlatform {
 public:
  virtual ~IPlatform() = default;

  virtual QString GetStartParam(const QString& key) = 0;
  // The launcher's reply, or none. Throws SendMessageError when the command failed.
  virtual std::optional<QString> SendMessage(const QString& msg) = 0;
  virtual void Exit() = 0;
  virtual bool isMX20() { return false; }
  // Forgets the cached platform; the next Instance() chooses again.
  void Dispose();

  static IPlatform& Instance();
  static bool HasInstance() { return instance_ != nullptr; }
  // Sends the engine message "UmEvent" with `attributes` plus "eventId" to the object
  // "MessageReceiver"; nothing when the id is empty or there is no such object.
  static void Analytics(const QString& eventId, QVariantMap attributes = {});

  virtual QString name() const = 0;

 private:
  static inline std::unique_ptr<IPlatform> instance_;
};

// Inside the app. Every message goes to the lesson command bus, within two limits: a message is
// at most maxMessageBytes() long (a setting), and a command that writes study data may name only
// the signed-in user of this launch and the lesson's own class.
class VexilPlatform final : public IPlatform {
 public:
  static constexpr const char* kQuitMessage = "internal/lesson_quit";
  static constexpr qsizetype kDefaultMaxMessageBytes = 1 << 20;
  static void SetMaxMessageBytes(qsizetype bytes) { maxMessageBytes_ = bytes > 0 ? bytes : kDefaultMaxMessageBytes; }
  static qsizetype maxMessageBytes() { return maxMessageBytes_; }

  QString GetStartParam(const QString& key) override;
  std::optional<QString> SendMessage(const QString& msg) override;
  void Exit() override;
  QString name() const override { return QStringLiteral("Vexil"); }

 private:
  static inline qsizetype maxMessageBytes_ = kDefaultMaxMessageBytes;
};

// Outside the app: no launcher to talk to, so messages are only logged.
class EmptyPlatform final : public IPlatform {
 public:
  QString GetStartParam(const QString&) override { return {}; }
  std::optional<QString> SendMessage(const QString& msg) override;
  void Exit() override;
  QString name() const override { return QStringLiteral("Empty"); }
};

}  // namespace com::vantrel::starter

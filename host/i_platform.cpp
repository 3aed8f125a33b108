/*
 * Carries lesson commands to the launcher and its replies back. Instance() builds one of two
 * platforms from the launch configuration: one hands messages to the MessageReceiver component of
 * a scene object, the other logs them and has no reply. On both, Exit() prefers the configured
 * onReturn callback to its own way of leaving.
 */
#include "host/i_platform.h"

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/scene_manager.h"
#include "host/starter.h"
#include "platform/log.h"
#include "records/message_receiver.h"

namespace com::vantrel::starter {

namespace {
constexpr const char* kReceiverName = "MessageReceiver";

engine::Node* FindReceiverNode() {
  auto* e = engine::Engine::Instance();
  return e ? e->scenes().Find(QString::fromLatin1(kReceiverName)) : nullptr;
}
}  // namespace

// isFromQ4e is read just when no platform is cached, so the configuration must be set before the
// first call.
IPlatform& IPlatform::Instance() {
  if (!instance_) {
    if (Starter::config().isFromQ4e)
      instance_ = std::make_unique<VexilPlatform>();
    else
      instance_ = std::make_unique<EmptyPlatform>();
  }
  return *instance_;
}

void IPlatform::Dispose() {
  // The reset destroys the object this method runs on: nothing may use a member after it, and
  // references from Instance() dangle.
  if (instance_.get() == this) instance_.reset();
}

void IPlatform::Analytics(const QString& eventId, QVariantMap attributes) {
  if (eventId.isEmpty()) return;
  engine::Node* receiver = FindReceiverNode();
  if (!receiver) return;
  // Replaces an "eventId" the caller put into the attributes.
  attributes.insert(QStringLiteral("eventId"), eventId);
  receiver->SendMessage("UmEvent", attributes);
}

QString VexilPlatform::GetStartParam(const QString& key) { return Starter::config().others.value(key); }

std::optional<QString> VexilPlatform::SendMessage(const QString& msg) {
  // The receiver is looked up per message rather than kept: it is persistent, but a test or a
  // shutdown may replace it between two messages of one lesson.
  engine::Node* node = FindReceiverNode();
  auto* receiver = node ? node->GetComponent<pelmora::DataBase::MessageReceiver>() : nullptr;
  if (!receiver) throw SendMessageError("no MessageReceiver");
  // Needs a name of its own, since the string_view below points into its buffer during the call.
  const QByteArray utf8 = msg.toUtf8();
  const auto reply = receiver->onVexilMessage(std::string_view(utf8.constData(), size_t(utf8.size())));
  if (!reply.ok()) throw SendMessageError(reply.error);
  if (!reply.text) return std::nullopt;
  return QString::fromStdString(*reply.text);
}

void VexilPlatform::Exit() {
  if (const auto& onReturn = Starter::config().onReturn) {
    onReturn();
    return;
  }
  SendMessage(QString::fromLatin1(kQuitMessage));
}

std::optional<QString> EmptyPlatform::SendMessage(const QString& msg) {
  platform::Log::Debug(QStringLiteral("发送消息到%1平台: %2").arg(name(), msg));
  return std::nullopt;
}

void EmptyPlatform::Exit() {
  if (const auto& onReturn = Starter::config().onReturn) {
    onReturn();
    return;
  }
  engine::Application::Quit();
}

}  // namespace com::vantrel::starter

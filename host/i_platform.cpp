#include "host/i_platform.h"

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/scene_manager.h"
#include "host/starter.h"
#include "platform/log.h"
#include "platform/json_record.h"
#include "records/message_receiver.h"

namespace com::vantrel::starter {

namespace {
using pelmora::DataBase::MessageReceiver;

// The receiver is the app's persistent one, taken from its instance rather than by object name: a
// lesson may name its own objects "MessageReceiver".
engine::Node* FindReceiverNode() {
  MessageReceiver* receiver = MessageReceiver::Instance();
  return receiver && !receiver->destroyed() ? receiver->node() : nullptr;
}

// The commands that write study data, and the fields that say whose data and which class.
bool Writes(QStringView command) {
  return command.startsWith(QLatin1String("update")) || command.startsWith(QLatin1String("set"));
}
constexpr std::string_view kUserKeys[] = {"uid"};
constexpr std::string_view kClassKeys[] = {"classId", "clsId", "sysClsId"};

// The first field of `value`, at any depth, that names another user or class; empty when none.
QString ForeignField(const platform::Json& value, const std::string& uid, const std::string& classId) {
  std::vector<const platform::Json*> todo{&value};
  while (!todo.empty()) {
    const platform::Json* at = todo.back();
    todo.pop_back();
    if (at->is_array()) {
      for (const auto& item : *at) todo.push_back(&item);
      continue;
    }
    if (!at->is_object()) continue;
    for (auto it = at->begin(); it != at->end(); ++it) {
      const std::string& key = it.key();
      const auto check = [&](std::string_view name, const std::string& own) {
        if (key != name) return false;
        return !(it->is_string() && it->get_ref<const std::string&>() == own);
      };
      for (auto name : kUserKeys)
        if (check(name, uid)) return QString::fromStdString(key);
      for (auto name : kClassKeys)
        if (check(name, classId)) return QString::fromStdString(key);
      if (it->is_structured()) todo.push_back(&*it);
    }
  }
  return {};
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
  MessageReceiver* receiver = MessageReceiver::Instance();
  if (!receiver || receiver->destroyed()) throw SendMessageError("no MessageReceiver");
  if (msg.size() > maxMessageBytes_) throw SendMessageError("message too long");
  const QByteArray utf8 = msg.toUtf8();
  if (utf8.size() > maxMessageBytes_) throw SendMessageError("message too long");
  const qsizetype split = utf8.indexOf("::");
  const QByteArray command = split < 0 ? utf8 : utf8.left(split);
  if (split >= 0 && Writes(QString::fromLatin1(command))) {
    const auto parsed = platform::TryParseJson(std::string_view(utf8.constData() + split + 2, size_t(utf8.size() - split - 2)));
    if (parsed.value) {
      const QString foreign =
          ForeignField(*parsed.value, Starter::launchedUser().toStdString(), Starter::launchedClass().toStdString());
      if (!foreign.isEmpty())
        throw SendMessageError(QStringLiteral("%1: \"%2\" must name this lesson's user and class")
                                   .arg(QString::fromLatin1(command), foreign)
                                   .toStdString());
    }
  }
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

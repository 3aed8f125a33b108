/*
 * Answers three recording commands with a fixed "1" on the live MessageReceiver. Awake claims the
 * single instance and Start registers the commands, so a copy that lost the claim registers
 * nothing.
 */
#include "records/sing_sound.h"

#include "engine/core/persistent_instance.h"
#include "platform/log.h"
#include "records/message_receiver.h"

namespace com::vantrel::pelmora::DataBase {

namespace {
using Persistent = engine::PersistentInstance<SingSound>;
constexpr const char* kCommands[] = {"SingSound/start", "SingSound/stop", "SingSound/init"};
}  // namespace

SingSound* SingSound::Instance() { return Persistent::Instance(); }

void SingSound::Awake() { live_ = Persistent::Claim(this); }

void SingSound::Start() {
  if (!live_) return;
  MessageReceiver* receiver = MessageReceiver::Instance();
  if (receiver == nullptr) {
    platform::Log::Warning("SingSound started before the MessageReceiver woke; its commands are not registered");
    return;
  }
  // The handlers capture nothing, so they do not depend on this component's lifetime.
  for (const char* cmd : kCommands) receiver->RegisterHandler(cmd, [](Argument) -> Reply { return "1"; });
}

void SingSound::OnDestroy() { Persistent::Release(this); }

}  // namespace com::vantrel::pelmora::DataBase

/*
 * Starts a sign-in through the host and passes its later answer on to the scene. Login makes sure
 * an instance exists before it calls the host, Awake registers that instance for the host's
 * callback, and OnLoginCallback broadcasts the text unchanged. The return value of Login therefore
 * tells only whether the sign-in started.
 */
#include "shell/xiaomi_tt.h"

#include <QPointer>

#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "platform/host_bridge.h"
#include "shell/host_callbacks.h"

namespace com::vantrel::pelmora {

namespace {
QPointer<XiaomiTT> g_instance;
}

XiaomiTT* XiaomiTT::instance() {
  // An instance that reports destroyed() counts as none, even while the pointer still holds it.
  return g_instance && !g_instance->destroyed() ? g_instance.data() : nullptr;
}

bool XiaomiTT::Login(QString* error) {
  if (!instance()) {
    if (engine::Engine* e = engine::Engine::Instance()) {
      engine::Node* node = e->CreateNode(QLatin1String(kObjectName));
      g_instance = node->AddComponent<XiaomiTT>();
    }
  }
  const platform::HostResult result =
      platform::HostBridge::Current().CallStatic(QLatin1String(platform::HostBridge::kXiaomiTtManager), QStringLiteral("Login"));
  if (!result.ok) {
    if (error) *error = result.error;
    return false;
  }
  // An answer other than "true" gives false with `error` left untouched.
  return result.value == u"true";
}

void XiaomiTT::OnLoginCallback(const QString& text) {
  if (engine::Engine* e = engine::Engine::Instance()) e->Broadcast(kResultMessage, text);
}

void XiaomiTT::Awake() {
  // The host's answers go to one object; a later copy must not take them from the live one.
  if (instance()) return;
  g_instance = this;
  RegisterHostCallbacks(QLatin1String(kObjectName), {QStringLiteral("OnLoginCallback")}, this);
}

void XiaomiTT::OnDestroy() {
  // A surplus copy must not clear the pointer to the live instance.
  if (g_instance == this) g_instance = nullptr;
}

}  // namespace com::vantrel::pelmora

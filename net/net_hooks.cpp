/*
 * Fills one HttpUtils::Sources and hands it over. The mode and channel are callables that ask the
 * host bridge whenever they are invoked, while the three identity values are read once, when
 * RegisterHooks() runs.
 */
#include "net/net_hooks.h"

#include "engine/application.h"
#include "net/http_utils.h"
#include "platform/host_bridge.h"

namespace net {

namespace {

std::optional<QString> HostAnswer(const char* method) {
  const platform::HostResult answer =
      platform::HostBridge::Current().CallStatic(QLatin1String(platform::HostBridge::kSystemInfoBridge),
                                                 QLatin1String(method));
  // A failed call becomes nullopt, so it stays distinct from an empty answer.
  if (!answer.ok) return std::nullopt;
  return answer.value;
}

}  // namespace

void RegisterHooks() {
  HttpUtils::Sources sources;
  sources.nativeMode = [] { return HostAnswer("nativeMode"); };
  sources.channel = [] { return HostAnswer("getChannel"); };
  sources.applicationId = engine::Application::identifier();
  sources.appVersion = engine::Application::version();
  sources.deviceId = engine::Application::deviceUniqueIdentifier();
  HttpUtils::SetSources(std::move(sources));
}

}  // namespace net

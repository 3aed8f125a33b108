#include "net/net_hooks.h"

#include "engine/application.h"
#include "net/http_utils.h"
#include "net/request_hooks.h"
#include "platform/host_bridge.h"
#include "shell/user_prefs.h"

namespace net {

namespace {

using com::vantrel::pelmora::UserPrefs;

std::optional<QString> HostAnswer(const char* method) {
  const platform::HostResult answer =
      platform::HostBridge::Current().CallStatic(QLatin1String(platform::HostBridge::kSystemInfoBridge),
                                                 QLatin1String(method));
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
  sources.userId = [] { return UserPrefs::UserId(); };
  sources.token = [] { return UserPrefs::Token(); };
  HttpUtils::SetSources(std::move(sources));

  RequestAccount account;
  account.clearUserId = [] { UserPrefs::SetUserId(QString()); };
  account.clearToken = [] { UserPrefs::SetToken(QString()); };
  // The coin total compares with the total of the user it asked for, who need not be the one
  // signed in by the time it answers.
  account.goldNumber = [](const QString& uid) { return UserPrefs::GetGoldNumber(uid); };
  account.saveGoldNumber = [](const QString& uid, int total) { UserPrefs::SaveGoldNumber(uid, total); };
  account.savePageInfo = [](const QString& uid, const QString& subjects) { UserPrefs::SavePageInfo(uid, subjects); };
  RequestHooks::SetAccount(std::move(account));
}

}  // namespace net

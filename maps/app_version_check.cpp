#include "maps/app_version_check.h"

#include "net/http_utils.h"
#include "net/reply_records.h"
#include "platform/os_services.h"
#include "shell/public.h"

namespace maps {

using com::vantrel::pelmora::Public;

std::optional<UpdatePrompt> UpdatePromptFor(const QString& error, const net::CheckVersionResponse* reply) {
  if (!error.isEmpty() || !reply || reply->result != net::Response::RESPONSE_OK || !reply->info ||
      !reply->info->needUpdate)
    return std::nullopt;
  const net::CheckVersionResponse::Info& info = *reply->info;
  UpdatePrompt prompt;
  prompt.closable = info.forceUpdate <= 0;
  prompt.url = info.fullUrl;
  if (info.content.isEmpty()) {
    // The dialog shows only its message, so the title stands in for missing release notes.
    prompt.title = QStringLiteral("发现新版本V1.0.%1").arg(info.appVersion);
    prompt.message = prompt.title;
  } else {
    prompt.title = QStringLiteral("发现新版本v1.0.%1").arg(info.appVersion);
    prompt.message = info.content;
  }
  return prompt;
}

void CheckAppVersion(engine::Component* host) {
  net::HttpUtils::CheckAppVersion(host, [](const QString& error, const net::CheckVersionResponse* reply) {
    const std::optional<UpdatePrompt> prompt = UpdatePromptFor(error, reply);
    if (!prompt) return;
    // The browser refuses (and logs) any address that is not http or https.
    Public::ShowWindow(prompt->title, prompt->message, [url = prompt->url](bool ok) {
      if (ok) platform::OsServices::OpenInBrowser(url);
    });
  });
}

}  // namespace maps

/*
 * Stores the review flag under the app version, so a new version starts with no value and a read
 * then launches the query, one at a time.
 */
#include "net/global_info.h"

#include "engine/core/application.h"
#include "net/ios_verify_query.h"
#include "net/request_hooks.h"
#include "platform/prefs.h"

namespace net {

namespace {

constexpr char kReviewPlatform[] = "iPhone";
bool queryRunning = false;

void StartReviewQuery() {
  if (queryRunning) return;
  queryRunning = true;
  IosVerifyQuery::Shared().Check(RequestHooks::Host(), [] { queryRunning = false; });
}

}  // namespace

QString GlobalInfo::FlagKey() { return engine::Application::version(); }

bool GlobalInfo::IsAppVerify() {
  const platform::Prefs& prefs = platform::Prefs::Instance();
  if (!prefs.HasKey(FlagKey())) StartReviewQuery();
  // The default of 1 makes an iPhone read as under review until a value is stored for this
  // version.
  return engine::Application::platform() == QLatin1String(kReviewPlatform) && prefs.GetInt(FlagKey(), 1) == 1;
}

void GlobalInfo::IsAppVerify(bool on) {
  platform::Prefs& prefs = platform::Prefs::Instance();
  prefs.SetInt(FlagKey(), on ? 1 : 0);
  prefs.Save();
}

}  // namespace net

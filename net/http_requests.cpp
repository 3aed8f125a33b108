// The requests HttpUtils sends on its own behalf.
#include "engine/core/engine.h"
#include "net/http_utils.h"
#include "net/request_hooks.h"
#include "platform/log.h"
#include "platform/os_services.h"
#include "platform/prefs.h"
#include "shell/user_prefs.h"

#include <algorithm>
#include <cstdint>
#include <exception>

namespace net {

using com::vantrel::pelmora::UserPrefs;

namespace {

constexpr char kContactKeyPrefix[] = "Qov";
constexpr char kContactsUpdated[] = "OnWxCodeUpdate";
constexpr char kSubjectSeparator[] = "@";
constexpr char kLessonStars[] = "allStarCount";  // written by lesson code

// Test mode shows what a few requests send, credentials masked.
void LogRequest(const char* action, const FormFields& data) {
  if (HttpUtils::Mode() == 0) return;
  platform::Log::Request(HttpUtils::UrlHead() + QLatin1String(action), data.Items());
}

// A string is taken without its JSON quotes, while other values become compact JSON text, so the
// number 42 gives "42". The replace handler substitutes invalid UTF-8 where the default would
// throw.
QString ContactText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

QString HttpUtils::LauncherOtherApp(const QString& pkgName) {
  QString answer;
  // A failure has been logged by the time it is reported.
  if (!platform::OsServices::LaunchApp(pkgName, &answer).isEmpty()) return QStringLiteral("0");
  return answer;
}

// An exception while the parameters are built or the request is started is logged and turned into
// an empty handle, so the caller needs no handler of its own.
engine::RoutineHandle HttpUtils::GetPopupWindow(engine::Component* mono, int actionId,
                                                Callback<PopupResponse> callback) {
  // A notice is never worth a failure on the screen that asked for it.
  try {
    const FormFields data = GetPopupWindowParams(actionId);
    LogRequest(ApiPath::GetPopupWindow, data);
    return Post<PopupResponse>(mono, QLatin1String(ApiPath::GetPopupWindow), data, std::move(callback));
  } catch (const std::exception& e) {
    platform::Log::Warning(QStringLiteral("notice request not sent: %1").arg(QString::fromUtf8(e.what())));
    return {};
  }
}

// Unlike GetPopupWindow this catches nothing, so an exception while the request is being prepared
// reaches the caller.
engine::RoutineHandle HttpUtils::CheckAppVersion(engine::Component* mono, Callback<CheckVersionResponse> callback,
                                                 bool wait) {
  const FormFields data = GetCheckAppVersionParams();
  LogRequest(ApiPath::CheckAppUpdate, data);
  return Post<CheckVersionResponse>(mono, QLatin1String(ApiPath::CheckAppUpdate), data, std::move(callback), wait);
}

void HttpUtils::GetCSWxCode(engine::Component* monoBehaviour) {
  if (!monoBehaviour) return;
  Post<CSWxCodeResponse>(monoBehaviour, QLatin1String(ApiPath::GetCustomerWx), GetCSWxCodeParams(),
                         [](const QString& error, const CSWxCodeResponse* reply) {
                           // On a transport error, a refused result or a reply without info, the
                           // stored contacts stay as they were.
                           if (!error.isEmpty() || !reply || reply->result != RESPONSE_OK || !reply->info) return;
                           platform::Prefs& prefs = platform::Prefs::Instance();
                           for (const auto& [key, value] : reply->info->value.items()) {
                             // A null leaves the value stored earlier under that key in place.
                             if (value.is_null()) continue;
                             // The prefix keeps server-chosen keys apart from other preferences: a
                             // key "wx" is stored as "Qovwx".
                             prefs.SetString(QLatin1String(kContactKeyPrefix) + QString::fromStdString(key),
                                             ContactText(value));
                           }
                           prefs.Save();
                           // Sent after the loop has stored the values, so listeners that read the
                           // preferences find the new ones.
                           if (engine::Engine* e = engine::Engine::Instance()) e->Broadcast(kContactsUpdated);
                         });
}

void HttpUtils::SyncPageInfo(engine::Component* monoBehaviour) {
  const FormFields data = GetSyncPageInfoParams();
  // Taken from the request's own fields and captured by the callback, so the list is saved for the
  // user it was asked for even if the signed-in user changes meanwhile.
  const QString uid = data.Value(QStringLiteral("uid"));
  if (!monoBehaviour || uid.isEmpty()) return;
  Post<PageInfoResponse>(monoBehaviour, QLatin1String(ApiPath::GetSubject), data,
                         [uid](const QString& error, const PageInfoResponse* reply) {
                           // An empty list counts as no answer and does not overwrite the subjects
                           // already stored.
                           if (!error.isEmpty() || !reply || reply->result != RESPONSE_OK || reply->info.empty())
                             return;
                           QStringList subjects(reply->info.begin(), reply->info.end());
                           // Two subjects are stored as "PY@RZ", the form that the subject wheel's
                           // ParseSubjects splits again.
                           UserPrefs::SavePageInfo(uid, subjects.join(QLatin1String(kSubjectSeparator)));
                         });
}

void HttpUtils::GetUserGold(engine::Component* monoBehaviour, std::function<void(const QString& uid, int total)> onCallback) {
  const FormFields data = GetUserGoldParams();
  // The total belongs to the user it was asked for, even if another one has signed in since.
  const QString uid = data.Value(QStringLiteral("uid"));
  // Without a component, a uid or a token no request is sent and onCallback is never called, so a
  // caller must not wait for it.
  if (!monoBehaviour || uid.isEmpty() || data.Value(QStringLiteral("token")).isEmpty()) return;
  Post<GoldInfoResponse>(
      monoBehaviour, QLatin1String(ApiPath::GetUserTotalCoin), data,
      [uid, onCallback = std::move(onCallback)](const QString& error, const GoldInfoResponse* reply) {
        if (!error.isEmpty() || !reply || reply->result != RESPONSE_OK) return;
        // Gold earned but not yet uploaded is missing from the server's total, so it is added: a
        // reply of 100 with 20 pending counts as 120. It is read when the reply arrives, not when
        // the request is sent.
        const int pending = RequestHooks::NotUploadedGold(uid);
        // Widened to 64 bits before the addition, which could overflow an int.
        const std::int64_t server = std::int64_t(reply->info) + pending;
        const std::int64_t stored = UserPrefs::GetGoldNumber(uid);
        const std::int64_t stars = platform::Prefs::Instance().GetInt(QLatin1String(kLessonStars), 0);
        // The largest of the three sources wins, so a lagging server cannot lower the total: stars
        // 90, stored 130 and server 120 give 130. The cap keeps the conversion back to int in
        // range.
        const int total = int(std::min<std::int64_t>(std::max({stars, stored, server}), INT32_MAX));
        // Runs before the total is saved, so the callback should use its argument; the stored
        // number may still be the old one.
        if (onCallback) onCallback(uid, total);
        UserPrefs::SaveGoldNumber(uid, total);
      });
}

}  // namespace net

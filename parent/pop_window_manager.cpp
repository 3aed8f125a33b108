/*
 * Asks the server for a notice and decides whether and how the reply is shown. ShowPopWindow sends
 * the request and hands its outcome to OnReply, which asks the caller's condition, checks the
 * reply, holds the last showing against the server's clock and then picks a road by open mode. The
 * time of the last showing is kept in the preferences under one key per notice id. The device's
 * own clock plays no part.
 */
#include "parent/pop_window_manager.h"

#include <QPointer>
#include <limits>

#include "net/http_utils.h"
#include "net/reply_records.h"
#include "parent/page_address.h"
#include "parent/webview_controller.h"
#include "platform/log.h"
#include "platform/os_services.h"
#include "platform/prefs.h"
#include "shell/public.h"

namespace com::vantrel::pelmora {

namespace {

QString Key(std::int32_t id) { return QString::fromLatin1(PopWindowManager::kLastShowTimeKey).replace(QLatin1String("{0}"), QString::number(id)); }

// Stops at the nearest limit instead of wrapping. Each test subtracts b from the limit on its own
// side, which cannot overflow: with b = 5, an a above kMax - 5 gives kMax.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  if (b > 0 && a > kMax - b) return kMax;
  if (b < 0 && a < kMin - b) return kMin;
  return a + b;
}

// The builtin reports an overflow instead of running into undefined behaviour; the signs then pick
// the limit, equal signs giving kMax and different ones kMin.
std::int64_t SaturatingMul(std::int64_t a, std::int64_t b) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) return (a < 0) == (b < 0) ? kMax : kMin;
  return out;
}

}  // namespace

std::int64_t PopWindowManager::GetLastShowTime(std::int32_t id) {
  const QString text = platform::Prefs::Instance().GetString(Key(id), QStringLiteral("0"));
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok);
  return ok ? value : 0;
}

void PopWindowManager::SetLastShowTime(std::int32_t id, std::int64_t time) {
  platform::Prefs& prefs = platform::Prefs::Instance();
  prefs.SetString(Key(id), QString::number(time));
  prefs.Save();
}

bool PopWindowManager::Due(std::int64_t lastShown, std::int64_t intervalMinutes, std::int64_t serverTime) {
  // With an interval of 1 minute and a last showing at 1000, the notice is due from 61001 on; at
  // 61000 the strict comparison still says no. A sum that saturates at kMax is never due.
  return SaturatingAdd(lastShown, SaturatingMul(intervalMinutes, kMsPerMinute)) < serverTime;
}

QString PopWindowManager::BrowserAddress(const QString& url) {
  // Only the first four letters are tested, in either case, so https passes as well.
  if (url.size() <= 4 || !url.left(4).toLower().startsWith(QLatin1String("http"))) return url;
  parent::QueryFields fields = WebviewController::AppFields(QString());
  // The browser road names no scene and no review state.
  std::erase_if(fields, [](const auto& f) {
    return f.first == QLatin1String("isInReview") || f.first == QLatin1String("showTab");
  });
  return parent::PageAddress::WithQuery(url, fields, WebviewController::AccountHosts());
}

void PopWindowManager::ShowPopWindow(int actionId, std::function<bool()> ifShow, std::function<void(bool)> onClick) {
  Public* host = Public::Instance();
  if (!host) {
    platform::Log::Warning(QStringLiteral("notice: the shell is not running"));
    return;
  }
  net::HttpUtils::GetPopupWindow(host, actionId,
                                 [ifShow = std::move(ifShow), onClick = std::move(onClick)](
                                     const QString& error, const net::PopupResponse* reply) {
                                   OnReply(error, reply, ifShow, onClick);
                                 });
}

void PopWindowManager::OnReply(const QString& error, const net::PopupResponse* reply,
                               const std::function<bool()>& ifShow, const std::function<void(bool)>& onClick) {
  // Asked when the reply comes and before anything is saved, so a refusal leaves the time of the
  // last showing as it was.
  if (ifShow && !ifShow()) return;
  if (!error.isEmpty() || !reply || reply->result != net::HttpUtils::RESPONSE_OK) return;
  if (!reply->info) return;
  const net::PopupResponse::Info& info = *reply->info;
  if (!Due(GetLastShowTime(info.id), info.intervalTime, reply->systemTime)) return;
  // Counted before it shows: a notice that then fails to show does not come back sooner.
  SetLastShowTime(info.id, reply->systemTime);
  switch (info.openMode) {
    case 2:
      if (WebviewController* web = WebviewController::Instance()) web->LoadPage(info.url);
      break;
    case 1: {
      const QString error = platform::OsServices::OpenInBrowser(BrowserAddress(info.url));
      if (!error.isEmpty()) platform::Log::Warning(QStringLiteral("notice: ") + error);
      break;
    }
    case 0: {
      WebviewController* web = WebviewController::Instance();
      // A visible page takes the picture itself; otherwise the shell shows it and reports the tap
      // or the close.
      if (web && web->Visible()) {
        web->ShowPopWindow(info.imgUrl, info.url);
        break;
      }
      // The closures may run after this function has returned, so they hold copies and no
      // reference into the reply.
      const QString url = info.url;
      Public::ShowPopWindow(
          info.imgUrl, url,
          [url, onClick] {
            if (WebviewController* w = WebviewController::Instance()) w->Open(url, {}, false);
            if (onClick) onClick(true);
          },
          [onClick] {
            if (onClick) onClick(false);
          });
      break;
    }
    default:
      break;
  }
}

}  // namespace com::vantrel::pelmora

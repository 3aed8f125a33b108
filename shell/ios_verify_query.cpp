/*
 * Posts a status request through the host component and turns the reply into the app-verify flag.
 * Check sends one attempt; on failure it starts RetryLater on the host, which calls Check again
 * with the stored callback. The cycle ends with a RESPONSE_OK reply or when the host is gone.
 */
#include "shell/ios_verify_query.h"

#include <utility>

#include "net/global_info.h"
#include "net/http_utils.h"
#include "platform/log.h"

namespace com::vantrel::pelmora {

namespace {

// Numbers and strings meet as text, so 1, 1.0 and "1" all count as on in StatusIsOn, while true
// becomes "True" and does not. Null, arrays and objects give an empty text, which reads as off.
QString StatusText(const net::Json& status) {
  switch (status.type()) {
    case net::Json::value_t::string: return QString::fromStdString(status.get<std::string>());
    case net::Json::value_t::number_integer: return QString::number(status.get<qint64>());
    case net::Json::value_t::number_unsigned: return QString::number(status.get<quint64>());
    case net::Json::value_t::number_float: return QString::number(status.get<double>());
    case net::Json::value_t::boolean: return status.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    default: return {};
  }
}

}  // namespace

bool IosVerifyQuery::StatusIsOn(const net::Json& status) { return StatusText(status) == u"1"; }

bool IosVerifyQuery::retryPending() const {
  const auto state = pending_.lock();
  return state && !state->done() && !state->cancelled;
}

engine::Routine IosVerifyQuery::RetryLater(IosVerifyQuery* query, float seconds) {
  // The query belongs to the host that runs this routine, so it outlives it.
  co_await engine::Seconds(seconds);
  query->Check(query->answered_);
}

void IosVerifyQuery::Check(std::function<void()> answered) {
  answered_ = std::move(answered);
  ++_retry;
  if (!host_) return;
  const QPointer<engine::Component> host = host_;
  net::HttpUtils::Post<net::ApplePayStatusResponse>(
      host_, QLatin1String(net::ApiPath::GetApplePayStatus), net::HttpUtils::AppendCommon(),
      [this, host](const QString& error, const net::ApplePayStatusResponse* reply) {
        // Tested before any member is touched, because the query belongs to the host and may be
        // gone with it.
        if (!host) return;
        if (!error.isEmpty() || !reply || reply->result != net::Response::RESPONSE_OK) {
          // Overlapping attempts can both fail; stopping the waiting retry first keeps them from
          // starting two chains.
          if (auto state = pending_.lock()) host->StopRoutine(pending_);
          // The count was raised before the post, so the first failure waits 5 s and the third 15
          // s.
          pending_ = host->StartRoutine(RetryLater(this, float(_retry) * kRetryStepSeconds));
          return;
        }
        if (reply->info && reply->info->value.is_object() && reply->info->value.contains("status"))
          net::GlobalInfo::IsAppVerify(StatusIsOn(reply->info->value["status"]));
        // Emptied before it runs, so it fires once and may itself call Check with a new callback.
        if (answered_) std::exchange(answered_, {})();
      });
}

}  // namespace com::vantrel::pelmora

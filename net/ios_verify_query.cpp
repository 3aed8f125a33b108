#include "net/ios_verify_query.h"

#include <utility>

#include "net/global_info.h"
#include "net/http_utils.h"
#include "net/request_hooks.h"

namespace net {

namespace {

QString StatusText(const Json& status) {
  switch (status.type()) {
    case Json::value_t::string: return QString::fromStdString(status.get<std::string>());
    case Json::value_t::number_integer: return QString::number(status.get<qint64>());
    case Json::value_t::number_unsigned: return QString::number(status.get<quint64>());
    case Json::value_t::number_float: return QString::number(status.get<double>());
    case Json::value_t::boolean: return status.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    default: return {};
  }
}

}  // namespace

IosVerifyQuery& IosVerifyQuery::Shared() {
  static IosVerifyQuery query;
  return query;
}

void IosVerifyQuery::Install() {
  RequestHooks::SetReviewQuery([](std::function<void()> finished) { Shared().Check(RequestHooks::Host(), std::move(finished)); });
}

bool IosVerifyQuery::StatusIsOn(const Json& status) { return StatusText(status) == u"1"; }

bool IosVerifyQuery::retryPending() const {
  const auto state = pending_.lock();
  return state && !state->done() && !state->cancelled;
}

engine::Routine IosVerifyQuery::RetryLater(IosVerifyQuery* query, float seconds) {
  // The query outlives every host, so it outlives this routine too.
  co_await engine::Seconds(seconds);
  query->Check(query->host_, query->answered_);
}

void IosVerifyQuery::Check(engine::Component* host, std::function<void()> answered) {
  answered_ = std::move(answered);
  ++_retry;
  host_ = host;
  if (!host) return;
  const QPointer<engine::Component> owner(host);
  HttpUtils::Post<ApplePayStatusResponse>(
      host, QLatin1String(ApiPath::GetApplePayStatus), HttpUtils::AppendCommon(),
      [this, owner](const QString& error, const ApplePayStatusResponse* reply) {
        if (!owner) return;
        if (!error.isEmpty() || !reply || reply->result != Response::RESPONSE_OK) {
          if (pending_.lock()) owner->StopRoutine(pending_);
          pending_ = owner->StartRoutine(RetryLater(this, float(_retry) * kRetryStepSeconds));
          return;
        }
        if (reply->info && reply->info->value.is_object() && reply->info->value.contains("status"))
          GlobalInfo::IsAppVerify(StatusIsOn(reply->info->value["status"]));
        if (answered_) std::exchange(answered_, {})();
      });
}

}  // namespace net

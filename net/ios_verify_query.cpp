#include "net/ios_verify_query.h"

#include <utility>

#include "net/global_info.h"
#include "net/http_utils.h"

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

// Runs the attempts' `finished` when the last request or retry that could still go on lets go of
// it: a routine's locals and captures are destroyed when its host ends it, so a host that goes
// away mid-attempt ends the query too.
class IosVerifyQuery::Ending {
 public:
  explicit Ending(std::function<void()> finished) : finished_(std::move(finished)) {}
  Ending(const Ending&) = delete;
  Ending& operator=(const Ending&) = delete;
  ~Ending() {
    if (finished_) finished_();
  }

 private:
  std::function<void()> finished_;
};

IosVerifyQuery& IosVerifyQuery::Shared() {
  static IosVerifyQuery query;
  return query;
}

bool IosVerifyQuery::StatusIsOn(const Json& status) { return StatusText(status) == u"1"; }

bool IosVerifyQuery::retryPending() const {
  const auto state = pending_.lock();
  return state && !state->done() && !state->cancelled;
}

engine::Routine IosVerifyQuery::RetryLater(IosVerifyQuery* query, float seconds, std::shared_ptr<Ending> ending) {
  // The query outlives every host, so it outlives this routine too.
  co_await engine::Seconds(seconds);
  query->Attempt(query->host_, std::move(ending));
}

void IosVerifyQuery::Check(engine::Component* host, std::function<void()> finished) {
  Attempt(host, std::make_shared<Ending>(std::move(finished)));
}

void IosVerifyQuery::Attempt(engine::Component* host, std::shared_ptr<Ending> ending) {
  ++_retry;
  host_ = host;
  if (!host) return;
  const QPointer<engine::Component> owner(host);
  HttpUtils::Post<ApplePayStatusResponse>(
      host, QLatin1String(ApiPath::GetApplePayStatus), HttpUtils::AppendCommon(),
      [this, owner, ending](const QString& error, const ApplePayStatusResponse* reply) mutable {
        if (!owner) return;
        if (!error.isEmpty() || !reply || reply->result != Response::RESPONSE_OK) {
          if (pending_.lock()) owner->StopRoutine(pending_);
          pending_ = owner->StartRoutine(RetryLater(this, float(_retry) * kRetryStepSeconds, std::move(ending)));
          return;
        }
        if (reply->info && reply->info->value.is_object() && reply->info->value.contains("status"))
          GlobalInfo::IsAppVerify(StatusIsOn(reply->info->value["status"]));
        ending.reset();
      });
}

}  // namespace net

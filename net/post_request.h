#pragma once
// The request routine behind HttpUtils::Post. Included by net/http_utils.h.
#include "engine/core/component.h"
#include "net/http_utils.h"
#include "platform/http.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <memory>
#include <string_view>

namespace net {
namespace detail {

// One form post: where it goes, what it carries, and what came back. It belongs to the routine
// that waits for it; when the routine dies, the transfer dies with it.
struct Exchange {
  QString url;
  FormFields fields;
  platform::HttpRequest request;
  platform::HttpReply reply;
  bool finished = false;
};

// Shows the wait box for a request and hides it again when the request ends in any way,
// including when its routine is destroyed with its host.
class WaitBox {
 public:
  explicit WaitBox(bool wait);
  ~WaitBox();
  WaitBox(const WaitBox&) = delete;
  WaitBox& operator=(const WaitBox&) = delete;
  void Hide();

 private:
  bool shown_ = false;
};

// Starts the transfer; `owner` ends it when destroyed.
void Send(Exchange& exchange, QObject* owner);
void Finished();
// The text of a failed transfer, by whether the device has a network at all.
QString TransportFailureText();
// Logs the status and the reason (and the error page, masked), and reports the failure.
void TransportFailed(const Exchange& exchange);
void LogReply(const Exchange& exchange);
// One line at the info level for the event, the body at the debug level.
void LogAnswered(const Exchange& exchange);
bool SignsOut(const Exchange& exchange, std::int32_t result);
void ForcedSignOut();
QString CallbackFailureText();

template <class T>
engine::Routine PostReq(engine::Component& mono, std::shared_ptr<Exchange> exchange, HttpUtils::Callback<T> callback,
                        bool wait) {
  WaitBox box(wait);
  Send(*exchange, &mono);
  co_await engine::Until([x = exchange.get()] { return x->finished; });
  Finished();
  box.Hide();

  if (!exchange->reply.Ok()) {
    const QString text = TransportFailureText();
    if (callback) callback(text, nullptr);
    TransportFailed(*exchange);
    co_return;
  }

  QString failure;
  try {
    LogAnswered(*exchange);
    const QByteArray& body = exchange->reply.body;
    Mapped<T> mapped = MapReply<T>(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    if (!mapped) {
      failure = mapped.error;
    } else {
      const T& reply = *mapped.value;
      if (SignsOut(*exchange, reply.result)) ForcedSignOut();
      if (callback) callback(reply.result == Response::RESPONSE_OK ? QString() : reply.description, &reply);
    }
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
    if (failure.isEmpty()) failure = CallbackFailureText();
  } catch (...) {
    failure = CallbackFailureText();
  }
  if (!failure.isEmpty() && callback) callback(failure, nullptr);
}

std::shared_ptr<Exchange> MakeExchange(const QString& action, const FormFields& data);

}  // namespace detail

template <class T>
engine::RoutineHandle HttpUtils::Post(engine::Component* mono, const QString& action, const FormFields& data,
                                      Callback<T> callback, bool wait) {
  if (!mono) return {};
  std::shared_ptr<detail::Exchange> exchange = detail::MakeExchange(action, data);
  return mono->StartRoutine(detail::PostReq<T>(*mono, std::move(exchange), std::move(callback), wait));
}

}  // namespace net

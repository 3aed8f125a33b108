/*
 * Supplies the steps PostReq runs for one form post that do not depend on the reply's type. Send
 * starts the transfer and its handler fills the Exchange, which the waiting routine polls through
 * `finished`; the routine then reports the end, hides the wait box and takes either the transport
 * failure path or the answered path. An answer that SignsOut recognises clears the stored account
 * and leads to the sign-in scene.
 */
#include "net/post_request.h"

#include "platform/analytics.h"
#include "platform/log.h"
#include "platform/reachability.h"
#include "shell/app_entry.h"
#include "shell/loading_controller.h"
#include "shell/public.h"
#include "shell/user_prefs.h"

#include <QUrl>

namespace net::detail {

using com::vantrel::pelmora::AppEntry;
using com::vantrel::pelmora::LoadingController;
using com::vantrel::pelmora::Public;
using com::vantrel::pelmora::UserPrefs;

namespace {

constexpr char kWaitText[] = "正在请求网络连接, 请稍后...";
constexpr char kOfflineText[] = "网络还没有连接哦~ 请在设置里打开网络";
constexpr char kWeakText[] = "网络信号太弱了~";
constexpr char kSignedOutTitle[] = "账号异常";
constexpr char kSignedOutText[] = "账号被登出，请重新登录~";
constexpr char kCallbackFailed[] = "the request's callback failed";
// The subject list is asked for in the background right after a sign-in; a -1 there must not
// throw the user out again.
constexpr char kSignOutExempt[] = "user/getSubject";

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

WaitBox::WaitBox(bool wait) {
  if (!wait) return;
  shown_ = true;
  Public::ShowWait(Text(kWaitText));
}

WaitBox::~WaitBox() { Hide(); }

// Clearing shown_ first makes a second call do nothing, so the routine's own Hide after the answer
// and the destructor's later one give a single HideWait; a box made with wait false never calls
// it.
void WaitBox::Hide() {
  if (!shown_) return;
  shown_ = false;
  Public::HideWait();
}

std::shared_ptr<Exchange> MakeExchange(const QString& action, const FormFields& data) {
  auto exchange = std::make_shared<Exchange>();
  exchange->url = HttpUtils::UrlHead() + action;
  exchange->fields = data;
  return exchange;
}

void Send(Exchange& exchange, QObject* owner) {
  platform::Analytics::Events().Event(QStringLiteral("begin_http_request"), QStringLiteral("开始HTTP请求"));
  Exchange* target = &exchange;
  exchange.request = platform::Http::Instance().PostForm(
      owner, QUrl(exchange.url), exchange.fields.Items(),
      [target](const platform::HttpReply& reply) {
        // The handle in `target` aborts the transfer before `target` goes away, so this never
        // runs after the routine has ended.
        target->reply = reply;
        // Set after the reply is copied, because PostReq reads the reply as soon as it sees this
        // flag.
        target->finished = true;
      },
      std::chrono::seconds(HttpUtils::Timeout));
}

void Finished() {
  platform::Analytics::Events().Event(QStringLiteral("end_http_request"), QStringLiteral("结束HTTP请求"));
}

QString TransportFailureText() {
  return Text(platform::Reachability::Current().IsReachable() ? kWeakText : kOfflineText);
}

void TransportFailed(const Exchange& exchange) {
  const platform::HttpReply& reply = exchange.reply;
  platform::Log::Warning(QStringLiteral("request to %1 failed: status %2, %3")
                             .arg(exchange.url)
                             .arg(reply.status)
                             .arg(reply.errorText.isEmpty() ? QStringLiteral("no reason given") : reply.errorText));
  if (!reply.body.isEmpty()) LogReply(exchange);
  platform::Analytics::Events().Event(QStringLiteral("error_http_request"), QStringLiteral("http请求错误"));
}

void LogReply(const Exchange& exchange) {
  platform::Log::Reply(exchange.url, exchange.reply.body);
}

void LogAnswered(const Exchange& exchange) {
  platform::Log::Info(QStringLiteral("request to %1 answered: %2 bytes")
                          .arg(platform::Masker::Mask(QUrl(exchange.url).path()))
                          .arg(exchange.reply.body.size()));
  LogReply(exchange);
}

// The exemption matches anywhere in the address. A SIGNED_OUT result from it keeps the account,
// and PostReq still hands the reply's description to the callback.
bool SignsOut(const Exchange& exchange, std::int32_t result) {
  return result == Response::SIGNED_OUT && !exchange.url.contains(QLatin1String(kSignOutExempt));
}

void ForcedSignOut() {
  // The account is cleared before the dialog is shown, so it is gone even if nobody answers the
  // dialog. PostReq calls the request's callback after this, with id and token already cleared.
  UserPrefs::SetUserId(QString());
  UserPrefs::SetToken(QString());

  // Either button leads to the sign-in scene; without the shell there is no dialog to wait for.
  const QString scene = AppEntry::LoginSceneName(HttpUtils::PkgName());
  // Holds its own copy of the scene name, since the dialog can call it after this function has
  // returned.
  auto load = [scene](bool) { LoadingController::LoadAsync(scene); };
  if (Public::Instance()) {
    Public::ShowWindow(Text(kSignedOutTitle), Text(kSignedOutText), load);
  } else {
    load(true);
  }
}

QString CallbackFailureText() { return Text(kCallbackFailed); }

}  // namespace net::detail

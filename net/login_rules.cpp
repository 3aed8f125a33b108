/*
 * Keeps the latest SMS-code request in two file-level variables and answers the sign-in screen's
 * small text questions. Sent() records the time and number that Waiting() and Remaining() later
 * compare with Now(), so Sent() has to follow each request for the wait to apply. The other
 * functions share no state.
 */
#include "net/login_rules.h"

#include <QHash>

#include <chrono>
#include <optional>

namespace net {

namespace {

std::int64_t SteadySeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

VCodeRule::Clock& ClockSlot() {
  static VCodeRule::Clock clock = SteadySeconds;
  return clock;
}

// An empty optional means no request yet, which a plain 0 could not say, since a clock may read 0.
std::optional<std::int64_t> g_lastSendVCodeTime;
QString g_lastSendVCodePhone;

}  // namespace

// An empty function falls back to the steady clock, because calling an empty std::function throws.
void VCodeRule::SetClock(Clock clock) { ClockSlot() = clock ? std::move(clock) : Clock(SteadySeconds); }

std::int64_t VCodeRule::Now() { return ClockSlot()(); }

bool VCodeRule::Waiting(const QString& phone) {
  // The optional is tested first so that the dereference is valid. A code sent at second 100 still
  // waits at 159 and no longer at 160.
  return g_lastSendVCodeTime && phone == g_lastSendVCodePhone && Now() - *g_lastSendVCodeTime < kWaitSeconds;
}

void VCodeRule::Sent(const QString& phone) {
  g_lastSendVCodeTime = Now();
  g_lastSendVCodePhone = phone;
}

std::int64_t VCodeRule::Remaining() {
  if (!g_lastSendVCodeTime) return 0;
  // Sent at 100 and asked at 130, this gives 30; at 175 it gives -15, which becomes 0.
  const std::int64_t left = *g_lastSendVCodeTime + kWaitSeconds - Now();
  return left > 0 ? left : 0;
}

// A clock set through SetClock() stays in place.
void VCodeRule::Reset() {
  g_lastSendVCodeTime.reset();
  g_lastSendVCodePhone.clear();
}

TokenAnswer ReadTokenAnswer(const QString& text) {
  if (text.startsWith(QLatin1Char('#'))) return {TokenAnswer::Failed, text.mid(1)};
  if (text.startsWith(QLatin1Char('@'))) return {TokenAnswer::Cancelled, QString()};
  return {TokenAnswer::Token, text};
}

int AgeOf(const QString& label) {
  const QString age = label.trimmed();
  if (age == QStringLiteral("3岁")) return 1;
  if (age == QStringLiteral("4岁")) return 2;
  if (age == QStringLiteral("5岁")) return 3;
  return 4;
}

QString MaskPhone(const QString& phone) {
  if (phone.size() != 11) return phone;
  return phone.left(3) + QStringLiteral("****") + phone.right(4);
}

QString SubjectWord(const QString& applicationId) {
  static const QHash<QString, QString> words = {
      {QStringLiteral("com.qov.ss"), QStringLiteral("数学")},     {QStringLiteral("com.qov.sw"), QStringLiteral("思维")},
      {QStringLiteral("com.qov.pinyin"), QStringLiteral("拼音")}, {QStringLiteral("com.qov.shizi"), QStringLiteral("识字")},
      {QStringLiteral("com.qov.yy"), QStringLiteral("英语")}};
  // QHash::value() returns a default-built, empty QString for an absent key and inserts nothing.
  return words.value(applicationId);
}


platform::Json HostJson(const QString& text) {
  platform::JsonParse parsed = platform::TryParseJson(text.toStdString());
  return parsed ? std::move(*parsed.value) : platform::Json();
}

}  // namespace net

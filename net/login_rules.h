#pragma once
// The small rules of the sign-in screen, kept apart from the screen so that they can be checked
// on their own: the SMS-code resend rule, the host's token answers, the age labels, the masked
// SIM number and the subject word of an edition.
#include <QString>

#include "platform/json_record.h"

#include <cstdint>
#include <functional>

namespace net {

// At most one SMS code per number every 60 seconds, for the life of the process. The clock is
// monotonic: a change of the wall clock neither blocks the resend nor lets it through early.
class VCodeRule {
 public:
  static constexpr std::int64_t kWaitSeconds = 60;

  // Whole seconds of a monotonic clock; tests put a fake in.
  using Clock = std::function<std::int64_t()>;
  static void SetClock(Clock clock);
  static std::int64_t Now();

  // True while a code for `phone` was asked for less than 60 s ago.
  static bool Waiting(const QString& phone);
  static void Sent(const QString& phone);
  // Seconds left before a new code may be asked for (any number); 0 when none.
  static std::int64_t Remaining();
  // Forgets the last request (tests; a new process starts without one).
  static void Reset();
};

// What the host's token callback says.
struct TokenAnswer {
  enum Kind { Token, Failed, Cancelled } kind = Token;
  QString text;  // the token, or the failure's message
};
TokenAnswer ReadTokenAnswer(const QString& text);

// The age code the server keeps for an age label: "3岁" 1, "4岁" 2, "5岁" 3, any other 4.
// Spaces around the label (the picker adds four) do not count.
int AgeOf(const QString& label);

// An 11-digit number as its first three digits, "****" and its last four; any other text as it is.
QString MaskPhone(const QString& phone);

// The subject an edition teaches, for the consent lines; empty for an unknown edition.
QString SubjectWord(const QString& applicationId);

// A JSON text the host layer sent; null when it is not JSON or nests too deeply.
platform::Json HostJson(const QString& text);

}  // namespace net

#pragma once
// The store-review status query of the shell object (its CheckIosVerify). Each attempt posts the
// common fields; a failed one keeps exactly one retry scheduled on the shell object, after
// attempts × 5 s, without limit. The answer sets the store-review flag of the running version.
#include <QPointer>
#include <QString>

#include <functional>

#include "engine/component.h"
#include "net/json_mapping.h"

namespace com::vantrel::pelmora {

class IosVerifyQuery {
 public:
  static constexpr float kRetryStepSeconds = 5.f;

  // The shell object that runs the requests and the retries.
  explicit IosVerifyQuery(engine::Component* host) : host_(host) {}

  // One attempt. `answered` (may be empty) runs once a reply with result 1 came back, whether or
  // not it held a status; it replaces the one an earlier attempt was given.
  void Check(std::function<void()> answered = {});

  int retry() const { return _retry; }
  bool retryPending() const;

  // The status as the flag reads it: on only for the text "1" (numbers are read as their text).
  static bool StatusIsOn(const net::Json& status);

 private:
  static engine::Routine RetryLater(IosVerifyQuery* query, float seconds);

  QPointer<engine::Component> host_;
  int _retry = 0;
  engine::RoutineHandle pending_;
  std::function<void()> answered_;
};

}  // namespace com::vantrel::pelmora

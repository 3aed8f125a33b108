#pragma once
// The store-review status query, run on the shell object (the shell's CheckIosVerify). Each
// attempt posts the common fields; a failed one keeps exactly one retry scheduled on the shell
// object, after attempts × 5 s, without limit. The answer sets the store-review flag of the
// running version.
#include <QPointer>
#include <QString>

#include <functional>

#include "engine/core/component.h"
#include "net/json_mapping.h"

namespace net {

class IosVerifyQuery {
 public:
  static constexpr float kRetryStepSeconds = 5.f;

  // The query of the running app, whose slot in RequestHooks it fills by Install.
  static IosVerifyQuery& Shared();
  // Makes GlobalInfo's reads start the shared query on RequestHooks::Host().
  static void Install();

  // One attempt on `host`, which also runs the retry. `answered` (may be empty) runs once a reply
  // with result 1 came back, with or without a status; it replaces one given to an earlier attempt.
  void Check(engine::Component* host, std::function<void()> answered = {});

  int retry() const { return _retry; }
  bool retryPending() const;

  // The status as the flag reads it: on only for the text "1" (a number is read as its text).
  static bool StatusIsOn(const Json& status);

 private:
  static engine::Routine RetryLater(IosVerifyQuery* query, float seconds);

  QPointer<engine::Component> host_;
  int _retry = 0;
  engine::RoutineHandle pending_;
  std::function<void()> answered_;
};

}  // namespace net

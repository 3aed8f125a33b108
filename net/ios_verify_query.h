#pragma once
// The store-review status query, run on the shell object (the shell's CheckIosVerify). Each
// attempt posts the common fields; a failed one keeps exactly one retry scheduled on the shell
// object, after attempts × 5 s, without limit. The answer sets the store-review flag of the
// running version.
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "engine/core/component.h"
#include "net/json_mapping.h"

namespace net {

class IosVerifyQuery {
 public:
  static constexpr float kRetryStepSeconds = 5.f;

  // The query of the running app, which GlobalInfo's reads start on the shell object.
  static IosVerifyQuery& Shared();

  // One attempt on `host`, which also runs the retry. `finished` (may be empty) runs once, when
  // the attempts end: a reply with result 1 came back (with or without a status), or the query
  // cannot go on because `host` is missing, cannot run the request, or is destroyed or
  // deactivated while an attempt or a retry is pending. An attempt that replaces a pending retry
  // ends the earlier attempts.
  void Check(engine::Component* host, std::function<void()> finished = {});

  int retry() const { return _retry; }
  bool retryPending() const;

  // The status as the flag reads it: on only for the text "1" (a number is read as its text).
  static bool StatusIsOn(const Json& status);

 private:
  class Ending;
  static engine::Routine RetryLater(IosVerifyQuery* query, float seconds, std::shared_ptr<Ending> ending);
  void Attempt(engine::Component* host, std::shared_ptr<Ending> ending);

  QPointer<engine::Component> host_;
  int _retry = 0;
  engine::RoutineHandle pending_;
};

}  // namespace net

#pragma once
// What the request client needs from beside it. The shell (overlays, scene changes, the edition
// table, the account store, the host of requests started from static code) lies below the client
// and is called directly; the study database stands beside the shell, is not included from here,
// and answers through a hook the app fills.
#include <QString>

#include "platform/hook.h"

namespace engine {
class Component;
}

namespace net {

class RequestHooks {
 public:
  // Coins of the user's play records that have not reached the server yet; 0 when unset.
  static inline platform::Hook<int(const QString& uid)> NotUploadedGold;

  // The persistent object that hosts requests which must outlive a screen: the shell, or null.
  static engine::Component* Host();
};

}  // namespace net

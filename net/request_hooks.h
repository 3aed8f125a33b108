#pragma once
// What the request client needs from the layers around it, as slots the app fills at start-up.
//
// The overlays (wait box, confirm dialog), scene changes through "Loading" and the edition table
// live in the shell; the host of requests started from static code too. (The account store, also
// the shell's, is read and written directly.) The study database stands beside the shell and is
// not included from here; it reaches the client through a hook. An empty slot is skipped (a
// getter answers its default), so tests fill only what they watch.
#include <QString>

#include <functional>

#include "platform/hook.h"

namespace engine {
class Component;
}

namespace net {

struct RequestUi {
  std::function<void(const QString& text)> showWait;
  std::function<void()> hideWait;
  // The modal confirm dialog; `closed` gets true for OK and false for Cancel.
  std::function<void(const QString& title, const QString& info, std::function<void(bool ok)> closed)> showWindow;
  // Leaves the current scene for `scene` through "Loading".
  std::function<void(const QString& scene)> loadAsync;
  // The edition's sign-in scene for an application identifier; empty outside the edition table.
  std::function<QString(const QString& applicationId)> signInScene;
  // The persistent object that hosts requests which must outlive a screen.
  std::function<engine::Component*()> host;
};

class RequestHooks {
 public:
  // Coins of the user's play records that have not reached the server yet. The study database
  // answers it; it stands beside this client, so the app registers the answer (0 when unset).
  static inline platform::Hook<int(const QString& uid)> NotUploadedGold;

  static void SetUi(RequestUi ui);

  static const RequestUi& Ui();

  // The host slot's answer, or null.
  static engine::Component* Host();
};

}  // namespace net

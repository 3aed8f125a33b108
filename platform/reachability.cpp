/*
 * Tells whether the device has a network, from an installed source if there is one, else from a
 * system source built on first need. That one settles in its constructor whether Qt can tell.
 */
#include "platform/reachability.h"

#include "platform/log.h"

#include <QNetworkInformation>

namespace platform {

namespace {
Reachability* g_current = nullptr;
}

Reachability& Reachability::Current() {
  if (g_current) return *g_current;
  static SystemReachability system;
  return system;
}

void Reachability::SetCurrent(Reachability* reachability) { g_current = reachability; }

SystemReachability::SystemReachability() {
  backend_ = QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend();
  if (backend_ && !QNetworkInformation::instance()->supports(QNetworkInformation::Feature::Reachability)) backend_ = false;
  if (!backend_) Log::Info(QStringLiteral("no network-information backend; the network counts as reachable"));
}

bool SystemReachability::IsReachable() const {
  // Without a backend instance() may be null, so this return has to come first.
  if (!backend_) return true;
  return QNetworkInformation::instance()->reachability() != QNetworkInformation::Reachability::Disconnected;
}

}  // namespace platform

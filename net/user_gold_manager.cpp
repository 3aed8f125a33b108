/*
 * Shows a stored total first, then the server's over it, both through Show.
 */
#include "net/user_gold_manager.h"

#include "net/http_utils.h"
#include "net/request_hooks.h"
#include "shell/user_prefs.h"

namespace net {

void UserGoldManager::OnEnable() {
  Show(com::vantrel::pelmora::UserPrefs::GetGoldNumber());
  QPointer<UserGoldManager> self(this);
  HttpUtils::GetUserGold(RequestHooks::Host(), [self](const QString&, int total) {
    // self is weak because the request runs on another host and may outlast this object.
    if (self && !self->destroyed()) self->Show(total);
  });
}

void UserGoldManager::Show(int total) {
  if (coinText_) coinText_->setText(QString::number(total));
}

}  // namespace net

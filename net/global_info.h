#pragma once
#include <QString>

namespace net {

// The store-review flag of the running app version, kept in the preference store under the
// version text (1 on, 0 off). It only takes effect on an iPhone; elsewhere it reads false.
//
// While the server has not answered for this version, a read starts the store-review status
// query, but never a second one while the first is still trying.
class GlobalInfo {
 public:
  static bool IsAppVerify();
  static void IsAppVerify(bool on);

  static QString FlagKey();
};

}  // namespace net

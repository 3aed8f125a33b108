/*
 * Blanks three secret fields in a copy, so the live record keeps them.
 */
#include "net/reply_records.h"

namespace net {

Json LoginResponse::Info::ToStoredJson() const {
  Info stored = *this;
  stored.password.clear();
  stored.verificationCode.clear();
  stored.token.clear();
  return ToJson(stored);
}

}  // namespace net

/*
 * Answers Host() with the shell's current instance, asked for on each call.
 */
#include "net/request_hooks.h"

#include "shell/public.h"

namespace net {

engine::Component* RequestHooks::Host() { return com::vantrel::pelmora::Public::Instance(); }

}  // namespace net

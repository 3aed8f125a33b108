#include "net/request_hooks.h"

#include <utility>

namespace net {

namespace {

struct Hooks {
  RequestUi ui;
};

Hooks& H() {
  static Hooks hooks;
  return hooks;
}

}  // namespace

void RequestHooks::SetUi(RequestUi ui) { H().ui = std::move(ui); }

const RequestUi& RequestHooks::Ui() { return H().ui; }

engine::Component* RequestHooks::Host() { return H().ui.host ? H().ui.host() : nullptr; }

}  // namespace net

#include "net/request_hooks.h"

#include <utility>

namespace net {

namespace {

struct Hooks {
  RequestUi ui;
  RequestAccount account;
};

Hooks& H() {
  static Hooks hooks;
  return hooks;
}

}  // namespace

void RequestHooks::SetUi(RequestUi ui) { H().ui = std::move(ui); }
void RequestHooks::SetAccount(RequestAccount account) { H().account = std::move(account); }

const RequestUi& RequestHooks::Ui() { return H().ui; }
const RequestAccount& RequestHooks::Account() { return H().account; }

engine::Component* RequestHooks::Host() { return H().ui.host ? H().ui.host() : nullptr; }

}  // namespace net

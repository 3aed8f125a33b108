#pragma once

namespace net {

// Connects the request client to the app at start-up, once the application identifier, version
// and device id are set: host-layer answers, the app's identity, the account store, and the
// coin-total and subject-list requests that follow every stored token. The overlays and the
// request host come through RequestHooks::SetUi.
//
// Register the study data's own token-stored hook (the progress download) before this one, so
// that the three pulls start in their order.
void RegisterHooks();

}  // namespace net

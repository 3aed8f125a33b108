#pragma once

namespace net {

// Connects the request client to the app at start-up, once the application identifier, version
// and device id are set: host-layer answers, the app's identity and the account store. The
// overlays and the request host come through RequestHooks::SetUi.
void RegisterHooks();

}  // namespace net

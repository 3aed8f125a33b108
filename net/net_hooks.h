#pragma once

namespace net {

// Connects the request client to the app at start-up, once the application identifier, version
// and device id are set: the host layer's answers and the app's identity.
void RegisterHooks();

}  // namespace net

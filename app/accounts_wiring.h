#pragma once
// Connects the sign-in screen and the study data's sync with the server to the app.
#include "platform/hook.h"

namespace app {

// Fills the sign-in screen's hooks and registers the progress download on every stored token.
// Call before WireServices: the download must run ahead of the coin-total and subject-list
// requests that the request client registers there.
void WireAccounts(platform::HookTokens& tokens);

}  // namespace app

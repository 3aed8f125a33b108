#pragma once
// The main menu's app-version check: a newer version the server announces is offered in the
// confirm dialog, and OK opens its download page in the system browser.
#include <QString>
#include <optional>

namespace engine {
class Component;
}
namespace net {
struct CheckVersionResponse;
}

namespace maps {

struct UpdatePrompt {
  QString title;
  QString message;
  // A forced update offers no way to dismiss it.
  bool closable = true;
  QString url;
};

// The prompt for a reply; none after an error, for a reply that failed, or when no update is
// needed.
std::optional<UpdatePrompt> UpdatePromptFor(const QString& error, const net::CheckVersionResponse* reply);

// Asks the server as a routine of `host` (no wait box) and shows the prompt; failures show nothing.
void CheckAppVersion(engine::Component* host);

}  // namespace maps

#pragma once
// Server notices: a screen asks for the notice of its action id, and the notice is shown at most
// once per its own interval, counted on the server's clock, as a picture that leads to a page, in
// the system browser or as an in-app page.
#include <QString>

#include <cstdint>
#include <functional>

namespace net {
struct PopupResponse;
}

namespace com::vantrel::pelmora {

class PopWindowManager {
 public:
  static constexpr const char* kLastShowTimeKey = "last_showtime_{0}";
  static constexpr std::int64_t kMsPerMinute = 60000;

  // Asks the server on the shell object, so the answer outlives the caller's screen. `ifShow`
  // (may be empty) must still hold when the answer comes; `onClick` (may be empty) hears how a
  // picture ended: true after a tap, false after its close button.
  static void ShowPopWindow(int actionId, std::function<bool()> ifShow, std::function<void(bool)> onClick);
  // What a reply does; the request's outcome is handed here. Also the entry point of tests.
  static void OnReply(const QString& error, const net::PopupResponse* reply, const std::function<bool()>& ifShow,
                      const std::function<void(bool)>& onClick);

  // Milliseconds on the server's clock; 0 when never shown or when what is kept is not a number.
  static std::int64_t GetLastShowTime(std::int32_t id);
  // Saves the preferences at once.
  static void SetLastShowTime(std::int32_t id, std::int64_t time);
  // Whether a notice last shown at `lastShown` may show again at `serverTime`: only once its
  // interval has run out and a little more. The sum does not overflow.
  static bool Due(std::int64_t lastShown, std::int64_t intervalMinutes, std::int64_t serverTime);
  // The address the system browser gets for `url`: the account and app fields after its query
  // when it is a web address, else `url` itself.
  static QString BrowserAddress(const QString& url);
};

}  // namespace com::vantrel::pelmora

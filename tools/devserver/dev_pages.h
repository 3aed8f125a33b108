#pragma once
// The pages of the page host and of the product web site, as the development server serves them.
// Each page offers one button per message that the app understands, and shows what the app hands
// back through iosSetCourseInfo. A file of the same path in the content folder takes a page's place.
//
// The test page "test/messages.html" needs no tap: it sends the messages that its query names in
// "send" (comma-separated, each "scheme:path" or a path of "q4escheme", with "tel" carrying a
// number), in order, then goes to the address in "go" when one is given. What iosSetCourseInfo
// receives is sent back as the message "report" with the text in "got".
#include <optional>
#include <string>

namespace devserver {

// The page served at `path` (without the leading "/"), if it is one of them.
std::optional<std::string> DevPage(const std::string& path);

}  // namespace devserver

/*
 * Parses with a callback that watches the depth, and turns whatever the parser or the callback
 * throws into error text.
 */
#include "packages/json_text.h"

#include <stdexcept>

namespace packages {

std::optional<nlohmann::ordered_json> ParseJson(const QByteArray& text, QString* error) {
  const auto limit = [](int depth, nlohmann::ordered_json::parse_event_t, nlohmann::ordered_json&) {
    // Throwing ends the parse at once; returning false would only drop the value and read on.
    if (depth > kMaxJsonDepth) throw std::length_error("JSON nested too deeply");
    return true;
  };
  try {
    return nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size(), limit);
  } catch (const std::exception& e) {
    *error = QString::fromUtf8(e.what());
    return std::nullopt;
  }
}

}  // namespace packages

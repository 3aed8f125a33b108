/*
 * Splits a form body into key and value pairs and decodes each part. The body is cut at '&' and
 * '=' before decoding, so an escaped "%26" or "%3D" stays inside its field.
 */
#include "tools/devserver/form_body.h"

namespace devserver {

static int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string FormDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // "a+b%21" becomes "a b!": '!' is 2 * 16 + 1 = 33.
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

FieldList ParseFormBody(std::string_view body) {
  FieldList fields;
  std::size_t start = 0;
  // Reaching body.size() is allowed because substr accepts it; the last pass sets start to size +
  // 1, which ends the loop.
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view pair = body.substr(start, end - start);
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      if (eq == std::string_view::npos) {
        fields.emplace_back(FormDecode(pair), std::string());
      } else {
        fields.emplace_back(FormDecode(pair.substr(0, eq)), FormDecode(pair.substr(eq + 1)));
      }
    }
    start = end + 1;
  }
  return fields;
}

}  // namespace devserver

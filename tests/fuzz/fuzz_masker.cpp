// The log masker over any text. A text that was valid JSON must stay valid JSON once masked, in
// both the general and the JSON-only form. The byte form gives the text form's answer exactly,
// on any bytes: where they differed, a secret the text form hides could reach the log.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/masker.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool IsJson(const QByteArray& utf8) { return nlohmann::json::accept(std::string_view(utf8.constData(), utf8.size())); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pelmora::fuzz::StartApp(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString text = QString::fromUtf8(bytes);
  const QString masked = platform::Masker::Mask(text);
  const QString maskedJson = platform::Masker::MaskJson(text);
  platform::Masker::MaskQuery(text);
  const QByteArray expected = masked.toUtf8();
  if (platform::Masker::MaskUtf8(bytes) != expected) pelmora::fuzz::Violated("MaskUtf8 differs from Mask");
  if (const auto direct = platform::Masker::MaskUtf8Directly(bytes); direct && *direct != expected) {
    pelmora::fuzz::Violated("the byte form alone differs from Mask");
  }
  if (!IsJson(bytes)) return 0;
  if (!IsJson(masked.toUtf8())) pelmora::fuzz::Violated("Mask turned JSON into something else");
  if (!IsJson(maskedJson.toUtf8())) pelmora::fuzz::Violated("MaskJson turned JSON into something else");
  return 0;
}

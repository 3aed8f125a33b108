// The form encoder: any fields, and decoding the body gives the same fields back. The decoder
// here is the one a form-reading server applies: split at "&", then at the first "=", then
// undo %XX; it rejects any byte that a conforming body cannot hold.
#include <QByteArray>
#include <QString>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/http.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using Fields = platform::Http::Fields;

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
bool IsUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::optional<QString> DecodePart(const QByteArray& part) {
  for (qsizetype i = 0; i < part.size(); ++i) {
    if (IsUnreserved(part[i])) continue;
    if (part[i] != '%' || i + 2 >= part.size() || !IsHex(part[i + 1]) || !IsHex(part[i + 2])) return std::nullopt;
    i += 2;
  }
  return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

std::optional<Fields> Decode(const QByteArray& body) {
  Fields fields;
  if (body.isEmpty()) return fields;
  for (const QByteArray& pair : body.split('&')) {
    const qsizetype eq = pair.indexOf('=');
    if (eq < 0) return std::nullopt;
    std::optional<QString> key = DecodePart(pair.left(eq));
    std::optional<QString> value = DecodePart(pair.mid(eq + 1));
    if (!key || !value) return std::nullopt;
    fields.emplace_back(*key, *value);
  }
  return fields;
}

QString Text(FuzzedDataProvider& in) {
  const std::string bytes = in.ConsumeRandomLengthString();
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pelmora::fuzz::StartApp(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Fields fields;
  while (in.remaining_bytes() > 0) {
    QString key = Text(in);
    fields.emplace_back(std::move(key), Text(in));
  }
  const std::optional<Fields> back = Decode(platform::Http::EncodeForm(fields));
  if (!back) pelmora::fuzz::Violated("the body holds a byte a form cannot carry");
  if (*back != fields) pelmora::fuzz::Violated("the body decodes to other fields");
  return 0;
}

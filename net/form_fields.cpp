/*
 * Stores form fields in a vector, so that insertion order carries through to both the encoded body
 * and the text dump. Lookups scan from the front, which suits short forms.
 */
#include "net/form_fields.h"

#include "platform/http.h"

#include <algorithm>

namespace net {

void FormFields::Set(const QString& key, const QString& value) {
  auto it = std::find_if(fields_.begin(), fields_.end(), [&](const Field& f) { return f.first == key; });
  if (it != fields_.end()) {
    it->second = value;
  } else {
    fields_.emplace_back(key, value);
  }
}

bool FormFields::Contains(const QString& key) const {
  return std::any_of(fields_.begin(), fields_.end(), [&](const Field& f) { return f.first == key; });
}

QString FormFields::Value(const QString& key) const {
  for (const auto& [k, v] : fields_)
    if (k == key) return v;
  // An absent key and a key with an empty value look alike here; Contains tells them apart.
  return QString();
}

QByteArray FormFields::ToFormBody() const { return platform::Http::EncodeForm(fields_); }

QString FormFields::DataToString() const {
  QString text;
  for (const auto& [key, value] : fields_) text += key + QLatin1Char(':') + value + QStringLiteral("\r\n");
  return text;
}

}  // namespace net

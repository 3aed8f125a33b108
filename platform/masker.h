#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace platform {

// Hides credentials before a line reaches the log. Every log line that can carry an account value
// goes through here: reply bodies (JSON at any depth), form fields, page addresses and their queries.
// Values of the sensitive keys become "***"; phone numbers keep at most their last four characters
// so that support can still tell two accounts apart.
class Masker {
 public:
  using Fields = std::vector<std::pair<QString, QString>>;

  static constexpr const char* kMask = "***";

  // Key names compare without regard to letter case.
  static bool IsSensitive(QStringView key);
  static bool IsPhone(QStringView key);
  // The masked form of a value stored under key; the value itself when key is not sensitive.
  static QString MaskValue(QStringView key, QStringView value);

  // Any text: JSON objects anywhere in it (keys at any depth, text or number values, JSON held in
  // text values; an array or object under a sensitive key is masked whole) and key=value pairs
  // after "?", "&", ";", a blank or the start of a line. The result of masking JSON is JSON.
  static QString Mask(QStringView text);
  static QString MaskJson(QStringView text);
  static QString MaskQuery(QStringView text);
  // Mask on UTF-8 bytes (a reply body as it came), without a text copy of them: always the bytes
  // of Mask(QString::fromUtf8(utf8)).toUtf8().
  static QByteArray MaskUtf8(QByteArrayView utf8);
  // The byte form alone: none where only the text form gives the same answer (bytes that are not
  // UTF-8, an escape that decodes to half of a surrogate pair, a phone tail that would split one).
  static std::optional<QByteArray> MaskUtf8Directly(QByteArrayView utf8);
  static Fields MaskFields(const Fields& fields);
};

}  // namespace platform

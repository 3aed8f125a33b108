#include "platform/masker.h"

#include <QUrl>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace platform {

namespace {

// "id" too: the user record carries the user's id under it as well as under "uid".
constexpr std::array<const char16_t*, 11> kSensitiveKeys = {
    u"uid",   u"id",    u"token",          u"openId", u"accessToken", u"password", u"verificationCode",
    u"phone", u"simPhoneNumber", u"idCard", u"realName"};

constexpr int kPhoneTail = 4;
// Percent-encoded, the longest sensitive key ("verificationCode") stays well below this.
constexpr qsizetype kLongestKey = 48;

bool IsJsonSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Reads the JSON string that starts at text[pos] == '"'. Returns the index one past the closing
// quote (text.size() for an unterminated string) and the decoded content.
qsizetype ReadJsonString(QStringView text, qsizetype pos, QString* decoded) {
  // Most strings hold no escape: take them in one piece.
  qsizetype i = pos + 1;
  while (i < text.size() && text[i] != u'"' && text[i] != u'\\') ++i;
  if (i < text.size() && text[i] == u'"') {
    decoded->resize(0);
    decoded->append(text.mid(pos + 1, i - pos - 1));
    return i + 1;
  }
  decoded->clear();
  i = pos + 1;
  while (i < text.size()) {
    const QChar c = text[i];
    if (c == u'"') return i + 1;
    if (c != u'\\') {
      decoded->append(c);
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return text.size();
    const QChar e = text[i + 1];
    i += 2;
    switch (e.unicode()) {
      case u'b': decoded->append(u'\b'); break;
      case u'f': decoded->append(u'\f'); break;
      case u'n': decoded->append(u'\n'); break;
      case u'r': decoded->append(u'\r'); break;
      case u't': decoded->append(u'\t'); break;
      case u'u': {
        bool ok = false;
        const ushort code = i + 4 <= text.size() ? text.mid(i, 4).toUShort(&ok, 16) : 0;
        if (ok) {
          decoded->append(QChar(code));
          i += 4;
        }
        break;
      }
      default: decoded->append(e); break;
    }
  }
  return text.size();
}

// The index one past the JSON value that opens at text[pos] ('{' or '['), strings and all;
// text.size() when it never closes.
qsizetype SkipJsonContainer(QStringView text, qsizetype pos) {
  qsizetype depth = 0;
  bool inString = false;
  for (qsizetype i = pos; i < text.size(); ++i) {
    const QChar c = text[i];
    if (inString) {
      if (c == u'\\') ++i;
      else if (c == u'"') inString = false;
    } else if (c == u'"') {
      inString = true;
    } else if (c == u'{' || c == u'[') {
      ++depth;
    } else if ((c == u'}' || c == u']') && --depth == 0) {
      return i + 1;
    }
  }
  return text.size();
}

QString EncodeJsonString(QStringView value) {
  QString out;
  out.reserve(value.size() + 2);
  out.append(u'"');
  for (const QChar c : value) {
    switch (c.unicode()) {
      case u'"': out.append(u"\\\""); break;
      case u'\\': out.append(u"\\\\"); break;
      case u'\n': out.append(u"\\n"); break;
      case u'\r': out.append(u"\\r"); break;
      case u'\t': out.append(u"\\t"); break;
      default:
        if (c.unicode() < 0x20)
          out.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0')));
        else
          out.append(c);
    }
  }
  out.append(u'"');
  return out;
}

bool EndsBareValue(QChar c) {
  return c == u',' || c == u'}' || c == u']' || IsJsonSpace(c);
}

bool StartsQueryKey(QStringView text, qsizetype keyStart) {
  if (keyStart == 0) return true;
  const QChar before = text[keyStart - 1];
  return before == u'?' || before == u'&' || before == u';' || before.isSpace();
}

bool EndsQueryValue(QChar c) {
  return c == u'&' || c == u';' || c == u'#' || c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c.isSpace();
}

bool IsQueryKeyChar(QChar c) { return !(EndsQueryValue(c) || c == u'?' || c == u'=' || c == u'{' || c == u','); }

}  // namespace

bool Masker::IsSensitive(QStringView key) {
  for (const char16_t* k : kSensitiveKeys)
    if (key.compare(QStringView(k), Qt::CaseInsensitive) == 0) return true;
  return false;
}

bool Masker::IsPhone(QStringView key) {
  return key.compare(u"phone", Qt::CaseInsensitive) == 0 ||
         key.compare(u"simPhoneNumber", Qt::CaseInsensitive) == 0;
}

QString Masker::MaskValue(QStringView key, QStringView value) {
  if (!IsSensitive(key)) return value.toString();
  QString masked = QString::fromLatin1(kMask);
  // A short value would be shown whole by its tail, so only longer numbers keep one.
  if (IsPhone(key) && value.size() > kPhoneTail) masked += value.right(kPhoneTail);
  return masked;
}

QString Masker::MaskJson(QStringView text) {
  QString out;
  out.reserve(text.size());
  QString token;
  qsizetype copied = 0;
  qsizetype i = 0;
  while (i < text.size()) {
    if (text[i] != u'"') {
      ++i;
      continue;
    }
    const qsizetype stringStart = i;
    const qsizetype stringEnd = ReadJsonString(text, i, &token);
    qsizetype j = stringEnd;
    while (j < text.size() && IsJsonSpace(text[j])) ++j;
    const bool isKey = j < text.size() && text[j] == u':';
    if (!isKey) {
      // A text value may itself hold JSON or a query that carries credentials.
      if (token.contains(u'"') || token.contains(u'=')) {
        const QString inner = Mask(token);
        if (inner != token) {
          out.append(text.mid(copied, stringStart - copied));
          out.append(EncodeJsonString(inner));
          copied = stringEnd;
        }
      }
      i = stringEnd;
      continue;
    }
    i = j + 1;
    if (!IsSensitive(token)) continue;
    const QString key = token;
    qsizetype v = i;
    while (v < text.size() && IsJsonSpace(text[v])) ++v;
    if (v >= text.size()) break;
    qsizetype valueEnd = v;
    QString value;
    if (text[v] == u'"') {
      valueEnd = ReadJsonString(text, v, &value);
    } else if (text[v] == u'{' || text[v] == u'[') {
      // Whatever a container holds under a sensitive key is the credential; no tail is kept.
      valueEnd = SkipJsonContainer(text, v);
      out.append(text.mid(copied, v - copied));
      out.append(EncodeJsonString(QString::fromLatin1(kMask)));
      copied = valueEnd;
      i = valueEnd;
      continue;
    } else {
      while (valueEnd < text.size() && !EndsBareValue(text[valueEnd])) ++valueEnd;
      value = text.mid(v, valueEnd - v).toString();
      if (value == u"null" || value.isEmpty()) continue;
    }
    out.append(text.mid(copied, v - copied));
    out.append(EncodeJsonString(MaskValue(key, value)));
    copied = valueEnd;
    i = valueEnd;
  }
  out.append(text.mid(copied));
  return out;
}

QString Masker::MaskQuery(QStringView text) {
  QString out;
  out.reserve(text.size());
  qsizetype copied = 0;
  for (qsizetype eq = text.indexOf(u'='); eq >= 0; eq = text.indexOf(u'=', eq + 1)) {
    if (eq < copied) continue;
    qsizetype keyStart = eq;
    // No sensitive key is longer than this, so a long run of key characters needs no further look.
    while (keyStart > 0 && eq - keyStart <= kLongestKey && IsQueryKeyChar(text[keyStart - 1])) --keyStart;
    if (keyStart == eq || eq - keyStart > kLongestKey || !StartsQueryKey(text, keyStart)) continue;
    const QString key = QUrl::fromPercentEncoding(text.mid(keyStart, eq - keyStart).toUtf8());
    if (!IsSensitive(key)) continue;
    qsizetype valueEnd = eq + 1;
    while (valueEnd < text.size() && !EndsQueryValue(text[valueEnd])) ++valueEnd;
    // Inside JSON text an odd run of backslashes at the end escapes the character that ended the
    // value (an escaped quote); that backslash stays, or the masked text would end the JSON string.
    qsizetype slashes = 0;
    while (valueEnd - slashes > eq + 1 && text[valueEnd - 1 - slashes] == u'\\') ++slashes;
    if (slashes % 2 == 1) --valueEnd;
    if (valueEnd == eq + 1) continue;
    const QString value = QUrl::fromPercentEncoding(text.mid(eq + 1, valueEnd - eq - 1).toUtf8());
    out.append(text.mid(copied, eq + 1 - copied));
    out.append(QString::fromLatin1(QUrl::toPercentEncoding(MaskValue(key, value), "*")));
    copied = valueEnd;
    eq = valueEnd - 1;
  }
  out.append(text.mid(copied));
  return out;
}

QString Masker::Mask(QStringView text) { return MaskQuery(MaskJson(text)); }

namespace {

// The byte form of the masking below. It takes the same steps as the text form on the same
// characters: every character the steps look at is ASCII, which UTF-8 keeps as one byte and
// never uses inside a longer sequence; counts of UTF-16 units (a phone's tail, the longest key)
// and Unicode classes (spaces, case) are taken on the decoded character. Where an answer would
// depend on the text form itself (half of a surrogate pair), `exact_` turns false and the caller
// masks the text form instead.
class ByteMasker {
 public:
  bool Exact() const { return exact_; }

  // The masked text into `out`; false, with `out` untouched, when nothing in the text was replaced.
  bool Mask(std::string_view text, std::string* out) {
    std::string json;
    const bool jsonChanged = MaskJson(text, &json);
    if (MaskQuery(jsonChanged ? std::string_view(json) : text, out)) return true;
    if (!jsonChanged) return false;
    *out = std::move(json);
    return true;
  }

 private:
  static bool IsAscii(std::string_view s) {
    unsigned char any = 0;
    for (const char c : s) any |= static_cast<unsigned char>(c);
    return any < 0x80;
  }

  // The text of valid UTF-8, every character kept (QString::fromUtf8 drops a leading byte order mark).
  static QString Text(std::string_view utf8) {
    QString text;
    text.reserve(static_cast<qsizetype>(utf8.size()));
    for (std::size_t at = 0, length = 0; at < utf8.size(); at += length) {
      const char32_t c = Decode(utf8, at, &length);
      if (c > 0xFFFF) {
        text.append(QChar(QChar::highSurrogate(c)));
        text.append(QChar(QChar::lowSurrogate(c)));
      } else {
        text.append(QChar(static_cast<char16_t>(c)));
      }
    }
    return text;
  }

  static bool IsJsonByteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static bool EndsBareByteValue(char c) { return c == ',' || c == '}' || c == ']' || IsJsonByteSpace(c); }

  static char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

  static bool AsciiEqualsKey(std::string_view s, const char16_t* key) {
    std::size_t i = 0;
    for (; key[i] != 0; ++i) {
      if (i >= s.size() || AsciiLower(s[i]) != AsciiLower(static_cast<char>(key[i]))) return false;
    }
    return i == s.size();
  }

  // Folding ASCII to ASCII is plain lower case; anything else (a Kelvin sign folds to "k") goes
  // through the text form's comparison.
  static bool IsSensitive(std::string_view key) {
    if (!IsAscii(key)) return Masker::IsSensitive(Text(key));
    // Bit n set: some sensitive key has n letters. Most keys of a reply have another length.
    static constexpr std::uint64_t kLengths = [] {
      std::uint64_t bits = 0;
      for (const char16_t* k : kSensitiveKeys) bits |= std::uint64_t{1} << std::char_traits<char16_t>::length(k);
      return bits;
    }();
    if (key.size() >= 64 || (kLengths >> key.size() & 1) == 0) return false;
    for (const char16_t* k : kSensitiveKeys)
      if (AsciiEqualsKey(key, k)) return true;
    return false;
  }

  static bool IsPhone(std::string_view key) {
    if (!IsAscii(key)) return Masker::IsPhone(Text(key));
    return AsciiEqualsKey(key, u"phone") || AsciiEqualsKey(key, u"simPhoneNumber");
  }

  // The character whose UTF-8 sequence starts at text[at] (valid UTF-8), and the sequence's length.
  static char32_t Decode(std::string_view text, std::size_t at, std::size_t* length) {
    const auto b = static_cast<unsigned char>(text[at]);
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    *length = n;
    return c;
  }

  // As QChar::isSpace on the UTF-16 units: a character beyond the BMP is two surrogates, neither a space.
  static bool IsSpace(char32_t c) { return c <= 0xFFFF && QChar(static_cast<char16_t>(c)).isSpace(); }

  static bool EndsQueryValue(char32_t c) {
    return c == '&' || c == ';' || c == '#' || c == '"' || c == '\'' || c == '<' || c == '>' || IsSpace(c);
  }

  static bool IsQueryKeyChar(char32_t c) {
    return !(EndsQueryValue(c) || c == '?' || c == '=' || c == '{' || c == ',');
  }

  static void AppendUtf8(std::string* out, char32_t c) {
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }

  // `content` views the string's content in `text` when it holds no escape, else in `decoded`.
  // Where the first '"' or '\\' at or after `from` lies (text.size() for none), and whether a '='
  // comes before it. Eight bytes at a time: most strings of a reply are short and plain, and a
  // call to memchr for each cost more than the scan.
  static std::size_t StringStop(std::string_view text, std::size_t from, bool* equals) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    // The lowest byte flagged is exactly the first zero byte of `v` (flags above it may be false).
    auto zeros = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    std::size_t i = from;
    if constexpr (std::endian::native == std::endian::little) {
      for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        const std::uint64_t stops = zeros(w ^ (kOnes * '"')) | zeros(w ^ (kOnes * '\\'));
        const std::uint64_t eqs = zeros(w ^ (kOnes * '='));
        if (stops != 0) {
          const int at = std::countr_zero(stops);
          if (eqs != 0 && std::countr_zero(eqs) < at) *equals = true;
          return i + static_cast<std::size_t>(at / 8);
        }
        if (eqs != 0) *equals = true;
      }
    }
    for (; i < text.size(); ++i) {
      if (text[i] == '"' || text[i] == '\\') return i;
      if (text[i] == '=') *equals = true;
    }
    return i;
  }

  // `content` views the string's content in `text` when it holds no escape, else in `decoded`;
  // `maybeNested`: whether the content may hold JSON or a query (a '"' or a '=').
  std::size_t ReadJsonString(std::string_view text, std::size_t pos, std::string_view* content, std::string* decoded,
                             bool* maybeNested) {
    bool equals = false;
    const std::size_t stop = StringStop(text, pos + 1, &equals);
    if (stop < text.size() && text[stop] == '"') {
      *content = text.substr(pos + 1, stop - pos - 1);
      // Without an escape the content holds no '"'.
      *maybeNested = equals;
      return stop + 1;
    }
    const std::size_t end = DecodeJsonString(text, pos, decoded);
    *content = *decoded;
    *maybeNested = content->find('"') != std::string_view::npos || content->find('=') != std::string_view::npos;
    return end;
  }

  std::size_t DecodeJsonString(std::string_view text, std::size_t pos, std::string* decoded) {
    std::size_t i = pos + 1;
    decoded->clear();
    i = pos + 1;
    while (i < text.size()) {
      const char c = text[i];
      if (c == '"') return i + 1;
      if (c != '\\') {
        decoded->push_back(c);
        ++i;
        continue;
      }
      if (i + 1 >= text.size()) return text.size();
      // A lead byte escaped stands for the whole character, as the text form's escaped high
      // surrogate does: its continuation bytes follow as plain ones.
      const char e = text[i + 1];
      i += 2;
      switch (e) {
        case 'b': decoded->push_back('\b'); break;
        case 'f': decoded->push_back('\f'); break;
        case 'n': decoded->push_back('\n'); break;
        case 'r': decoded->push_back('\r'); break;
        case 't': decoded->push_back('\t'); break;
        case 'u': {
          if (i + 4 > text.size()) break;  // fewer than four units left in the text form too
          char16_t units[4];
          for (std::size_t k = 0; k < 4; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            // Four units of the text form are four bytes here only when they are ASCII.
            if (b >= 0x80) {
              exact_ = false;
              return text.size();
            }
            units[k] = b;
          }
          bool ok = false;
          const ushort code = QStringView(units, 4).toUShort(&ok, 16);
          if (!ok) break;
          if (code >= 0xD800 && code <= 0xDFFF) {
            exact_ = false;
            return text.size();
          }
          AppendUtf8(decoded, code);
          i += 4;
          break;
        }
        default: decoded->push_back(e); break;
      }
    }
    return text.size();
  }

  static std::size_t SkipJsonContainer(std::string_view text, std::size_t pos) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = pos; i < text.size(); ++i) {
      const char c = text[i];
      if (inString) {
        if (c == '\\') ++i;
        else if (c == '"') inString = false;
      } else if (c == '"') {
        inString = true;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if ((c == '}' || c == ']') && --depth == 0) {
        return i + 1;
      }
    }
    return text.size();
  }

  static void AppendJsonString(std::string* out, std::string_view value) {
    out->push_back('"');
    for (const char c : value) {
      switch (c) {
        case '"': out->append("\\\""); break;
        case '\\': out->append("\\\\"); break;
        case '\n': out->append("\\n"); break;
        case '\r': out->append("\\r"); break;
        case '\t': out->append("\\t"); break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out->append(escaped);
          } else {
            out->push_back(c);
          }
      }
    }
    out->push_back('"');
  }

  // MaskValue under a sensitive key.
  std::string MaskedValue(std::string_view key, std::string_view value) {
    std::string masked = Masker::kMask;
    if (!IsPhone(key)) return masked;
    if (IsAscii(value)) {
      if (value.size() > static_cast<std::size_t>(kPhoneTail)) masked.append(value.substr(value.size() - kPhoneTail));
      return masked;
    }
    const QString text = Text(value);
    if (text.size() <= kPhoneTail) return masked;
    const QStringView tail = QStringView(text).right(kPhoneTail);
    if (tail.front().isLowSurrogate()) {
      exact_ = false;
      return masked;
    }
    masked.append(tail.toUtf8().toStdString());
    return masked;
  }

  // As Mask, for the JSON part.
  bool MaskJson(std::string_view text, std::string* out) {
    bool changed = false;
    std::string_view token;
    std::string decoded;
    std::size_t copied = 0;
    std::size_t i = 0;
    auto replace = [&](std::size_t from, std::size_t to, std::string_view with) {
      if (!changed) out->reserve(text.size() + 16);
      changed = true;
      out->append(text.substr(copied, from - copied));
      AppendJsonString(out, with);
      copied = to;
    };
    while (i < text.size() && exact_) {
      const std::size_t quote = text.find('"', i);
      if (quote == std::string_view::npos) break;
      i = quote;
      const std::size_t stringStart = i;
      bool maybeNested = false;
      const std::size_t stringEnd = ReadJsonString(text, i, &token, &decoded, &maybeNested);
      std::size_t j = stringEnd;
      while (j < text.size() && IsJsonByteSpace(text[j])) ++j;
      const bool isKey = j < text.size() && text[j] == ':';
      if (!isKey) {
        // A text value may itself hold JSON or a query that carries credentials.
        if (maybeNested) {
          std::string inner;
          if (Mask(token, &inner) && inner != token) replace(stringStart, stringEnd, inner);
        }
        i = stringEnd;
        continue;
      }
      i = j + 1;
      if (!IsSensitive(token)) continue;
      const std::string key(token);
      std::size_t v = i;
      while (v < text.size() && IsJsonByteSpace(text[v])) ++v;
      if (v >= text.size()) break;
      std::size_t valueEnd = v;
      std::string_view value;
      if (text[v] == '"') {
        valueEnd = ReadJsonString(text, v, &value, &decoded, &maybeNested);
      } else if (text[v] == '{' || text[v] == '[') {
        // Whatever a container holds under a sensitive key is the credential; no tail is kept.
        valueEnd = SkipJsonContainer(text, v);
        replace(v, valueEnd, Masker::kMask);
        i = valueEnd;
        continue;
      } else {
        while (valueEnd < text.size() && !EndsBareByteValue(text[valueEnd])) ++valueEnd;
        value = text.substr(v, valueEnd - v);
        if (value == "null" || value.empty()) continue;
      }
      replace(v, valueEnd, MaskedValue(key, value));
      i = valueEnd;
    }
    if (!changed) return false;
    out->append(text.substr(copied));
    return true;
  }

  // As Mask, for the key=value part.
  bool MaskQuery(std::string_view text, std::string* out) {
    bool changed = false;
    std::size_t copied = 0;
    for (std::size_t eq = text.find('='); eq != std::string_view::npos && exact_; eq = text.find('=', eq + 1)) {
      if (eq < copied) continue;
      std::size_t keyStart = eq;
      qsizetype units = 0;
      char32_t before = 0;
      while (keyStart > 0 && units <= kLongestKey) {
        std::size_t p = keyStart - 1;
        while (p > 0 && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80) --p;
        std::size_t length = 0;
        const char32_t c = Decode(text, p, &length);
        if (!IsQueryKeyChar(c)) {
          before = c;
          break;
        }
        keyStart = p;
        units += c > 0xFFFF ? 2 : 1;
      }
      if (keyStart == eq || units > kLongestKey) continue;
      if (keyStart > 0 && !(before == '?' || before == '&' || before == ';' || IsSpace(before))) continue;
      const std::string_view rawKey = text.substr(keyStart, eq - keyStart);
      const bool plainKey = IsAscii(rawKey) && rawKey.find('%') == std::string_view::npos;
      if (plainKey ? !IsSensitive(rawKey)
                   : !Masker::IsSensitive(QUrl::fromPercentEncoding(QByteArray(rawKey.data(), static_cast<qsizetype>(rawKey.size())))))
        continue;
      std::size_t valueEnd = eq + 1;
      while (valueEnd < text.size()) {
        std::size_t length = 0;
        if (EndsQueryValue(Decode(text, valueEnd, &length))) break;
        valueEnd += length;
      }
      std::size_t slashes = 0;
      while (valueEnd - slashes > eq + 1 && text[valueEnd - 1 - slashes] == '\\') ++slashes;
      if (slashes % 2 == 1) --valueEnd;
      if (valueEnd == eq + 1) continue;
      const QString key = QUrl::fromPercentEncoding(QByteArray(rawKey.data(), static_cast<qsizetype>(rawKey.size())));
      const std::string_view rawValue = text.substr(eq + 1, valueEnd - eq - 1);
      const QString value = QUrl::fromPercentEncoding(QByteArray(rawValue.data(), static_cast<qsizetype>(rawValue.size())));
      if (!changed) out->reserve(text.size() + 16);
      changed = true;
      out->append(text.substr(copied, eq + 1 - copied));
      out->append(QUrl::toPercentEncoding(Masker::MaskValue(key, value), "*").toStdString());
      copied = valueEnd;
      eq = valueEnd - 1;
    }
    if (!changed) return false;
    out->append(text.substr(copied));
    return true;
  }

  bool exact_ = true;
};

}  // namespace

std::optional<QByteArray> Masker::MaskUtf8Directly(QByteArrayView utf8) {
  if (!QUtf8StringView(utf8.data(), utf8.size()).isValidUtf8()) return std::nullopt;
  std::string_view text(utf8.data(), static_cast<std::size_t>(utf8.size()));
  // The text form of these bytes begins after a byte order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  ByteMasker masker;
  std::string masked;
  const bool changed = masker.Mask(text, &masked);
  if (!masker.Exact()) return std::nullopt;
  if (!changed) return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
  return QByteArray(masked.data(), static_cast<qsizetype>(masked.size()));
}

QByteArray Masker::MaskUtf8(QByteArrayView utf8) {
  if (auto masked = MaskUtf8Directly(utf8)) return *std::move(masked);
  return Mask(QString::fromUtf8(utf8)).toUtf8();
}

Masker::Fields Masker::MaskFields(const Fields& fields) {
  Fields masked;
  masked.reserve(fields.size());
  for (const auto& [key, value] : fields) masked.emplace_back(key, MaskValue(key, value));
  return masked;
}

}  // namespace platform

#include "platform/masker.h"

#include <QUrl>

#include <array>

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

Masker::Fields Masker::MaskFields(const Fields& fields) {
  Fields masked;
  masked.reserve(fields.size());
  for (const auto& [key, value] : fields) masked.emplace_back(key, MaskValue(key, value));
  return masked;
}

}  // namespace platform

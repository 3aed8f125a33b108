/*
 * Builds and compares page addresses as text, with QUrl used only to read the origin, so the rest
 * of an address keeps its exact spelling. WithQuery asks Trust about the address before adding
 * fields, and Trust compares the address's origin with that of each head.
 */
#include "parent/page_address.h"

#include "platform/masker.h"

namespace parent {

namespace {

bool IsAccountField(const QString& key) { return key == QLatin1String("uid") || key == QLatin1String("token"); }

QString Encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

}  // namespace

QString PageAddress::Origin(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return {};
  const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : url.scheme() == QLatin1String("http") ? 80 : -1);
  return url.scheme().toLower() + QLatin1String("://") + url.host().toLower() + QLatin1Char(':') + QString::number(port);
}

bool PageAddress::Trust::Trusts(const QString& address) const {
  const QString origin = Origin(QUrl(address));
  // Without this test an address with no host would match a head with no host, as both origins are
  // empty.
  if (origin.isEmpty()) return false;
  for (const QString& head : heads)
    if (Origin(QUrl(head)) == origin) return true;
  return false;
}

QString PageAddress::Base(const QString& action, const QString& pageHead) {
  if (action.startsWith(QLatin1String("http"))) return action;
  return pageHead + (action.startsWith(QLatin1Char('/')) ? action.mid(1) : action);
}

QString PageAddress::WithQuery(const QString& address, const QueryFields& fields, const Trust& trust) {
  const bool trusted = trust.Trusts(address);
  const qsizetype hash = address.indexOf(QLatin1Char('#'));
  QString head = hash < 0 ? address : address.left(hash);
  const QString fragment = hash < 0 ? QString() : address.mid(hash);
  QStringList pairs;
  for (const auto& [key, value] : fields) {
    if (IsAccountField(key) && !trusted) continue;
    pairs << Encoded(key) + QLatin1Char('=') + Encoded(value);
  }
  if (pairs.isEmpty()) return address;
  // For example, "p?a=1#t" with b=2 becomes "p?a=1&b=2#t".
  if (!head.contains(QLatin1Char('?'))) head += QLatin1Char('?');
  else if (!head.endsWith(QLatin1Char('?')) && !head.endsWith(QLatin1Char('&'))) head += QLatin1Char('&');
  return head + pairs.join(QLatin1Char('&')) + fragment;
}

QString PageAddress::ForReview(const QString& address) {
  QString out = address;
  return out.replace(QLatin1String(kCourseCenter), QLatin1String(kReviewCourseCenter));
}

QString PageAddress::Masked(const QString& address) { return platform::Masker::MaskQuery(address); }

}  // namespace parent

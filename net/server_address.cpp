/*
 * Keeps the page and site heads for the whole process in one static record and builds page
 * addresses from them. Each setter ends its head in a slash, so a page name can simply be
 * appended; Use checks an address through HeadOf and then points these heads and those of
 * HttpUtils at it.
 */
#include "net/server_address.h"

#include "net/http_utils.h"

#include <QUrl>

namespace net {

namespace {

constexpr char kDefaultReleasePageHead[] = "https://h5.pelmora.example/";
constexpr char kDefaultDevelopPageHead[] = "https://h5-test.pelmora.example/";
constexpr char kDefaultSiteHead[] = "https://www.pelmora.example/";

struct PageHeads {
  QString release = QString::fromLatin1(kDefaultReleasePageHead);
  QString develop = QString::fromLatin1(kDefaultDevelopPageHead);
  QString site = QString::fromLatin1(kDefaultSiteHead);
};

PageHeads& P() {
  static PageHeads heads;
  return heads;
}

QString WithSlash(const QString& head) { return head.endsWith(QLatin1Char('/')) ? head : head + QLatin1Char('/'); }

}  // namespace

QString ServerAddress::HeadOf(const QString& address, QString* error) {
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme();
  // The host test also refuses an address written without a scheme: "localhost:8080" parses with
  // "localhost" as its scheme and has no host.
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
      url.hasQuery() || url.hasFragment()) {
    if (error) *error = QStringLiteral("--server needs an http or https address, not \"%1\"").arg(address);
    return {};
  }
  return WithSlash(url.toString());
}

bool ServerAddress::Use(const QString& address, QString* error) {
  // Checked before the first setter runs, so a refused address leaves the heads as they were.
  const QString head = HeadOf(address, error);
  if (head.isEmpty()) return false;
  HttpUtils::SetHeads(head, head);
  SetPageHeads(head, head);
  SetSiteHead(head);
  return true;
}

QString ServerAddress::PageHead() { return HttpUtils::Mode() == 0 ? P().release : P().develop; }
QString ServerAddress::ReleasePageHead() { return P().release; }

QString ServerAddress::PageAddress(const QString& page) {
  if (page.startsWith(QLatin1String("http"))) return page;
  // One leading slash is dropped because the head already ends in one: "/cs/index.html" and
  // "cs/index.html" give the same address.
  return PageHead() + (page.startsWith(QLatin1Char('/')) ? page.mid(1) : page);
}

void ServerAddress::SetPageHeads(const QString& releaseHead, const QString& developHead) {
  P().release = WithSlash(releaseHead);
  P().develop = WithSlash(developHead);
}

QString ServerAddress::SiteHead() { return P().site; }
void ServerAddress::SetSiteHead(const QString& head) { P().site = WithSlash(head); }

}  // namespace net

#include "net/server_address.h"

#include "net/http_utils.h"

#include <QUrl>

namespace net {

namespace {

constexpr char kOption[] = "--server";
constexpr char kDefaultReleasePageHead[] = "https://h5.pelmora.example/";
constexpr char kDefaultDevelopPageHead[] = "https://h5-test.pelmora.example/";

struct PageHeads {
  QString release = QString::fromLatin1(kDefaultReleasePageHead);
  QString develop = QString::fromLatin1(kDefaultDevelopPageHead);
};

PageHeads& P() {
  static PageHeads heads;
  return heads;
}

QString WithSlash(const QString& head) { return head.endsWith(QLatin1Char('/')) ? head : head + QLatin1Char('/'); }

}  // namespace

bool ServerAddress::ApplyArguments(const QStringList& arguments, QString* error) {
  const QString option = QLatin1String(kOption);
  QString value;
  bool found = false;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == option && i + 1 < arguments.size()) {
      value = arguments[++i];
      found = true;
    } else if (arguments[i].startsWith(option + QLatin1Char('='))) {
      value = arguments[i].mid(option.size() + 1);
      found = true;
    }
  }
  if (!found) return true;
  const QUrl url(value, QUrl::StrictMode);
  const QString scheme = url.scheme();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
      url.hasQuery() || url.hasFragment()) {
    if (error) *error = QStringLiteral("--server needs an http or https address, not \"%1\"").arg(value);
    return false;
  }
  const QString head = WithSlash(url.toString());
  HttpUtils::SetHeads(head, head);
  SetPageHeads(head, head);
  return true;
}

QString ServerAddress::PageHead() { return HttpUtils::Mode() == 0 ? P().release : P().develop; }
QString ServerAddress::ReleasePageHead() { return P().release; }

void ServerAddress::SetPageHeads(const QString& releaseHead, const QString& developHead) {
  P().release = WithSlash(releaseHead);
  P().develop = WithSlash(developHead);
}

}  // namespace net

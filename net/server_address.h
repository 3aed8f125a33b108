#pragma once
#include <QString>

namespace net {

// Where the API server and the page host are, per server mode. Both are settings: the defaults
// are the production and test hosts, and the app's option "--server URL" points both modes of
// both, and the product web site, at one server, the development server on this machine.
class ServerAddress {
 public:
  // The head that `address` names, ending in "/". Empty, with the reason in *error, for a value
  // that is not an absolute http or https address without query or fragment.
  static QString HeadOf(const QString& address, QString* error = nullptr);
  // Points both modes of the API server and the page host, and the product site, at `address`. False, with the reason
  // in *error, for a value HeadOf refuses; nothing changes then.
  static bool Use(const QString& address, QString* error = nullptr);

  // The page host of the current server mode, and the production one, each ending in "/".
  static QString PageHead();
  static QString ReleasePageHead();
  static void SetPageHeads(const QString& releaseHead, const QString& developHead);
  // The product web site that holds the agreements, ending in "/".
  static QString SiteHead();
  static void SetSiteHead(const QString& head);
  // A page of the page host ("cs/index.html") with the current page host in front; an address
  // that already begins with "http" stays as it is.
  static QString PageAddress(const QString& page);
};

}  // namespace net

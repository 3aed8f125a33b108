#pragma once
// How the address of a maker's page is made: the page host in front of a bare path, the query
// fields after whatever query the address already has and before its fragment, each key and value
// percent-encoded once, and the account fields only for the hosts that may see them.
#include <QString>
#include <QStringList>
#include <QUrl>

#include <utility>
#include <vector>

namespace parent {

using QueryFields = std::vector<std::pair<QString, QString>>;

class PageAddress {
 public:
  static constexpr const char* kCourseCenter = "/CourseCenter/";
  static constexpr const char* kReviewCourseCenter = "/iosCourseCenter/";

  // The hosts (scheme, host and port of each head) that may be given "uid" and "token".
  struct Trust {
    QStringList heads;
    bool Trusts(const QString& address) const;
  };

  // `pageHead` in front of `action` unless it begins with "http".
  static QString Base(const QString& action, const QString& pageHead);
  // `fields` appended to the query of `address` ("&" after a query, "?" without one), before any
  // "#"; "uid" and "token" are left out unless `trust` trusts the address. Nothing else of
  // `address` is changed.
  static QString WithQuery(const QString& address, const QueryFields& fields, const Trust& trust);
  // Every "/CourseCenter/" becomes "/iosCourseCenter/".
  static QString ForReview(const QString& address);
  // The address with the values of the account fields hidden, for the log.
  static QString Masked(const QString& address);

  // Scheme, host and port of an address; empty for one that has no host.
  static QString Origin(const QUrl& url);
};

}  // namespace parent

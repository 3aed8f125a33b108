#pragma once
#include <QString>
#include <QStringList>

namespace net {

// Where the API server and the page host are, per server mode. Both are settings: the defaults
// are the production and test hosts, and the app's option "--server URL" (or "--server=URL")
// points both modes of both at one server, the development server on this machine.
class ServerAddress {
 public:
  // Applies "--server URL" from the command line. False, with the reason in *error, for a value
  // that is not an absolute http or https address; nothing changes then.
  static bool ApplyArguments(const QStringList& arguments, QString* error = nullptr);

  // The page host of the current server mode, and the production one, each ending in "/".
  static QString PageHead();
  static QString ReleasePageHead();
  static void SetPageHeads(const QString& releaseHead, const QString& developHead);
};

}  // namespace net

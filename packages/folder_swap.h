#pragma once
// Puts a freshly unpacked folder under the live name of a package. Where the file system can
// exchange two names this is one step; elsewhere it takes three renames, and the live package must
// survive whichever of them fails.
#include <QString>

namespace packages {

// The two rename calls the swap is made of; they return 0, or -1 with errno set. The system's
// own calls serve the app; a test hands in calls that fail where it wants them to.
struct RenameCalls {
  int (*exchange)(const char* from, const char* to);
  int (*rename)(const char* from, const char* to);
  static const RenameCalls& System();
};

// Afterwards `staging` names whatever was live before (nothing when there was no live folder).
// Error text, or empty on success.
QString SwapFolders(const QString& staging, const QString& live, const RenameCalls& calls = RenameCalls::System());

}  // namespace packages

#pragma once
// The loader of the edu runtime's core: a new script domain for every load of scene "t01", the
// first content unpacked from the shipped "common.zip" when nothing is installed, the core module
// ("coreversion" + ".dll" in the update folder) read and checked on a worker against the manifest
// kept with it (signature, size and SHA-256, version), and the verified bytes evaluated on the
// main thread after the host's names are registered.
//
// The domain is the app's current hot-loaded domain (DllLoader's), so that the scene, tween and
// callback bindings shared with lessons reach it; lessons and the edu runtime never run together.
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "engine/core/routine.h"
#include "platform/script.h"

namespace Tool {

class ZephyxHelp {
 public:
  static constexpr const char* kCorePackageId = "core";
  static constexpr const char* kCoreVersionFile = "coreversion";
  static constexpr const char* kLaunchType = "CoreHotfix.HotfixLaunch";

  // A setting kept for the core code.
  static inline QString dllurl;
  static inline QString curDllName = QStringLiteral("corehotfix");
  static std::shared_ptr<platform::Script> appdomain();

  // Why the load stopped; empty while it goes on or once it is done.
  struct Failure {
    QString logged;
    // The installed core does not match what was signed: it is taken off, so the next start
    // unpacks the shipped one again.
    bool damaged = false;
  };

  // Drops the previous domain (its hooks with it, see Launch) and makes a new, empty one, with
  // `bind` run on it before any core code; then installs the first content when needed, checks
  // and evaluates the core. `completed` runs once on success; `failed` once otherwise.
  static engine::Routine LoadZephyx(std::function<void(platform::Script&)> bind, std::function<void()> completed,
                                    std::function<void(Failure)> failed);
  // Reloads the core into the current domain and starts it again (for the core code).
  static QString ReSet();
  static void Dispose();

  // Any thread: the core module named by `name` with its kept manifest checked; throws
  // std::runtime_error with the reason.
  static QByteArray ReadVerifiedCore(const QString& name);
  // The text of "coreversion", unchanged; none when the file is missing.
  static std::optional<QString> ReadCoreVersion();
  // Starts the core: CoreHotfix.HotfixLaunch.Start(true). The script's error text, or empty.
  static QString StartCore(platform::Script& domain);
};

}  // namespace Tool

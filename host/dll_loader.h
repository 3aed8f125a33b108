#pragma once
// The lesson's code domain: one interpreter per launch, created on first use and dropped when the
// lesson ends, so the next lesson starts from an empty domain.
//
// A module is read and checked on a worker and the verified bytes are evaluated on the main
// thread. The check covers the whole package folder the module stands in, not only the module:
// its manifest against a trusted key, the manifest's id against the folder, and every file the
// manifest lists, by size and SHA-256. A picture changed on disk is as much a damaged lesson as a
// changed module.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

#include "packages/package_signing.h"
#include "platform/script.h"

namespace com::vantrel::starter::Hotfix {

struct VerifiedModule {
  QString path;
  QByteArray source;
  // The files of its package, as the manifest lists them.
  QStringList files;
};

// Why a module was refused: it is not there, or its package does not match what was signed.
class LoadError : public std::runtime_error {
 public:
  enum class Kind { Missing, Damaged };
  LoadError(Kind kind, const QString& text) : std::runtime_error(text.toStdString()), kind(kind) {}
  Kind kind;
};

class DllLoader {
 public:
  static constexpr const char* kMissingText = "Assembly File not find!: ";

  // Main thread: the interpreter belongs to the thread that creates it.
  static DllLoader& Instance();
  static bool HasInstance() { return instance_ != nullptr; }
  static void Dispose();

  // Which keys may sign the packages whose code runs. Without keys no module verifies.
  static void SetTrustedKeys(std::shared_ptr<const packages::TrustedKeys> keys) { trusted_ = std::move(keys); }
  static std::shared_ptr<const packages::TrustedKeys> trustedKeys() { return trusted_; }

  // Any thread. Throws LoadError: kMissingText + path (Missing) for a missing module, else the
  // reason its package does not match its signed manifest (Damaged).
  static VerifiedModule ReadVerified(const QString& dllPath);

  // Main thread. Evaluates a verified module into the domain; throws std::runtime_error with the
  // script's error text when it does not evaluate.
  void Load(const VerifiedModule& module);
  // Both steps on the calling (main) thread; `pdbPath` has no meaning for script modules.
  void LoadDllSync(const QString& dllPath, const QString& pdbPath = {});

  platform::Script& appdomain() { return *script_; }
  // The domain for its owner, which keeps it until it has let go of every script value it holds.
  const std::shared_ptr<platform::Script>& domain() const { return script_; }
  // For callbacks that engine objects keep: empty once the lesson's domain is gone.
  std::weak_ptr<platform::Script> weakDomain() const { return script_; }

 private:
  DllLoader() = default;
  std::shared_ptr<platform::Script> script_ = std::make_shared<platform::Script>();
  static inline std::unique_ptr<DllLoader> instance_;
  static inline std::shared_ptr<const packages::TrustedKeys> trusted_;
};

}  // namespace com::vantrel::starter::Hotfix

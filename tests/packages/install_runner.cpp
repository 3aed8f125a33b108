// Runs one package install and exits, so that a test can kill it at any moment or run it on a
// file system of its own. It prints "started", then the kind of failure and the error text.
// usage: package_install_runner ZIP LESSONS_DIR TRUSTED_PUB ID
#include <cstdio>

#include "packages/package_installer.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  QString error;
  const auto trusted = packages::TrustedKeys::Load({QString::fromLocal8Bit(argv[3])}, &error);
  if (!trusted) return 3;
  std::puts("started");
  std::fflush(stdout);
  const auto outcome = packages::PackageInstaller::Install(
      {QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[4]), {}}, *trusted);
  std::printf("failure=%d %s\n", static_cast<int>(outcome.failure), outcome.error.toUtf8().constData());
  return outcome.error.isEmpty() ? 0 : 1;
}

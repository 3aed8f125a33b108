#include "packages/folder_swap.h"

#include <fcntl.h>
#include <stdio.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace packages {
namespace {

int Exchange(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE);
}
int Rename(const char* from, const char* to) { return ::rename(from, to); }

QString Failure() {
  return QStringLiteral("cannot move the package into place: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

const RenameCalls& RenameCalls::System() {
  static const RenameCalls calls{&Exchange, &Rename};
  return calls;
}

QString SwapFolders(const QString& staging, const QString& live, const RenameCalls& calls) {
  const QByteArray from = QFile::encodeName(staging);
  const QByteArray to = QFile::encodeName(live);
  if (calls.exchange(from.constData(), to.constData()) == 0) return {};
  if (errno == ENOENT && calls.rename(from.constData(), to.constData()) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return Failure();
  // A file system without the exchange: the live folder steps aside, the new one takes its name,
  // the old one takes the staging name. Between the first two there is a short moment with no
  // live folder.
  const QString oldPath = staging + QStringLiteral(".old");
  const QByteArray old = QFile::encodeName(oldPath);
  if (calls.rename(to.constData(), old.constData()) != 0) {
    if (errno != ENOENT) return Failure();
    return calls.rename(from.constData(), to.constData()) == 0 ? QString() : Failure();
  }
  if (calls.rename(from.constData(), to.constData()) != 0) {
    const QString failure = Failure();
    // The old package goes back under its name, so that a failed install leaves it working.
    if (calls.rename(old.constData(), to.constData()) != 0) {
      return failure + QStringLiteral("; the old package stays at %1: %2")
                           .arg(oldPath, QString::fromLocal8Bit(std::strerror(errno)));
    }
    return failure;
  }
  // The new package is live; the old one is only waiting to be deleted.
  if (calls.rename(old.constData(), from.constData()) != 0) QDir(oldPath).removeRecursively();
  return {};
}

}  // namespace packages

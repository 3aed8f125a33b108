#include "packages/folder_swap.h"

#include <fcntl.h>
#include <stdio.h>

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
  // A file system without the exchange: two renames, with a short moment with no live folder.
  const QByteArray old = QFile::encodeName(staging + QStringLiteral(".old"));
  if (calls.rename(to.constData(), old.constData()) != 0 || calls.rename(from.constData(), to.constData()) != 0 ||
      calls.rename(old.constData(), from.constData()) != 0) {
    return Failure();
  }
  return {};
}

}  // namespace packages

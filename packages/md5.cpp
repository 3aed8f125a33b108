/*
 * Hashes text, as its UTF-8 bytes, or a device's remaining bytes, and passes both digests through
 * Hex so that they share one form.
 */
#include "packages/md5.h"

#include <QCryptographicHash>
#include <QThreadPool>

namespace packages {

QString Md5::Hex(const QByteArray& digest) { return QString::fromLatin1(digest.toHex().toUpper()); }

QString Md5::Md5Encrypt(const QString& text) {
  return Hex(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5));
}

QString Md5::Md5Encrypt(QIODevice& stream) {
  QCryptographicHash hash(QCryptographicHash::Md5);
  hash.addData(&stream);
  return Hex(hash.result());
}

void Md5::Md5EncryptAsync(std::shared_ptr<QIODevice> stream, std::function<void(QString digest)> callback) {
  if (!callback || !stream) return;
  // The job's copy of the pointer keeps the device alive until the digest is done; the caller must
  // not read it meanwhile.
  QThreadPool::globalInstance()->start([stream, callback] { callback(Md5Encrypt(*stream)); });
}

}  // namespace packages

#pragma once
// MD5 digests as upper-case hex text (32 characters): the names of the lesson-list cache files
// and the hashed store-account ids. Any thread.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>

namespace packages {

class Md5 {
 public:
  static QString Md5Encrypt(const QString& text);
  // The bytes from the device's position to its end.
  static QString Md5Encrypt(QIODevice& stream);
  // Computes on a worker and calls back there, on the worker thread; no callback, nothing reported.
  static void Md5EncryptAsync(std::shared_ptr<QIODevice> stream, std::function<void(QString digest)> callback);
  static QString Hex(const QByteArray& digest);
};

}  // namespace packages

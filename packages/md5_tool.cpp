/*
 * Turns bytes, files, variants and strings into MD5 text or numbers. Files and variants are first
 * reduced to bytes and then go through GetMD5, while GetMD5FromString uses the padded hex form of
 * packages::Md5, so texts from the two must not be compared with each other.
 */
#include "packages/md5_tool.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QIODevice>

#include "packages/md5.h"
#include "platform/log.h"

namespace Tool {

QString MD5Tool::GetMD5(const QByteArray& data) {
  const QByteArray digest = QCryptographicHash::hash(data, QCryptographicHash::Md5);
  QString text;
  // Without padding, the bytes 0x01 0x23 and 0x12 0x03 both give "123". The cast keeps bytes from
  // 0x80 up from turning negative where char is signed.
  for (const char b : digest) text += QString::number(static_cast<unsigned char>(b), 16);
  return text;
}

QString MD5Tool::GetFileMD5(const QString& filePath) {
  QFile file(filePath);
  if (!file.exists()) return {};
  if (!file.open(QIODevice::ReadOnly)) {
    platform::Log::Warning(file.errorString());
    return {};
  }
  return GetMD5(file.readAll());
}

QByteArray MD5Tool::Object2Bytes(const QVariant& obj) {
  QByteArray bytes;
  QDataStream stream(&bytes, QIODevice::WriteOnly);
  // A fixed stream format keeps the digest of a value the same when Qt is upgraded.
  stream.setVersion(QDataStream::Qt_6_0);
  stream << obj;
  return bytes;
}

QString MD5Tool::GetObjectMD5(const QVariant& obj) {
  if (!obj.isValid()) {
    platform::Log::Error(QStringLiteral("obj is Null !"));
    return {};
  }
  return GetMD5(Object2Bytes(obj));
}

QString MD5Tool::GetMD5FromString(const QString& value) { return packages::Md5::Md5Encrypt(value); }

std::int32_t MD5Tool::GetHashMD5(const QByteArray& data) {
  const QByteArray h = QCryptographicHash::hash(data, QCryptographicHash::Md5);
  auto at = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(h[i])); };
  std::uint32_t sum = 0;
  for (int i = 0; i < 4; ++i) sum += (at(i) + at(i + 1) + at(i + 2) + at(i)) << (8 * i);
  return static_cast<std::int32_t>(sum);
}

std::int32_t MD5Tool::GetStringToHash(const QString& content) { return GetHashMD5(content.toUtf8()); }

std::int32_t MD5Tool::ToHash(const QString& content) { return GetHashMD5(content.toUtf8()); }

}  // namespace Tool

#pragma once
// MD5-based digests and hash numbers for the edu runtime's code. The digest forms are kept exactly
// as stored names and peers rely on them, including `GetMD5`'s hex without leading zeros.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace Tool {

class MD5Tool {
 public:
  // Each digest byte in lower-case hex without its leading zero: 16 to 32 characters.
  static QString GetMD5(const QByteArray& data);
  static QString GetFileMD5(const QString& filePath);
  static QString GetObjectMD5(const QVariant& obj);
  // QDataStream's serialization of the value.
  static QByteArray Object2Bytes(const QVariant& obj);
  // Upper-case hex, two digits per byte.
  static QString GetMD5FromString(const QString& value);
  static std::int32_t GetHashMD5(const QByteArray& data);
  static std::int32_t GetStringToHash(const QString& content);
  static std::int32_t ToHash(const QString& content);
};

}  // namespace Tool

#pragma once
// Ed25519 keys and signatures of packages, and the SHA-256 of their files, over OpenSSL.
// Public keys are PEM SubjectPublicKeyInfo; private keys PEM PKCS#8.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace packages {

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const;
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

class SigningKey {
 public:
  static SigningKey Generate();
  static std::optional<SigningKey> Load(const QString& path, QString* error);
  // The private key with mode 0600 at `path`, the public key beside it at `path` + ".pub".
  QString Save(const QString& path) const;
  QByteArray PublicPem() const;
  QByteArray Sign(const QByteArray& message) const;

 private:
  explicit SigningKey(PkeyPtr key) : key_(std::move(key)) {}
  PkeyPtr key_;
};

class TrustedKeys {
 public:
  // Every path must hold an Ed25519 public key.
  static std::optional<TrustedKeys> Load(const QStringList& paths, QString* error);
  bool AddPem(const QByteArray& pem, QString* error);
  bool Verify(const QByteArray& message, const QByteArray& signature) const;
  bool IsEmpty() const { return keys_.empty(); }

 private:
  std::vector<std::shared_ptr<EVP_PKEY>> keys_;
};

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void Update(const char* data, std::size_t size);
  // Lower-case hex; the hash starts over afterwards.
  std::string HexDigest();
  static std::string Of(const QByteArray& bytes);

 private:
  EVP_MD_CTX* ctx_;
};

}  // namespace packages

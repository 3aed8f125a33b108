/*
 * Loads, makes and saves Ed25519 keys, signs and verifies messages with them, and computes SHA-256
 * digests, all through OpenSSL's EVP calls. A SigningKey owns one private key; TrustedKeys
 * collects public keys and accepts a signature if one of them made it. Keys travel as PEM text
 * through in-memory BIOs. Failures with files and PEM input come back as error text, while key
 * generation and signing throw std::runtime_error.
 */
#include "packages/package_signing.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <QFile>
#include <QSaveFile>
#include <stdexcept>

namespace packages {
namespace {

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

// Copies the bytes out, since the memory behind `data` belongs to the BIO and goes away with it.
QByteArray BioBytes(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return QByteArray(data, static_cast<qsizetype>(size));
}

// QSaveFile writes to a temporary file and renames it in commit(), so a failed write leaves an
// earlier file at `path` as it was. Returns error text, or empty on success.
QString WriteFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
  // Set while the file is still empty, so that the mode is in place before key bytes go in.
  file.setPermissions(permissions);
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
  }
  return {};
}

}  // namespace

void PkeyDeleter::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

SigningKey SigningKey::Generate() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (!key) throw std::runtime_error("Ed25519 key generation failed");
  return SigningKey(PkeyPtr(key));
}

std::optional<SigningKey> SigningKey::Load(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("cannot read key %1: %2").arg(path, file.errorString());
    return std::nullopt;
  }
  const QByteArray pem = file.readAll();
  // The BIO reads straight from `pem` without a copy, so `pem` has to outlive it.
  BioPtr bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
  if (!key || EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
    // Does nothing on null, so one branch serves both unreadable PEM and a key of another type.
    EVP_PKEY_free(key);
    *error = QStringLiteral("%1 holds no Ed25519 private key").arg(path);
    return std::nullopt;
  }
  return SigningKey(PkeyPtr(key));
}

// The private key goes first. If the public file then fails, the error is returned but the private
// key stays at `path`; PublicPem can derive the public half again.
QString SigningKey::Save(const QString& path) const {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (PEM_write_bio_PrivateKey(bio.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return QStringLiteral("cannot encode the private key");
  }
  if (QString error = WriteFile(path, BioBytes(bio.get()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
      !error.isEmpty()) {
    return error;
  }
  return WriteFile(path + QStringLiteral(".pub"), PublicPem(),
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

QByteArray SigningKey::PublicPem() const {
  BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PUBKEY(bio.get(), key_.get());
  return BioBytes(bio.get());
}

// The digest arguments are null because Ed25519 hashes the message itself. It also needs the whole
// message in one call, so there is no update step.
QByteArray SigningKey::Sign(const QByteArray& message) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  QByteArray signature(64, '\0');
  // In: the room in the buffer. Out: the length written, which must again be 64.
  std::size_t size = static_cast<std::size_t>(signature.size());
  const bool ok = EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_.get()) == 1 &&
                  EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &size,
                                 reinterpret_cast<const unsigned char*>(message.constData()),
                                 static_cast<std::size_t>(message.size())) == 1;
  EVP_MD_CTX_free(ctx);
  if (!ok || size != 64) throw std::runtime_error("Ed25519 signing failed");
  return signature;
}

std::optional<TrustedKeys> TrustedKeys::Load(const QStringList& paths, QString* error) {
  TrustedKeys keys;
  for (const QString& path : paths) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      *error = QStringLiteral("cannot read trusted key %1: %2").arg(path, file.errorString());
      return std::nullopt;
    }
    if (!keys.AddPem(file.readAll(), error)) {
      *error = QStringLiteral("%1: %2").arg(path, *error);
      return std::nullopt;
    }
  }
  return keys;
}

// Adds one key and leaves those already held untouched when the PEM is refused.
bool TrustedKeys::AddPem(const QByteArray& pem, QString* error) {
  BioPtr bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
  EVP_PKEY* key = PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
  if (!key || EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
    EVP_PKEY_free(key);
    *error = QStringLiteral("not an Ed25519 public key");
    return false;
  }
  // shared_ptr lets copies of TrustedKeys share the key; it takes the free function here, as it
  // has no deleter type.
  keys_.emplace_back(key, EVP_PKEY_free);
  return true;
}

// Tries the keys in turn and stops at the first match. With no keys loaded the loop never runs and
// the answer is false.
bool TrustedKeys::Verify(const QByteArray& message, const QByteArray& signature) const {
  if (signature.size() != 64) return false;
  for (const auto& key : keys_) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key.get()) == 1 &&
                    EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.constData()),
                                     static_cast<std::size_t>(signature.size()),
                                     reinterpret_cast<const unsigned char*>(message.constData()),
                                     static_cast<std::size_t>(message.size())) == 1;
    EVP_MD_CTX_free(ctx);
    if (ok) return true;
  }
  return false;
}

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr); }

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::Update(const char* data, std::size_t size) { EVP_DigestUpdate(ctx_, data, size); }

// Takes the high half of each byte first: 0xa7 gives "a", then "7". The 32 bytes of SHA-256 become
// 64 characters.
std::string Sha256::HexDigest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(ctx_, digest, &size);
  // A finished context takes no more data until it is set up again; ExtractZip relies on this to
  // use one Sha256 for many files.
  EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

std::string Sha256::Of(const QByteArray& bytes) {
  Sha256 hash;
  hash.Update(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return hash.HexDigest();
}

}  // namespace packages

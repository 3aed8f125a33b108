#pragma once
// The one zip core of the app: every archive that reaches the disk goes through `ExtractZip`, every
// archive the app writes through `ZipWriter`.
//
// Entry names are read as UTF-8 and normalised before anything is written: "\" counts as a separator,
// empty and "." pieces fall away, and a name that is absolute, holds "..", a NUL or an over-long piece
// is unsafe. Files are created below one open folder handle with O_NOFOLLOW at every step, so no link
// is ever created or followed, whatever already lies in the target folder.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct zip;

namespace packages {

// Caps against archives that unpack to far more than they weigh.
struct ZipLimits {
  std::int64_t maxTotalBytes = std::int64_t{512} * 1024 * 1024;
  std::int64_t maxEntries = 20000;
};

struct ZipEntry {
  std::uint64_t index = 0;
  std::string rawName;
  // The normalised relative path, "/"-separated; empty when the name is unsafe.
  std::string path;
  // Why the entry may not reach the disk; empty for a safe entry.
  QString unsafeReason;
  bool isDir = false;
  bool isSymlink = false;
  std::int64_t size = 0;
};

// The normalised form of an entry name, or none with `reason` filled in.
std::optional<std::string> NormaliseEntryName(const std::string& raw, QString* reason);

// Whether an archive may name one file twice. Strict reading refuses such an archive when it is
// opened (with every other consistency check of the archive's directory); the tolerant form is for
// unpackers whose rule is that the later entry replaces the earlier.
enum class ZipNames { Unique, RepeatsAllowed };

struct CentralEntry;

// What one thread keeps from one entry to the next that it reads straight from an archive: its
// buffers and its inflater, made once instead of for every entry.
class ReadScratch {
 public:
  ReadScratch();
  ~ReadScratch();
  ReadScratch(const ReadScratch&) = delete;
  ReadScratch& operator=(const ReadScratch&) = delete;

 private:
  friend class ZipReader;
  struct State;
  std::unique_ptr<State> state_;
};

class ZipReader {
 public:
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // None, with `error`, when the file is missing, truncated or not a zip.
  static std::unique_ptr<ZipReader> OpenFile(const QString& path, QString* error, ZipNames names = ZipNames::Unique);
  // The bytes are kept by the reader.
  static std::unique_ptr<ZipReader> OpenBytes(const QByteArray& bytes, QString* error,
                                              ZipNames names = ZipNames::Unique);
  // A second reader of the same archive, for another thread.
  std::unique_ptr<ZipReader> Reopen(QString* error) const;
  // Decrypts encrypted entries with this password from now on; empty means none.
  void SetPassword(const std::string& password);

  const std::vector<ZipEntry>& Entries() const { return entries_; }
  // The entry's data in chunks; `sink` returns false to stop. Error text, or empty.
  QString Read(const ZipEntry& entry, const std::function<bool(const char*, std::size_t)>& sink) const;
  // As Read, without the zip's CRC-32, for a caller that checks every byte itself (against a
  // digest it trusts). A plain stored or deflated entry is read straight from the archive, and
  // then from any number of threads at once; any other goes through Read.
  QString ReadUnchecked(const ZipEntry& entry, const std::function<bool(const char*, std::size_t)>& sink) const;
  QString ReadUnchecked(const ZipEntry& entry, const std::function<bool(const char*, std::size_t)>& sink,
                        ReadScratch& scratch) const;
  bool ReadsDirectly(const ZipEntry& entry) const;
  // A whole small entry, capped at `maxBytes`.
  std::optional<QByteArray> ReadAll(const std::string& path, std::int64_t maxBytes, QString* error) const;

 private:
  ZipReader(zip* archive, QByteArray bytes, QString path, ZipNames names);
  void Index();
  void Locate(const std::vector<CentralEntry>& central);
  bool ReadRaw(std::uint64_t offset, char* into, std::size_t size) const;

  zip* archive_;
  QByteArray bytes_;
  QString path_;
  ZipNames names_;
  std::string password_;
  std::vector<ZipEntry> entries_;
  // Where each entry's data lies in the archive, by index, for reading it without libzip.
  struct Place {
    bool direct = false;
    bool deflated = false;
    std::uint64_t compressedSize = 0;
    std::uint64_t headerOffset = 0;
  };
  std::vector<Place> places_;
  int fd_ = -1;
  qint64 fileSize_ = 0;
};

enum class DuplicateEntry {
  Unsafe,         // a second file entry of one name is an unsafe entry
  LaterReplaces,  // only the last accepted entry of a name is written
};

enum class UnsafeEntry {
  Fail,  // the unpacking fails at the first unsafe entry
  Skip,  // the entry is left out and the unpacking goes on
};

struct ExtractOptions {
  UnsafeEntry onUnsafe = UnsafeEntry::Fail;
  DuplicateEntry duplicates = DuplicateEntry::Unsafe;
  // False: a file entry needs its folder to exist already (made by a folder entry or present before).
  bool createParents = true;
  ZipLimits limits;
  // False leaves the entry out.
  std::function<bool(const ZipEntry&)> accept;
  // Computes the lower-case hex SHA-256 of every file while writing it, for `onWritten`.
  bool hashFiles = false;
  // After a file entry is written, with its SHA-256 when asked for; a non-empty text fails the
  // unpacking. With several workers it is called from all of them at once.
  std::function<QString(const ZipEntry&, const std::string& sha256)> onWritten;
  // Files are spread over this many workers of the app's pool (the calling thread being one).
  int workers = 1;
  // For a caller whose `onWritten` checks every file's SHA-256 against a digest it trusts (with
  // hashFiles): the zip's own CRC-32 is left unchecked, and plain entries are read straight from
  // the archive by all workers, sharing one reading of its directory.
  bool skipCrc = false;
};

// Unpacks below `dstDir` (created when missing). Error text, or empty on success; a failure can
// leave the entries written before it. With `diskErrno`, a failure of the disk under the target
// (no room, no right to write, ...) leaves its errno there and any other failure leaves 0.
QString ExtractZip(const ZipReader& reader, const QString& dstDir, const ExtractOptions& options,
                   int* diskErrno = nullptr);

class ZipWriter {
 public:
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Replaces any file at `path` when the archive is closed. `level` is the deflate level, 0 stores;
  // a file whose start does not deflate (compressed already) is stored at any level.
  static std::unique_ptr<ZipWriter> Create(const QString& path, int level, QString* error);
  // Files added from now on are encrypted (AES-256) with this password; empty means none.
  void SetPassword(const std::string& password) { password_ = password; }

  QString AddDir(const std::string& name);
  QString AddFile(const std::string& name, const QString& sourcePath);
  QString AddBytes(const std::string& name, const QByteArray& bytes);
  // Writes the archive; an unclosed writer leaves no file behind.
  QString Close();

 private:
  explicit ZipWriter(zip* archive, int level);
  QString Compress(std::int64_t index, bool deflates);

  zip* archive_;
  int level_;
  std::string password_;
  std::vector<QByteArray> held_;
};

}  // namespace packages

/*
 * Reads, unpacks and writes zip archives through libzip, with a second way of reading that takes
 * entry data straight from the file or buffer. Opening a reader lets Index list the entries and
 * judge their names, and Locate then marks those whose place in the archive a second reading of
 * the directory confirms. ExtractZip chooses the entries first and then writes them below one root
 * folder, on one thread or shared among workers. Workers can share a reader for marked entries,
 * while libzip handles belong to one thread at a time. A ZipWriter collects entries and produces
 * the archive in Close.
 */
#include "packages/zip_archive.h"

#include "engine/core/worker_pool.h"
#include "packages/package_signing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <QBuffer>
#include <QDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QFile>
#include <QFileInfo>
#include <QStringView>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace packages {
namespace {

constexpr std::size_t kMaxNameBytes = 1024;
// Counted in bytes, not letters: 128 letters of two bytes each make 256 and are refused.
constexpr std::size_t kMaxPieceBytes = 255;
constexpr std::size_t kChunk = 256 * 1024;

QString ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // The text belongs to `error`, so it is copied before `zip_error_fini` releases it.
  QString text = QString::fromUtf8(zip_error_strerror(&error));
  zip_error_fini(&error);
  return text;
}

// Reads errno itself, so it has to be called before anything else can overwrite the failed call's
// value.
QString Errno(const QString& what, const std::string& path) {
  return QStringLiteral("%1 %2: %3").arg(what, QString::fromStdString(path),
                                         QString::fromLocal8Bit(std::strerror(errno)));
}

bool ValidUtf8(const std::string& s) {
  return QUtf8StringView(s).isValidUtf8();
}

// File handles below one root folder, opened piece by piece so that no link is ever followed.
class TreeWriter {
 public:
  // `root` is borrowed: ExtractZip opens and closes it, and several TreeWriters may share it.
  TreeWriter(int root, bool createParents) : root_(root), createParents_(createParents) {}
  ~TreeWriter() {
    // The root is not among these, since Dir returns it without storing it.
    for (auto& [path, fd] : dirs_) ::close(fd);
  }
  TreeWriter(const TreeWriter&) = delete;
  TreeWriter& operator=(const TreeWriter&) = delete;

  // The errno of the last failure that lay with the disk, 0 for one that lay with the archive.
  int DiskErrno() const { return diskErrno_; }

  // The handle of folder `path` ("" is the root); -1 with `error` filled in.
  int Dir(const std::string& path, bool create, QString* error) {
    // Works from the end of the path to its root by recursion and keeps the handles: for "a/b/c"
    // it opens "a", then "b" below it, then "c", and later files in "a/b" reuse that handle. The
    // handles stay the tree's own; callers must not close them.
    if (path.empty()) return root_;
    if (auto found = dirs_.find(path); found != dirs_.end()) return found->second;
    const auto slash = path.rfind('/');
    const std::string parentPath = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A folder that is made makes its parents too; only a file needs its folder to exist.
    const int parent = Dir(parentPath, create || createParents_, error);
    if (parent < 0) return -1;
    // O_NOFOLLOW covers just the last piece of a path, which is why each folder is opened by its
    // single name relative to its parent's handle.
    int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
      // EEXIST is no failure: another worker may have made the folder since the first `openat`.
      // The second one still finds out whether it really is a folder.
      if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) {
        diskErrno_ = errno;
        *error = Errno(QStringLiteral("cannot create folder"), path);
        return -1;
      }
      fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
      // A missing folder or a file in a folder's place comes from the archive's own entries.
      const int err = errno;
      diskErrno_ = err == ENOENT || err == ENOTDIR || err == ELOOP ? 0 : err;
      *error = err == ENOENT ? QStringLiteral("folder missing: %1").arg(QString::fromStdString(path))
                             : Errno(QStringLiteral("not a folder"), path);
      return -1;
    }
    dirs_.emplace(path, fd);
    return fd;
  }

  // The returned handle is the caller's to close. A file already there under this name is emptied
  // and written anew.
  int CreateFile(const std::string& path, QString* error) {
    const auto slash = path.rfind('/');
    const int parent = Dir(slash == std::string::npos ? std::string() : path.substr(0, slash),
                           createParents_, error);
    if (parent < 0) return -1;
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const int fd = ::openat(parent, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      const int err = errno;
      // A folder or a link in the file's place is not put down to the disk, so the caller can tell
      // it from a full or read-only one.
      diskErrno_ = err == EISDIR || err == ELOOP ? 0 : err;
      *error = Errno(QStringLiteral("cannot write"), path);
    }
    return fd;
  }

 private:
  int diskErrno_ = 0;
  int root_;
  bool createParents_;
  std::unordered_map<std::string, int> dirs_;
};

// Goes on after short writes and interruptions until everything is written. On false, errno still
// holds the reason, which the caller reads at once.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Little-endian, as zip stores its numbers: the bytes 34 12 give 0x1234. Without the cast to
// unsigned, a byte from 0x80 up would be sign-extended and spoil the higher bits.
std::uint64_t Le(const char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

}  // namespace

// The central directory read once more, beside libzip: libzip hands out names as C strings and
// turns a NUL inside a name into a blank, so this tells which names really hold one; and it gives
// where each entry's data lies, so that entries can be read straight from the file. In archive
// order; empty when the directory cannot be read (libzip has already accepted the archive by then).

struct CentralEntry {
  bool nulInName = false;
  std::string name;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t headerOffset = 0;
  bool sizesInZip64 = false;  // the sizes or the offset are in an extra field, which is not read here
};

namespace {

// Finds the end record, takes the directory's place from it and walks the headers. Fields are
// taken by offset and nothing is repaired: on doubt the list comes back empty or short, and Locate
// then leaves the entries to libzip.
std::vector<CentralEntry> CentralDirectory(QIODevice& device) {
  const qint64 size = device.size();
  // The end record has 22 bytes and may be followed by a comment of up to 65535, so it starts
  // within the last 65557 bytes.
  const qint64 tailSize = std::min<qint64>(size, 65535 + 22);
  device.seek(size - tailSize);
  const QByteArray tail = device.read(tailSize);
  const qsizetype eocd = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
  if (eocd < 0 || tail.size() - eocd < 22) return {};
  std::uint64_t count = Le(tail.constData() + eocd + 10, 2);
  std::uint64_t cdSize = Le(tail.constData() + eocd + 12, 4);
  std::uint64_t cdOffset = Le(tail.constData() + eocd + 16, 4);
  // A field filled with ones means that the real value is in the ZIP64 end record. Its 20-byte
  // locator stands right before the ordinary end record and holds that record's offset at byte 8.
  if (cdOffset == 0xffffffffu || count == 0xffffu || cdSize == 0xffffffffu) {
    if (eocd < 20 || tail.mid(eocd - 20, 4) != QByteArray("PK\x06\x07", 4)) return {};
    device.seek(static_cast<qint64>(Le(tail.constData() + eocd - 20 + 8, 8)));
    const QByteArray z64 = device.read(56);
    if (z64.size() != 56 || !z64.startsWith(QByteArray("PK\x06\x06", 4))) return {};
    count = Le(z64.constData() + 32, 8);
    cdSize = Le(z64.constData() + 40, 8);
    cdOffset = Le(z64.constData() + 48, 8);
  }
  // The size is compared with the file's before the read, so that a wrong field cannot ask for a
  // huge buffer.
  if (cdSize > static_cast<std::uint64_t>(size) || !device.seek(static_cast<qint64>(cdOffset))) return {};
  const QByteArray cd = device.read(static_cast<qint64>(cdSize));
  std::vector<CentralEntry> entries;
  qsizetype at = 0;
  // A header has 46 fixed bytes before its name. The walk ends at the announced count, at the end
  // of the data or at a wrong mark, whichever comes first.
  while (entries.size() < count && at + 46 <= cd.size() && cd.mid(at, 4) == QByteArray("PK\x01\x02", 4)) {
    const char* h = cd.constData() + at;
    const auto nameLength = static_cast<qsizetype>(Le(h + 28, 2));
    const auto extraLength = static_cast<qsizetype>(Le(h + 30, 2));
    const auto commentLength = static_cast<qsizetype>(Le(h + 32, 2));
    if (at + 46 + nameLength > cd.size()) return {};
    CentralEntry e;
    // Assigned by length, so a NUL inside the name survives and can be found on the next line.
    e.name.assign(h + 46, static_cast<std::size_t>(nameLength));
    e.nulInName = e.name.find('\0') != std::string::npos;
    e.flags = static_cast<std::uint16_t>(Le(h + 8, 2));
    e.method = static_cast<std::uint16_t>(Le(h + 10, 2));
    e.compressedSize = Le(h + 20, 4);
    e.size = Le(h + 24, 4);
    e.headerOffset = Le(h + 42, 4);
    e.sizesInZip64 = e.compressedSize == 0xffffffffu || e.size == 0xffffffffu || e.headerOffset == 0xffffffffu;
    entries.push_back(std::move(e));
    // Name, extra field and comment follow the fixed part: a 10-byte name with a 4-byte extra
    // field and no comment puts the next header 60 bytes on.
    at += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

}  // namespace

// Turns an archive name into a relative path with "/" between its pieces, or refuses it with a
// reason. The path "a\.\b//c.txt" becomes "a/b/c.txt". The result is what entries are compared,
// filtered and written by.
std::optional<std::string> NormaliseEntryName(const std::string& raw, QString* reason) {
  auto unsafe = [&](const char* why) -> std::optional<std::string> {
    *reason = QString::fromLatin1(why);
    return std::nullopt;
  };
  if (raw.empty()) return unsafe("empty name");
  if (raw.size() > kMaxNameBytes) return unsafe("name too long");
  if (raw.find('\0') != std::string::npos) return unsafe("NUL in name");
  if (!ValidUtf8(raw)) return unsafe("name is not UTF-8");
  if (raw.front() == '/' || raw.front() == '\\') return unsafe("absolute name");
  // A drive prefix such as "C:"; the test looks at the second byte alone, so "a:b" is refused as
  // well.
  if (raw.size() >= 2 && raw[1] == ':') return unsafe("absolute name");
  std::string path;
  std::size_t start = 0;
  // `start` may equal the size after a trailing separator; the piece is then empty and skipped,
  // and the next `start` lies beyond the end.
  while (start <= raw.size()) {
    std::size_t end = raw.find_first_of("/\\", start);
    if (end == std::string::npos) end = raw.size();
    const std::string piece = raw.substr(start, end - start);
    start = end + 1;
    if (piece.empty() || piece == ".") continue;
    // Refused and not resolved, so "a/../b" fails too although it would stay inside the folder.
    if (piece == "..") return unsafe("name leaves the folder");
    if (piece.size() > kMaxPieceBytes) return unsafe("name too long");
    if (!path.empty()) path += '/';
    path += piece;
  }
  // Names such as "." or "./" have no piece left.
  if (path.empty()) return unsafe("empty name");
  return path;
}

// Takes over `archive` and lists its entries at once. The places for direct reading come later,
// from Locate, since they need a second look at the data.
ZipReader::ZipReader(zip* archive, QByteArray bytes, QString path, ZipNames names)
    : archive_(archive), bytes_(std::move(bytes)), path_(std::move(path)), names_(names) {
  Index();
}

ZipReader::~ZipReader() {
  zip_discard(archive_);
  if (fd_ >= 0) ::close(fd_);
}

namespace {
// The stricter consistency check at opening is asked for only where names are expected to be
// unique.
int OpenFlags(ZipNames names) { return ZIP_RDONLY | (names == ZipNames::Unique ? ZIP_CHECKCONS : 0); }
}  // namespace

std::unique_ptr<ZipReader> ZipReader::OpenFile(const QString& path, QString* error, ZipNames names) {
  // libzip reads an empty file as an empty archive; nothing that writes zips makes one.
  if (QFileInfo(path).size() == 0) {
    *error = QStringLiteral("cannot open archive %1: not a zip archive").arg(path);
    return nullptr;
  }
  int code = 0;
  zip* archive = zip_open(QFile::encodeName(path).constData(), OpenFlags(names), &code);
  if (!archive) {
    *error = QStringLiteral("cannot open archive %1: %2").arg(path, ZipErrorText(code));
    return nullptr;
  }
  auto reader = std::unique_ptr<ZipReader>(new ZipReader(archive, {}, path, names));
  QFile file(path);
  // When this second opening fails the reader still works: no place is marked, and the entries go
  // through libzip.
  if (file.open(QIODevice::ReadOnly)) {
    reader->Locate(CentralDirectory(file));
    // Kept open for reading entries straight from the file, from any thread.
    reader->fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    reader->fileSize_ = file.size();
  }
  return reader;
}

std::unique_ptr<ZipReader> ZipReader::OpenBytes(const QByteArray& bytes, QString* error, ZipNames names) {
  if (bytes.isEmpty()) {
    *error = QStringLiteral("cannot open archive: not a zip archive");
    return nullptr;
  }
  zip_error_t zerror;
  zip_error_init(&zerror);
  // libzip reads from this buffer without copying it. The reader keeps a QByteArray that shares
  // the same data, which therefore stays in place as long as the archive is open.
  QByteArray kept = bytes;
  zip_source_t* source = zip_source_buffer_create(kept.constData(), static_cast<zip_uint64_t>(kept.size()), 0, &zerror);
  zip* archive = source ? zip_open_from_source(source, OpenFlags(names), &zerror) : nullptr;
  if (!archive) {
    // An opened archive owns its source; after a failed opening it is still ours to free.
    if (source) zip_source_free(source);
    *error = QStringLiteral("cannot open archive: %1").arg(QString::fromUtf8(zip_error_strerror(&zerror)));
    zip_error_fini(&zerror);
    return nullptr;
  }
  zip_error_fini(&zerror);
  auto reader = std::unique_ptr<ZipReader>(new ZipReader(archive, kept, {}, names));
  QBuffer buffer(&kept);
  buffer.open(QIODevice::ReadOnly);
  reader->Locate(CentralDirectory(buffer));
  reader->fileSize_ = kept.size();
  return reader;
}

void ZipReader::SetPassword(const std::string& password) {
  password_ = password;
  // An empty password takes back one set earlier.
  zip_set_default_password(archive_, password.empty() ? nullptr : password.c_str());
}

// Opens the same archive again for another thread, with the same name rule and password. Null with
// `error` when that fails.
std::unique_ptr<ZipReader> ZipReader::Reopen(QString* error) const {
  auto other = path_.isEmpty() ? OpenBytes(bytes_, error, names_) : OpenFile(path_, error, names_);
  // Entries of the first reader are read from the second by index, which makes sense only if both
  // list the same number.
  if (other && other->entries_.size() != entries_.size()) {
    *error = QStringLiteral("the archive changed while it was read");
    return nullptr;
  }
  if (other) other->SetPassword(password_);
  return other;
}

// Compares the two readings entry by entry and fills `places_`, which has one slot per entry and
// the same indexes. An unmarked slot costs no data: that entry is read through libzip.
void ZipReader::Locate(const std::vector<CentralEntry>& central) {
  // Read straight from the archive only when both readings of its directory agree.
  const bool agree = central.size() == entries_.size();
  places_.assign(entries_.size(), Place{});
  for (std::size_t i = 0; i < central.size() && i < entries_.size(); ++i) {
    const CentralEntry& c = central[i];
    ZipEntry& entry = entries_[i];
    // Applies even when the two readings differ in length. libzip's name shows no NUL, so Index
    // could not have noticed it.
    if (c.nulInName) {
      entry.unsafeReason = QStringLiteral("NUL in name");
      entry.path.clear();
    }
    // Bit 0 of the flags marks an encrypted entry, which needs libzip and the password.
    const bool encrypted = (c.flags & 1) != 0;
    // Stored data must be as long packed as unpacked; methods other than store and deflate are
    // left to libzip.
    const bool plain = c.method == ZIP_CM_STORE ? c.compressedSize == c.size : c.method == ZIP_CM_DEFLATE;
    if (agree && !encrypted && plain && !c.sizesInZip64 && c.name == entry.rawName &&
        static_cast<std::int64_t>(c.size) == entry.size)
      places_[i] = {true, c.method == ZIP_CM_DEFLATE, c.compressedSize, c.headerOffset};
  }
}

// Fills `entries_` so that an entry's position equals its libzip index, which `places_` and Reopen
// build on. An entry that may not be unpacked stays in the list with a reason and an empty path.
void ZipReader::Index() {
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  entries_.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    ZipEntry entry;
    entry.index = static_cast<std::uint64_t>(i);
    zip_stat_t st;
    zip_stat_init(&st);
    // Asks for the name's raw bytes; with libzip's own conversion the UTF-8 check would judge a
    // changed name.
    if (zip_stat_index(archive_, entry.index, ZIP_FL_ENC_RAW, &st) == 0 && st.name) {
      entry.rawName = st.name;
      if (st.valid & ZIP_STAT_SIZE) entry.size = static_cast<std::int64_t>(st.size);
    }
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    mode_t mode = 0;
    if (zip_file_get_external_attributes(archive_, entry.index, 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX) {
      // Unix archivers keep the file mode in the upper 16 bits: attributes of 0xA1FF0000 give
      // 0120777, a link.
      mode = static_cast<mode_t>(attributes >> 16);
    }
    entry.isSymlink = S_ISLNK(mode);
    // Taken from the raw name, because the normalised path has lost its trailing separator.
    entry.isDir = S_ISDIR(mode) || (!entry.rawName.empty() && (entry.rawName.back() == '/' || entry.rawName.back() == '\\'));
    if (auto path = NormaliseEntryName(entry.rawName, &entry.unsafeReason)) entry.path = *path;
    // The kind of entry overrides a reason that came from the name. A mode without type bits is
    // common and passes as a plain file.
    if (entry.isSymlink) {
      entry.unsafeReason = QStringLiteral("link entry");
    } else if ((mode & S_IFMT) != 0 && !S_ISREG(mode) && !S_ISDIR(mode)) {
      entry.unsafeReason = QStringLiteral("special file entry");
    }
    if (!entry.unsafeReason.isEmpty()) entry.path.clear();
    entries_.push_back(std::move(entry));
  }
}

// Unpacks through libzip and hands the data to `sink` piece by piece. Reaching the end makes
// libzip compare the CRC. When `sink` returns false, reading stops and no error is returned, so
// the caller has to remember its own reason.
QString ZipReader::Read(const ZipEntry& entry, const std::function<bool(const char*, std::size_t)>& sink) const {
  zip_file_t* file = zip_fopen_index(archive_, entry.index, 0);
  if (!file) return QStringLiteral("cannot read %1: %2").arg(QString::fromStdString(entry.rawName),
                                                             QString::fromUtf8(zip_strerror(archive_)));
  std::vector<char> buffer(kChunk);
  QString error;
  for (;;) {
    const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
    if (n < 0) {
      error = QStringLiteral("cannot read %1: %2").arg(QString::fromStdString(entry.rawName),
                                                       QString::fromUtf8(zip_file_strerror(file)));
      break;
    }
    if (n == 0 || !sink(buffer.data(), static_cast<std::size_t>(n))) break;
  }
  zip_fclose(file);
  return error;
}

bool ZipReader::ReadsDirectly(const ZipEntry& entry) const {
  return (fd_ >= 0 || !bytes_.isEmpty()) && entry.index < places_.size() && places_[entry.index].direct;
}

// Gives the whole range or false, never part of it as a success.
bool ZipReader::ReadRaw(std::uint64_t offset, char* into, std::size_t size) const {
  // Written as a subtraction because `offset + size` could wrap around. With 100 bytes, offset 90
  // and size 20, 20 is more than the 10 left and the read is refused.
  if (offset > static_cast<std::uint64_t>(fileSize_) || size > static_cast<std::uint64_t>(fileSize_) - offset) return false;
  if (fd_ < 0) {
    std::memcpy(into, bytes_.constData() + offset, size);
    return true;
  }
  while (size > 0) {
    // `pread` carries its own offset and leaves the shared file position alone, so several workers
    // can use one handle.
    const ssize_t n = ::pread(fd_, into, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    into += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

struct ReadScratch::State {
  // Left uninitialised: a zeroed buffer per entry cost more than reading a small file.
  std::unique_ptr<char[]> in{new char[kChunk]};
  // Made at the first deflated entry; stored ones do without it.
  std::unique_ptr<char[]> out;
  z_stream z{};
  bool inflating = false;

  ~State() {
    // Calling `inflateEnd` is right only after a successful `inflateInit2`, which the flag
    // records.
    if (inflating) inflateEnd(&z);
  }
  // A raw deflate stream starting afresh; false when zlib cannot make one.
  bool StartInflating() {
    if (!out) out.reset(new char[kChunk]);
    // A reset keeps zlib's memory from the entry before, which saves an allocation per file.
    if (inflating) return inflateReset(&z) == Z_OK;
    z = z_stream{};
    // The negative window size means raw deflate data without the zlib header and checksum, as zip
    // entries hold it.
    inflating = inflateInit2(&z, -MAX_WBITS) == Z_OK;
    return inflating;
  }
};

ReadScratch::ReadScratch() : state_(std::make_unique<State>()) {}
// Defined here, where State is complete; the `unique_ptr` cannot destroy an incomplete type.
ReadScratch::~ReadScratch() = default;

QString ZipReader::ReadUnchecked(const ZipEntry& entry, const std::function<bool(const char*, std::size_t)>& sink) const {
  ReadScratch scratch;
  return ReadUnchecked(entry, sink, scratch);
}

// Reads a marked entry without comparing its CRC, so the caller has to check the content by other
// means. An unmarked entry goes to Read and so falls under libzip's one-thread rule. A scratch may
// serve many entries in turn but one thread at a time.
QString ZipReader::ReadUnchecked(const ZipEntry& entry, const std::function<bool(const char*, std::size_t)>& sink,
                                 ReadScratch& scratch) const {
  if (!ReadsDirectly(entry)) return Read(entry, sink);
  const Place& place = places_[entry.index];
  auto damaged = [&] {
    return QStringLiteral("cannot read %1: the archive is damaged").arg(QString::fromStdString(entry.rawName));
  };
  // The data follows the entry's local header, whose name and extra field may differ in length
  // from the central directory's.
  char header[30];
  if (!ReadRaw(place.headerOffset, header, sizeof header) || std::memcmp(header, "PK\x03\x04", 4) != 0) return damaged();
  // A header at 1000 with a 9-byte name and a 28-byte extra field puts the data at 1067.
  std::uint64_t at = place.headerOffset + 30 + Le(header + 26, 2) + Le(header + 28, 2);
  std::uint64_t left = place.compressedSize;
  if (at > static_cast<std::uint64_t>(fileSize_) || left > static_cast<std::uint64_t>(fileSize_) - at) return damaged();

  ReadScratch::State& state = *scratch.state_;
  char* in = state.in.get();
  if (!place.deflated) {
    while (left > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
      if (!ReadRaw(at, in, n)) return damaged();
      at += n;
      left -= n;
      if (!sink(in, n)) break;
    }
    return {};
  }
  if (!state.StartInflating()) return damaged();
  z_stream& z = state.z;
  char* out = state.out.get();
  std::uint64_t produced = 0;
  int rc = Z_OK;
  bool stopped = false;
  while (rc != Z_STREAM_END && !stopped) {
    if (z.avail_in == 0) {
      // Input used up before the stream's end: the entry is cut short, and the check after the
      // loop reports it.
      if (left == 0) break;
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
      if (!ReadRaw(at, in, n)) break;
      at += n;
      left -= n;
      z.next_in = reinterpret_cast<Bytef*>(in);
      z.avail_in = static_cast<uInt>(n);
    }
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = static_cast<uInt>(kChunk);
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    const std::size_t n = kChunk - z.avail_out;
    produced += n;
    // The sink's refusal is kept apart from damage; as in Read, it is not an error of the archive.
    if (n > 0 && !sink(out, n)) stopped = true;
  }
  // The next entry starts from nothing: no input of this one may be taken for its own.
  z.avail_in = 0;
  if (stopped) return {};
  // Both conditions are needed: a stream can end properly and still hold more or less than the
  // directory says.
  if (rc != Z_STREAM_END || produced != static_cast<std::uint64_t>(entry.size)) return damaged();
  return {};
}

// Finds a file by its normalised path, the first match winning. Unsafe entries have an empty path
// and so are not found under a real name.
std::optional<QByteArray> ZipReader::ReadAll(const std::string& path, std::int64_t maxBytes, QString* error) const {
  for (const ZipEntry& entry : entries_) {
    if (entry.path != path || entry.isDir) continue;
    // The announced size saves unpacking an entry that is too large anyway. It may be wrong, so
    // the bytes are counted during the read as well.
    if (entry.size > maxBytes) {
      *error = QStringLiteral("%1 is too large").arg(QString::fromStdString(path));
      return std::nullopt;
    }
    QByteArray bytes;
    *error = Read(entry, [&](const char* data, std::size_t size) {
      bytes.append(data, static_cast<qsizetype>(size));
      return bytes.size() <= maxBytes;
    });
    if (!error->isEmpty()) return std::nullopt;
    if (bytes.size() > maxBytes) {
      *error = QStringLiteral("%1 is too large").arg(QString::fromStdString(path));
      return std::nullopt;
    }
    return bytes;
  }
  *error = QStringLiteral("%1 is missing").arg(QString::fromStdString(path));
  return std::nullopt;
}

// Returns an empty text on success. Files written before a failure stay in `dstDir`, so clearing
// up is the caller's part. `diskErrno` tells a failure of the disk from one of the archive, where
// it stays 0.
QString ExtractZip(const ZipReader& reader, const QString& dstDir, const ExtractOptions& options, int* diskErrno) {
  int ignored = 0;
  int& disk = diskErrno ? *diskErrno : ignored;
  disk = 0;
  const auto& entries = reader.Entries();
  if (static_cast<std::int64_t>(entries.size()) > options.limits.maxEntries) {
    return QStringLiteral("too many entries: %1").arg(entries.size());
  }
  // Which entries go to disk, decided before the first byte is written.
  std::vector<const ZipEntry*> chosen;
  std::unordered_set<std::string> seenFiles;
  // Where each file chosen so far stands in `chosen`, for a later entry of the same name.
  std::unordered_map<std::string, std::size_t> chosenFiles;
  std::int64_t declared = 0;
  const bool laterReplaces = options.duplicates == DuplicateEntry::LaterReplaces;
  for (const ZipEntry& entry : entries) {
    QString unsafe = entry.unsafeReason;
    // The name is recorded before `accept` is asked, so a second entry of a name counts as a
    // duplicate even when the filter would drop it.
    if (unsafe.isEmpty() && !entry.isDir && !seenFiles.insert(entry.path).second && !laterReplaces) {
      unsafe = QStringLiteral("duplicate entry");
    }
    if (!unsafe.isEmpty()) {
      if (options.onUnsafe == UnsafeEntry::Fail) {
        return QStringLiteral("unsafe entry \"%1\": %2").arg(QString::fromUtf8(entry.rawName.c_str()), unsafe);
      }
      continue;
    }
    if (options.accept && !options.accept(entry)) continue;
    if (!entry.isDir) {
      auto [earlier, fresh] = chosenFiles.try_emplace(entry.path, chosen.size());
      // With "a.txt" of 10 bytes and later one of 30, `declared` goes 10, 0, 30 and the earlier
      // slot becomes null. One file per path also means that two workers do not write to the same
      // one.
      if (!fresh) {
        declared -= chosen[earlier->second]->size;
        chosen[earlier->second] = nullptr;
        earlier->second = chosen.size();
      }
    }
    declared += entry.isDir ? 0 : entry.size;
    if (declared > options.limits.maxTotalBytes) return QStringLiteral("archive unpacks beyond the size cap");
    chosen.push_back(&entry);
  }
  // Removed only now, because `chosenFiles` holds positions that erasing during the loop would
  // shift.
  std::erase(chosen, nullptr);

  // `mkpath` returns just a bool; clearing errno first keeps an older value from being taken for
  // its reason.
  errno = 0;
  if (!QDir().mkpath(dstDir)) {
    disk = errno != 0 ? errno : EIO;
    return QStringLiteral("cannot create folder %1").arg(dstDir);
  }
  const int root = ::open(QFile::encodeName(dstDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    disk = errno;
    return Errno(QStringLiteral("cannot open folder"), dstDir.toStdString());
  }

  QString error;
  std::atomic<std::int64_t> written{0};
  std::atomic<bool> failed{false};
  std::mutex errorLock;
  // The first failure wins, and later ones, often mere consequences, are dropped. `error` is read
  // without the lock after the workers have finished.
  auto fail = [&](const QString& why, int err = 0) {
    std::lock_guard lock(errorLock);
    if (!failed.exchange(true)) {
      error = why;
      disk = err;
    }
  };
  // Entries read straight from the archive need no reader of their own per worker.
  const bool unchecked = options.skipCrc && options.hashFiles && options.onWritten;
  // Reading without the CRC is allowed only when a hash is made and a callback receives it, as
  // otherwise damage could go unnoticed.
  auto direct = [&](const ZipEntry& entry) { return unchecked && reader.ReadsDirectly(entry); };
  // What one worker keeps from file to file. The first worker reads through `reader` itself;
  // libzip's reader is for one thread, so any other opens its own once it meets an entry that
  // goes through libzip.
  struct Worker {
    Worker(int root, bool createParents, const ZipReader* shared) : tree(root, createParents), libzip(shared) {}
    TreeWriter tree;
    Sha256 hash;
    ReadScratch scratch;
    // The reader in use, either the shared one or `own`; null until a worker without the shared
    // one needs libzip.
    const ZipReader* libzip;
    std::unique_ptr<ZipReader> own;
  };
  // False once the unpacking has failed.
  auto writeOne = [&](Worker& worker, const ZipEntry* entry) -> bool {
    if (failed) return false;
    QString why;
    TreeWriter& tree = worker.tree;
    if (entry->isDir) {
      if (tree.Dir(entry->path, true, &why) < 0) return fail(why, tree.DiskErrno()), false;
      return true;
    }
    if (!direct(*entry) && !worker.libzip) {
      worker.own = reader.Reopen(&why);
      if (!worker.own) return fail(why), false;
      worker.libzip = worker.own.get();
    }
    const int fd = tree.CreateFile(entry->path, &why);
    if (fd < 0) return fail(why, tree.DiskErrno()), false;
    std::int64_t entryBytes = 0;
    int writeErrno = 0;
    Sha256& hash = worker.hash;
    // Both limits are tested before the piece is written: the cap over what the workers have
    // unpacked together, and the entry's own announced size. With a cap of 100 and 90 written, a
    // piece of 20 makes 110 and stops the unpacking.
    const auto sink = [&](const char* data, std::size_t size) {
      entryBytes += static_cast<std::int64_t>(size);
      if (written.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size) >
              options.limits.maxTotalBytes ||
          entryBytes > entry->size) {
        why = QStringLiteral("archive unpacks beyond the size cap");
        return false;
      }
      if (!WriteAll(fd, data, size)) {
        writeErrno = errno;
        why = Errno(QStringLiteral("cannot write"), entry->path);
        return false;
      }
      if (options.hashFiles) hash.Update(data, size);
      // A failure elsewhere ends this file at the next piece.
      return !failed;
    };
    QString readError = direct(*entry) ? reader.ReadUnchecked(*entry, sink, worker.scratch)
                                       : worker.libzip->Read(*entry, sink);
    // Closed on every way out of the read. A failure here can be a delayed write error, but does
    // not displace an earlier reason.
    if (::close(fd) != 0 && why.isEmpty()) {
      writeErrno = errno;
      why = Errno(QStringLiteral("cannot write"), entry->path);
    }
    // The sink's reason comes first, since the read itself reports nothing when the sink stops it.
    if (why.isEmpty()) why = readError;
    // Taken after a failed read too, because it also resets the hash for the worker's next file.
    const std::string digest = options.hashFiles ? hash.HexDigest() : std::string();
    // After a stop by another worker the digest covers part of the file and the callback may
    // refuse it; `fail` then keeps the earlier reason.
    if (why.isEmpty() && options.onWritten) why = options.onWritten(*entry, digest);
    if (!why.isEmpty()) return fail(why, writeErrno), false;
    return true;
  };

  // No more workers than entries. The inner `max` keeps the upper bound at 1 for an empty choice,
  // as `clamp` needs bounds in order.
  const int workers = std::clamp<int>(options.workers, 1, static_cast<int>(std::max<std::size_t>(chosen.size(), 1)));
  if (workers == 1) {
    Worker worker(root, options.createParents, &reader);
    for (const ZipEntry* entry : chosen)
      if (!writeOne(worker, entry)) break;
  } else {
    // Folder entries first, so that a file that needs its folder finds it whichever worker writes it.
    std::vector<const ZipEntry*> files;
    {
      // Runs on the calling thread in a scope of its own, so its folder handles are closed and
      // `reader` is free before the workers start.
      Worker worker(root, options.createParents, &reader);
      for (const ZipEntry* entry : chosen) {
        if (!entry->isDir) files.push_back(entry);
        else if (!writeOne(worker, entry)) break;
      }
    }
    // The workers take turns at one queue, each taking the next piece when it is done with its
    // last: big files first, largest first, one to a piece, so that none is started at the end;
    // then the small ones in runs that keep the archive's order, so that two workers seldom
    // create files in one folder at once (the file system creates one at a time per folder).
    // A piece is about a sixteenth of each worker's share, so that the last pieces even out the
    // end, and at most 1 MiB or 64 files, so that a worker's runs stay in one folder.
    std::int64_t total = 0;
    for (const ZipEntry* entry : files) total += entry->size;
    // With 4 workers, 32 MiB divided by 64 gives 512 KiB; 256 MiB would give 4 MiB and is held to
    // 1 MiB, and 1 MiB would give 16 KiB and is raised to 64 KiB.
    const std::int64_t bigFile = std::clamp<std::int64_t>(total / (workers * 16), 64 << 10, 1 << 20);
    constexpr std::size_t kRunFiles = 64;
    std::vector<const ZipEntry*> order;
    order.reserve(files.size());
    for (const ZipEntry* entry : files)
      if (entry->size >= bigFile) order.push_back(entry);
    // Stable, so that files of equal size keep the archive's order.
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->size > b->size; });
    std::vector<std::pair<std::size_t, std::size_t>> pieces;  // [begin, end) in `order`
    for (std::size_t i = 0; i < order.size(); ++i) pieces.emplace_back(i, i + 1);
    std::int64_t runBytes = 0;
    bool inRun = false;
    for (const ZipEntry* entry : files) {
      if (entry->size >= bigFile) continue;
      // Tested before the file is added, so a run can pass `bigFile` by less than one small file.
      // With a limit of 512 KiB and files of 200 KiB, a run takes three, and the fourth starts a
      // new one.
      if (!inRun || pieces.back().second - pieces.back().first >= kRunFiles || runBytes >= bigFile) {
        // An empty range at the present end of `order`; each file appended next extends it by one.
        pieces.emplace_back(order.size(), order.size());
        runBytes = 0;
        inRun = true;
      }
      order.push_back(entry);
      ++pieces.back().second;
      runBytes += entry->size;
    }
    std::atomic<std::size_t> next{0};
    // One index per worker, not per piece, and none when there are no files.
    std::vector<int> indexes(static_cast<std::size_t>(std::min<std::size_t>(static_cast<std::size_t>(workers), pieces.size())));
    for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = static_cast<int>(i);
    if (!failed) {
      // Blocks until the workers are done, which keeps the captured locals valid and lets `error`
      // be read afterwards.
      QtConcurrent::blockingMap(&engine::WorkerPool::Get(), indexes, [&](int index) {
        // Index 0 alone borrows `reader` for libzip; the others start with null and reopen the
        // archive if they need to.
        Worker worker(root, options.createParents, index == 0 ? &reader : nullptr);
        // The atomic increment gives a piece to exactly one worker.
        for (std::size_t piece = next++; piece < pieces.size() && !failed; piece = next++) {
          for (std::size_t i = pieces[piece].first; i < pieces[piece].second; ++i)
            if (!writeOne(worker, order[i])) return;
        }
      });
    }
  }
  ::close(root);
  return error;
}

ZipWriter::ZipWriter(zip* archive, int level) : archive_(archive), level_(level) {}

// A writer dropped before Close discards its entries and writes no archive.
ZipWriter::~ZipWriter() {
  if (archive_) zip_discard(archive_);
}

// ZIP_TRUNCATE ignores what an existing archive at `path` holds. The new one is written in Close.
std::unique_ptr<ZipWriter> ZipWriter::Create(const QString& path, int level, QString* error) {
  int code = 0;
  zip* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) {
    *error = QStringLiteral("cannot create archive %1: %2").arg(path, ZipErrorText(code));
    return nullptr;
  }
  return std::unique_ptr<ZipWriter>(new ZipWriter(archive, level));
}

namespace {
// Whether deflating saves anything on data like this sample: pictures, sounds and videos are
// compressed already, and deflating them costs time at both ends for nothing.
bool Deflates(const char* data, std::size_t size) {
  // Too little to judge by, including an empty sample: deflate is kept.
  if (size < 64) return true;
  // The worst-case size, so the trial cannot fail for lack of room.
  uLongf out = compressBound(static_cast<uLong>(size));
  std::vector<Bytef> buffer(out);
  if (compress2(buffer.data(), &out, reinterpret_cast<const Bytef*>(data), static_cast<uLong>(size), 1) != Z_OK) return true;
  // Deflating has to save more than one part in 32: a sample of 131072 bytes must shrink below
  // 126976.
  return out < size - size / 32;
}
constexpr std::size_t kSample = 128 * 1024;
}  // namespace

// Sets how an entry just added will be packed; the work itself happens in Close. Level 0 means
// stored, and a negative level passes 0 to libzip, which stands for its default level.
QString ZipWriter::Compress(std::int64_t index, bool deflates) {
  const auto i = static_cast<zip_uint64_t>(index);
  const zip_int32_t method = level_ == 0 || !deflates ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
  if (zip_set_file_compression(archive_, i, method, static_cast<zip_uint32_t>(level_ < 0 ? 0 : level_)) != 0) {
    return QString::fromUtf8(zip_strerror(archive_));
  }
  if (!password_.empty() && zip_file_set_encryption(archive_, i, ZIP_EM_AES_256, password_.c_str()) != 0) {
    return QString::fromUtf8(zip_strerror(archive_));
  }
  return {};
}

QString ZipWriter::AddDir(const std::string& name) {
  const zip_int64_t index = zip_dir_add(archive_, name.c_str(), ZIP_FL_ENC_UTF_8);
  if (index < 0) return QStringLiteral("cannot add %1: %2").arg(QString::fromStdString(name), zip_strerror(archive_));
  return {};
}

QString ZipWriter::AddFile(const std::string& name, const QString& sourcePath) {
  QFile probe(sourcePath);
  if (!probe.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read %1: %2").arg(sourcePath, probe.errorString());
  // Only the beginning of the file is tried, so a large video costs one short read here.
  const QByteArray sample = level_ == 0 ? QByteArray() : probe.read(kSample);
  probe.close();
  // libzip notes the path and reads the file in Close, so it must still be there then.
  zip_source_t* source = zip_source_file(archive_, QFile::encodeName(sourcePath).constData(), 0, -1);
  const zip_int64_t index = source ? zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
  if (index < 0) {
    // A successful add hands the source to the archive; after a failed one it must be freed here.
    if (source) zip_source_free(source);
    return QStringLiteral("cannot add %1: %2").arg(QString::fromStdString(name), zip_strerror(archive_));
  }
  return Compress(index, Deflates(sample.constData(), static_cast<std::size_t>(sample.size())));
}

QString ZipWriter::AddBytes(const std::string& name, const QByteArray& bytes) {
  // The source points into these bytes until Close, so the writer holds on to them. Their address
  // stays the same even if `held_` moves its elements.
  held_.push_back(bytes);
  const QByteArray& kept = held_.back();
  zip_source_t* source = zip_source_buffer(archive_, kept.constData(), static_cast<zip_uint64_t>(kept.size()), 0);
  const zip_int64_t index = source ? zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
  if (index < 0) {
    if (source) zip_source_free(source);
    return QStringLiteral("cannot add %1: %2").arg(QString::fromStdString(name), zip_strerror(archive_));
  }
  return Compress(index, level_ == 0 || Deflates(kept.constData(), std::min<std::size_t>(kSample, static_cast<std::size_t>(kept.size()))));
}

// Compresses, encrypts and writes what was added, so an unreadable source or a full disk can show
// up only here. The writer takes no entries afterwards.
QString ZipWriter::Close() {
  if (zip_close(archive_) != 0) {
    // The text is taken before the discard frees the archive that holds it. A failed `zip_close`
    // leaves the archive open, and setting it to null keeps the destructor from discarding it
    // again.
    const QString error = QStringLiteral("cannot write archive: %1").arg(zip_strerror(archive_));
    zip_discard(archive_);
    archive_ = nullptr;
    return error;
  }
  archive_ = nullptr;
  return {};
}

}  // namespace packages

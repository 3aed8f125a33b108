// Hostile archives against every way the app unpacks: the signed install, and the plain unpacking
// that fails on an unsafe entry or skips it.
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <mutex>
#include <set>

#include "packages/package_signing.h"
#include "packages/zip_archive.h"
#include "tests/packages/package_fixture.h"

namespace packages::test {
namespace {

// One archive and what is expected of it. The label names the case in failures, an empty limits
// keeps the defaults of ZipLimits, and the expectations cover the second half of the test, where
// the archive is unpacked without the installer.
struct HostileCase {
  const char* label;
  std::vector<RawEntry> entries;
  ZipLimits limits = {};
  // What the plain unpacking that skips unsafe entries leaves in its folder; none when it fails.
  std::optional<QStringList> skipped;
  // True when the archive is refused at ZipReader::OpenFile, so that no extraction can be tried;
  // the duplicate name is the one such case.
  bool openFails = false;
};

// Apart from the entry-count case, each archive starts with the harmless ok.txt. A skipping unpack
// must still deliver it, which tells "left out the bad entry" apart from "wrote nothing".
std::vector<HostileCase> HostileCases() {
  const RawEntry ok{"ok.txt", "fine"};
  std::vector<RawEntry> many;
  // Twelve names, f0 to f11, go over the limit of 10 entries that the last case sets.
  for (int i = 0; i < 12; ++i) many.push_back({std::string("f").append(std::to_string(i)), "x"});
  // Each row gives label, entries, limits, skipped, openFails. The sibling prefix row has a folder
  // whose name begins with l00py001, which a plain text comparison of path beginnings would take
  // for the install folder itself. In the folder link row the link is dropped and linkdir comes
  // out as a real folder, made for linkdir/x. The bomb row holds 2 MiB against a cap of 1 MiB.
  return {
      {"dot-dot", {ok, {"../x", "evil"}}, {}, QStringList{"ok.txt"}},
      {"absolute", {ok, {"/abs.txt", "evil"}}, {}, QStringList{"ok.txt"}},
      {"climbing", {ok, {"a/../../x", "evil"}}, {}, QStringList{"ok.txt"}},
      {"backslash", {ok, {"..\\x", "evil"}}, {}, QStringList{"ok.txt"}},
      {"sibling prefix", {ok, {"../l00py0012/x", "evil"}}, {}, QStringList{"ok.txt"}},
      {"file link", {ok, {"link.txt", "/etc/passwd", RawEntry::Symlink}}, {}, QStringList{"ok.txt"}},
      {"folder link",
       {ok, {"linkdir", "..", RawEntry::Symlink}, {"linkdir/x", "through the link"}},
       {},
       QStringList{"linkdir", "linkdir/x", "ok.txt"}},
      {"duplicate", {ok, {"dup.txt", "first"}, {"{DUP}", "second"}}, {}, std::nullopt, true},
      {"folder name used as a file", {ok, {"f", "a file"}, {"f/x", "inside"}}, {}, std::nullopt},
      {"NUL in a name", {ok, {"{NUL}", "evil"}}, {}, QStringList{"ok.txt"}},
      {"over the size cap", {ok, {"bomb", QByteArray(2 << 20, '\0')}}, {1 << 20, 20000}, std::nullopt},
      {"too many entries", many, {512 << 20, 10}, std::nullopt},
  };
}

class HostileArchiveTest : public PackageTest {
 protected:
  // Builds the case as a signed package: the manifest lists every entry that a careful reader could
  // take for a plain file, so that only the unpacking itself stands between the entry and the disk.
  void WriteCase(const QString& zip, const HostileCase& c) {
    PackageContents contents;
    contents.version = 2;
    // This file is in each case's package, so the test has to take it off the list again when it
    // compares what the plain unpacking wrote.
    contents.files["l00py001.dll"] = "code";
    std::vector<RawEntry> raw;
    for (const RawEntry& entry : c.entries) {
      QString reason;
      const auto path = NormaliseEntryName(entry.name, &reason);
      // An entry goes into the manifest if it is a plain file, its name normalises and no earlier
      // entry took that path. So ok.txt and linkdir/x are listed, while ../x and the links become
      // extras. The brace test keeps {DUP} and {NUL} out: as written they are ordinary names and
      // would otherwise be listed under that spelling.
      if (entry.kind == RawEntry::File && path && !contents.files.count(*path) && entry.name.find('{') == std::string::npos) {
        contents.files[*path] = entry.data;
      } else {
        contents.extras.push_back(entry);
      }
    }
    WritePackage(zip, contents, key_);
  }
};

// Each archive goes first through the signed install, which must refuse it and leave the old files
// as they were, and then through ExtractZip under both policies for unsafe entries.
TEST_F(HostileArchiveTest, NothingLeavesTheTargetAndTheOldInstallStays) {
  InstallOld();
  for (const HostileCase& c : HostileCases()) {
    SCOPED_TRACE(c.label);
    const QString zip = Path("hostile.zip");
    WriteCase(zip, c);
    // Taken anew for each case, so that a stray file or a leftover working folder is reported
    // under the label of the archive that caused it.
    const QStringList rootBefore = AllPaths(Path("root"));

    const InstallOutcome outcome = Install(zip, "l00py001", {}, c.limits);
    EXPECT_NE(outcome.error, "");
    EXPECT_EQ(Tree(lessons_ + "/l00py001"), oldTree_);
    EXPECT_EQ(AllPaths(Path("root")), rootBefore);

    QString error;
    auto reader = ZipReader::OpenFile(zip, &error);
    // The comparison works both ways: an archive that should open but does not fails here too,
    // with the reader's error as the message.
    EXPECT_EQ(reader == nullptr, c.openFails) << error.toStdString();
    if (!reader) continue;
    for (UnsafeEntry policy : {UnsafeEntry::Fail, UnsafeEntry::Skip}) {
      // Both policies unpack to the same place. Without this, files from the Fail pass would be
      // counted as the work of the Skip pass.
      QDir(Path("outer")).removeRecursively();
      ExtractOptions options;
      options.onUnsafe = policy;
      options.limits = c.limits;
      // The target lies one level below the folder that is listed. An entry such as ../x that got
      // out would land in outer/x and show up in the loop below.
      const QString result = ExtractZip(*reader, Path("outer/in"), options);
      for (const QString& path : AllPaths(Path("outer"))) {
        EXPECT_TRUE(path == "in" || path.startsWith("in/")) << path.toStdString();
        // A link may not appear even inside the target, since a later entry could be written
        // through it.
        EXPECT_FALSE(QFileInfo(Path("outer/") + path).isSymLink()) << path.toStdString();
      }
      if (policy == UnsafeEntry::Fail) {
        // Under Fail every case must end in an error, including those where Skip succeeds.
        EXPECT_NE(result, "");
      } else if (c.skipped) {
        EXPECT_EQ(result, "");
        // The manifest, its signature and the dll belong to the package and not to the case. What
        // remains is compared as a list, so the order of AllPaths counts as well.
        QStringList written = AllPaths(Path("outer/in"));
        written.removeAll("manifest.json");
        written.removeAll("manifest.sig");
        written.removeAll("l00py001.dll");
        EXPECT_EQ(written, *c.skipped);
      } else {
        // Skipping is no way round a limit or a clash of names: the size cap, the entry count and
        // a file used as a folder still fail the whole unpacking.
        EXPECT_NE(result, "");
      }
    }
  }
}

// Here the container itself is damaged. The installer, the reader from a file and the reader from
// memory must each refuse it, with the old install untouched.
TEST_F(HostileArchiveTest, BrokenFilesAreRefusedBeforeAnythingIsWritten) {
  InstallOld();
  PackageContents contents;
  contents.version = 2;
  contents.files = {{"a.bin", QByteArray(200000, 'a')}};
  WritePackage(Path("whole.zip"), contents, key_);
  QFile whole(Path("whole.zip"));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  struct Broken {
    const char* label;
    QByteArray bytes;
  };
  // A zip is found through the record at its end, which takes at least 22 bytes. Half a file has
  // lost it, and dropping the last 10 bytes leaves it incomplete.
  for (const Broken& b : {Broken{"truncated", bytes.left(bytes.size() / 2)},
                          Broken{"cut before the end record", bytes.left(bytes.size() - 10)},
                          Broken{"not a zip", QByteArray("this is plain text, not an archive")},
                          Broken{"empty file", QByteArray()}}) {
    SCOPED_TRACE(b.label);
    QFile out(Path("broken.zip"));
    // The four cases share one path, so the bytes of the case before must go first.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(b.bytes);
    // Closing flushes the bytes to disk before the installer and the reader open the file by its
    // path.
    out.close();
    EXPECT_NE(Install(Path("broken.zip"), "l00py001").error, "");
    EXPECT_EQ(Tree(lessons_ + "/l00py001"), oldTree_);
    QString error;
    EXPECT_EQ(ZipReader::OpenFile(Path("broken.zip"), &error), nullptr);
    EXPECT_NE(error, "");
    EXPECT_EQ(ZipReader::OpenBytes(b.bytes, &error), nullptr);
  }
}

// Packing stores what does not deflate; reading without the CRC takes plain entries straight from
// the archive, byte for byte as libzip gives them, and an encrypted one still through libzip.
TEST(ZipReading, PlainEntriesAreStoredOrDeflatedAsTheyShrinkAndReadStraightFromTheArchive) {
  QTemporaryDir dir;
  // A fixed seed gives the same noise on every run, so the choice between storing and deflating
  // cannot change from run to run.
  QRandomGenerator rng(3);
  QByteArray noise(600 * 1024, '\0');
  for (char& c : noise) c = char(rng.bounded(256));
  QByteArray text;
  while (text.size() < 600 * 1024) text += "pinyin " + QByteArray::number(rng.bounded(100)) + "\n";
  const QString noiseFile = dir.filePath("noise.bin");
  {
    QFile f(noiseFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(noise);
  }
  QString error;
  auto writer = ZipWriter::Create(dir.filePath("a.zip"), 6, &error);
  ASSERT_TRUE(writer) << error.toStdString();
  ASSERT_EQ(writer->AddFile("noise.bin", noiseFile), "");
  ASSERT_EQ(writer->AddBytes("noise2.bin", noise.left(1000)), "");
  ASSERT_EQ(writer->AddBytes("text.txt", text), "");
  ASSERT_EQ(writer->AddBytes("empty.txt", ""), "");
  // The password is set after four entries are in, so that locked.txt alone is encrypted.
  writer->SetPassword("secret");
  ASSERT_EQ(writer->AddBytes("locked.txt", text.left(5000)), "");
  ASSERT_EQ(writer->Close(), "");

  // What the archive should hold for one entry. A method of -1 means that the compression is not
  // checked, and direct is the expected answer of ReadsDirectly.
  struct Expect {
    const char* name;
    QByteArray data;
    int method;
    bool direct;
  };
  const std::vector<Expect> expected = {{"noise.bin", noise, ZIP_CM_STORE, true},
                                        {"noise2.bin", noise.left(1000), ZIP_CM_STORE, true},
                                        {"text.txt", text, ZIP_CM_DEFLATE, true},
                                        {"empty.txt", "", -1, true},
                                        {"locked.txt", text.left(5000), -1, false}};
  int code = 0;
  // A second handle, straight from libzip, tells how each entry was really stored, without relying
  // on the reader under test.
  zip* raw = zip_open(QFile::encodeName(dir.filePath("a.zip")).constData(), ZIP_RDONLY, &code);
  ASSERT_NE(raw, nullptr);
  for (const bool fromBytes : {false, true}) {
    QFile file(dir.filePath("a.zip"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto reader = fromBytes ? ZipReader::OpenBytes(file.readAll(), &error) : ZipReader::OpenFile(dir.filePath("a.zip"), &error);
    ASSERT_TRUE(reader) << error.toStdString();
    reader->SetPassword("secret");
    for (const Expect& e : expected) {
      SCOPED_TRACE(std::string(e.name) + (fromBytes ? " from bytes" : " from the file"));
      const auto entry = std::find_if(reader->Entries().begin(), reader->Entries().end(),
                                      [&](const ZipEntry& z) { return z.path == e.name; });
      ASSERT_NE(entry, reader->Entries().end());
      zip_stat_t st;
      // entry->index is the entry's position in the archive, so it can be used with libzip's own
      // handle.
      ASSERT_EQ(zip_stat_index(raw, entry->index, 0, &st), 0);
      if (e.method >= 0) {
        EXPECT_EQ(st.comp_method, e.method);
      }
      EXPECT_EQ(reader->ReadsDirectly(*entry), e.direct);
      QByteArray read;
      // The data may come in several pieces, so they are appended. Returning true asks for the
      // next piece.
      EXPECT_EQ(reader->ReadUnchecked(*entry, [&](const char* d, std::size_t n) {
        read.append(d, qsizetype(n));
        return true;
      }), "");
      EXPECT_EQ(read, e.data);
    }
    // One scratch from entry to entry, as a worker keeps it, after a read stopped half-way.
    ReadScratch scratch;
    const auto& entries = reader->Entries();
    // The first round stops each read after one piece and leaves the scratch in whatever state
    // that makes. The second round uses the same scratch and must still get every entry whole.
    for (const std::size_t stopAfter : {std::size_t{1}, std::size_t{0}}) {
      for (const Expect& e : expected) {
        SCOPED_TRACE(std::string(e.name) + " with a kept scratch");
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const ZipEntry& z) { return z.path == e.name; });
        QByteArray read;
        std::size_t chunks = 0;
        EXPECT_EQ(reader->ReadUnchecked(*entry, [&](const char* d, std::size_t n) {
          read.append(d, qsizetype(n));
          // The count is at least 1 when it is compared, so a stopAfter of 0 never stops the read.
          // Stopping early is not an error: the result must be empty in both rounds.
          return ++chunks != stopAfter;
        }, scratch), "");
        if (stopAfter == 0) {
          EXPECT_EQ(read, e.data);
        }
      }
    }
  }
  // Closes the handle without writing anything back to the archive.
  zip_discard(raw);
}

// Many files over several workers: big ones each on its own, small ones in runs, entries that
// only libzip reads (encrypted) on workers that open their own reader for them; every file
// arrives whole, with its own digest.
TEST_F(PackageTest, UnpackingOverWorkersWritesEveryFileWhole) {
  QRandomGenerator rng(11);
  auto noise = [&](qsizetype size) {
    QByteArray bytes(size, '\0');
    for (char& c : bytes) c = char(rng.bounded(256));
    return bytes;
  };
  std::map<std::string, QByteArray> files;
  // The files are spread over five folders. Odd numbers get noise of up to 8999 bytes, even ones
  // their own number repeated up to 2999 times; a length of 0 can come up, so empty files may be
  // among them.
  for (int i = 0; i < 300; ++i) {
    files["part" + std::to_string(i % 5) + "/f" + std::to_string(i)] =
        i % 2 ? noise(rng.bounded(9000)) : QByteArray::number(i).repeated(rng.bounded(3000));
  }
  files["big/noise.bin"] = noise(3 << 20);
  // The line is 14 bytes long, which makes about 2.8 million bytes here and half of that in
  // more.json.
  files["big/text.json"] = QByteArray("{\"lesson\": 1}\n").repeated(200000);
  files["big/more.json"] = QByteArray("{\"lesson\": 2}\n").repeated(100000);
  const std::set<std::string> locked = {"part1/f6", "part3/f8", "big/more.json"};
  QString error;
  auto writer = ZipWriter::Create(Path("a.zip"), 6, &error);
  ASSERT_TRUE(writer) << error.toStdString();
  for (const auto& [name, data] : files) {
    // Entries without encryption have to go in first, because the password applies to what is
    // added after it is set.
    if (!locked.count(name)) {
      ASSERT_EQ(writer->AddBytes(name, data), "");
    }
  }
  writer->SetPassword("secret");
  for (const std::string& name : locked) ASSERT_EQ(writer->AddBytes(name, files.at(name)), "");
  ASSERT_EQ(writer->Close(), "");

  auto reader = ZipReader::OpenFile(Path("a.zip"), &error);
  ASSERT_TRUE(reader) << error.toStdString();
  reader->SetPassword("secret");
  // onWritten may be called from several workers at once, and a std::map cannot take writes from
  // two threads without a lock.
  std::mutex lock;
  std::map<std::string, std::string> digests;
  ExtractOptions options;
  options.workers = 4;
  options.hashFiles = true;
  options.skipCrc = true;
  options.onWritten = [&](const ZipEntry& entry, const std::string& sha256) {
    std::lock_guard hold(lock);
    digests[entry.path] = sha256;
    // An empty string reports success.
    return QString();
  };
  ASSERT_EQ(ExtractZip(*reader, Path("out"), options), "");
  const auto tree = Tree(Path("out"));
  // Equal sizes rule out extra files, which the loop over the expected names would not notice.
  ASSERT_EQ(tree.size(), files.size());
  for (const auto& [name, data] : files) {
    SCOPED_TRACE(name);
    EXPECT_EQ(tree.at(QString::fromStdString(name)), data);
    // A digest that was never reported reads as an empty string here, so it fails the comparison
    // instead of throwing.
    EXPECT_EQ(digests[name], Sha256::Of(data));
  }
}

TEST(EntryNames, NormaliseToCleanRelativePaths) {
  struct Case {
    std::string raw;
    std::optional<std::string> path;
  };
  // The name with a NUL is built with its length, or the string would end at the a. A name of 255
  // bytes passes and one of 256 does not. The bytes ff fe are not valid UTF-8, while the last case
  // is and must come back unchanged.
  for (const Case& c : std::vector<Case>{{"a/b.txt", "a/b.txt"},
                                         {"a\\b.txt", "a/b.txt"},
                                         {"./a//b/", "a/b"},
                                         {"a/./b", "a/b"},
                                         {"..", std::nullopt},
                                         {"a/..", std::nullopt},
                                         {"\\abs", std::nullopt},
                                         {"C:x", std::nullopt},
                                         {"", std::nullopt},
                                         {"./", std::nullopt},
                                         {std::string("a\0b", 3), std::nullopt},
                                         {"\xff\xfe.txt", std::nullopt},
                                         {std::string(256, 'n'), std::nullopt},
                                         {std::string(255, 'n'), std::string(255, 'n')},
                                         {"\xe8\xaf\xbe/\xe6\x96\x87.txt", "\xe8\xaf\xbe/\xe6\x96\x87.txt"}}) {
    SCOPED_TRACE(c.raw);
    QString reason;
    EXPECT_EQ(NormaliseEntryName(c.raw, &reason), c.path);
    // A reason must be given exactly when the name is refused.
    EXPECT_EQ(reason.isEmpty(), c.path.has_value());
  }
}

TEST_F(PackageTest, FilesAreNeverWrittenThroughALinkAlreadyInTheTarget) {
  QDir().mkpath(Path("victim"));
  QDir().mkpath(Path("target"));
  ASSERT_TRUE(QFile::link(Path("victim"), Path("target/dir")));
  // The file this link points to does not exist yet, so writing through the link would create it
  // in victim, where the listing below would show it.
  ASSERT_TRUE(QFile::link(Path("victim/file.txt"), Path("target/file.txt")));
  for (const char* name : {"dir/x.txt", "file.txt"}) {
    SCOPED_TRACE(name);
    WriteRawZip(Path("a.zip"), {{name, "data"}});
    QString error;
    auto reader = ZipReader::OpenFile(Path("a.zip"), &error);
    ASSERT_NE(reader, nullptr);
    EXPECT_NE(ExtractZip(*reader, Path("target"), {}), "");
    EXPECT_EQ(AllPaths(Path("victim")), QStringList());
  }
}

// The same reader is used twice: the first try fails for want of out/a, and the second succeeds
// once that folder is there.
TEST_F(PackageTest, WithoutCreatingParentsAFileNeedsItsFolder) {
  WriteRawZip(Path("a.zip"), {{"a/b.txt", "data"}});
  QString error;
  auto reader = ZipReader::OpenFile(Path("a.zip"), &error);
  ExtractOptions options;
  options.createParents = false;
  EXPECT_NE(ExtractZip(*reader, Path("out"), options), "");
  QDir().mkpath(Path("out/a"));
  EXPECT_EQ(ExtractZip(*reader, Path("out"), options), "");
  EXPECT_EQ(Tree(Path("out")), (std::map<QString, QByteArray>{{"a/b.txt", "data"}}));
}

}  // namespace
}  // namespace packages::test
